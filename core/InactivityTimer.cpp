// The idle-time watcher (core/InactivityTimer.h).
#include "core/InactivityTimer.h"

#include <algorithm>

void TInactivityTimer::SetEnabled(bool enabled, int64_t now) {
  // A repeated enable stops here and keeps fEnabledAt, so it does not restart the idle time.
  if (enabled == fEnabled) return;
  fEnabled = enabled;
  if (enabled) fEnabledAt = now;
}

bool TInactivityTimer::Check(int64_t lastInput, int64_t now) {
  if (!IsWatching()) return false;
  const int64_t idle = now - std::max(lastInput, fEnabledAt);
  const bool warn = idle > kWarnAfterMs;
  if (idle >= static_cast<int64_t>(TimeoutMinutes) * 60000) {
    Suspend();
    // The destructor does the resuming, so the count also drops back when OnInactive leaves by an
    // exception.
    struct TResumeOnExit {
      TInactivityTimer& Timer;
      ~TResumeOnExit() { Timer.Resume(); }
    } resume{*this};
    if (OnInactive) OnInactive();
  }
  return warn;
}
