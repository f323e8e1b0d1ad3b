// Notices the wall clock being set (the system time changed): every few
// seconds the difference between the wall clock and the steady clock is
// compared with the last one; a jump of more than two seconds either way is
// reported once.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

class TWallClockWatch {
 public:
  using TClock = std::function<int64_t()>;
  // Without clocks: the system's wall and steady clocks, checked every 5 s.
  explicit TWallClockWatch(std::function<void()> onJump, TClock wallMs = {}, TClock steadyMs = {},
                           int checkEveryMs = 5000);
  // One comparison; true when it reported a jump.
  bool Check();

 private:
  int64_t Offset() const;
  std::function<void()> fOnJump;
  TClock fWallMs, fSteadyMs;
  int64_t fOffset = 0;
  QTimer fTimer;
};
