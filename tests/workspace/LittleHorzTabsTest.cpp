// The comment tab strip on its tab-bar stand-in: the cursor follows the
// item count, and every change of it, by code or by a click, is told once.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QWidget>

#include "workspace/LittleHorzTabs.h"

TEST(LittleHorzTabs, TheCursorIsClampedToTheItemsAndEachMoveIsToldOnce) {
  QWidget parent;
  TTabBarLittleTabs tabs(&parent);
  int told = 0;
  tabs.OnCursor = [&] { ++told; };
  EXPECT_EQ(tabs.NumItems(), 0);
  EXPECT_EQ(tabs.CursorItem(), -1);
  tabs.SetCursorItem(3);
  EXPECT_EQ(tabs.CursorItem(), -1) << "no items, no cursor";
  EXPECT_EQ(told, 0);

  tabs.SetNumItems(6);
  EXPECT_EQ(tabs.CursorItem(), 0);
  EXPECT_EQ(told, 1);
  tabs.SetCursorItem(5);
  EXPECT_EQ(told, 2);
  tabs.SetCursorItem(5);
  EXPECT_EQ(told, 2) << "unchanged";
  tabs.SetNumItems(3);
  EXPECT_EQ(tabs.CursorItem(), 2);
  EXPECT_EQ(told, 3);
  tabs.SetNumItems(-4);
  EXPECT_EQ(tabs.NumItems(), 0);
  EXPECT_EQ(tabs.CursorItem(), -1);
  EXPECT_EQ(told, 4);

  tabs.SetNumItems(3);
  tabs.Bar()->setCurrentIndex(2);  // as a click does
  EXPECT_EQ(tabs.CursorItem(), 2);
  EXPECT_EQ(told, 6);
}

TEST(LittleHorzTabs, CaptionsAndHintsGoOnlyToValidItems) {
  QWidget parent;
  TTabBarLittleTabs tabs(&parent);
  tabs.SetNumItems(2);
  tabs.SetItemCaption(1, "+");
  tabs.SetItemHint(1, "Click symbol to add a new comment for this bookmark");
  tabs.SetItemCaption(2, "x");
  tabs.SetItemHint(-1, "x");
  EXPECT_EQ(tabs.ItemCaption(1), "+");
  EXPECT_EQ(tabs.ItemHint(1), "Click symbol to add a new comment for this bookmark");
  EXPECT_EQ(tabs.ItemCaption(0), "");
  tabs.SetNumItems(3);
  EXPECT_EQ(tabs.ItemCaption(2), "") << "a new item starts empty";
}
