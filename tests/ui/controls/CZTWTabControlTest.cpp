/*
 * Checks that tabs with short and long captions share the width given to SetTabWidth(), and that 0
 * lets the captions decide again.
 */
#include "ui/controls/CZTWTabControl.h"

#include <gtest/gtest.h>

TEST(ZTWTabControl, TabsHaveTheFixedWidth) {
  TZTWTabControl tabs;
  tabs.addTab("a");
  tabs.addTab("a much longer caption");
  tabs.SetTabWidth(90);
  tabs.resize(400, 30);
  tabs.show();
  EXPECT_EQ(tabs.tabRect(0).width(), 90);
  EXPECT_EQ(tabs.tabRect(1).width(), 90);
  tabs.SetTabWidth(0);
  EXPECT_GT(tabs.tabRect(1).width(), tabs.tabRect(0).width()) << "0: as wide as the text";
}
