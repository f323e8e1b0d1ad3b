#include "core/BinarySearch.h"

int CompareInt(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareFloat(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareBool(bool a, bool b) { return a == b ? 0 : a ? -1 : 1; }

int CompareBytes(const void* a, const void* b, size_t length) {
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < length; ++i)
    if (pa[i] != pb[i]) return pa[i] - pb[i];
  return 0;
}

bool BinarySearch(int low, int high, int& index, const TSearchCompare& compare) {
  index = 0;
  if (!compare) return false;
  bool found = false;
  // A lower bound: an equal item moves the upper end down, so the search
  // keeps looking to its left and ends on the first of a run of equals.
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const int c = compare(middle);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) found = true;
    }
  }
  index = low;
  return found;
}
