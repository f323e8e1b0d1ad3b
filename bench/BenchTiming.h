// Timing helpers of the benchmarks: elapsed seconds, waiting on this
// thread's events with a deadline, and percentiles. The servers the
// benchmarks measure are started through testsupport/.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace benchtiming {

// The longest gap between two turns of the event loop while it is watched
// (a GUI's worst stand-still), in milliseconds.
class TStallWatch {
 public:
  explicit TStallWatch(int tickMs = 5) {
    fTick.setInterval(tickMs);
    QObject::connect(&fTick, &QTimer::timeout, [this] { Longest = std::max(Longest, fSince.restart()); });
  }
  void Start() {
    Longest = 0;
    fSince.start();
    fTick.start();
  }
  void Stop() {
    fTick.stop();
    Longest = std::max(Longest, fSince.elapsed());  // the stretch since the last turn counts too
  }
  qint64 Longest = 0;

 private:
  QTimer fTick;
  QElapsedTimer fSince;
};

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs this thread's messages until done() or the time is up; done()'s value.
inline bool PumpUntil(const std::function<bool()>& done, double seconds) {
  static QTimer* tick = [] {
    auto* t = new QTimer();  // keeps the wait below from sleeping past the deadline
    t->start(20);
    return t;
  }();
  (void)tick;
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (Seconds(start) > seconds) return done();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The shortest of `runs` runs of `work`, in seconds; `prepare` (when set)
// runs untimed before each, so that a busy machine disturbs a figure less.
inline double BestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    if (prepare) prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// The shortest of `runs` runs of the work, in milliseconds.
inline double BestMs(int runs, const std::function<void(int run)>& work) {
  int run = 0;
  return BestOf(runs, nullptr, [&] { work(run++); }) * 1000;
}

inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace benchtiming
