// The comment tab strip under the mouse: held buttons repeat on the strip's
// clock, drags past an end scroll, the buttons light up under the pointer,
// and an item's hint shows at its bottom-left corner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "LittleTabsOnScreen.h"
#include "workspace/LittleHorzTabs.h"

namespace littletabsmouse {
namespace {

using TSide = TLittleHorzTabs::TSide;

// The tooltip window on screen, or null.
QWidget* ShownTipWindow() {
  // QTipLabel is Qt's internal tooltip class with no public header, so it is found by class name.
  // A hidden tip may still be among the top-level widgets, hence the visibility test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) return w;
  return nullptr;
}

// Sends the tooltip request the platform sends when the pointer rests at p,
// after the last tip has gone (so a tip that shows was placed anew).
void RestPointerAt(QWidget& w, QPoint p) {
  // Hiding the old tip also gives a null result its meaning: if ShownTipWindow finds nothing
  // afterwards, this request brought up no tip.
  if (QWidget* shown = ShownTipWindow()) shown->hide();
  QHelpEvent help(QEvent::ToolTip, p, w.mapToGlobal(p));
  // sendEvent delivers at once and returns after the handler has run, so the event may live on the
  // stack and callers can check the tip straight away.
  QApplication::sendEvent(&w, &help);
}

}  // namespace

TEST(LittleHorzTabsMouse, WithoutItemsAClickOnlyTakesTheFocus) {
  TLittleTabsOnScreen screen(0);
  TLittleHorzTabs& tabs = *screen.Tabs;
  ASSERT_TRUE(screen.Activate());
  // The strip must start without the focus, or the check after the press would prove nothing.
  tabs.clearFocus();
  ASSERT_FALSE(tabs.hasFocus());
  int told = 0;
  tabs.OnCursor = [&] { ++told; };
  QTest::mousePress(&tabs, Qt::LeftButton, {}, screen.Button(TSide::Right));
  EXPECT_TRUE(tabs.hasFocus());
  EXPECT_FALSE(tabs.ButtonPressed(TSide::Right));
  EXPECT_FALSE(tabs.ButtonEnabled(TSide::Right));
  QTest::mouseRelease(&tabs, Qt::LeftButton, {}, screen.Button(TSide::Right));
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, screen.Slot(1));
  // With no items the cursor is -1, and neither the press on the button nor the click on an empty
  // place reports a change through OnCursor.
  EXPECT_EQ(tabs.CursorItem(), -1);
  EXPECT_EQ(told, 0);
}

TEST(LittleHorzTabsMouse, AHeldRightButtonStepsEvery200MsToTheLastItem) {
  // The clock is declared before the screen that holds its address, so it is destroyed later. Time
  // passes only through Advance, which makes the steps exact.
  TManualTimerClock clock;
  TLittleTabsOnScreen screen(6, 100, &clock);
  TLittleHorzTabs& tabs = *screen.Tabs;
  std::vector<int> cursors;
  tabs.OnCursor = [&] { cursors.push_back(tabs.CursorItem()); };
  QTest::mousePress(&tabs, Qt::LeftButton, {}, screen.Button(TSide::Right));
  EXPECT_TRUE(tabs.ButtonPressed(TSide::Right));
  EXPECT_EQ(tabs.CursorItem(), 1) << "the press steps at once";
  // One millisecond short of the interval must do nothing; the next one completes the 200 and
  // brings the first repeat.
  clock.Advance(199);
  EXPECT_EQ(tabs.CursorItem(), 1);
  clock.Advance(1);
  EXPECT_EQ(tabs.CursorItem(), 2);
  // A single advance has to fire each repeat that falls due within it: 600 / 200 = 3 steps, from 2
  // to 5.
  clock.Advance(600);
  EXPECT_EQ(tabs.CursorItem(), 5);
  EXPECT_FALSE(tabs.ButtonEnabled(TSide::Right)) << "at the last item";
  EXPECT_TRUE(tabs.ButtonEnabled(TSide::Left));
  // Time for five more repeats passes with the button still held at the last item. The recorded
  // list shows that none of them moves the cursor or calls OnCursor again.
  clock.Advance(1000);
  EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 4, 5}));
  QTest::mouseRelease(&tabs, Qt::LeftButton, {}, screen.Button(TSide::Right));
  EXPECT_FALSE(tabs.ButtonPressed(TSide::Right));
}

TEST(LittleHorzTabsMouse, AHeldButtonPausesWhileThePointerIsOffItAndStopsOnRelease) {
  TManualTimerClock clock;
  TLittleTabsOnScreen screen(10, 100, &clock);
  TLittleHorzTabs& tabs = *screen.Tabs;
  tabs.SetCursorItem(8);
  const QPoint left = screen.Button(TSide::Left);
  QTest::mousePress(&tabs, Qt::LeftButton, {}, left);
  EXPECT_EQ(tabs.CursorItem(), 7);
  // This place lies over an item, but the drag began on a button, so the button keeps the mouse
  // until the release.
  QTest::mouseMove(&tabs, screen.Slot(3));
  EXPECT_FALSE(tabs.ButtonPressed(TSide::Left));
  EXPECT_EQ(tabs.CursorItem(), 7) << "a held button does not pick items";
  // Five intervals pass here. They are not made up for later: the return to the button gives one
  // step, from 7 to 6, and the next comes 200 ms after that.
  clock.Advance(1000);
  EXPECT_EQ(tabs.CursorItem(), 7) << "off the button, no repeat";
  QTest::mouseMove(&tabs, left);
  EXPECT_TRUE(tabs.ButtonPressed(TSide::Left));
  EXPECT_EQ(tabs.CursorItem(), 6) << "back on the button: one step at once";
  clock.Advance(200);
  EXPECT_EQ(tabs.CursorItem(), 5);
  QTest::mouseRelease(&tabs, Qt::LeftButton, {}, left);
  EXPECT_FALSE(tabs.ButtonPressed(TSide::Left));
  clock.Advance(1000);
  EXPECT_EQ(tabs.CursorItem(), 5) << "released: no more steps";
}

// The view starts at 0 and shows items 0 to 2. Each move past the right end takes the item just
// beyond the view and shifts the view by one: cursor 3 with start 1, then cursor 4 with start 2.
TEST(LittleHorzTabsMouse, ADragPastEitherEndScrolls) {
  TLittleTabsOnScreen screen(10, 64);  // three visible
  TLittleHorzTabs& tabs = *screen.Tabs;
  QTest::mousePress(&tabs, Qt::LeftButton, {}, screen.Slot(1));
  EXPECT_EQ(tabs.CursorItem(), 1);
  QTest::mouseMove(&tabs, screen.Slot(2));
  EXPECT_EQ(tabs.CursorItem(), 2) << "the cursor follows the pointer";
  const QPoint pastRight(tabs.ItemArea().right() + 4, 6);
  QTest::mouseMove(&tabs, pastRight);
  EXPECT_EQ(tabs.CursorItem(), 3);
  EXPECT_EQ(tabs.StartItem(), 1);
  // Shifted by a pixel so that it is a move to a new point.
  QTest::mouseMove(&tabs, pastRight + QPoint(1, 0));
  EXPECT_EQ(tabs.CursorItem(), 4);
  EXPECT_EQ(tabs.StartItem(), 2) << "each move past the end scrolls on";
  const QPoint pastLeft(tabs.ItemArea().left() - 4, 6);
  QTest::mouseMove(&tabs, pastLeft);
  // The step goes to the item before the view's first, 2 - 1 = 1, and not to the one before the
  // cursor, which would be 3.
  EXPECT_EQ(tabs.CursorItem(), 1);
  EXPECT_EQ(tabs.StartItem(), 1);
  // The first of these moves reaches item 0 and the second has nowhere further to go, so cursor
  // and start stay at 0.
  QTest::mouseMove(&tabs, pastLeft + QPoint(-1, 0));
  QTest::mouseMove(&tabs, pastLeft);
  EXPECT_EQ(tabs.CursorItem(), 0);
  EXPECT_EQ(tabs.StartItem(), 0);
  QTest::mouseRelease(&tabs, Qt::LeftButton, {}, pastLeft);
  QTest::mouseMove(&tabs, screen.Slot(2));
  EXPECT_EQ(tabs.CursorItem(), 0) << "released: the pointer picks nothing";
}

TEST(LittleHorzTabsMouse, ADoubleClickOnTheItemsIsTold) {
  TLittleTabsOnScreen screen(4);
  TLittleHorzTabs& tabs = *screen.Tabs;
  int doubles = 0;
  tabs.OnMouseDblClick = [&] { ++doubles; };
  // The closing release makes sure that no button is still held when the next round begins.
  const auto doubleClick = [&](QPoint p) {
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, p);
    QTest::mouseDClick(&tabs, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&tabs, Qt::LeftButton, {}, p);
  };
  doubleClick(screen.Slot(2));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(tabs.CursorItem(), 2);
  doubleClick(screen.Button(TSide::Left));
  EXPECT_EQ(doubles, 1) << "not on a button";
  // Getting from 2 to 0 takes two steps, so the double-click press must step the button just as
  // the first press does.
  EXPECT_EQ(tabs.CursorItem(), 0) << "each press of it steps";
  tabs.SetNumItems(0);
  doubleClick(screen.Slot(0));
  EXPECT_EQ(doubles, 1) << "not without items";
}

TEST(LittleHorzTabsMouse, TheButtonUnderThePointerIsHot) {
  TLittleTabsOnScreen screen(4);
  TLittleHorzTabs& tabs = *screen.Tabs;
  QTest::mouseMove(&tabs, screen.Button(TSide::Left));
  EXPECT_TRUE(tabs.ButtonHot(TSide::Left));
  EXPECT_FALSE(tabs.ButtonHot(TSide::Right));
  QTest::mouseMove(&tabs, screen.Button(TSide::Right));
  EXPECT_FALSE(tabs.ButtonHot(TSide::Left));
  EXPECT_TRUE(tabs.ButtonHot(TSide::Right));
  QTest::mouseMove(tabs.window(), tabs.mapTo(tabs.window(), QPoint(300, 300)));  // off the strip
  // The leave event is sent by hand, so the check does not rely on the platform producing one for
  // a simulated pointer.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&tabs, &leave);
  EXPECT_FALSE(tabs.ButtonHot(TSide::Right)) << "leaving the strip";
}

TEST(LittleHorzTabsMouse, AnItemsHintShowsAtItsBottomLeftCorner) {
  TLittleTabsOnScreen screen(8);
  TLittleHorzTabs& tabs = *screen.Tabs;
  // Slots count places in the view, not items: with the view starting at 2, slot 1 holds item 3.
  tabs.SetStartItem(2);
  RestPointerAt(tabs, screen.Slot(1) + QPoint(-4, -3));
  EXPECT_EQ(QToolTip::text().toStdString(), "hint 3");
  QWidget* tip = ShownTipWindow();
  ASSERT_NE(tip, nullptr);
  const QPoint first = tip->pos();
  // Same item, but 8 pixels further right and 6 lower than before. A tip placed by the pointer
  // would move by as much.
  RestPointerAt(tabs, screen.Slot(1) + QPoint(4, 3));
  ASSERT_NE(ShownTipWindow(), nullptr);
  EXPECT_EQ(ShownTipWindow()->pos(), first) << "anchored to the item, not to the pointer";
  const QPoint corner = tabs.mapToGlobal(QPoint(tabs.ItemRect(3).left(), tabs.ItemArea().height()));
  // The exact distance between the requested point and the tip is up to the platform, so it is
  // only kept within bounds. The checks between tips are exact because that distance cancels out.
  const QPoint offset = first - corner;
  EXPECT_GE(offset.x(), 0);
  EXPECT_GE(offset.y(), 0);
  EXPECT_LE(offset.x(), 16) << "the platform places the tip just below-right of the point";
  EXPECT_LE(offset.y(), 32);

  RestPointerAt(tabs, screen.Slot(2));
  EXPECT_EQ(QToolTip::text().toStdString(), "hint 4");
  ASSERT_NE(ShownTipWindow(), nullptr);
  // Item 4 is one place to the right of item 3, so its tip moves by exactly one item width and
  // stays at the same height.
  EXPECT_EQ(ShownTipWindow()->pos(), first + QPoint(tabs.ItemSize(), 0));

  RestPointerAt(tabs, screen.Button(TSide::Left));
  EXPECT_EQ(ShownTipWindow(), nullptr) << "no hint over a button";
  tabs.SetNumItems(3);  // start 0: the view's fourth place is empty
  RestPointerAt(tabs, screen.Slot(4));
  EXPECT_EQ(ShownTipWindow(), nullptr) << "no hint where there is no item";
}

}  // namespace littletabsmouse
