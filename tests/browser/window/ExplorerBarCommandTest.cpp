// "Explorer Bar": a browser tab is made current when none is, then the bar
// beside it is shown, and hidden by the next use; each change is announced
// (notification 184) and latches the toolbar button.
#include "browser/window/ExplorerBarCommand.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ViewerFrameSupport.h"
#include "browser/viewer/ViewerToolbar.h"
#include "ui/controls/EzRgnBtn.h"

TEST(ExplorerBarCommand, MakesABrowserTabCurrentOnlyWhenNoneIsAndTogglesItsBar) {
  TViewerWorld world;
  const auto barNotes = [&world] {
    return std::count_if(world.Notes.begin(), world.Notes.end(),
                         [](const auto& note) { return std::get<0>(note) == kNotifyExplorerBar; });
  };
  TEzRgnBtn& button = world.Frame->Toolbar().Button(TViewerToolbar::btnExBar);
  ASSERT_EQ(world.Frame->CurrentBrowserTab(), nullptr);
  EXPECT_TRUE(ToggleExplorerBar(*world.Frame));
  TBrowserTabSheet* made = world.Frame->CurrentBrowserTab();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(world.Frame->BrowserTabCount(), 1);
  EXPECT_TRUE(world.Frame->ExplorerBarVisible());
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(barNotes(), 1);
  EXPECT_TRUE(ToggleExplorerBar(*world.Frame));
  EXPECT_EQ(world.Frame->BrowserTabCount(), 1) << "the current tab is used";
  EXPECT_EQ(world.Frame->CurrentBrowserTab(), made);
  EXPECT_FALSE(world.Frame->ExplorerBarVisible());
  EXPECT_FALSE(button.Down());
  EXPECT_GE(barNotes(), 2);
}
