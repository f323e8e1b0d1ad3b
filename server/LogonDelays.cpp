#include "server/LogonDelays.h"

#include <algorithm>
#include <iterator>

std::chrono::milliseconds TLogonDelays::DelayAfter(int failures) {
  if (failures <= 0) return std::chrono::milliseconds{0};
  // 250 ms doubles 7 times before it passes 30 s; no shift beyond that.
  if (failures > 8) return kLongestDelay;
  return std::min(kFirstDelay * (1 << (failures - 1)), kLongestDelay);
}

TLogonDelays::TClock::time_point TLogonDelays::NotBefore(const std::string& name, const std::string& address,
                                                         TClock::time_point now) const {
  auto it = fPairs.find({name, address});
  if (it == fPairs.end()) return now;
  return it->second.LastFailure + DelayAfter(it->second.Failures);
}

void TLogonDelays::NoteFailure(const std::string& name, const std::string& address, TClock::time_point now) {
  auto key = std::make_pair(name, address);
  auto it = fPairs.find(key);
  if (it == fPairs.end()) {
    MakeRoom(now);
    it = fPairs.emplace(std::move(key), TPair{}).first;
  }
  if (it->second.Failures < 1000) ++it->second.Failures;
  it->second.LastFailure = now;
}

void TLogonDelays::NoteSuccess(const std::string& name, const std::string& address) { fPairs.erase({name, address}); }

void TLogonDelays::MakeRoom(TClock::time_point now) {
  if (fPairs.size() < fCapacity) return;
  for (auto it = fPairs.begin(); it != fPairs.end();)
    it = now - it->second.LastFailure > kLongestDelay ? fPairs.erase(it) : std::next(it);
  // Still full: everyone is waiting; the pair idle longest goes.
  while (fPairs.size() >= fCapacity) {
    auto oldest = fPairs.begin();
    for (auto it = fPairs.begin(); it != fPairs.end(); ++it)
      if (it->second.LastFailure < oldest->second.LastFailure) oldest = it;
    fPairs.erase(oldest);
  }
}
