/*
 * Checks that the set item height applies to existing rows at once, so at 30 the third row starts
 * at 60.
 */
#include "ui/controls/CListboxPlus.h"

#include <gtest/gtest.h>

TEST(ListboxPlus, EveryRowHasTheItemHeight) {
  TListboxPlus list;
  list.resize(200, 200);
  list.addItems({"one", "two", "three"});
  list.SetItemHeight(21);
  list.show();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.visualItemRect(list.item(i)).height(), 21);
  list.SetItemHeight(30);
  EXPECT_EQ(list.visualItemRect(list.item(2)).top(), 60);
}
