#include "core/StallWatchdog.h"

#include <fmt/printf.h>
#include <time.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/debug.h"
#include "platform/StallMarks.h"

namespace {

// The watched loop's turns are noted this often: a stall is measured to
// within a tick.
constexpr int kTickMs = 2;
// How often the watchdog's thread looks again while a stall goes on.
constexpr auto kStallPoll = std::chrono::milliseconds(4);
// What a stall names when the watchdog's thread got no processor to read
// the marks within it (a busy machine).
constexpr const char* kNotSeen = "(not seen)";

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

std::string StallTraceLine(const TStallReport& report) {
  return fmt::sprintf("Stall %.0f ms (cpu %.0f ms) on the GUI thread while: %s", report.Ms, report.CpuMs,
                      report.Running.empty() ? std::string("(between events)") : report.Running);
}

struct TStallWatchdog::TState {
  TSink Sink;
  int64_t ThresholdNs = 0;
  std::unique_ptr<QTimer> Tick;
  std::atomic<int64_t> LastTurnNs{0};
  int64_t LastCpuNs = 0;  // watched thread only

  std::mutex Lock;  // guards what follows
  std::condition_variable Wake;
  bool Stopping = false;
  int64_t SampledTurn = -1;  // the turn the stall after which was sampled
  std::string Sample;
  std::thread Watcher;

  // On the watched thread: a turn of its loop.
  void Turn() {
    const int64_t now = SteadyNs(), cpu = ThreadCpuNs();
    const int64_t last = LastTurnNs.load(std::memory_order_relaxed);
    if (now - last > ThresholdNs) {
      TStallReport report;
      report.Ms = (now - last) / 1e6;
      report.CpuMs = (cpu - LastCpuNs) / 1e6;
      {
        std::lock_guard<std::mutex> guard(Lock);
        report.Running = SampledTurn == last ? Sample : kNotSeen;
      }
      if (Sink) Sink(report);
    }
    LastCpuNs = cpu;
    LastTurnNs.store(now, std::memory_order_release);
  }

  // The watchdog's thread: samples the marks of a loop that stands still,
  // once the threshold has passed since its last turn; again every poll
  // while the loop stands still and no dispatch was marked yet.
  void Watch() {
    std::unique_lock<std::mutex> lock(Lock);
    while (!Stopping) {
      const int64_t last = LastTurnNs.load(std::memory_order_acquire);
      const bool sampled = SampledTurn == last;
      const auto due = sampled ? std::chrono::steady_clock::now() + kStallPoll
                               : std::chrono::steady_clock::time_point(std::chrono::nanoseconds(last + ThresholdNs));
      Wake.wait_until(lock, due);
      if (Stopping) break;
      if (LastTurnNs.load(std::memory_order_acquire) != last || SteadyNs() - last <= ThresholdNs) continue;
      if (sampled && !Sample.empty()) continue;
      Sample = StallMarksText();
      SampledTurn = last;
    }
  }
};

TStallWatchdog::TStallWatchdog(TSink sink, double thresholdMs) : fState(std::make_shared<TState>()) {
  fState->Sink = sink ? std::move(sink) : [](const TStallReport& report) { DS(StallTraceLine(report)); };
  fState->ThresholdNs = static_cast<int64_t>(thresholdMs * 1e6);
}

TStallWatchdog::~TStallWatchdog() { Stop(); }

void TStallWatchdog::Start() {
  if (fState->Tick) return;
  WatchStallMarks(true);
  fState->LastCpuNs = ThreadCpuNs();
  fState->LastTurnNs.store(SteadyNs(), std::memory_order_release);
  fState->Tick = std::make_unique<QTimer>();
  fState->Tick->setTimerType(Qt::PreciseTimer);
  fState->Tick->setInterval(kTickMs);
  TState* state = fState.get();
  QObject::connect(fState->Tick.get(), &QTimer::timeout, [state] { state->Turn(); });
  fState->Tick->start();
  fState->Stopping = false;
  fState->Watcher = std::thread([state] { state->Watch(); });
}

void TStallWatchdog::Stop() {
  if (!fState->Tick) return;
  fState->Tick.reset();
  {
    std::lock_guard<std::mutex> guard(fState->Lock);
    fState->Stopping = true;
  }
  fState->Wake.notify_all();
  fState->Watcher.join();
  WatchStallMarks(false);
}
