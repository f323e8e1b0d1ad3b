#include "server/PostPacing.h"

#include <algorithm>
#include <cmath>

bool TPostPacing::Take(uint32_t perSecond, uint32_t burst, TClock::time_point now) {
  if (fPosts < 0) {
    fPosts = burst;
  } else if (now > fFilled) {
    const double seconds = std::chrono::duration<double>(now - fFilled).count();
    fPosts = std::min<double>(burst, fPosts + seconds * perSecond);
  }
  fFilled = std::max(fFilled, now);
  if (fPosts < 1) return false;
  fPosts -= 1;
  return true;
}

int TPostPacing::MsUntilNext(uint32_t perSecond) const {
  const double missing = 1 - std::max(fPosts, 0.0);
  if (missing <= 0 || perSecond == 0) return 1;
  return std::max(1, static_cast<int>(std::ceil(missing * 1000 / perSecond)));
}
