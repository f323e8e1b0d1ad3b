// The step-wise merge sort against std::stable_sort: sizes around its run
// length and a list long enough for several merge passes, with many equal
// keys (the merge keeps equal items in the order the runs had them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ui/adapters/SlicedSort.h"

namespace {

using TKeyed = std::pair<int, int>;  // key, original position

struct TByKeyOnly {
  bool operator()(const TKeyed& a, const TKeyed& b) const { return a.first < b.first; }
};
struct TByKeyThenPosition {
  bool operator()(const TKeyed& a, const TKeyed& b) const { return a < b; }
};

TEST(SlicedSortTest, SortsLikeAStableSortInStepsOfBoundedSize) {
  std::mt19937 random(7);
  for (size_t size : {size_t{0}, size_t{1}, size_t{2047}, size_t{2048}, size_t{2049}, size_t{70001}}) {
    std::vector<TKeyed> items;
    for (size_t i = 0; i < size; ++i) items.emplace_back(static_cast<int>(random() % 500), static_cast<int>(i));
    std::vector<TKeyed> expected = items;
    std::stable_sort(expected.begin(), expected.end(), TByKeyOnly{});

    TSlicedSort<TKeyed, TByKeyThenPosition> sort(items, TByKeyThenPosition{});
    size_t steps = 0;
    while (!sort.Done()) {
      sort.Step();
      ASSERT_LT(++steps, 1000u) << size;
    }
    EXPECT_EQ(sort.Take(), expected) << size;
    // Runs of 2048, then passes of at most 16384 items a step.
    if (size == 70001) EXPECT_GT(steps, 35u + 5u * 4u);
  }
}

// An item with no empty state (as a collator's key), counting what is made
// of it.
struct TCounted {
  static inline int Made = 0;
  explicit TCounted(int key) : Key(key) {}
  TCounted(const TCounted& other) : Key(other.Key) { ++Made; }
  TCounted& operator=(const TCounted& other) = default;
  int Key;
};
struct TCountedLess {
  bool operator()(const TCounted& a, const TCounted& b) const { return a.Key < b.Key; }
};

// A long list's sorter is made in one turn and sorted over many: making it
// must not touch as many items as the list holds (a buffer made up front
// is as long as the list), and items that cannot be made empty still sort.
TEST(SlicedSortTest, MakingTheSorterTouchesNoItemAndItemsNeedNoEmptyState) {
  std::mt19937 random(11);
  std::vector<TCounted> items;
  for (int i = 0; i < 50000; ++i) items.emplace_back(static_cast<int>(random() % 100000));
  std::vector<int> expected;
  for (const TCounted& item : items) expected.push_back(item.Key);
  std::sort(expected.begin(), expected.end());

  TCounted::Made = 0;
  TSlicedSort<TCounted, TCountedLess> sort(std::move(items), TCountedLess{});
  EXPECT_EQ(TCounted::Made, 0) << "items made before the first step";
  while (!sort.Done()) {
    const int before = TCounted::Made;
    sort.Step();
    EXPECT_LE(TCounted::Made - before, static_cast<int>(2 * TSlicedSort<TCounted, TCountedLess>::StepItems));
  }
  std::vector<int> sorted;
  for (const TCounted& item : sort.Take()) sorted.push_back(item.Key);
  EXPECT_EQ(sorted, expected);
}

}  // namespace
