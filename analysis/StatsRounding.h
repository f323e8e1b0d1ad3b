// The two roundings the statistics use.
#pragma once

#include <cmath>
#include <cstdint>

// To the nearest integer, halves to even.
inline int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

// a * b / c rounded half away from zero, without overflow; -1 when c is 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  return static_cast<int64_t>(std::llround(static_cast<long double>(a) * b / c));
}
