// The turn queue: one slice per pass of the event loop across every owner,
// in the order asked for; a repeated request replaces the waiting slice in
// its place; a cancelled owner's slice never runs; spare work waits until
// nothing else does.
#include "ui/TurnQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <string>

namespace {

struct TurnQueueTest : ::testing::Test {
  TTurnQueue& turns = TTurnQueue::Gui();
  std::string ran;
  const char ownerA = 0, ownerB = 0, ownerC = 0;

  // One pass of the event loop at a time until the count of slices run
  // changes; what ran in that pass.
  std::string NextPass() {
    const size_t before = ran.size();
    for (int pass = 0; pass < 1000 && ran.size() == before; ++pass) QCoreApplication::processEvents();
    return ran.substr(before);
  }
  void TearDown() override {
    turns.Cancel(&ownerA);
    turns.Cancel(&ownerB);
    turns.Cancel(&ownerC);
  }
};

TEST_F(TurnQueueTest, OneSlicePerPassInTheOrderAskedFor) {
  int againA = 2;
  std::function<void()> sliceA = [&] {
    ran += 'a';
    if (--againA > 0) turns.Request(&ownerA, sliceA);
  };
  turns.Request(&ownerA, sliceA);
  turns.Request(&ownerB, [&] { ran += 'b'; });
  turns.Request(&ownerC, [&] { ran += 'x'; });
  turns.Request(&ownerC, [&] { ran += 'c'; });  // replaces, keeps the place
  EXPECT_TRUE(turns.Waiting(&ownerC));
  std::string passes;
  for (int i = 0; i < 4; ++i) {
    const std::string pass = NextPass();
    EXPECT_EQ(pass.size(), 1u) << "pass " << i << " ran " << pass;
    passes += pass;
  }
  EXPECT_EQ(passes, "abca");
  EXPECT_FALSE(turns.Waiting(&ownerA) || turns.Waiting(&ownerB) || turns.Waiting(&ownerC));
}

TEST_F(TurnQueueTest, SpareWorkRunsOnlyWhenNothingElseWaits) {
  int spare = 2;
  std::function<void()> spareSlice = [&] {
    ran += 's';
    if (--spare > 0) turns.RequestSpare(&ownerC, spareSlice);
  };
  turns.RequestSpare(&ownerC, spareSlice);
  int againA = 2;
  std::function<void()> sliceA = [&] {
    ran += 'a';
    if (--againA > 0) turns.Request(&ownerA, sliceA);
  };
  turns.Request(&ownerA, sliceA);
  turns.Request(&ownerB, [&] { ran += 'b'; });
  std::string passes;
  for (int i = 0; i < 5; ++i) passes += NextPass();
  EXPECT_EQ(passes, "abass");
}

TEST_F(TurnQueueTest, ACancelledOwnerNeverRuns) {
  turns.Request(&ownerA, [&] { ran += 'a'; });
  turns.Request(&ownerB, [&] { ran += 'b'; });
  turns.Cancel(&ownerA);
  EXPECT_FALSE(turns.Waiting(&ownerA));
  EXPECT_EQ(NextPass(), "b");
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(ran, "b");
}

}  // namespace
