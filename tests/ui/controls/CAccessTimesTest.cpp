/*
 * Drives a shown grid of seven day rows by 48 half-hour columns with mouse and key events, then
 * checks the week map it yields, its cursor and anchor, its hour labels and its painted pixels.
 * Every test builds a fixture whose counters are raised by the grid's change and beep callbacks.
 * Clicks aim at the centre of the rectangle the grid reports for a cell, so no test depends on
 * cell sizes. Grid rows and columns count from 1 but week map days and slots from 0, and points
 * are column first while Cell and SetCell take the row first.
 */
#include "ui/controls/CAccessTimes.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <algorithm>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown grid of a fixed size with counters for its change event and beeps.
struct AccessGridFixture {
  TAccessTimes grid;
  int changes = 0;
  int beeps = 0;
  AccessGridFixture() {
    grid.resize(600, 200);
    // Both callbacks hold a pointer to this fixture, so it must stay where it was built and not be
    // copied.
    grid.OnChange = [this] { ++changes; };
    grid.Beep = [this] { ++beeps; };
    grid.show();
    grid.activateWindow();
    grid.setFocus();
  }
  QPoint Centre(int column, int row) const { return grid.CellRect(column, row, false).center(); }
  void Click(int column, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(&grid, Qt::LeftButton, mods, Centre(column, row));
  }
};

// Every bit set, so every half hour of the week is allowed.
TWeekMap FullAccessWeek() {
  TWeekMap all;
  all.fill(0xFF);
  return all;
}

// A locale for the duration of a test.
struct AccessLocaleScope {
  // Set up before the constructor's body runs, so it captures the default locale that was in force
  // before the new one replaces it.
  QLocale saved;
  explicit AccessLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
  ~AccessLocaleScope() { QLocale::setDefault(saved); }
};

}  // namespace

TEST(AccessTimesGrid, WeekMapRoundTripAndPartialCellsReadAsCleared) {
  AccessGridFixture f;
  f.grid.SetTimes(FullAccessWeek());
  EXPECT_EQ(f.grid.GetTimes(), FullAccessWeek());
  f.grid.SetCell(2, 48, TAccessTimes::kPartial);
  f.grid.SetCell(0, 1, TAccessTimes::kPartial);   // outside: ignored
  f.grid.SetCell(1, 49, TAccessTimes::kPartial);  // outside: ignored
  TWeekMap expected = FullAccessWeek();
  // Grid row 2, column 48 is day 1, slot 47 of the map. The partly selected cell is the only
  // difference from a full week, as a map has just on and off for a slot.
  WeekMapSet(expected, 1, 47, false);
  EXPECT_EQ(f.grid.GetTimes(), expected);
  f.grid.Clear();
  EXPECT_EQ(f.grid.GetTimes(), TWeekMap{});
  EXPECT_EQ(f.changes, 0);  // filling and clearing raise no change event
}

TEST(AccessTimesGrid, RangeWithOneUnselectedCellSelectsAllThenClears) {
  AccessGridFixture f;
  // Monday to Wednesday, 08:00-10:00, with a partly selected cell and one gap.
  for (int row = 2; row <= 4; ++row)
    for (int col = 17; col <= 20; ++col) f.grid.SetCell(row, col, TAccessTimes::kSelected);
  f.grid.SetCell(3, 18, TAccessTimes::kPartial);
  f.grid.SetCell(4, 20, TAccessTimes::kUnselected);
  // This cell is selected, so the plain click clears it and sets the anchor: the first change. The
  // Ctrl click then spans 12 cells, of which (2,17), (3,18) and (4,20) are not fully selected, so
  // the whole range becomes selected: the second change.
  f.Click(17, 2);
  f.Click(20, 4, Qt::ControlModifier);  // the anchor stays: a rectangle
  EXPECT_EQ(f.changes, 2);
  for (int row = 2; row <= 4; ++row)
    for (int col = 17; col <= 20; ++col) EXPECT_EQ(f.grid.Cell(row, col), TAccessTimes::kSelected) << row << "," << col;
  EXPECT_EQ(f.grid.Cell(2, 16), TAccessTimes::kUnselected);  // outside the range
  // Everything selected now: the same range again clears it.
  QTest::keyClick(&f.grid, Qt::Key_Space);
  // One event for the whole action, not one for each of the 12 cells.
  EXPECT_EQ(f.changes, 3);
  EXPECT_EQ(f.grid.GetTimes(), TWeekMap{});
}

TEST(AccessTimesGrid, ContinuousRangeAcrossMidnightCoversOnlyTheEnds) {
  AccessGridFixture f;
  f.Click(45, 2);                     // Monday 22:00
  f.Click(4, 3, Qt::ShiftModifier);   // to Tuesday 01:30-02:00, in reading order
  // Column 45 is slot 44 and column 4 is slot 3, so the range is the last four half hours of
  // Monday and the first four of Tuesday. A rectangle between the same corners would have covered
  // columns 4 to 45 on both days.
  TWeekMap expected{};
  for (int slot = 44; slot < 48; ++slot) WeekMapSet(expected, 1, slot, true);
  for (int slot = 0; slot < 4; ++slot) WeekMapSet(expected, 2, slot, true);
  EXPECT_EQ(f.grid.GetTimes(), expected);
  EXPECT_TRUE(f.grid.ContinuousRange());
  // Reversed mode takes a continuous range without Shift; dragging extends it.
  f.grid.Clear();
  f.grid.SetSelectionMode(TAccessTimes::smReversed);
  QTest::mousePress(&f.grid, Qt::LeftButton, {}, f.Centre(47, 6));
  // Built by hand so that it carries the left button as held down, which makes it a drag;
  // QTest::mouseMove takes no button.
  QMouseEvent move(QEvent::MouseMove, f.Centre(2, 7), f.grid.mapToGlobal(f.Centre(2, 7)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f.grid, &move);
  QTest::mouseRelease(&f.grid, Qt::LeftButton, {}, f.Centre(2, 7));
  // Holds Saturday's first hour too: columns 47 and 48 of row 6, then 1 and 2 of row 7, which is
  // Friday 23:00 to Saturday 01:00.
  TWeekMap friday{};
  WeekMapSet(friday, 5, 46, true);
  WeekMapSet(friday, 5, 47, true);
  WeekMapSet(friday, 6, 0, true);
  WeekMapSet(friday, 6, 1, true);
  EXPECT_EQ(f.grid.GetTimes(), friday);
}

TEST(AccessTimesGrid, ReadOnlyMovesTheCursorButChangesNothing) {
  AccessGridFixture f;
  f.grid.SetReadOnly(true);
  f.Click(10, 3);
  EXPECT_EQ(f.grid.CursorCell(), QPoint(10, 3));
  // Starts from the clicked cell, so the cursor ends on column 11, and Space there would select
  // the cell if the grid were not read-only.
  QTest::keyClick(&f.grid, Qt::Key_Right);
  QTest::keyClick(&f.grid, Qt::Key_Space);
  EXPECT_EQ(f.grid.CursorCell(), QPoint(11, 3));
  EXPECT_EQ(f.grid.GetTimes(), TWeekMap{});
  EXPECT_EQ(f.changes, 0);
}

TEST(AccessTimesGrid, KeysMoveAndClampTheCursor) {
  AccessGridFixture f;
  // The cursor is column then row, starting from (1,1). The beeps are a running total, so a step
  // that moves repeats the number of the step before, and one stopped at an edge adds one.
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QPoint cursor;
    int beeps;
  };
  const Step steps[] = {
      {Qt::Key_Down, {}, {1, 2}, 0},
      {Qt::Key_Down, {}, {1, 3}, 0},
      {Qt::Key_End, {}, {48, 3}, 0},
      {Qt::Key_Home, {}, {1, 3}, 0},             // Home on day 3
      {Qt::Key_Left, {}, {1, 3}, 1},             // already on column 1: a beep
      {Qt::Key_End, Qt::ControlModifier, {48, 7}, 1},
      {Qt::Key_Down, {}, {48, 7}, 2},
      {Qt::Key_Right, {}, {48, 7}, 3},
      {Qt::Key_Home, Qt::ControlModifier, {1, 1}, 3},
      {Qt::Key_Up, {}, {1, 1}, 4},
  };
  for (const Step& s : steps) {
    QTest::keyClick(&f.grid, s.key, s.mods);
    EXPECT_EQ(f.grid.CursorCell(), s.cursor) << s.key;
    EXPECT_EQ(f.beeps, s.beeps) << s.key;
  }
  // A move without Shift or Ctrl takes the anchor along; with Shift it stays.
  QTest::keyClick(&f.grid, Qt::Key_Right);
  EXPECT_EQ(f.grid.AnchorCell(), QPoint(2, 1));
  QTest::keyClick(&f.grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(f.grid.AnchorCell(), QPoint(2, 1));
  EXPECT_FALSE(f.grid.ContinuousRange());  // Shift on keys: a rectangle
  // The cursor goes from (2,2) to (3,2) while the anchor stays on (2,1).
  QTest::keyClick(&f.grid, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_TRUE(f.grid.ContinuousRange());  // Ctrl on keys: continuous
  QTest::keyClick(&f.grid, Qt::Key_Space);
  // The cursor moves above raised no change event; only Space did.
  EXPECT_EQ(f.changes, 1);
  // Continuous from (2,1) to (3,2): the rest of Sunday and Monday's first three.
  int selected = 0;
  for (int row = 1; row <= 7; ++row)
    for (int col = 1; col <= 48; ++col) selected += f.grid.Cell(row, col) == TAccessTimes::kSelected;
  // Columns 2 to 48 of the first row, then columns 1 to 3 of the second.
  EXPECT_EQ(selected, 47 + 3);
}

TEST(AccessTimesGrid, HourLabelsFollowTheClock) {
  struct Case {
    QLocale locale;
    const char* first;
    const char* noon;
    const char* last;
  };
  const Case cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "12", "12", "12"},
      {QLocale(QLocale::German, QLocale::Germany), "0", "12", "24"},
  };
  for (const Case& c : cases) {
    // Comes before the fixture, so the grid is created, asked for its labels and destroyed under
    // the case's locale.
    AccessLocaleScope scope(c.locale);
    AccessGridFixture f;
    const std::vector<TAccessTimes::THourLabel> labels = f.grid.HourLabels();
    ASSERT_EQ(labels.size(), 9u) << c.first;  // 3, 6, ... 21 o'clock and both ends
    EXPECT_EQ(labels.front().Text, c.first);
    EXPECT_EQ(labels.back().Text, c.last);
    const QRect grid = f.grid.GridRect();
    // Column 24 is the half hour that ends at noon. QRect::right() is the last pixel inside the
    // cell, so one more gives the line itself; the search below allows a pixel of rounding either
    // way.
    const int noonX = f.grid.CellRect(24, 1, false).right() + 1;
    auto noon = std::find_if(labels.begin(), labels.end(),
                             [&](const auto& l) { return std::abs(l.Rect.center().x() - noonX) <= 1; });
    ASSERT_NE(noon, labels.end());
    EXPECT_EQ(noon->Text, c.noon);
    EXPECT_LT(labels.front().Rect.right(), grid.left());   // beside the grid's left edge
    EXPECT_GT(labels.back().Rect.right(), grid.right());   // pushed out past its right edge
    EXPECT_LE(labels.back().Rect.right(), f.grid.width());  // but not out of the control
  }
  AccessLocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
  AccessGridFixture f;
  f.grid.SetTickPlacement(TAccessTimes::tpSpace);
  f.grid.SetTickSpacing(TAccessTimes::tsSingle);
  const auto spaced = f.grid.HourLabels();
  // With a tick for every hour and the labels in the spaces, each label names an hour and not a
  // line, so there is none for the closing midnight. Index 12 is 12:00-13:00 and index 13 is
  // 13:00-14:00, shown as "1".
  ASSERT_EQ(spaced.size(), 24u);
  EXPECT_EQ(spaced.front().Text, "12");  // 00:00-01:00 in a 12-hour clock
  EXPECT_EQ(spaced[12].Text, "12");
  EXPECT_EQ(spaced[13].Text, "1");
}

TEST(AccessTimesGrid, CellAtFindsEveryCellFromItsCentreAndPaintsSelections) {
  AccessGridFixture f;
  for (int row = 1; row <= 7; ++row)
    for (int col = 1; col <= 48; ++col) ASSERT_EQ(f.grid.CellAt(f.Centre(col, row)), QPoint(col, row));
  const QRect g = f.grid.GridRect();
  EXPECT_EQ(f.grid.CellAt(QPoint(0, 0)), QPoint(1, 1));
  // The column is held to 48, but a point below the days gives row 8, so a result of CellAt need
  // not be a real cell.
  EXPECT_EQ(f.grid.CellAt(QPoint(f.grid.width() - 1, f.grid.height() - 1)), QPoint(48, 8));
  EXPECT_EQ(f.grid.CellAt(QPoint(g.right() + 3, g.center().y())).x(), 48);

  f.grid.SetFullSelectedColor(QColor(0, 255, 0));
  f.grid.SetCell(4, 30, TAccessTimes::kSelected);
  f.grid.SetCell(4, 31, TAccessTimes::kPartial);
  f.grid.clearFocus();  // the focus frame inverts pixels
  const QImage shot = f.grid.grab().toImage();
  EXPECT_EQ(shot.pixelColor(f.Centre(30, 4)), QColor(0, 255, 0));
  // Only the colour of fully selected cells was changed above; a partly selected one keeps its
  // own.
  EXPECT_EQ(shot.pixelColor(f.Centre(31, 4)), QColor(0, 0, 128));
  EXPECT_NE(shot.pixelColor(f.Centre(32, 4)), QColor(0, 255, 0));
  EXPECT_NE(shot.pixelColor(f.Centre(32, 4)), QColor(0, 0, 128));
}
