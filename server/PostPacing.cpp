#include "server/PostPacing.h"

#include <algorithm>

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
