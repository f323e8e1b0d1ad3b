// The marks of what the watched thread runs: nested in order, an event named
// by its type, marks too deep counted but not kept, nothing kept while no
// thread is watched or from a thread that is not the watched one, and
// messages delivered to a named target marked with its name.
#include "platform/StallMarks.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <thread>

#include "platform/Messages.h"

namespace {

// Watches the test's thread while it lives.
struct TWatched {
  TWatched() { WatchStallMarks(true); }
  ~TWatched() { WatchStallMarks(false); }
};

}  // namespace

TEST(StallMarks, NestInOrderAndNameEventsByTheirType) {
  TWatched watched;
  EXPECT_EQ(StallMarksText(), "");
  {
    const TStallMark outer("event", "QTimer", QEvent::Timer);
    const TStallMark inner("hub", LastingName("TFindWordForm"), 0x1A5);
    EXPECT_EQ(StallMarksText(), "event Timer to QTimer > hub $1A5 TFindWordForm");
    {
      const TStallMark unnamed("message", nullptr, 0x800);
      EXPECT_EQ(StallMarksText(), "event Timer to QTimer > hub $1A5 TFindWordForm > message $800");
    }
    EXPECT_EQ(StallMarksText(), "event Timer to QTimer > hub $1A5 TFindWordForm");
  }
  EXPECT_EQ(StallMarksText(), "");
  // An event type of the program's own is told by its number.
  const TStallMark own("event", "TTargetObject", QEvent::User + 7);
  EXPECT_EQ(StallMarksText(), "event " + std::to_string(QEvent::User + 7) + " to TTargetObject");
}

TEST(StallMarks, DeepNestingKeepsTheOuterMarksAndUnwinds) {
  TWatched watched;
  {
    std::vector<std::unique_ptr<TStallMark>> marks;
    for (int i = 0; i < kStallMarkDepth + 3; ++i) marks.push_back(std::make_unique<TStallMark>("hub", "T", i));
    std::string expected;
    for (int i = 0; i < kStallMarkDepth; ++i) expected += (i ? " > hub $" : "hub $") + std::to_string(i) + " T";
    EXPECT_EQ(StallMarksText(), expected);
    while (marks.size() > 1) marks.pop_back();
    EXPECT_EQ(StallMarksText(), "hub $0 T");
  }
  EXPECT_EQ(StallMarksText(), "");
}

TEST(StallMarks, OnlyTheWatchedThreadMarks) {
  {
    const TStallMark unwatched("hub", "T", 1);
    EXPECT_EQ(StallMarksText(), "") << "no thread watched";
  }
  TWatched watched;
  std::thread other([] {
    const TStallMark elsewhere("hub", "TOther", 2);
    EXPECT_FALSE(StallMarksWatched());
  });
  other.join();
  EXPECT_EQ(StallMarksText(), "");
  EXPECT_EQ(LastingName("TSame"), LastingName(std::string("TSame")));
}

TEST(StallMarks, AMessageIsMarkedWithItsTargetsName) {
  TWatched watched;
  std::string seen;
  TMsgTarget target([&](uint32_t, uintptr_t, intptr_t) { seen = StallMarksText(); }, "TProbe.WndProc");
  ASSERT_TRUE(PostMsg(target.Handle(), 0x0812));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !seen.empty(); }, 5000));
  EXPECT_EQ(seen, "message $812 TProbe.WndProc");
}
