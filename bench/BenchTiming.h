// Timing helpers of the benchmarks: the GUI thread's stall probe, elapsed
// seconds, waiting on this thread's events with a deadline, best-of runs and
// percentiles. The servers the benchmarks measure are started through
// testsupport/. Smoke mode (BenchSmoke.h) cuts every best-of to one run.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSmoke.h"

namespace benchtiming {

// One frame of a 60 Hz screen: a GUI thread that stands still longer is felt
// (typing lags, the caret jumps, a click is lost). The goal of every stall.
constexpr double kFrameMs = 16;

// The one measure of a GUI stall every benchmark of a window reports: the
// longest gap between two turns of this thread's event loop while it is
// watched, seen by a 1 ms timer, in milliseconds. The stretch since the last
// turn counts when the watch stops, so work done in the measured call itself
// counts too. Printed as Stall(watch.Longest).
class TStallWatch {
 public:
  TStallWatch() {
    fTick.setTimerType(Qt::PreciseTimer);
    fTick.setInterval(1);
    QObject::connect(&fTick, &QTimer::timeout, [this] { Turn(); });
  }
  void Start() {
    Longest = 0;
    Resume();
  }
  // Watches again, keeping the longest gap seen so far.
  void Resume() {
    fSince.start();
    fTick.start();
  }
  void Stop() {
    Turn();
    fTick.stop();
  }
  double Longest = 0;

 private:
  void Turn() {
    Longest = std::max(Longest, static_cast<double>(fSince.nsecsElapsed()) / 1e6);
    fSince.start();
  }
  QTimer fTick;
  QElapsedTimer fSince;
};

// "stall=<ms>", as every benchmark of a window prints its longest stall.
inline std::string Stall(double ms) {
  char text[48];
  std::snprintf(text, sizeof text, "stall=%.1f", ms);
  return text;
}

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

// Runs this thread's event loop as the program does (QEventLoop::exec)
// until done() or `ms` have passed; done()'s value. A 1 ms ticker asks
// done(). A loop of processEvents() calls is no stand-in for a stall watch:
// events posted while one call delivers its own are delivered by the next
// call before any timer, so two turns of the program's loop (and the work
// each brings) count as one gap.
inline bool RunLoopUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer check;
  check.setTimerType(Qt::PreciseTimer);
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() > ms) loop.quit();
  });
  check.start();
  loop.exec();
  return done();
}

// The shortest of `runs` runs of `work`, in seconds; `prepare` (when set)
// runs untimed before each, so that a busy machine disturbs a figure less.
// Between runs this thread's events are handled (when it has a loop), so a
// stall watch running meanwhile sees each run as a turn of its own.
inline double BestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e30;
  for (int run = 0; run < benchsmoke::Rounds(runs); ++run) {
    if (prepare) prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Seconds(start));
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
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
