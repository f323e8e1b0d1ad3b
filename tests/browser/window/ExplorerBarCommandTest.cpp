// "Explorer Bar": a browser tab is made current when none is, then its bar
// is toggled (a placeholder until the Explorer bar itself is built).
#include "browser/window/ExplorerBarCommand.h"

#include <gtest/gtest.h>

#include "ViewerFrameSupport.h"
#include "browser/window/WindowSeams.h"

TEST(ExplorerBarCommand, MakesABrowserTabCurrentOnlyWhenNoneIs) {
  TViewerWorld world;
  std::vector<std::string> reached;
  seam::SetSeamRecorder([&reached](const std::string& name) { reached.push_back(name); });
  ASSERT_EQ(world.Frame->CurrentBrowserTab(), nullptr);
  EXPECT_TRUE(ToggleExplorerBar(*world.Frame));
  TBrowserTabSheet* made = world.Frame->CurrentBrowserTab();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(world.Frame->BrowserTabCount(), 1);
  EXPECT_TRUE(ToggleExplorerBar(*world.Frame));
  EXPECT_EQ(world.Frame->BrowserTabCount(), 1) << "the current tab is used";
  EXPECT_EQ(world.Frame->CurrentBrowserTab(), made);
  seam::SetSeamRecorder(nullptr);
  EXPECT_EQ(reached, (std::vector<std::string>{"ToggleExplorerBar", "ToggleExplorerBar"}));
}
