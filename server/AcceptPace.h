// TAcceptPace: how fast new connections from one peer address are taken up
// while that address keeps leaving without having logged on (a caller that
// connects, guesses and hangs up, again and again).
//
// Each such departure takes one from its address's bucket
// (server/PostPacing.h: kBurst, refilling at kPerSecond). While the bucket
// holds one, a new connection from the address is taken up at once; once it
// is spent, the address's connections are handed out turns kPerSecond a
// second apart, in order of arrival, and each waits for its turn before its
// handshake, so the caller gets no more of the server's time than that,
// and its own next guess waits as well. Users who log on spend nothing:
// only an address that keeps failing waits, and another user at that
// address waits no more than the few turns before his. While turns are
// given out, every newcomer from the address takes the next one. A turn further off
// than kLongestWait is refused: the connection is closed at once.
//
// The departures of all addresses together take from one more bucket
// (kAllBurst, refilling at kAllPerSecond), so that many addresses that each
// keep within their own pace cannot take the server's time for handshakes
// between them either. Once it is spent, a connection from any address
// that has left without a logon lately waits for the next of the shared
// turns, kAllPerSecond a second (and for its address's turn as well, when
// that is later). An address nobody has left from lately (none, or its
// entry at rest: its bucket refilled, its turns passed, and no more than
// kRestDepartures departures in its last kRestWindow) goes at once all the
// same: a new user, or one who once cancelled a logon, is not made to wait
// behind strangers. The count keeps a caller at many addresses, each
// leaving just slowly enough to refill its bucket, in the shared line.
//
// Asking (WaitMs) books nothing: only a connection that is taken up or
// waits for its turn takes that turn (Book). One closed at once - past a
// bound of connections before logon, or with nowhere to wait - takes none,
// so callers kept at their bound and opening bare connections cannot push
// the shared line ahead of everyone else.
//
// "Lately" slides: the last kRestDepartures + 1 departures of an address
// are kept, and the address is not at rest while the oldest of them lies
// within kRestWindow of now.
//
// Only the server thread uses it. When the table is full, addresses whose
// bucket has refilled, whose turns have passed and who have not left within
// kRestWindow are forgotten first, then those at rest that still count
// departures, then the least recently seen (server/BucketTable.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/BucketTable.h"
#include "server/PostPacing.h"

class TAcceptPace {
 public:
  using TClock = TPostPacing::TClock;
  static constexpr uint32_t kPerSecond = 20;
  static constexpr uint32_t kBurst = 10;
  static constexpr std::chrono::milliseconds kLongestWait{5000};
  static constexpr uint32_t kAllPerSecond = 50;
  static constexpr uint32_t kAllBurst = 100;
  static constexpr uint32_t kRestDepartures = 3;
  static constexpr std::chrono::seconds kRestWindow{30};

  explicit TAcceptPace(size_t capacity = 10000) : fAddresses(capacity, &KeepsNothing, &AtRest) {}

  // A connection from `address` left without having logged on.
  void NoteAbandoned(const std::string& address, TClock::time_point now);
  // How long a connection from `address` arriving `now` would wait for its
  // turn (ms, 0 at once); -1 when its turn is too far off. Books nothing.
  int WaitMs(const std::string& address, TClock::time_point now);
  // The connection asked about (WaitMs, not -1) takes its turn: it is taken
  // up or waits. The newcomers after it wait behind it.
  void Book(const std::string& address, TClock::time_point now);
  size_t Size() const { return fAddresses.Size(); }

 private:
  struct TAddress {
    TPostPacing Departures;
    TClock::time_point NextTurn{};
    // The times of the last kRestDepartures + 1 departures, a ring: Oldest
    // is the next to be overwritten once Count has reached the ring's size.
    std::array<TClock::time_point, kRestDepartures + 1> Lately{};
    uint32_t Oldest = 0, Count = 0;
  };
  // Its bucket refilled and its turns passed: nothing held against it now.
  static bool Quiet(TAddress& entry, TClock::time_point now) {
    return entry.Departures.Full(kPerSecond, kBurst, now) && entry.NextTurn <= now;
  }
  // More than kRestDepartures departures within the kRestWindow up to now.
  static bool ManyLately(const TAddress& entry, TClock::time_point now) {
    return entry.Count == entry.Lately.size() && now - entry.Lately[entry.Oldest] <= kRestWindow;
  }
  // Its connections go at once (it may still count a few departures).
  static bool AtRest(TAddress& entry, TClock::time_point now) { return Quiet(entry, now) && !ManyLately(entry, now); }
  // No different from an address nobody has left from.
  static bool KeepsNothing(TAddress& entry, TClock::time_point now);
  // The turn a connection from `address` arriving `now` gets, and the lines
  // it waits in; false when it goes at once.
  struct TTurn {
    TClock::time_point At;
    TAddress* Entry = nullptr;
    bool OwnLine = false, SharedLine = false;
  };
  bool TurnOf(const std::string& address, TClock::time_point now, TTurn& turn);

  TBucketTable<TAddress> fAddresses;
  TPostPacing fAll;  // the departures of every address
  TClock::time_point fAllNextTurn{};
};
