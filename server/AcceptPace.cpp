#include "server/AcceptPace.h"

#include <algorithm>
#include <iterator>

void TAcceptPace::NoteAbandoned(const std::string& address, TClock::time_point now) {
  (void)Entry(address, now).Departures.Take(kPerSecond, kBurst, now);  // an empty bucket stays empty
}

int TAcceptPace::WaitMs(const std::string& address, TClock::time_point now) {
  auto it = fAddresses.find(address);
  if (it == fAddresses.end()) return 0;
  TAddress& entry = it->second;
  // While a line waits, a newcomer joins it even when the bucket holds one
  // again: the line's turns are the pace.
  if (entry.NextTurn <= now && entry.Departures.Holds(kPerSecond, kBurst, now)) return 0;
  const TClock::time_point turn = std::max(now, entry.NextTurn);
  if (turn - now > kLongestWait) return -1;
  entry.NextTurn = turn + std::chrono::milliseconds(1000 / kPerSecond);
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(turn - now).count());
}

TAcceptPace::TAddress& TAcceptPace::Entry(const std::string& address, TClock::time_point now) {
  if (auto it = fAddresses.find(address); it != fAddresses.end()) return it->second;
  if (fAddresses.size() >= fCapacity) {
    for (auto it = fAddresses.begin(); it != fAddresses.end();)
      it = it->second.Departures.Full(kPerSecond, kBurst, now) && it->second.NextTurn <= now ? fAddresses.erase(it)
                                                                                            : std::next(it);
    // Still full: every address is failing; one of them starts afresh.
    if (fAddresses.size() >= fCapacity) fAddresses.erase(fAddresses.begin());
  }
  return fAddresses[address];
}
