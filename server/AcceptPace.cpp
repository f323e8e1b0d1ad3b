#include "server/AcceptPace.h"

#include <algorithm>

void TAcceptPace::NoteAbandoned(const std::string& address, TClock::time_point now) {
  (void)fAddresses.Entry(address, now).Departures.Take(kPerSecond, kBurst, now);  // an empty bucket stays empty
  (void)fAll.Take(kAllPerSecond, kAllBurst, now);
}

int TAcceptPace::WaitMs(const std::string& address, TClock::time_point now) {
  TAddress* found = fAddresses.Find(address);
  if (!found) return 0;
  TAddress& entry = *found;
  // While a line waits, a newcomer joins it even when the bucket holds one
  // again: the line's turns are the pace. So for the shared line.
  const bool ownLine = entry.NextTurn > now || !entry.Departures.Holds(kPerSecond, kBurst, now);
  const bool sharedLine = fAllNextTurn > now || !fAll.Holds(kAllPerSecond, kAllBurst, now);
  if (!ownLine && !sharedLine) return 0;
  TClock::time_point turn = now;
  if (ownLine) turn = std::max(turn, entry.NextTurn);
  if (sharedLine) turn = std::max(turn, fAllNextTurn);
  if (turn - now > kLongestWait) return -1;
  if (ownLine) entry.NextTurn = turn + std::chrono::milliseconds(1000 / kPerSecond);
  if (sharedLine) fAllNextTurn = turn + std::chrono::milliseconds(1000 / kAllPerSecond);
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(turn - now).count());
}
