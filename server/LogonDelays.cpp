/*
 * Keeps three tables under one mutex: failures by name and address, failures by address alone, and
 * the order in which addresses last had a success. NoteFailure and NoteSuccess record outcomes;
 * NotBefore and Standing turn them into a wait and a rank for the next attempt, so an outcome must
 * be noted before that query to affect it. The caller supplies the time, and no method here reads
 * the clock.
 */
#include "server/LogonDelays.h"

#include <algorithm>
#include <iterator>

#include "core/TextCase.h"

namespace {

// The wait stops growing at 8 failures, so this cap bounds only what a count adds to Standing.
constexpr int kMostCounted = 1000;

}  // namespace

std::chrono::milliseconds TLogonDelays::DelayAfter(int failures) {
  if (failures <= 0) return std::chrono::milliseconds{0};
  // 250 ms doubles 7 times before it passes 30 s; no shift beyond that.
  if (failures > 8) return kLongestDelay;
  // One failure gives 250 ms, two 500 ms, seven 16 s; the eighth would give 32 s and is cut to 30
  // s.
  return std::min(kFirstDelay * (1 << (failures - 1)), kLongestDelay);
}

TLogonDelays::TClock::time_point TLogonDelays::NotBefore(const std::string& name, const std::string& address,
                                                         TClock::time_point now) const {
  std::lock_guard<std::mutex> guard(fMutex);
  auto it = fPairs.find({UpperCase(name), address});
  if (it == fPairs.end()) return now;
  return it->second.Last + DelayAfter(it->second.Count);
}

// A recent failure counts for both the pair and its address: the first one from an address without
// a success gives 1 + 1 + 1 = 3.
uint32_t TLogonDelays::Standing(const std::string& name, const std::string& address, TClock::time_point now) const {
  std::lock_guard<std::mutex> guard(fMutex);
  uint32_t standing = 0;
  auto pair = fPairs.find({UpperCase(name), address});
  if (pair != fPairs.end()) standing += static_cast<uint32_t>(pair->second.Count);
  auto from = fAddresses.find(address);
  if (from != fAddresses.end() && now - from->second.Last <= kLongestDelay)
    standing += static_cast<uint32_t>(from->second.Count);
  if (fSucceeded.count(address) == 0) ++standing;
  return standing;
}

void TLogonDelays::NoteFailure(const std::string& name, const std::string& address, TClock::time_point now) {
  std::lock_guard<std::mutex> guard(fMutex);
  auto key = std::make_pair(UpperCase(name), address);
  auto it = fPairs.find(key);
  if (it == fPairs.end()) {
    MakeRoom(fPairs, now);
    it = fPairs.emplace(std::move(key), TFailures{}).first;
  }
  if (it->second.Count < kMostCounted) ++it->second.Count;
  it->second.Last = now;

  auto from = fAddresses.find(address);
  if (from == fAddresses.end()) {
    MakeRoom(fAddresses, now);
    from = fAddresses.emplace(address, TFailures{}).first;
  }
  // A failure long after the address's last one starts its count again.
  if (now - from->second.Last > kLongestDelay) from->second.Count = 0;
  if (from->second.Count < kMostCounted) ++from->second.Count;
  from->second.Last = now;
}

// The address's own failure count stays, since it also covers other names.
void TLogonDelays::NoteSuccess(const std::string& name, const std::string& address) {
  std::lock_guard<std::mutex> guard(fMutex);
  fPairs.erase({UpperCase(name), address});
  auto known = fSucceeded.find(address);
  // Only a new address needs a place; a known one just gets a later number.
  if (known == fSucceeded.end() && fSucceeded.size() >= fCapacity) {
    auto oldest = std::min_element(fSucceeded.begin(), fSucceeded.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    fSucceeded.erase(oldest);
  }
  fSucceeded[address] = ++fSuccesses;
}

size_t TLogonDelays::Size() const {
  std::lock_guard<std::mutex> guard(fMutex);
  return fPairs.size();
}

template <class Key>
void TLogonDelays::MakeRoom(std::map<Key, TFailures>& table, TClock::time_point now) {
  // The caller holds fMutex and inserts afterwards, so one place must be free on return.
  if (table.size() < fCapacity) return;
  for (auto it = table.begin(); it != table.end();)
    it = now - it->second.Last > kLongestDelay ? table.erase(it) : std::next(it);
  // Still full: everyone is waiting; the one idle longest goes.
  while (table.size() >= fCapacity) {
    auto oldest = table.begin();
    for (auto it = table.begin(); it != table.end(); ++it)
      if (it->second.Last < oldest->second.Last) oldest = it;
    table.erase(oldest);
  }
}
