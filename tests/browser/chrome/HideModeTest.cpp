// "Hide" and "Full Screen": the preview panel's rule, the layout and menu
// bar, and the layout record noted only by the menu-bar item; then the
// whole window, whose control bar goes and comes.
#include "browser/chrome/HideMode.h"

#include <gtest/gtest.h>

#include <QToolBar>

#include "WindowTestSupport.h"
#include "browser/window/WindowChrome.h"
#include "core/records/UserGUI.h"
#include "rpc/BrowserClient.h"

namespace {

// Stands in for the window: it keeps the preview state in memory and logs the layout and menu bar
// calls in the order they arrive. Changes to the preview are not logged, so tests read them from
// Preview.
struct TScriptedHidePort : IHideModePort {
  bool Preview = false;
  bool Bookmark = false;
  TUserGUI Gui;
  bool LoggedOn = true;
  std::vector<std::string> Calls;

  void UpdatePaneLayout(bool hidden) override { Calls.push_back(hidden ? "Layout hidden" : "Layout shown"); }
  void RedrawMenuBar() override { Calls.push_back("RedrawMenuBar"); }
  bool PreviewVisible() const override { return Preview; }
  void SetPreviewVisible(bool visible) override { Preview = visible; }
  bool BookmarkShown() const override { return Bookmark; }
  // Null stands for the time before logon, when there is no layout record to write to.
  TUserGUI* UserGui() override { return LoggedOn ? &Gui : nullptr; }
};

}  // namespace

TEST(HideMode, PreviewStaysOnlyWhileABookmarkIsShownAndTheBlockIsHidden) {
  struct TCase {
    bool Preview, Bookmark, Hidden, PreviewAfter;
  };
  // The preview survives when all three inputs are true. The last case starts without a preview
  // and shows that hiding does not open one.
  for (const TCase& c : {TCase{true, true, true, true}, TCase{true, true, false, false},
                         TCase{true, false, true, false}, TCase{false, true, true, false}}) {
    TScriptedHidePort port;
    port.Preview = c.Preview;
    port.Bookmark = c.Bookmark;
    THideMode mode(port);
    mode.SetHideMode(c.Hidden);
    EXPECT_EQ(mode.HideMode(), c.Hidden);
    EXPECT_EQ(port.Preview, c.PreviewAfter) << c.Preview << c.Bookmark << c.Hidden;
    // The order counts too: the panes are laid out first and the menu bar is redrawn after that.
    EXPECT_EQ(port.Calls, (std::vector<std::string>{c.Hidden ? "Layout hidden" : "Layout shown", "RedrawMenuBar"}));
    EXPECT_FALSE(port.Gui.Modified) << "only the menu-bar item notes the state";
  }
}

TEST(HideMode, MenuBarItemTogglesAndNotesTheStateInTheLayoutRecord) {
  TScriptedHidePort port;
  THideMode mode(port);
  mode.HideClick();
  EXPECT_TRUE(mode.HideMode());
  EXPECT_EQ(port.Gui.Hidden(), 1);
  EXPECT_TRUE(port.Gui.Modified);
  mode.HideClick();
  EXPECT_FALSE(mode.HideMode());
  EXPECT_EQ(port.Gui.Hidden(), 0);
  // From here UserGui returns null, so the click has to switch the mode without touching a record.
  port.LoggedOn = false;
  mode.HideClick();
  EXPECT_TRUE(mode.HideMode()) << "before logon the mode still switches";
}

TEST(HideMode, WindowHidesAndShowsItsControlBar) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  // A child widget reports itself visible only once its window is shown, so without this the
  // checks on the bar would fail.
  window.Form->show();
  QToolBar& bar = window.Form->Chrome()->ControlBarArea();
  ASSERT_TRUE(bar.isVisible());
  EXPECT_FALSE(window.Form->HideMode());
  window.Form->SetHideMode(true);
  EXPECT_TRUE(window.Form->HideMode());
  EXPECT_FALSE(bar.isVisible());
  window.Form->SetHideMode(false);
  EXPECT_TRUE(bar.isVisible());
  ASSERT_NE(window.Form->Client(), nullptr);
  // The command takes the route of the menu-bar item, so besides hiding the bar it writes the
  // state to the client's record, which is read two lines on.
  EXPECT_TRUE(window.Form->PageCommand("miHideClick"));
  EXPECT_FALSE(bar.isVisible());
  EXPECT_EQ(window.Form->Client()->GUIConfig.Hidden(), 1);
  EXPECT_FALSE(window.Form->PageCommand("miHideAdvancedDrawItem")) << "not a page command";
}
