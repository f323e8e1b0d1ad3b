// The GUI thread's stall watchdog, started with the switch "l": a timer on
// the watched thread notes each turn of its event loop, and a thread of the
// watchdog's own notices when no turn came for longer than the threshold
// (16 ms, one frame of a 60 Hz screen: a user feels it) and reads what the
// watched thread is running from its marks (platform/StallMarks.h). Once
// the loop turns again the stall is reported: its length (the gap between
// two turns), the thread's processor time within it (small when the thread
// waited or the machine gave it no processor) and what ran 16 ms into it.
//
// The default report is one trace log line in a fixed form, which the user
// walk gathers:
//   Stall 43 ms (cpu 41 ms) on the GUI thread while: event Timer to QTimer > hub $1A5 TFindWordForm
// with "(between events)" when no dispatch was marked.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct TStallReport {
  double Ms = 0;     // the gap between two turns of the loop
  double CpuMs = 0;  // the watched thread's processor time within it
  std::string Running;  // StallMarksText() during the stall; empty: between events
};

// The trace line of a report, as above (without the log's time and thread).
std::string StallTraceLine(const TStallReport& report);

class TStallWatchdog {
 public:
  // Called on the watched thread as its loop turns after a stall; the
  // default writes StallTraceLine to the trace log.
  using TSink = std::function<void(const TStallReport&)>;

  explicit TStallWatchdog(TSink sink = {}, double thresholdMs = 16);
  ~TStallWatchdog();  // stops it
  TStallWatchdog(const TStallWatchdog&) = delete;
  TStallWatchdog& operator=(const TStallWatchdog&) = delete;

  // Watches the calling thread's event loop (which needs a Qt event loop);
  // Stop on the same thread.
  void Start();
  void Stop();

  struct TState;

 private:
  std::shared_ptr<TState> fState;
};
