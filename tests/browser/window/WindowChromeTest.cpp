// The chrome inside the whole window, offscreen and without a server: the
// status bar's corner panel follows the window's state, project commands
// switch the banner area and the control bar's buttons, the caption and the
// project clocks answer the project switch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/FControlBar.h"
#include "browser/window/WindowChrome.h"
#include "ui/forms/WindowTimers.h"

// Both halves compare against the same sum, so the test holds whatever widths the style gives the
// other panels; just the corner's 20 and 0 are fixed numbers.
TEST(WindowChrome, CornerPanelIsGoneWhileMaximisedAndPanelTwoTakesTheRest) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  window.Form->showNormal();
  ProcessMessages();
  TWebStatusBar& bar = window.Form->Chrome()->StatusBar();
  auto width = [&](int panel) { return bar.Panels().Items(panel).Width(); };
  // Adds up each panel but the status text, the corner included. The status text must fill what
  // remains of the bar's contents, so a corner going from 20 to 0 leaves it 20 pixels more if the
  // others keep their widths.
  auto othersAndCorner = [&] {
    int sum = 0;
    for (int i = 0; i < bar.Panels().Count(); ++i)
      if (i != TBrowserStatusPanels::kStatusText) sum += width(i);
    return sum;
  };
  // Handled directly, so the widths are up to date before the next lines read them.
  window.Form->HandleMessage(TBrowserForm::WM_STATUS_PANEL_WIDTHS, 0, 0);
  EXPECT_EQ(width(TBrowserStatusPanels::kEnd), 20);
  EXPECT_EQ(width(TBrowserStatusPanels::kStatusText), bar.contentsRect().width() - othersAndCorner());
  window.Form->showMaximized();
  // Maximising can take effect after the call returns; widths worked out earlier would still be
  // those of the normal state.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window.Form->isMaximized(); }, 2000));
  window.Form->HandleMessage(TBrowserForm::WM_STATUS_PANEL_WIDTHS, 0, 0);
  EXPECT_EQ(width(TBrowserStatusPanels::kEnd), 0);
  EXPECT_EQ(width(TBrowserStatusPanels::kStatusText), bar.contentsRect().width() - othersAndCorner());
}

// The steps share one window and build on each other, so their order matters.
TEST(WindowChrome, ProjectSwitchCallsReachTheControlBarCaptionAndBannerArea) {
  TTestBrowserWindow window;
  ASSERT_TRUE(window.Start());
  TWindowChrome& chrome = *window.Form->Chrome();
  chrome.EnableProjectCommands(false);
  EXPECT_FALSE(chrome.ControlBar().TasksButton()->isEnabled());
  EXPECT_EQ(chrome.Banner().Mode(), TBannerMode::Banner);
  // Kept to compare with after the project title is shown, whatever its wording.
  const QString caption = window.Form->windowTitle();
  chrome.ShowProjectTitle("R&D", "Work/R&D", 0);
  EXPECT_EQ(window.Form->windowTitle(), caption) << "the caption stays the page's title";
  EXPECT_EQ(chrome.ControlBar().ProjectLabel()->text(), "R&D");
  chrome.EnableProjectCommands(true);
  EXPECT_TRUE(chrome.ControlBar().TasksButton()->isEnabled());
  chrome.Banner().SetStatusGraphShown(true);
  EXPECT_EQ(chrome.Banner().Mode(), TBannerMode::ResearchGraph);
  EXPECT_TRUE(window.Form->Timers().IsSet(TBannerArea::kStatusTimer)) << "on the window's timers";

  // The stored times start the clock; closing reads them back.
  chrome.SetClockCounters(0.25, 1.0);
  EXPECT_TRUE(chrome.ControlBar().Clock().Running());
  // The counters went in as paused 0.25, then active 1.0, but come out active first. The running
  // clock may already have added to the active time, hence at least 1.0, while the paused time has
  // not moved.
  double active = 0, paused = 0, visit = 0;
  chrome.ClockTotals(active, paused, visit);
  EXPECT_GE(active, 1.0);
  EXPECT_DOUBLE_EQ(paused, 0.25);
  chrome.ActivityChanged(false);
  EXPECT_FALSE(chrome.ControlBar().Clock().Running()) << "an inactive session pauses the clock";
  chrome.ResetProjectChrome();
  EXPECT_EQ(window.Form->windowTitle(), "Corvallumen Browser");
}
