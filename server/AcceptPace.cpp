#include "server/AcceptPace.h"

#include <algorithm>

void TAcceptPace::NoteAbandoned(const std::string& address, TClock::time_point now) {
  (void)fAddresses.Entry(address, now).Departures.Take(kPerSecond, kBurst, now);  // an empty bucket stays empty
}

int TAcceptPace::WaitMs(const std::string& address, TClock::time_point now) {
  TAddress* found = fAddresses.Find(address);
  if (!found) return 0;
  TAddress& entry = *found;
  // While a line waits, a newcomer joins it even when the bucket holds one
  // again: the line's turns are the pace.
  if (entry.NextTurn <= now && entry.Departures.Holds(kPerSecond, kBurst, now)) return 0;
  const TClock::time_point turn = std::max(now, entry.NextTurn);
  if (turn - now > kLongestWait) return -1;
  entry.NextTurn = turn + std::chrono::milliseconds(1000 / kPerSecond);
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(turn - now).count());
}
