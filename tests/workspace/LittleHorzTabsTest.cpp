// The comment tab strip: the cursor follows the item count, every change of
// it (by code, a click or a key) is told once, and the count, cursor, start
// and item size keep to their limits.
#include "workspace/LittleHorzTabs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "LittleTabsOnScreen.h"

namespace littletabs {
namespace {

using TSide = TLittleHorzTabs::TSide;

}  // namespace

// The strip starts empty, and told runs on through the whole test, so every count below depends on
// the steps before it.
TEST(LittleHorzTabs, TheCursorIsClampedToTheItemsAndEachMoveIsToldOnce) {
  TLittleTabsOnScreen screen(0);
  TLittleHorzTabs& tabs = *screen.Tabs;
  int told = 0;
  tabs.OnCursor = [&] { ++told; };
  EXPECT_EQ(tabs.NumItems(), 0);
  EXPECT_EQ(tabs.CursorItem(), -1);
  tabs.SetCursorItem(3);
  EXPECT_EQ(tabs.CursorItem(), -1) << "no items, no cursor";
  EXPECT_EQ(told, 0);

  // Going from no items to six moves the cursor from -1 to 0, and that counts as a change, so the
  // handler runs once.
  tabs.SetNumItems(6);
  EXPECT_EQ(tabs.CursorItem(), 0);
  EXPECT_EQ(told, 1);
  tabs.SetCursorItem(5);
  EXPECT_EQ(told, 2);
  tabs.SetCursorItem(5);
  EXPECT_EQ(told, 2) << "unchanged";
  // The cursor stood on 5, which three items no longer hold, so it falls back to the last one, 2,
  // and the change is told.
  tabs.SetNumItems(3);
  EXPECT_EQ(tabs.CursorItem(), 2);
  EXPECT_EQ(told, 3);
  // A negative count is taken as 0; the cursor goes from 2 to -1, the fourth change told.
  tabs.SetNumItems(-4);
  EXPECT_EQ(tabs.NumItems(), 0);
  EXPECT_EQ(tabs.CursorItem(), -1);
  EXPECT_EQ(told, 4);

  // Refilling tells a fifth change, -1 to 0, and the click a sixth. Slot(2) is a place in the
  // view, not an item number; the two agree here because the view still starts at item 0.
  tabs.SetNumItems(3);
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, screen.Slot(2));
  EXPECT_EQ(tabs.CursorItem(), 2);
  EXPECT_EQ(told, 6);
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, screen.Slot(2));
  EXPECT_EQ(told, 6) << "a click on the current item moves nothing";
}

// Writes to an index outside the items are dropped without failing, and reads there give an empty
// text. With two items, 2 is already one too far.
TEST(LittleHorzTabs, CaptionsAndHintsGoOnlyToValidItems) {
  QWidget parent;
  TLittleHorzTabs tabs(&parent);
  EXPECT_EQ(tabs.Widget(), &tabs);
  tabs.SetNumItems(2);
  tabs.SetItemCaption(1, "+");
  tabs.SetItemHint(1, "Click symbol to add a new comment for this bookmark");
  tabs.SetItemCaption(2, "x");
  tabs.SetItemHint(-1, "x");
  EXPECT_EQ(tabs.ItemCaption(1), "+");
  EXPECT_EQ(tabs.ItemHint(1), "Click symbol to add a new comment for this bookmark");
  EXPECT_EQ(tabs.ItemCaption(0), "");
  EXPECT_EQ(tabs.ItemCaption(2), "");
  EXPECT_EQ(tabs.ItemHint(-1), "");
  // Growing the strip brings item 2 into being and shows that the "x" written to it too early was
  // not kept for later.
  tabs.SetNumItems(3);
  EXPECT_EQ(tabs.ItemCaption(2), "") << "a new item starts empty";
  tabs.SetNumItems(1);
  tabs.SetNumItems(2);
  EXPECT_EQ(tabs.ItemCaption(1), "") << "a released item comes back empty";
}

// Each row starts from a strip of `width` pixels holding `items` items with
// the cursor on `cursor`, changes one thing, and reads the strip back.
TEST(LittleHorzTabs, CountCursorStartAndSizeKeepTheirLimits) {
  // The one setter a row calls with its Value; the rest of the row says what the strip must read
  // back afterwards.
  enum class TChange { Count, Cursor, Start, ItemSize };
  struct TRow {
    const char* Why;
    int Width, Items, Cursor;
    TChange Change;
    int Value;
    // WantTold and WantStartTold count just the calls made by the change itself, not those of the
    // set-up.
    int WantItems, WantCursor, WantStart, WantItemSize, WantVisible, WantTold, WantStartTold;
    bool WantLeft, WantRight;
  };
  // 100 pixels leave 72 for items: six of 12 pixels.
  const TRow rows[] = {
      {"no items", 100, 0, 0, TChange::Cursor, 2, 0, -1, 0, 12, 6, 0, 0, false, false},
      {"three items, cursor 5 -> 2", 100, 8, 5, TChange::Count, 3, 3, 2, 0, 12, 6, 1, 0, true, false},
      {"negative count -> 0", 100, 4, 1, TChange::Count, -4, 0, -1, 0, 12, 6, 1, 0, false, false},
      {"same count: nothing", 100, 4, 1, TChange::Count, 4, 4, 1, 0, 12, 6, 0, 0, true, true},
      {"growing keeps the cursor", 100, 2, 1, TChange::Count, 5, 5, 1, 0, 12, 6, 0, 0, true, true},
      {"cursor below 0 -> 0", 100, 4, 2, TChange::Cursor, -7, 4, 0, 0, 12, 6, 1, 0, false, true},
      {"cursor past the end -> last", 100, 4, 0, TChange::Cursor, 9, 4, 3, 0, 12, 6, 1, 0, true, false},
      {"cursor right of the view scrolls", 100, 20, 0, TChange::Cursor, 10, 20, 10, 5, 12, 6, 1, 1, true, true},
      {"start past the end -> count - visible", 100, 20, 0, TChange::Start, 99, 20, 0, 14, 12, 6, 0, 1, false, true},
      {"start below 0 -> 0", 100, 20, 0, TChange::Start, -3, 20, 0, 0, 12, 6, 0, 0, false, true},
      {"fewer items than fit: start 0", 100, 3, 0, TChange::Start, 2, 3, 0, 0, 12, 6, 0, 0, false, true},
      {"item size 3 -> 5", 100, 4, 0, TChange::ItemSize, 3, 4, 0, 0, 5, 14, 0, 0, false, true},
      {"item size 24", 100, 4, 0, TChange::ItemSize, 24, 4, 0, 0, 24, 3, 0, 0, false, true},
      {"narrower than one item: one visible", 30, 5, 0, TChange::Cursor, 3, 5, 3, 3, 12, 1, 1, 1, true, true},
      {"no room at all: one visible", 10, 5, 0, TChange::Cursor, 4, 5, 4, 4, 12, 1, 1, 1, true, false},
  };
  // Numbers worked through: cursor 10 with six visible needs start 10 - 6 + 1 = 5; start 99 of 20
  // items stops at 20 - 6 = 14; size 5 shows 72 / 5 = 14 items and size 24 shows 3. Width 30
  // leaves 2 pixels for items, yet one still counts as visible.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Why);
    TLittleTabsOnScreen screen(row.Items, row.Width);
    TLittleHorzTabs& tabs = *screen.Tabs;
    // The cursor is placed before the handlers are set, so this move is not counted. On a strip
    // without items it stays at -1.
    tabs.SetCursorItem(row.Cursor);
    int told = 0, startTold = 0;
    tabs.OnCursor = [&] { ++told; };
    tabs.OnStart = [&] { ++startTold; };
    switch (row.Change) {
      case TChange::Count:
        tabs.SetNumItems(row.Value);
        break;
      case TChange::Cursor:
        tabs.SetCursorItem(row.Value);
        break;
      case TChange::Start:
        tabs.SetStartItem(row.Value);
        break;
      case TChange::ItemSize:
        tabs.SetItemSize(row.Value);
        break;
    }
    EXPECT_EQ(tabs.NumItems(), row.WantItems);
    EXPECT_EQ(tabs.CursorItem(), row.WantCursor);
    EXPECT_EQ(tabs.StartItem(), row.WantStart);
    EXPECT_EQ(tabs.ItemSize(), row.WantItemSize);
    EXPECT_EQ(tabs.VisibleItems(), row.WantVisible);
    EXPECT_EQ(told, row.WantTold);
    EXPECT_EQ(startTold, row.WantStartTold);
    // The buttons follow the cursor, not the start: with start 14 and cursor 0, Left is off and
    // Right is on.
    EXPECT_EQ(tabs.ButtonEnabled(TSide::Left), row.WantLeft);
    EXPECT_EQ(tabs.ButtonEnabled(TSide::Right), row.WantRight);
    // Setting the start may scroll the cursor out of view, as with start 14 and cursor 0, so those
    // rows are left out. The other changes must keep it in view.
    if (tabs.CursorItem() >= 0 && row.Change != TChange::Start) {
      EXPECT_FALSE(tabs.ItemRect(tabs.CursorItem()).isEmpty()) << "the cursor is in view";
    }
  }
}

// Two buttons of 12 pixels and a gap of 2 beside each take 28 of the 100 pixels, so the items get
// 72, from x = 14.
TEST(LittleHorzTabs, TheLayoutPlacesButtonsAtTheEndsAndItemsBetween) {
  TLittleTabsOnScreen screen(20, 100);
  TLittleHorzTabs& tabs = *screen.Tabs;
  EXPECT_EQ(tabs.ButtonRect(TSide::Left), QRect(0, 0, 12, 12));
  EXPECT_EQ(tabs.ButtonRect(TSide::Right), QRect(88, 0, 12, 12));
  EXPECT_EQ(tabs.ItemArea(), QRect(14, 0, 72, 15));
  // From here item i lies at 14 + (i - 4) * 12: item 9 at 74 is the last to fit, and item 10 would
  // begin at 86, where the area ends.
  tabs.SetStartItem(4);
  EXPECT_TRUE(tabs.ItemRect(3).isEmpty()) << "left of the view";
  EXPECT_EQ(tabs.ItemRect(4), QRect(14, 0, 12, 15));
  EXPECT_EQ(tabs.ItemRect(9), QRect(74, 0, 12, 15));
  EXPECT_TRUE(tabs.ItemRect(10).isEmpty()) << "right of the view";
  EXPECT_TRUE(tabs.ItemRect(20).isEmpty()) << "no such item";
}

TEST(LittleHorzTabs, HomeEndAndTheArrowKeysMoveTheCursor) {
  TLittleTabsOnScreen screen(10, 64);  // three visible
  TLittleHorzTabs& tabs = *screen.Tabs;
  ASSERT_TRUE(screen.Activate());
  // Qt gives a widget the keyboard focus just when its window is active, hence the activation
  // first.
  tabs.setFocus();
  int told = 0;
  tabs.OnCursor = [&] { ++told; };
  const struct {
    Qt::Key Key;
    int Cursor, Start;
  } steps[] = {
      {Qt::Key_End, 9, 7},  {Qt::Key_Right, 9, 7}, {Qt::Key_Left, 8, 7},  {Qt::Key_Home, 0, 0},
      {Qt::Key_Left, 0, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Right, 2, 0}, {Qt::Key_Right, 3, 1},
  };
  int moves = 0;
  int last = tabs.CursorItem();
  // The view moves no further than it must: End gives start 10 - 3 = 7, Left to item 8 leaves it
  // there, and the last Right to item 3 pushes it to 1.
  for (const auto& step : steps) {
    QTest::keyClick(&tabs, step.Key);
    EXPECT_EQ(tabs.CursorItem(), step.Cursor) << QTest::toString(step.Key);
    EXPECT_EQ(tabs.StartItem(), step.Start) << QTest::toString(step.Key);
    // Moves are counted from what the strip reports, so the handler is held to the real changes:
    // six of the eight keys.
    if (tabs.CursorItem() != last) ++moves;
    last = tabs.CursorItem();
  }
  EXPECT_EQ(told, moves) << "told once per move, never for a key that moves nothing";
}

}  // namespace littletabs
