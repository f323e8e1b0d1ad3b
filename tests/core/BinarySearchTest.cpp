/*
 * Pins down the contract of a binary search over an inclusive index range and of the compare
 * helpers for its callbacks. The callback returns a negative number while the item lies before the
 * key, zero on a match and a positive number past it. The index comes back on a miss too, as the
 * place where the key would be inserted.
 */
#include "core/BinarySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(BinarySearch, FindsTheFirstOfEqualItems) {
  const std::vector<int> items = {1, 3, 3, 3, 5, 7, 7};
  struct Case {
    int key;
    bool found;
    int index;
  } cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 1}, {3, true, 1}, {4, false, 4},
               {5, true, 4},  {7, true, 5}, {8, false, 7}};
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(BinarySearch(0, static_cast<int>(items.size()) - 1, index,
                           [&](int i) { return items[i] - c.key; }),
              c.found)
        << c.key;
    EXPECT_EQ(index, c.index) << c.key;
  }
}

TEST(BinarySearch, DescendingWithKeyMinusItem) {
  const std::vector<int> items = {9, 7, 7, 4, 1};
  int index = -1;
  // The operands are swapped because the items descend: for key 5, 5 - 7 is negative at index 2
  // and 5 - 4 positive at index 3, so the insertion point is 3.
  auto compare = [&](int key) { return [&, key](int i) { return key - items[i]; }; };
  EXPECT_TRUE(BinarySearch(0, 4, index, compare(7)));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(BinarySearch(0, 4, index, compare(5)));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(BinarySearch(0, 4, index, compare(10)));
  EXPECT_EQ(index, 0);
}

TEST(BinarySearch, EmptyRangeAndMissingCallback) {
  int index = -1;
  int calls = 0;
  // High below low means an empty range: the index becomes low and the callback is not called.
  EXPECT_FALSE(BinarySearch(5, 4, index, [&](int) { return ++calls, 0; }));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(BinarySearch(0, 10, index, nullptr));
  EXPECT_EQ(index, 0);
}

TEST(BinarySearch, SubrangeAndAgreementWithLowerBound) {
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    std::vector<int> items(random() % 40);
    for (int& v : items) v = static_cast<int>(random() % 20);
    std::sort(items.begin(), items.end());
    const int low = items.empty() ? 0 : static_cast<int>(random() % items.size());
    const int high = static_cast<int>(items.size()) - 1;
    // Keys run from -1 to 20 and items from 0 to 19, so misses beyond both ends occur.
    const int key = static_cast<int>(random() % 22) - 1;
    int index = -1;
    const bool found = BinarySearch(low, high, index, [&](int i) { return items[i] - key; });
    const auto it = std::lower_bound(items.begin() + low, items.end(), key);
    EXPECT_EQ(index, it - items.begin());
    EXPECT_EQ(found, it != items.end() && *it == key);
  }
}

TEST(BinarySearchCompare, Helpers) {
  EXPECT_EQ(CompareInt(1, 2), -1);
  EXPECT_EQ(CompareInt(2, 2), 0);
  EXPECT_EQ(CompareInt(INT64_MAX, INT64_MIN), 1);  // no overflow of a subtraction
  EXPECT_EQ(CompareFloat(1.5, 1.25), 1);
  EXPECT_EQ(CompareFloat(-0.0, 0.0), 0);
  // True sorts before false.
  EXPECT_EQ(CompareBool(true, false), -1);
  EXPECT_EQ(CompareBool(false, true), 1);
  EXPECT_EQ(CompareBool(true, true), 0);
  EXPECT_EQ(CompareBytes("abcd", "abxd", 4), 'c' - 'x');
  EXPECT_EQ(CompareBytes("ab\xff", "ab\x01", 3), 0xFE);  // bytes compare unsigned
  EXPECT_EQ(CompareBytes("abc", "abd", 2), 0);
}
