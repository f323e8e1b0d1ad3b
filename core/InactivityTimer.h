// TInactivityTimer: the one watcher of the user's idle time. The main
// window's event filter stamps every key press, mouse press, move and wheel
// on a 64-bit steady clock (milliseconds); the window's timer 7 runs Check
// every 20 s with that stamp and the clock's present value. When the idle
// time reaches the limit, Check suspends the watcher, calls OnInactive and
// resumes it again, whatever the handler did; so a handler that shows a
// notice can never be called a second time while the notice is open.
//
// Suspend and Resume nest; Resume at 0 stays at 0. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

class TInactivityTimer {
 public:
  static constexpr int64_t kWarnAfterMs = 20000;  // the clock's second hand turns aqua

  // Watching starts from `now`: input stamped before enabling does not count.
  void SetEnabled(bool enabled, int64_t now);
  bool Enabled() const { return fEnabled; }
  bool IsWatching() const { return fEnabled && fSuspendCount == 0; }
  void Suspend() { ++fSuspendCount; }
  void Resume() {
    if (fSuspendCount > 0) --fSuspendCount;
  }
  int SuspendCount() const { return fSuspendCount; }

  // The periodic test; true when the idle time is over kWarnAfterMs while
  // watching (the second hand's colour).
  bool Check(int64_t lastInput, int64_t now);

  int32_t TimeoutMinutes = 0;
  std::function<void()> OnInactive;

 private:
  bool fEnabled = false;
  int fSuspendCount = 0;
  int64_t fEnabledAt = 0;
};
