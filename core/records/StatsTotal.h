// Statistics totals are 32-bit in their stored form, and the figures added
// to them come from clients; a total stops at the limits of its type instead
// of overflowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <class T>
inline void AddToTotal(T& total, int64_t delta) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
  const int64_t sum = static_cast<int64_t>(total) + delta;
  const int64_t low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
  total = static_cast<T>(sum < low ? low : sum > high ? high : sum);
}

// Whole seconds of a span in days, bounded so that any span converts.
inline int64_t DaysToTotalSeconds(double days) {
  const double seconds = days * 86400.0;
  if (!(seconds > -4e18)) return seconds != seconds ? 0 : INT64_C(-4000000000000000000);
  if (seconds > 4e18) return INT64_C(4000000000000000000);
  return std::llround(seconds);
}
