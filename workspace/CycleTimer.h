// A repeating timer for the windows of the workspace. It ticks from a Qt
// timer, or, when a manual clock is given, only when that clock is
// advanced: tests step through minutes of ticks without waiting.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TCycleTimer;

// A clock moved by hand: Advance runs every tick that falls due, in order.
class TManualCycleClock {
 public:
  ~TManualCycleClock();
  int64_t NowMs() const { return fNowMs; }
  void Advance(int64_t ms);

 private:
  friend class TCycleTimer;
  void Attach(TCycleTimer* timer);
  void Detach(TCycleTimer* timer);
  int64_t fNowMs = 0;
  std::vector<TCycleTimer*> fTimers;
};

class TCycleTimer {
 public:
  explicit TCycleTimer(std::function<void()> tick);
  ~TCycleTimer();
  TCycleTimer(const TCycleTimer&) = delete;
  TCycleTimer& operator=(const TCycleTimer&) = delete;

  // Ticks come from `clock` from now on (null: a Qt timer); a running timer
  // goes on at its interval on the new clock.
  void UseClock(TManualCycleClock* clock);
  // (Re)starts with the interval (at least 1 ms).
  void Start(int intervalMs);
  void Stop();
  bool Running() const { return fIntervalMs > 0; }
  // 0 while stopped.
  int IntervalMs() const { return fIntervalMs; }

 private:
  friend class TManualCycleClock;
  void Tick();

  std::function<void()> fTick;
  TManualCycleClock* fClock = nullptr;
  std::unique_ptr<QTimer> fTimer;
  int fIntervalMs = 0;
  int64_t fDueMs = 0;  // manual clock only
};
