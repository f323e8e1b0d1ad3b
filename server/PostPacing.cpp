/*
 * Refills a bucket lazily: no timer runs, each check adds what the time since the last one earned,
 * and taking then subtracts from that balance. MsUntilNext reads the balance without refilling it.
 */
#include "server/PostPacing.h"

#include <algorithm>
#include <cmath>

bool TPostPacing::Holds(uint32_t perSecond, uint32_t burst, TClock::time_point now, uint32_t amount,
                        uint32_t overdraft) {
  if (!fUsed) {
    fPosts = burst;
    fUsed = true;
  } else if (now > fFilled) {
    const double seconds = std::chrono::duration<double>(now - fFilled).count();
    // Fractions are kept: at 2 per second, 250 ms add 0.5. The cap keeps idle time from piling up
    // beyond the burst.
    fPosts = std::min<double>(burst, fPosts + seconds * perSecond);
  }
  // An earlier `now` leaves fFilled in place, so no stretch of time is refilled twice.
  fFilled = std::max(fFilled, now);
  return fPosts + overdraft >= amount;
}

bool TPostPacing::Take(uint32_t perSecond, uint32_t burst, TClock::time_point now, uint32_t amount) {
  if (!Holds(perSecond, burst, now, amount)) return false;
  fPosts -= amount;
  return true;
}

bool TPostPacing::TakeBoth(TPostPacing& a, TPostPacing& b, uint32_t perSecond, uint32_t burst,
                           TClock::time_point now, uint32_t overdraft) {
  // Both refill first, so that neither gives a post the other would refuse.
  const bool aHolds = a.Holds(perSecond, burst, now, 1, overdraft);
  if (!b.Holds(perSecond, burst, now, 1, overdraft) || !aHolds) return false;
  a.fPosts -= 1;
  b.fPosts -= 1;
  return true;
}

void TPostPacing::GiveBack(uint32_t burst) {
  if (fUsed) fPosts = std::min<double>(burst, fPosts + 1);
}

bool TPostPacing::Full(uint32_t perSecond, uint32_t burst, TClock::time_point now) {
  Holds(perSecond, burst, now);
  return fPosts >= burst;
}

int TPostPacing::MsUntilNext(uint32_t perSecond, uint32_t amount, uint32_t overdraft) const {
  const double missing = static_cast<double>(amount) - static_cast<double>(overdraft) - fPosts;
  if (missing <= 0 || perSecond == 0) return 1;
  // Rounded up, or the caller would return too early: 1 missing at 3 per second gives 334.
  return std::max(1, static_cast<int>(std::ceil(missing * 1000 / perSecond)));
}
