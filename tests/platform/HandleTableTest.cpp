/*
 * Checks the table that hands out 32-bit handles for shared objects and gives the objects back by
 * handle and type. Add stores a shared pointer and returns a number, Lookup borrows the object,
 * and Take and Remove end the entry. The tests fix the numbering (from 1 upwards, 0 for no object,
 * live numbers skipped after the wrap), the refusal of wrong types, and who keeps an object alive.
 * The last two use the table from four threads and through the global functions.
 */
#include "platform/HandleTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
struct TWidget {
  int Value = 0;
};
struct TOther {
  std::string Name;
};
}  // namespace

TEST(HandleTable, IssuesMonotonicHandlesFromOne) {
  THandleTable table;
  uint32_t a = table.Add(std::make_shared<TWidget>());
  uint32_t b = table.Add(std::make_shared<TWidget>());
  uint32_t c = table.Add(std::make_shared<TOther>());
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  EXPECT_TRUE(table.Remove(b));
  // A removed handle is not issued again: numbering goes on.
  EXPECT_EQ(table.Add(std::make_shared<TWidget>()), 4u);
  EXPECT_EQ(table.Count(), 3u);
}

TEST(HandleTable, NullObjectGetsHandleZero) {
  THandleTable table;
  // A typed but empty pointer stores nothing: the count stays 0 and the result 0 can be used as
  // "no handle".
  EXPECT_EQ(table.Add(std::shared_ptr<TWidget>()), 0u);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_FALSE(table.Contains(0));
  EXPECT_EQ(table.Lookup<TWidget>(0), nullptr);
}

TEST(HandleTable, TypedLookupRefusesOtherTypesAndUnknownHandles) {
  THandleTable table;
  auto w = std::make_shared<TWidget>();
  w->Value = 17;
  uint32_t h = table.Add(w);
  ASSERT_NE(table.Lookup<TWidget>(h), nullptr);
  EXPECT_EQ(table.Lookup<TWidget>(h)->Value, 17);
  EXPECT_EQ(table.Lookup<TOther>(h), nullptr);
  EXPECT_EQ(table.Lookup<TWidget>(h + 1000), nullptr);
  EXPECT_EQ(table.Lookup<TWidget>(0xFFFFFFFFu), nullptr);
  // Take of the wrong type leaves the entry in place.
  EXPECT_EQ(table.Take<TOther>(h), nullptr);
  EXPECT_TRUE(table.Contains(h));
  // Take both returns the object and ends the entry, so the handle is unknown afterwards and
  // Remove has nothing left to do.
  EXPECT_EQ(table.Take<TWidget>(h), w);
  EXPECT_FALSE(table.Contains(h));
  EXPECT_FALSE(table.Remove(h));
}

TEST(HandleTable, ObjectOutlivesRemovalWhileHeld) {
  THandleTable table;
  auto w = std::make_shared<TWidget>();
  std::weak_ptr<TWidget> weak = w;
  // Moved in, so the table is the sole owner. After Remove the object lives through held alone,
  // and it dies as soon as held lets go.
  uint32_t h = table.Add(std::move(w));
  std::shared_ptr<TWidget> held = table.Lookup<TWidget>(h);
  table.Remove(h);
  EXPECT_FALSE(weak.expired());
  held.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(HandleTable, WrapAroundSkipsZeroAndLiveHandles) {
  THandleTable table;
  uint32_t first = table.Add(std::make_shared<TWidget>());  // 1
  // Two numbers before the wrap: the third Add has to pass 0 and the live handle 1.
  table.SetNextForTest(0xFFFFFFFEu);
  uint32_t a = table.Add(std::make_shared<TWidget>());
  uint32_t b = table.Add(std::make_shared<TWidget>());
  uint32_t c = table.Add(std::make_shared<TWidget>());
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(a, 0xFFFFFFFEu);
  EXPECT_EQ(b, 0xFFFFFFFFu);
  EXPECT_EQ(c, 2u);  // 0 is never a handle, 1 is still live
}

TEST(HandleTable, ConcurrentUseIssuesDistinctHandles) {
  THandleTable table;
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<std::vector<uint32_t>> issued(kThreads);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto w = std::make_shared<TWidget>();
        // The value is unique over all threads (t = 2, i = 7 gives 10007), so a lookup that
        // returned another thread's object would show.
        w->Value = t * kEach + i;
        uint32_t h = table.Add(w);
        issued[t].push_back(h);
        auto back = table.Lookup<TWidget>(h);
        if (!back || back->Value != t * kEach + i) ++wrong;
        // Odd rounds remove their handle again: 2500 of 5000 per thread, which leaves the 10000
        // entries counted at the end.
        if (i % 2) table.Remove(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  // A set keeps one copy of equal handles, so its size reaches 20000 only if no handle was issued
  // twice, even to different threads.
  std::set<uint32_t> all;
  for (auto& v : issued) {
    for (size_t i = 1; i < v.size(); ++i) EXPECT_LT(v[i - 1], v[i]);  // monotonic per thread
    all.insert(v.begin(), v.end());
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(table.Count(), static_cast<size_t>(kThreads * kEach / 2));
}

TEST(HandleTable, GlobalShorthands) {
  auto w = std::make_shared<TWidget>();
  uint32_t h = HandleAdd(w);
  // The number itself isn't checked: the table behind these functions is not made here and may
  // have issued handles before.
  EXPECT_NE(h, 0u);
  EXPECT_EQ(HandleLookup<TWidget>(h), w);
  EXPECT_EQ(HandleTake<TWidget>(h), w);
  EXPECT_FALSE(HandleRemove(h));
}
