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

}  // namespace
