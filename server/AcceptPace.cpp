#include "server/AcceptPace.h"

#include <algorithm>

void TAcceptPace::NoteAbandoned(const std::string& address, TClock::time_point now) {
  TAddress& entry = fAddresses.Entry(address, now);
  (void)entry.Departures.Take(kPerSecond, kBurst, now);  // an empty bucket stays empty
  if (entry.Count < entry.Lately.size()) {
    entry.Lately[entry.Count++] = now;
  } else {
    entry.Lately[entry.Oldest] = now;
    entry.Oldest = (entry.Oldest + 1) % entry.Lately.size();
  }
  (void)fAll.Take(kAllPerSecond, kAllBurst, now);
}

bool TAcceptPace::KeepsNothing(TAddress& entry, TClock::time_point now) {
  if (!Quiet(entry, now)) return false;
  if (entry.Count == 0) return true;
  const auto& newest = entry.Lately[(entry.Oldest + entry.Count - 1) % entry.Lately.size()];
  return now - newest > kRestWindow;
}

bool TAcceptPace::TurnOf(const std::string& address, TClock::time_point now, TTurn& turn) {
  TAddress* found = fAddresses.Find(address);
  // At rest, an entry is no different from none: the address has not left lately.
  if (!found || AtRest(*found, now)) return false;
  // While a line waits, a newcomer joins it even when the bucket holds one
  // again: the line's turns are the pace. So for the shared line.
  turn.Entry = found;
  turn.OwnLine = found->NextTurn > now || !found->Departures.Holds(kPerSecond, kBurst, now);
  turn.SharedLine = fAllNextTurn > now || !fAll.Holds(kAllPerSecond, kAllBurst, now);
  if (!turn.OwnLine && !turn.SharedLine) return false;
  turn.At = now;
  if (turn.OwnLine) turn.At = std::max(turn.At, found->NextTurn);
  if (turn.SharedLine) turn.At = std::max(turn.At, fAllNextTurn);
  return true;
}

int TAcceptPace::WaitMs(const std::string& address, TClock::time_point now) {
  TTurn turn;
  if (!TurnOf(address, now, turn)) return 0;
  if (turn.At - now > kLongestWait) return -1;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(turn.At - now).count());
}

void TAcceptPace::Book(const std::string& address, TClock::time_point now) {
  TTurn turn;
  if (!TurnOf(address, now, turn) || turn.At - now > kLongestWait) return;
  if (turn.OwnLine) turn.Entry->NextTurn = turn.At + std::chrono::milliseconds(1000 / kPerSecond);
  if (turn.SharedLine) fAllNextTurn = turn.At + std::chrono::milliseconds(1000 / kAllPerSecond);
}
