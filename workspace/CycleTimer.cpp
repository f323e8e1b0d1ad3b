/*
 * Runs a repeating tick either on a QTimer or on a clock moved by hand, where Advance plays the
 * due ticks in time order. Timer and clock point at each other, so each one's destructor unhooks
 * it from the other.
 */
#include "workspace/CycleTimer.h"

#include <QTimer>
#include <algorithm>

TManualCycleClock::~TManualCycleClock() {
  // A copy, because UseClock(nullptr) detaches the timer and so erases from fTimers during the
  // loop. A running timer carries on with a QTimer.
  const std::vector<TCycleTimer*> timers = fTimers;
  for (TCycleTimer* timer : timers) timer->UseClock(nullptr);
}

void TManualCycleClock::Attach(TCycleTimer* timer) {
  if (std::find(fTimers.begin(), fTimers.end(), timer) == fTimers.end()) fTimers.push_back(timer);
}

void TManualCycleClock::Detach(TCycleTimer* timer) { std::erase(fTimers, timer); }

void TManualCycleClock::Advance(int64_t ms) {
  const int64_t until = fNowMs + std::max<int64_t>(ms, 0);
  for (;;) {
    // The earliest due timer; a tick may stop, restart or free timers.
    TCycleTimer* next = nullptr;
    for (TCycleTimer* timer : fTimers)
      if (timer->Running() && timer->fDueMs <= until && (!next || timer->fDueMs < next->fDueMs)) next = timer;
    if (!next) break;
    fNowMs = next->fDueMs;
    // Set before the tick, since `next` may be gone after it. At interval 100 from time 0,
    // Advance(250) ticks at 100 and 200 and ends at 250.
    next->fDueMs += next->fIntervalMs;
    next->Tick();
  }
  fNowMs = until;
}

TCycleTimer::TCycleTimer(std::function<void()> tick) : fTick(std::move(tick)) {}

TCycleTimer::~TCycleTimer() {
  Stop();
  if (fClock) fClock->Detach(this);
}

void TCycleTimer::UseClock(TManualCycleClock* clock) {
  // Saved first, because Stop sets it to 0.
  const int interval = fIntervalMs;
  Stop();
  if (fClock) fClock->Detach(this);
  fClock = clock;
  if (fClock) fClock->Attach(this);
  if (interval > 0) Start(interval);
}

void TCycleTimer::Start(int intervalMs) {
  Stop();
  // At least 1, so each tick in Advance moves the due time forward and its loop ends.
  fIntervalMs = std::max(intervalMs, 1);
  if (fClock) {
    fDueMs = fClock->NowMs() + fIntervalMs;
    return;
  }
  if (!fTimer) {
    fTimer = std::make_unique<QTimer>();
    QObject::connect(fTimer.get(), &QTimer::timeout, [this] { Tick(); });
  }
  fTimer->start(fIntervalMs);
}

void TCycleTimer::Stop() {
  fIntervalMs = 0;
  // Kept, not freed: a tick may stop its own timer.
  if (fTimer) fTimer->stop();
}

void TCycleTimer::Tick() {
  if (Running() && fTick) fTick();
}
