// Smoke mode: with CV_BENCH_SMOKE=1 in the environment a benchmark runs at
// its smallest size, one round, and checks no goal. The test command runs
// every benchmark so (scripts/bench-smoke.sh), to see that each still
// starts, does its work and reports; the figures of such a run mean nothing.
#pragma once

#include <cstdlib>

namespace benchsmoke {

inline bool On() {
  static const bool on = [] {
    const char* value = std::getenv("CV_BENCH_SMOKE");
    return value && *value && *value != '0';
  }();
  return on;
}

// `full` in a measuring run, `smoke` in smoke mode.
template <class T>
T Pick(T full, T smoke) {
  return On() ? smoke : full;
}

// The rounds of a measuring run, one in smoke mode.
inline int Rounds(int full) { return On() && full > 1 ? 1 : full; }

// A benchmark's exit code for a goal: `failed` when a measuring run missed
// it, 0 in smoke mode, whose figures hold no goal.
inline int Verdict(bool met, int failed = 2) { return met || On() ? 0 : failed; }

}  // namespace benchsmoke
