// The Access Times page of the administration window opened from the Tools
// menu of the assembled main window (A): a week drawn on the grid by mouse
// drags and keys reaches the server when A goes on to another user, and
// another administrator (C) who follows bob's record gets it under his own
// request; C's store behind A's back leaves A's unsaved edits alone.
#include <QMouseEvent>

#include "AdminAccessTimesLive.h"
#include "AdminWindowLive.h"
#include "core/HookIds.h"
#include "core/ohooks.h"

namespace adminwindow {
namespace {

using accesstimeslive::AccessDaySpan;
using accesstimeslive::AccessTimesAnswers;
using accesstimeslive::AllowedSlots;
using accesstimeslive::StoreAccessTimes;
using accesstimeslive::StoredAccessTimes;

// Monday 22:00 to Tuesday 02:00: the last four half-hours of day 1 and the
// first four of day 2 (days counted from Sunday).
TWeekMap MondayNightIntoTuesday() {
  TWeekMap night = AccessDaySpan(1, 44, 48);
  for (int slot = 0; slot < 4; ++slot) WeekMapSet(night, 2, slot, true);
  return night;
}

int ChangedSlots(const TWeekMap& from, const TWeekMap& to) {
  int n = 0;
  for (int day = 0; day < 7; ++day)
    for (int slot = 0; slot < 48; ++slot) n += WeekMapAllows(from, day, slot) != WeekMapAllows(to, day, slot);
  return n;
}

class AdminWindowAccessTimesLive : public TAdminWindowLive {
 protected:
  AdminWindowAccessTimesLive() : TAdminWindowLive("admin-window-access-times") {}
  void SetUp() override {
    TAdminWindowLive::SetUp();
    ASSERT_NO_FATAL_FAILURE(SecondAdministrator());
    ASSERT_TRUE(Root->NewAccount("bob", "bobpw"));
    ASSERT_TRUE(Root->NewAccount("carol", "carolpw"));
    Bob = UserId("bob");
    Carol = UserId("carol");
    ASSERT_TRUE(Bob && Carol);
    // Bob's own row exists from the start: only own rows are followed.
    ASSERT_TRUE(StoreAccessTimes(*C, Bob, TWeekMap{}, TWeekMap{}));
    // Every access-times answer A's window receives counts.
    Window->Hooks().AddHook(chAccessTimes, MakeHookFn(this, &kAnswersTag, [this](int32_t, intptr_t, const std::string&) {
                              ++AnswersToA;
                            }));
  }
  void TearDown() override {
    if (Window) Window->Hooks().RemoveHook(MakeHookFn(this, &kAnswersTag, nullptr).Key);
    TAdminWindowLive::TearDown();
  }

  // A click on the page's tab; the defaults have arrived.
  void ShowAccessTimes(TAdministrationForm& form) {
    ASSERT_NO_FATAL_FAILURE(ShowSection(form, form.accessTimes));
    ASSERT_TRUE(RunUntil([&] { return form.accessTimes->DefaultsLoaded(); }));
  }
  // A click on the principal's row; his record is on the grid.
  void Select(TAdministrationForm& form, int32_t principal) {
    TAdminAccessTimes& page = *form.accessTimes;
    ASSERT_TRUE(RunUntil([&] { return page.RowOf(principal) != nullptr; })) << principal;
    ClickRow(page.lvAccessTimesUsers, page.RowOf(principal));
    ASSERT_TRUE(RunUntil([&] { return page.WorkingRecord().UserId == principal; })) << principal;
  }
  static QPoint Centre(TAccessTimes* grid, int column, int row) { return grid->CellRect(column, row, false).center(); }
  // The mouse pressed on one cell, moved with the button down over the
  // cells of the rows between, released on the last one.
  static void Drag(TAccessTimes* grid, QPoint from, QPoint to, Qt::KeyboardModifiers mods) {
    QTest::mousePress(grid, Qt::LeftButton, mods, Centre(grid, from.x(), from.y()));
    QPoint at = from;
    while (at != to) {
      if (at.y() != to.y()) {
        at = at.x() < 48 ? QPoint(at.x() + 1, at.y()) : QPoint(1, at.y() + 1);
      } else {
        at.setX(at.x() + (to.x() > at.x() ? 1 : -1));
      }
      const QPoint point = Centre(grid, at.x(), at.y());
      QMouseEvent move(QEvent::MouseMove, point, grid->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, mods);
      QApplication::sendEvent(grid, &move);
    }
    QTest::mouseRelease(grid, Qt::LeftButton, mods, Centre(grid, to.x(), to.y()));
  }
  // C asks for the principal's record and follows it: the request's id.
  uint32_t FollowedByC(int32_t principal) {
    const uint32_t id = NextRequestId();
    C->Api.UserGetAccessTimes(principal, 0, id, 1);
    RunUntil([&] { return !AccessTimesAnswers(*C, id).empty(); });
    return id;
  }

  int32_t Bob = 0, Carol = 0;
  int AnswersToA = 0;
  static inline const char kAnswersTag = 0;
};

// A drags Monday 22:00 to Tuesday 02:00 as one stretch of time (Shift held:
// not the rectangle of both days' columns); clicking carol sends it.
TEST_F(AdminWindowAccessTimesLive, AStretchDrawnAcrossMidnightIsSentWhenAnotherUserIsChosen) {
  const uint32_t followed = FollowedByC(Bob);
  ASSERT_EQ(AccessTimesAnswers(*C, followed).size(), 1u);
  const TWeekMap before = AccessTimesAnswers(*C, followed).back().WorkTimes;
  ASSERT_EQ(AllowedSlots(before), 0);

  InAdministration([&](TAdministrationForm& form) {
    ASSERT_NO_FATAL_FAILURE(ShowAccessTimes(form));
    ASSERT_NO_FATAL_FAILURE(Select(form, Bob));
    TAdminAccessTimes& page = *form.accessTimes;
    TAccessTimes* grid = page.userAccessTimes;
    ASSERT_FALSE(grid->ReadOnly());
    // Monday 22:00 clicked, then Shift held from 22:30 to Tuesday 01:30.
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(grid, 45, 2));
    Drag(grid, {46, 2}, {4, 3}, Qt::ShiftModifier);
    EXPECT_TRUE(grid->ContinuousRange());
    EXPECT_EQ(grid->GetTimes(), MondayNightIntoTuesday());
    EXPECT_TRUE(page.Changed());
    // Nothing sent while bob stays selected.
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(AllowedSlots(StoredAccessTimes(*Root, Bob).WorkTimes), 0);

    ASSERT_NO_FATAL_FAILURE(Select(form, Carol));
    ASSERT_TRUE(SyncWindow());
    EXPECT_FALSE(page.Changed());
  });
  // C's open request for bob brings the stored week under its own id.
  ASSERT_TRUE(RunUntil([&] { return AccessTimesAnswers(*C, followed).size() >= 2; })) << "C follows bob's record";
  const TUserAccessTimes pushed = AccessTimesAnswers(*C, followed).back();
  EXPECT_EQ(pushed.UserId, Bob);
  EXPECT_EQ(pushed.WorkTimes, MondayNightIntoTuesday());
  EXPECT_EQ(ChangedSlots(before, pushed.WorkTimes), 8);
  EXPECT_EQ(StoredAccessTimes(*Root, Bob).WorkTimes, MondayNightIntoTuesday());
}

// C stores bob's week while A has drawn on it unsaved: A's grid and working
// record keep A's cells; going on to carol stores A's week over C's.
TEST_F(AdminWindowAccessTimesLive, AnotherAdministratorsStoreLeavesUnsavedEditsAlone) {
  ASSERT_TRUE(StoreAccessTimes(*C, Bob, AccessDaySpan(3, 10, 20), TWeekMap{}));
  TWeekMap mine = AccessDaySpan(3, 10, 20);
  InAdministration([&](TAdministrationForm& form) {
    ASSERT_NO_FATAL_FAILURE(ShowAccessTimes(form));
    ASSERT_NO_FATAL_FAILURE(Select(form, Bob));
    TAdminAccessTimes& page = *form.accessTimes;
    TAccessTimes* grid = page.userAccessTimes;
    ASSERT_EQ(grid->GetTimes(), mine);
    // Wednesday 14:30 to 16:00 by keys: a click on 14:30, Shift+Right twice, Space.
    QTest::mouseClick(grid, Qt::LeftButton, {}, Centre(grid, 30, 4));
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Space);
    for (int slot = 29; slot < 32; ++slot) WeekMapSet(mine, 3, slot, true);
    ASSERT_EQ(grid->GetTimes(), mine);
    ASSERT_TRUE(page.Changed());

    // C stores Friday for bob; A's open request brings it.
    const int answers = AnswersToA;
    ASSERT_TRUE(StoreAccessTimes(*C, Bob, AccessDaySpan(5, 0, 48), TWeekMap{}));
    ASSERT_TRUE(RunUntil([&] { return AnswersToA > answers; })) << "A follows bob's record";
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(grid->GetTimes(), mine);
    EXPECT_EQ(page.WorkingRecord().WorkTimes, mine);
    EXPECT_TRUE(page.Changed());

    // A's later save wins.
    ASSERT_NO_FATAL_FAILURE(Select(form, Carol));
    ASSERT_TRUE(SyncWindow());
  });
  EXPECT_EQ(StoredAccessTimes(*Root, Bob).WorkTimes, mine);
}

}  // namespace
}  // namespace adminwindow
