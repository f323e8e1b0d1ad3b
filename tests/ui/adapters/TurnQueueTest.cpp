// The turn queue: one slice per pass of the event loop across every owner,
// in the order asked for; a repeated request replaces the waiting slice in
// its place; a cancelled owner's slice never runs; spare work waits until
// nothing else does.
#include "ui/adapters/TurnQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  // Asks for `times` slices of `owner`, one after the other, each marking `mark`.
  void AskRepeatedly(const char* owner, char mark, int times, bool spare = false) {
    auto left = std::make_shared<int>(times);
    std::function<void()>& slice = repeating[owner];
    slice = [this, owner, mark, left, spare] {
      ran += mark;
      if (--*left > 0) Ask(owner, repeating[owner], spare);
    };
    Ask(owner, slice, spare);
  }
  void Ask(const char* owner, std::function<void()> slice, bool spare) {
    spare ? turns.RequestSpare(owner, std::move(slice)) : turns.Request(owner, std::move(slice));
  }
  std::map<const void*, std::function<void()>> repeating;

  void TearDown() override {
    turns.Cancel(&ownerA);
    turns.Cancel(&ownerB);
    turns.Cancel(&ownerC);
  }
};

TEST_F(TurnQueueTest, OneSlicePerPassInTheOrderAskedFor) {
  AskRepeatedly(&ownerA, 'a', 2);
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
  AskRepeatedly(&ownerC, 's', 2, true);
  AskRepeatedly(&ownerA, 'a', 2);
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

// A window shown while slices wait is painted first: its first paint and a
// slice never add up in one pass of the loop.
TEST_F(TurnQueueTest, ANewWindowIsPaintedBeforeTheNextSlice) {
  {
    struct TWindow : QWidget {
      std::string* ran = nullptr;
      void paintEvent(QPaintEvent*) override { *ran += 'p'; }
    } window;
    window.ran = &ran;
    window.resize(120, 80);
    AskRepeatedly(&ownerA, 'a', 2);
    window.show();
    for (int pass = 0; pass < 1000 && ran.size() < 3; ++pass) QCoreApplication::processEvents();
  }
  // The closed window's last events go here, not into the next test's passes.
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  ASSERT_GE(ran.size(), 2u) << ran;
  EXPECT_EQ(ran.substr(0, 2), "pa");
  EXPECT_EQ(ran.find('a', 2), 2u) << "the slices keep running after the paint: " << ran;
}

// A large container let go of in turns: a share each spare turn of the GUI
// thread's queue, the container's own owner long gone.
TEST(ReleaseInTurns, FreesAShareEachSpareTurnUntilNothingIsLeft) {
  std::vector<std::shared_ptr<int>> held;
  std::vector<std::weak_ptr<int>> watched;
  for (int i = 0; i < 5000; ++i) {
    held.push_back(std::make_shared<int>(i));
    watched.push_back(held.back());
  }
  const auto alive = [&] {
    size_t n = 0;
    for (const auto& w : watched) n += !w.expired();
    return n;
  };
  ReleaseInTurns(std::move(held), 2000);
  EXPECT_EQ(alive(), 5000u);
  std::vector<size_t> left;
  for (int pass = 0; pass < 50 && alive() > 0; ++pass) {
    QCoreApplication::processEvents();
    if (left.empty() || left.back() != alive()) left.push_back(alive());
  }
  EXPECT_EQ(left, (std::vector<size_t>{3000, 1000, 0}));
  ReleaseInTurns(std::vector<int>{});  // nothing to let go of: nothing waits
}

}  // namespace
