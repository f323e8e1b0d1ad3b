// Ordering helpers and the one binary search every sorted array uses.
//
// A compare callback returns a negative number when the item at the index
// sorts before the key, 0 when it equals the key, positive when after. A
// callback that returns item minus key keeps its array ascending; one that
// returns key minus item keeps it descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

int CompareInt(int64_t a, int64_t b);    // -1, 0 or 1
int CompareFloat(double a, double b);    // -1, 0 or 1
int CompareBool(bool a, bool b);         // 0 when equal, else true first (-1 when a is true)
// 0 when the first `length` bytes are equal, else a minus b at the first
// byte that differs (bytes unsigned).
int CompareBytes(const void* a, const void* b, size_t length);

using TSearchCompare = std::function<int(int index)>;  // closes over the key

// Searches the items low..high (inclusive). Returns whether an item equal to
// the key exists; `index` is the first such item, or the place where the key
// would be inserted to keep the order. With several equal items the first
// one is found. Without a callback: false and index 0.
bool BinarySearch(int low, int high, int& index, const TSearchCompare& compare);
