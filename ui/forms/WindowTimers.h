// A window's numbered timers (the main window's, the history window's): each id has one interval, setting an
// id that runs kills it first, and a tick for an id that is not set (a
// stale or foreign one) is ignored. Ticks come from Qt timers, or, when a
// manual clock is given, only when that clock is advanced, so tests step
// through minutes of timer work without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;
class TWindowTimers;

// A clock moved by hand: Advance runs every tick that falls due, in time
// order (a timer due several times ticks each time).
class TManualTimerClock {
 public:
  ~TManualTimerClock();
  int64_t NowMs() const { return fNowMs; }
  void Advance(int64_t ms);

 private:
  friend class TWindowTimers;
  void Attach(TWindowTimers* timers);
  void Detach(TWindowTimers* timers);
  int64_t fNowMs = 0;
  std::vector<TWindowTimers*> fTimers;
};

class TWindowTimers {
 public:
  using TTick = std::function<void(uintptr_t id)>;
  explicit TWindowTimers(TTick tick, TManualTimerClock* clock = nullptr);
  ~TWindowTimers();
  TWindowTimers(const TWindowTimers&) = delete;
  TWindowTimers& operator=(const TWindowTimers&) = delete;

  // Kills the id when it runs, then starts it anew with the interval
  // (at least 1 ms).
  void Set(uintptr_t id, int intervalMs);
  // False when the id was not running.
  bool Kill(uintptr_t id);
  void KillAll();
  bool IsSet(uintptr_t id) const { return fTimers.count(id) != 0; }
  // The running interval, 0 when the id is not set.
  int Interval(uintptr_t id) const;
  // A tick from the platform: handed on only for a running id.
  void Deliver(uintptr_t id);

 private:
  friend class TManualTimerClock;
  struct TEntry {
    int IntervalMs = 0;
    int64_t DueMs = 0;              // manual clock only
    std::unique_ptr<QTimer> Timer;  // Qt clock only
  };
  // The earliest due id at or before `untilMs` (manual clock); false when none.
  bool NextDue(int64_t untilMs, uintptr_t& id, int64_t& dueMs) const;

  TTick fTick;
  TManualTimerClock* fClock;
  std::map<uintptr_t, TEntry> fTimers;
};
