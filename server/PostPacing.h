// TPostPacing: how fast one session may post - chat lines, alerts, forum
// posts, QuickShare pastes - so that one client cannot take the server, or
// the screens of everybody else, for itself. A bucket holds up to `burst`
// posts and refills at `perSecond`; each post takes one, and a post that
// finds it empty is refused (a refused post takes nothing). A new session
// starts with a full bucket.
//
// Units: posts, seconds of the steady clock. Only the server thread uses it.
#pragma once

#include <chrono>
#include <cstdint>

class TPostPacing {
 public:
  using TClock = std::chrono::steady_clock;

  // True, taking one post, when the bucket holds one at `now`.
  bool Take(uint32_t perSecond, uint32_t burst, TClock::time_point now);
  // Milliseconds from the last Take until the bucket holds a post again
  // (at least 1).
  int MsUntilNext(uint32_t perSecond) const;

 private:
  double fPosts = -1;  // below 0: never used (full)
  TClock::time_point fFilled{};
};
