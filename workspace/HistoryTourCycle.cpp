// The tours auto-cycle: a timer that steps the window's own Tours tree to
// its next entry, which opens it; at a tour's end the tree starts the tour
// again while its auto-cycle flag is set. It runs until switched off or the
// window goes, whatever the window shows or whether it is shown.
#include <QAction>

#include "ui/forms/WindowTimers.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTours.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ToursTVProxy.h"

namespace {
constexpr int32_t kDefaultTourCycleSeconds = 15;
constexpr uintptr_t kTourCycleTimer = 1;
}  // namespace

void THistoryTours::SetCycleClock(TManualTimerClock* clock) {
  const int interval = fTimers ? fTimers->Interval(kTourCycleTimer) : 0;
  fTimers = std::make_unique<TWindowTimers>(
      [this](uintptr_t id) {
        if (id == kTourCycleTimer) CycleTick();
      },
      clock);
  if (interval > 0) fTimers->Set(kTourCycleTimer, interval);
}

int THistoryTours::CycleIntervalMs() const { return fTimers->Interval(kTourCycleTimer); }

bool THistoryTours::SetToursAutoCycle(bool on, TToursTVProxy* proxy) {
  if (on == IsToursAutoCycle()) return on;
  if (on) {
    // Started from another tree (the Explorer bar's): its tour is walked in
    // the window's own tree.
    if (proxy && fOwnProxy && proxy != fOwnProxy)
      if (const TEnumTour* tour = proxy->GetSelectedTour()) fOwnProxy->SelectTour(*tour);
    fTimers->Set(kTourCycleTimer, CycleIntervalSetting() * 1000);
  } else {
    fTimers->Kill(kTourCycleTimer);
  }
  const bool running = IsToursAutoCycle();
  miToursAutoCycle->setChecked(running);
  if (fOwnProxy) fOwnProxy->AutoCycle = miToursAutoCycle->isChecked();
  return running;
}

bool THistoryTours::IsToursAutoCycle() const { return fTimers->IsSet(kTourCycleTimer); }

int THistoryTours::CycleIntervalSetting() const {
  const int32_t seconds = fForm.Port() ? fForm.Port()->ToursAutoCycleSeconds() : kDefaultTourCycleSeconds;
  return seconds < 1 ? kDefaultTourCycleSeconds : seconds;
}

void THistoryTours::CycleTick() {
  if (fOwnProxy) fOwnProxy->GoNext();
}
