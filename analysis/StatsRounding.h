// The two roundings the statistics use. Values come from server records,
// which may be damaged: results saturate at the 64-bit range (NaN gives 0)
// instead of overflowing.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A whole number from a rounded double, saturated.
inline int64_t SaturatedWhole(long double rounded) {
  if (std::isnan(rounded)) return 0;
  constexpr long double kLargest = 9.2233720368547748e18L;  // just below 2^63
  if (rounded >= kLargest) return std::numeric_limits<int64_t>::max();
  if (rounded <= -kLargest) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

// To the nearest integer, halves to even.
inline int64_t RoundHalfEven(double value) { return SaturatedWhole(std::nearbyint(static_cast<long double>(value))); }

// a * b / c rounded half away from zero, without overflow; -1 when c is 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  return SaturatedWhole(std::round(static_cast<long double>(a) * b / c));
}

// To int32, saturated (seconds and counters shown from 64-bit sums).
inline int32_t SaturatedInt32(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
