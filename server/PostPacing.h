// TPostPacing: how fast one session, or one account over all its sessions,
// may post - chat lines, alerts, forum posts, QuickShare pastes - so that
// one client cannot take the server, or the screens of everybody else, for
// itself. A bucket holds up to `burst` posts and refills at `perSecond`;
// each post takes one, and a post that finds it empty is refused (a refused
// post takes nothing). A new bucket is full. The same bucket paces the
// wrong passwords the password workers compare for one address or name
// (server/CheckBudgets.h), where a comparison that matched gives its post
// back, and where a few may be taken ahead of the refill (`overdraft`): the
// bucket then holds less than nothing, and what was taken ahead is refilled
// before anything else may be taken again. A bucket may as well count
// bytes, a post of n bytes taking n (the large requests of an account,
// server/OBrowserSClient.h).
//
// Units: posts (or bytes), seconds of the steady clock. Only one thread uses a bucket
// (the server thread, or the password workers under their lock).
#pragma once

#include <chrono>
#include <cstdint>

class TPostPacing {
 public:
  using TClock = std::chrono::steady_clock;

  // True, taking `amount` posts, when the bucket holds them at `now`.
  bool Take(uint32_t perSecond, uint32_t burst, TClock::time_point now, uint32_t amount = 1);
  // True, taking one post from each, when both buckets hold one at `now`
  // (or, with an `overdraft`, would hold no less than -overdraft after it);
  // otherwise neither gives anything.
  static bool TakeBoth(TPostPacing& a, TPostPacing& b, uint32_t perSecond, uint32_t burst, TClock::time_point now,
                       uint32_t overdraft = 0);
  // Whether the bucket holds `amount` posts at `now` (it refills up to
  // then); with an `overdraft`, whether they may be taken that far ahead of
  // the refill.
  bool Holds(uint32_t perSecond, uint32_t burst, TClock::time_point now, uint32_t amount = 1, uint32_t overdraft = 0);
  // One post taken before comes back (never beyond the burst).
  void GiveBack(uint32_t burst);
  // Whether the bucket is full at `now`: then it is no different from a new one.
  bool Full(uint32_t perSecond, uint32_t burst, TClock::time_point now);
  // Milliseconds from the last Take until the bucket holds `amount` posts
  // again (with an `overdraft`: until they may be taken that far ahead; at
  // least 1).
  int MsUntilNext(uint32_t perSecond, uint32_t amount = 1, uint32_t overdraft = 0) const;

 private:
  double fPosts = 0;   // below 0: taken ahead of the refill
  bool fUsed = false;  // false: never used (full)
  TClock::time_point fFilled{};
};
