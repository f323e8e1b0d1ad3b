// The window's stand-ins for platform services: input stamps, the sleep
// inhibitor, the wall-clock watch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "WindowTestSupport.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/FTextPad.h"
#include "browser/session/ActivityFilter.h"
#include "browser/session/WallClockWatch.h"
#include "browser/window/SleepInhibitor.h"
#include "browser/window/WindowChrome.h"
#include "collab/FSticky.h"
#include "collab/StickyManager.h"
#include "core/HookIds.h"
#include "rpc/BrowserClient.h"
#include "platform/Messages.h"

namespace {

// Drives the activity filter, the sleep guard and the wall-clock watch through injected callbacks,
// so a test sets the time or the user count by changing a local variable its lambda captured by
// reference. The fake bus answers from two switches and counts the calls, which shows how often
// the guard asked and not just what state it reports. The same bus is handed to a whole window,
// whose session is suspended and resumed through the bus's callback. Tests with a window wait on
// its message loop before they look at its state.
class TFakeSleepBus : public TSleepBus {
 public:
  bool Available() const override { return Bus; }
  bool Inhibit() override {
    ++Inhibits;
    return Grants;
  }
  void Release() override { ++Releases; }
  bool Bus = true;
  bool Grants = true;
  int Inhibits = 0, Releases = 0;
};

}  // namespace

TEST(ActivityFilter, InputEventsStampTheClock) {
  int64_t now = 1000;
  // Nothing here attaches the filter to the widget, so it has to pick up the events by itself once
  // constructed. Before any input it reports the clock's reading at construction, 1000.
  TActivityFilter filter([&] { return now; });
  EXPECT_EQ(filter.LastInputMs(), 1000);
  QWidget target;
  const QPointF at(5, 5);
  struct Case {
    std::function<void()> Send;
    bool Stamps;
  } cases[] = {
      {[&] {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(&target, &e);
       },
       true},
      {[&] {
         QKeyEvent e(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(&target, &e);
       },
       false},
      {[&] {
         QMouseEvent e(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&target, &e);
       },
       true},
      {[&] {
         QMouseEvent e(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&target, &e);
       },
       true},
      {[&] {
         QWheelEvent e(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&target, &e);
       },
       true},
      {[&] {
         QEvent e(QEvent::Enter);
         QApplication::sendEvent(&target, &e);
       },
       false},
  };
  for (const Case& c : cases) {
    // The step exceeds 2^32 (4294967296), so a stamp cut to 32 bits would not equal now. Moving
    // the clock before each event also keeps now different from the previous stamp, which lets the
    // cases that must not stamp show it.
    now += 5000000000LL;  // far beyond 32 bits of milliseconds
    const int64_t before = filter.LastInputMs();
    c.Send();
    EXPECT_EQ(filter.LastInputMs(), c.Stamps ? now : before);
  }
}

TEST(SleepInhibitor, HeldExactlyWhileRemoteUsersExist) {
  TFakeSleepBus bus;
  int users = 0;
  TSleepGuard guard(bus, [&] { return users; }, [](bool) {});
  // Going from 2 to 3 users must not ask again, a count of -1 keeps the hold, and the second 0
  // must not release again. The six steps therefore add up to one Inhibit and one Release.
  const struct {
    int Users;
    bool Holding;
  } steps[] = {{0, false}, {2, true}, {3, true}, {-1, true}, {0, false}, {0, false}};
  for (const auto& s : steps) {
    users = s.Users;
    guard.Update();
    EXPECT_EQ(guard.Holding(), s.Holding) << s.Users;
  }
  EXPECT_EQ(bus.Inhibits, 1);
  EXPECT_EQ(bus.Releases, 1);
  // Refused: not held, asked again next time.
  bus.Grants = false;
  // Both updates ask because the first was refused: 1 earlier call plus 2 makes the 3 expected
  // below.
  users = 1;
  guard.Update();
  guard.Update();
  EXPECT_FALSE(guard.Holding());
  EXPECT_EQ(bus.Inhibits, 3);
  // Without a system bus nothing is held or asked.
  TFakeSleepBus none;
  // Four users would be reason enough to hold, so only the unavailable bus can keep the count at
  // 0.
  none.Bus = false;
  TSleepGuard idle(none, [] { return 4; }, [](bool) {});
  idle.Update();
  EXPECT_EQ(none.Inhibits, 0);
}

TEST(SleepInhibitor, SleepAndWakeSuspendTheWindowsSession) {
  TFakeSleepBus bus;
  TBrowserForm::TOptions options;
  // The window gets a plain pointer, so the bus is declared before it and outlives it.
  options.SleepBus = &bus;
  TTestBrowserWindow window(false, std::move(options));
  // Startup has to be over before the calls are cleared, or its own calls could mix with the two
  // expected from sleep and wake.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Form->StartupContinued(); }, 10000));
  window.Calls.clear();
  ASSERT_TRUE(bus.OnPrepareForSleep);
  bus.OnPrepareForSleep(true);
  EXPECT_TRUE(window.Form->Suspended());
  bus.OnPrepareForSleep(false);
  EXPECT_FALSE(window.Form->Suspended());
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"UpdateActivity", "UpdateActivity"}));
  EXPECT_EQ(bus.Inhibits, 0);  // no server, no remote users
}

TEST(WallClockWatch, OnlyJumpsOfTheWallClockAreReported) {
  int64_t wall = 1700000000000LL, steady = 5000;
  int jumps = 0;
  TWallClockWatch watch([&] { ++jumps; }, [&] { return wall; }, [&] { return steady; }, 0);
  // Each row is added to both clocks, and what counts is how far they moved apart since the last
  // check. 60000 against 60500 differs by 500 and passes, as does 1500 against 0, while 5000
  // backwards is a jump. The last row also shows that a reported jump becomes the new baseline:
  // otherwise the 3600000 would still count there.
  const struct {
    int64_t Wall, Steady;
    bool Jump;
  } steps[] = {{1000, 1000, false}, {60000, 60500, false}, {3600000, 0, true}, {-5000, 0, true}, {1500, 0, false}};
  for (const auto& s : steps) {
    wall += s.Wall;
    steady += s.Steady;
    EXPECT_EQ(watch.Check(), s.Jump);
  }
  EXPECT_EQ(jumps, 2);
}

TEST(WindowShowing, MinimisingHidesTheDesktopNotesAndRestoringShowsThem) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  window.Form->show();
  ProcessMessages();
  TWindowChrome& chrome = *window.Form->Chrome();
  ASSERT_NE(chrome.ClipPad(), nullptr);
  chrome.ClipPad()->show();
  chrome.ControlBar().StartClock(0, 0);
  // A note of a task given to the user, shown with a project open.
  TBrowserClient& client = *window.Form->Client();
  // Has to equal the task's Assignee below for the note to count as this user's.
  client.User.Id = 7;
  auto task = std::make_unique<TToDoListItem>();
  task->Id = 1;
  task->ProjectId = 1;
  task->Assignee = 7;
  task->Status = tsPending;
  task->Flags = tfSticky;
  task->Description = "Shown with the window";
  client.Tasks.Merge(std::move(task));
  // The task was merged straight into the client's list, so the hook is fired by hand to have the
  // notes built for project 1.
  window.Form->Hooks().Fire(hkProjectChanged, 1);
  ASSERT_NE(chrome.StickyNotes(), nullptr);
  ASSERT_EQ(chrome.StickyNotes()->Notes().size(), 1u);
  TStickyForm* note = chrome.StickyNotes()->Notes().front();
  EXPECT_TRUE(ProcessMessagesUntil([&] { return note->isVisible(); }, 2000));
  window.Form->showMinimized();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Form->isMinimized(); }, 2000));
  EXPECT_FALSE(chrome.ClipPad()->isVisible());
  EXPECT_FALSE(note->isVisible()) << "the notes go with the window";
  window.Form->showNormal();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !window.Form->isMinimized(); }, 2000));
  EXPECT_TRUE(chrome.ClipPad()->isVisible()) << "shown again, as it was";
  EXPECT_TRUE(ProcessMessagesUntil([&] { return note->isVisible(); }, 2000));
  EXPECT_TRUE(chrome.ControlBar().Clock().Running());
  window.Form->WallClockChanged();
  EXPECT_FALSE(chrome.ControlBar().Clock().Running()) << "a wall-clock change stops the clocks";
  client.Tasks.Clear();
  client.User.Id = 0;
}
