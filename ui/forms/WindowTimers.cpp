/*
 * Keeps a window's numbered timers and passes their ticks to one callback. Each running id has an
 * entry in fTimers, driven either by a Qt timer of its own or by a due time that
 * TManualTimerClock::Advance compares with its hand-moved clock. Both ways end in Deliver, which
 * drops ids no longer set. Clock and timer sets point at each other, so each one's destructor
 * undoes the link.
 */
#include "ui/forms/WindowTimers.h"

#include <QTimer>
#include <algorithm>

TManualTimerClock::~TManualTimerClock() {
  // Otherwise a timer set that outlives the clock would call Detach on a freed object.
  for (TWindowTimers* timers : fTimers) timers->fClock = nullptr;
}

void TManualTimerClock::Attach(TWindowTimers* timers) { fTimers.push_back(timers); }

void TManualTimerClock::Detach(TWindowTimers* timers) {
  fTimers.erase(std::remove(fTimers.begin(), fTimers.end(), timers), fTimers.end());
}

void TManualTimerClock::Advance(int64_t ms) {
  const int64_t until = fNowMs + std::max<int64_t>(ms, 0);
  for (;;) {
    // The earliest tick of every attached timer set; a tick may set, kill or
    // free timers, so the search starts over after each.
    TWindowTimers* owner = nullptr;
    uintptr_t id = 0;
    int64_t due = 0;
    for (TWindowTimers* timers : fTimers) {
      uintptr_t candidate = 0;
      int64_t candidateDue = 0;
      // The strict comparison lets the set attached first win when two are due at the same time.
      if (timers->NextDue(until, candidate, candidateDue) && (!owner || candidateDue < due)) {
        owner = timers;
        id = candidate;
        due = candidateDue;
      }
    }
    if (!owner) break;
    // Time stands at the tick's own due moment while it runs, so a timer set inside the tick
    // counts from there and may still fall due in this call.
    fNowMs = due;
    TWindowTimers::TEntry& entry = owner->fTimers[id];
    // Rescheduled before the tick, which may kill the id and leave entry dangling. With a 400 ms
    // timer set at 0, Advance(1000) ticks at 400 and 800 and leaves 1200 as the next due time.
    entry.DueMs = due + entry.IntervalMs;
    owner->Deliver(id);
  }
  fNowMs = until;
}

TWindowTimers::TWindowTimers(TTick tick, TManualTimerClock* clock) : fTick(std::move(tick)), fClock(clock) {
  if (fClock) fClock->Attach(this);
}

TWindowTimers::~TWindowTimers() {
  KillAll();
  if (fClock) fClock->Detach(this);
}

void TWindowTimers::Set(uintptr_t id, int intervalMs) {
  Kill(id);
  TEntry& entry = fTimers[id];
  // At least 1 also keeps Advance finite: with an interval of 0 the due time would never move past
  // its end.
  entry.IntervalMs = std::max(intervalMs, 1);
  if (fClock) {
    entry.DueMs = fClock->NowMs() + entry.IntervalMs;
    return;
  }
  entry.Timer = std::make_unique<QTimer>();
  QObject::connect(entry.Timer.get(), &QTimer::timeout, [this, id] { Deliver(id); });
  entry.Timer->start(entry.IntervalMs);
}

bool TWindowTimers::Kill(uintptr_t id) {
  auto it = fTimers.find(id);
  if (it == fTimers.end()) return false;
  // The Qt timer may be the one whose tick is running: it goes once the
  // tick has returned.
  if (it->second.Timer) {
    // The object lives on until the event loop deletes it, and its lambda holds `this`; stopped,
    // it cannot tick into a timer set that is gone by then.
    it->second.Timer->stop();
    it->second.Timer.release()->deleteLater();
  }
  fTimers.erase(it);
  return true;
}

void TWindowTimers::KillAll() {
  while (!fTimers.empty()) Kill(fTimers.begin()->first);
}

int TWindowTimers::Interval(uintptr_t id) const {
  auto it = fTimers.find(id);
  return it == fTimers.end() ? 0 : it->second.IntervalMs;
}

void TWindowTimers::Deliver(uintptr_t id) {
  if (!IsSet(id)) return;
  if (fTick) fTick(id);
}

bool TWindowTimers::NextDue(int64_t untilMs, uintptr_t& id, int64_t& dueMs) const {
  bool found = false;
  for (const auto& [key, entry] : fTimers) {
    if (entry.DueMs > untilMs) continue;
    if (!found || entry.DueMs < dueMs) {
      found = true;
      id = key;
      dueMs = entry.DueMs;
    }
  }
  return found;
}
