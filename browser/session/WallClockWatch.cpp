/*
 * Detects a changed system time by tracking wall time minus steady time, a difference that stays
 * nearly constant unless the wall clock is set. The constructor takes the first reading, then the
 * timer runs Check.
 */
#include "browser/session/WallClockWatch.h"

#include <chrono>
#include <cstdlib>

namespace {
constexpr int64_t kJumpMs = 2000;

int64_t SystemWallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemSteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TWallClockWatch::TWallClockWatch(std::function<void()> onJump, TClock wallMs, TClock steadyMs, int checkEveryMs)
    : fOnJump(std::move(onJump)),
      fWallMs(wallMs ? std::move(wallMs) : SystemWallMs),
      fSteadyMs(steadyMs ? std::move(steadyMs) : SystemSteadyMs) {
  fOffset = Offset();
  QObject::connect(&fTimer, &QTimer::timeout, [this] { Check(); });
  if (checkEveryMs > 0) fTimer.start(checkEveryMs);
}

int64_t TWallClockWatch::Offset() const { return fWallMs() - fSteadyMs(); }

bool TWallClockWatch::Check() {
  const int64_t offset = Offset();
  const bool jumped = std::llabs(offset - fOffset) > kJumpMs;
  // Stored before the callback, so one jump is reported once: an offset going from 1000 to 3001
  // reports, the next 3001 does not.
  fOffset = offset;
  if (jumped && fOnJump) fOnJump();
  return jumped;
}
