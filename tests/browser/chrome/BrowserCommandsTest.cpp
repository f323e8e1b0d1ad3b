// The navigation, edit, page, window and help commands: what each one asks
// of the view frame and the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "MenuTestFakes.h"
#include "ui/adapters/RVFindHelper.h"
#include "ui/forms/FBase.h"

namespace {

using TCallList = std::vector<std::string>;

}  // namespace

// Each row gives a handler and the exact calls it must leave in the frame's log and the window's
// log. Both lists are compared whole, so an empty one asserts that this side was left alone:
// miGoSearchClick has two empty lists and must touch neither. Order is checked within a log, not
// between the two.
TEST(BrowserCommands, EachCommandReachesItsCall) {
  struct TCase {
    const char* handler;
    TCallList frame, window;
  };
  // Similar names lead to different calls, so take care when editing rows: miGoHomeClick expects
  // GoIEHome, while miGoStartPageClick expects GoHome. The miUrl handlers repeat the miGo ones
  // with a first number of 1 instead of 0, except for the blank page, which expects NewWindow and
  // no GoUrl.
  const TCase cases[] = {
      {"miProjectLogonClick", {}, {"Post 0x81A3"}},
      {"miProjectExitClick", {}, {"CloseMainWindow"}},
      {"miProjectNewWindowClick", {"NewWindow"}, {}},
      {"miProjectCloseWindowClick", {"CloseWindow"}, {}},
      {"miCloseClick", {"CloseWindow"}, {}},
      {"miBrowserBackClick", {"GoBack"}, {}},
      {"miBrowserForwardClick", {"GoForward"}, {}},
      {"miBrowserStopClick", {"Stop"}, {}},
      {"miBrowserRefreshClick", {"Refresh"}, {}},
      {"miViewNormalRefreshClick", {"NormalRefresh"}, {}},
      {"miViewFullRefreshClick", {"CompleteRefresh"}, {}},
      {"miGoHomeClick", {"GoIEHome 0"}, {}},
      {"miGoStartPageClick", {"GoHome 0"}, {}},
      {"miGoSearchClick", {}, {}},
      {"miGoProductWebsiteClick", {"GoUrl http://127.0.0.1/product/ 0 0"}, {}},
      {"miGo2EmptyPageClick", {"GoUrl about:blank 0 0"}, {}},
      {"miGo2URLClick", {"GoUrl http://127.0.0.1/typed 0 0"}, {}},
      {"miUrlGoHomePageClick", {"GoIEHome 1"}, {}},
      {"miUrlGoStartPageClick", {"GoHome 1"}, {}},
      {"miUrlGoBlankPageClick", {"NewWindow"}, {}},
      {"miUrlGoURLClick", {"GoUrl http://127.0.0.1/typed 1 0"}, {}},
      {"miUrlGoProductWebsiteClick", {"GoUrl http://127.0.0.1/product/ 1 0"}, {}},
      {"miViewFontLargestClick", {}, {"SetPageFontSize 4"}},
      {"miViewFontMediumClick", {}, {"SetPageFontSize 2"}},
      {"miViewFontSmallestClick", {}, {"SetPageFontSize 0"}},
      {"miViewStatusResearchSummaryClick", {"ShowCorehallSection 1"}, {}},
      {"miViewStatusResourcesClick", {"ShowCorehallSection 4"}, {}},
      {"miViewStatusTempBookmarksClick", {"ShowCorehallSection 6"}, {}},
      {"miViewStatusSnippetsClick", {"ShowOrganizerPane 5"}, {}},
      {"miProjectPageSetupClick", {"ExecuteCommand 7"}, {}},
      {"miBrowserPrintClick", {"ExecuteCommand 5"}, {}},
      {"miProjectPrintPreviewClick", {"ExecuteCommand 6"}, {}},
      {"miProjectSaveAsClick", {"ExecuteCommand 9"}, {}},
      {"miViewSourceClick", {"ExecuteCommand 2139"}, {}},
      {"miViewPagePropertiesClick", {"ExecuteCommand 28"}, {}},
      {"miFavoritesAddClick", {"ExecuteCommand 2261"}, {}},
      {"miViewOptionsClick", {"ExecuteCommand 12 window"}, {"BeginModalWait", "EndModalWait"}},
      {"miViewSecuritySettingsClick", {}, {"ShowSecuritySettings"}},
      {"miProjectAddToProjectBookmarksClick", {}, {"AddBookmarkForPage project"}},
      {"miProjectAddToTemporaryOtherBookmarksClick", {}, {"AddBookmarkForPage other"}},
      {"miFavoritesOrganizeClick", {}, {"OpenFolder /home/u/data/Favorites"}},
      {"miLinksOrganizeClick", {}, {"OpenFolder /home/u/data/Favorites/links"}},
      {"miOfficeOrganizeClick", {}, {"OpenFolder /home/u/data/Office"}},
      {"miGoMailClick", {}, {"RunMailClient mail"}},
      {"miGoNewsClick", {}, {"RunMailClient news"}},
      {"miHelpContentsClick", {}, {"ShowHelpTopics"}},
      {"miHelpContextClick", {}, {"ShowHelpContext"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.handler);
    // A fresh bench for each row keeps the calls of one handler out of the next row's comparison.
    TMenuBench bench;
    // The page commands among the rows, such as saving and bookmarking, do nothing on another kind
    // of tab, so their rows would fail without this.
    bench.Frame.State.TabKind = TFrameTabKind::Browser;
    // Run must report true even for a handler that makes no call, such as miGoSearchClick.
    EXPECT_TRUE(bench.Commands.Run(c.handler));
    EXPECT_EQ(bench.Frame.Calls, c.frame);
    EXPECT_EQ(bench.Host.Calls, c.window);
  }
}

// Goes through the menu items' own trigger instead of calling Run by name, so it also covers the
// link from item to handler.
TEST(BrowserCommands, MenuClicksRunTheirHandlers) {
  TMenuBench bench;
  bench.Item("miOfficeMail")->trigger();  // the Office menu shares the Go menu's handler
  // Triggered twice on the same bench because the item toggles: the first click must turn the hide
  // mode on and the second turn it off again.
  bench.Item("miViewFullscreen")->trigger();
  bench.Item("miViewFullscreen")->trigger();
  EXPECT_EQ(bench.Host.Calls, (TCallList{"RunMailClient mail", "SetHideMode on", "SetHideMode off"}));
  bench.Item("miProjectImport")->trigger();  // built elsewhere: handed on
  // The fallback gets the handler's name, ending in Click, and not the name of the menu item.
  EXPECT_EQ(bench.Fallbacks, TCallList{"miProjectImportClick"});
}

// Printing also serves a document tab; the other page commands need a page.
TEST(BrowserCommands, PageCommandsNeedABrowserTabAndPrintingADocumentTab) {
  // A new bench per kind, so that the calls expected for a document tab can't hide calls made on
  // the other two kinds.
  for (TFrameTabKind kind : {TFrameTabKind::None, TFrameTabKind::FirstPage, TFrameTabKind::Document}) {
    TMenuBench bench;
    bench.Frame.State.TabKind = kind;
    // The order here fixes the order expected below: print, page setup, preview give 5, 7, 6 on a
    // document tab. Save as comes first and must leave nothing in the log.
    for (const char* handler : {"miProjectSaveAsClick", "miBrowserPrintClick", "miProjectPageSetupClick",
                                "miProjectPrintPreviewClick", "miProjectAddToProjectBookmarksClick",
                                "miProjectAddToTemporaryOtherBookmarksClick"})
      bench.Commands.Run(handler);
    if (kind == TFrameTabKind::Document)
      EXPECT_EQ(bench.Frame.Calls, (TCallList{"ExecuteCommand 5", "ExecuteCommand 7", "ExecuteCommand 6"}));
    else
      EXPECT_TRUE(bench.Frame.Calls.empty());
    // The two bookmark handlers report to the window and not to the frame, so this is the check
    // that they stayed quiet, on a document tab too.
    EXPECT_TRUE(bench.Host.Calls.empty());
  }
}

// Away from the first page, or with the tab strip focused, the keys focus the
// strip and step its tabs, wrapping past either end; on the first page with
// the focus elsewhere they step the look-out bar's sections instead.
TEST(BrowserCommands, TabSwitchingWrapsToTheFirstPageOrStepsItsSections) {
  struct TCase {
    int index, count;
    bool stripFocused;
    const char* handler;
    TCallList calls;
  };
  // With three tabs, next from 2 wraps to 0 and previous from 0 wraps to 2; with a single tab,
  // previous from 0 lands on 0 again. The third field decides at index 0: the same next key gives
  // ActivateTab 1 with the strip focused and StepSection 1 without. At index 1 or 2 the strip is
  // used even when unfocused.
  const TCase cases[] = {{0, 3, true, "miGoNextTabClick", {"FocusTabStrip", "ActivateTab 1"}},
                         {2, 3, false, "miGoNextTabClick", {"FocusTabStrip", "ActivateTab 0"}},
                         {0, 3, true, "miGoPrevTabClick", {"FocusTabStrip", "ActivateTab 2"}},
                         {1, 3, false, "miGoPrevTabClick", {"FocusTabStrip", "ActivateTab 0"}},
                         {0, 1, true, "miGoPrevTabClick", {"FocusTabStrip", "ActivateTab 0"}},
                         {0, 3, false, "miGoNextTabClick", {"StepSection 1"}},
                         {0, 3, false, "miGoPrevTabClick", {"StepSection -1"}},
                         {0, 1, false, "miGoNextTabClick", {"StepSection 1"}}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Frame.State.TabIndex = c.index;
    bench.Frame.State.TabCount = c.count;
    bench.Frame.State.TabStripFocused = c.stripFocused;
    bench.Commands.Run(c.handler);
    EXPECT_EQ(bench.Frame.Calls, c.calls) << c.index << " " << c.stripFocused << " " << c.handler;
  }
}

// Find has three targets, chosen by the kind of the current tab: the page's own command, the
// document's find, or the window's dialog. Comparing both logs shows that exactly one of them was
// asked.
TEST(BrowserCommands, FindByTheCurrentPage) {
  struct TCase {
    TFrameTabKind kind;
    TCallList frame, window;
  };
  const TCase cases[] = {{TFrameTabKind::Browser, {"ExecuteCommand 14"}, {}},
                         {TFrameTabKind::Document, {"ShowDocumentFind"}, {}},
                         {TFrameTabKind::FirstPage, {}, {"ShowFindDialog"}}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Frame.State.TabKind = c.kind;
    bench.Commands.Run("miEditFindClick");
    EXPECT_EQ(bench.Frame.Calls, c.frame);
    EXPECT_EQ(bench.Host.Calls, c.window);
  }
}

TEST(BrowserCommands, EditCommandsActOnTheFocusedControl) {
  TMenuBench bench;
  QWidget browser;
  // Set before the line edit is tried, so the first half proves that having a browser control is
  // not enough: it must also hold the focus.
  bench.Frame.BrowserControl = &browser;
  QLineEdit edit(&bench.Window);
  edit.setText("corvallumen");
  bench.Window.show();
  bench.Window.activateWindow();
  // A widget becomes the application's focus widget only in an active window, so the test waits
  // for activation before it sets the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Window));
  edit.setFocus();
  if (QApplication::focusWidget() != &edit) GTEST_SKIP() << "no focus on this platform";
  // The order matters: select all gives cut something to take, and cut fills the clipboard that
  // paste then reads. Starting with cut would leave the text in place.
  bench.Commands.Run("miEditSelectAllClick");
  EXPECT_EQ(edit.selectedText(), "corvallumen");
  bench.Commands.Run("miEditCutClick");
  EXPECT_EQ(edit.text(), "");
  bench.Commands.Run("miEditPasteClick");
  EXPECT_EQ(edit.text(), "corvallumen");
  // The line edit did the work itself, with nothing sent to the frame. The empty log also lets the
  // next comparison start from zero.
  EXPECT_TRUE(bench.Frame.Calls.empty());
  // The browser control takes the frame's commands 0, 1, 2 and 4.
  browser.setParent(&bench.Window);
  browser.setFocusPolicy(Qt::StrongFocus);
  // Qt hides a widget when its parent changes, so it must be shown again before it can take the
  // focus. Being a local declared after the bench, it is destroyed before the window that now owns
  // it, which prevents a second delete.
  browser.show();
  browser.setFocus();
  for (const char* handler : {"miEditCutClick", "miEditCopyClick", "miEditPasteClick", "miEditSelectAllClick"})
    bench.Commands.Run(handler);
  EXPECT_EQ(bench.Frame.Calls,
            (TCallList{"ExecuteCommand 0", "ExecuteCommand 1", "ExecuteCommand 2", "ExecuteCommand 4"}));
}

// The search needs both a helper and the first page in front. The test first leaves out the
// helper, then the first page, and finally supplies both.
TEST(BrowserCommands, FindNextOnlyOverTheOrganizerWithAHelper) {
  TMenuBench bench;
  bench.Frame.State.TabKind = TFrameTabKind::FirstPage;
  bench.Commands.Run("miEditFindNextClick");  // no helper: nothing
  TRVFindHelper helper;
  bench.Host.FindHelper = &helper;
  bench.Host.Find = {"needle", foMatchCase | foWholeWord};  // searching up
  bench.Frame.State.TabKind = TFrameTabKind::Browser;
  bench.Commands.Run("miEditFindNextClick");
  // With a helper in place but a browser tab in front, the helper must keep its empty text; a
  // copied "needle" would mean that the tab kind was ignored.
  EXPECT_EQ(helper.FindText, "");
  bench.Frame.State.TabKind = TFrameTabKind::FirstPage;
  // The answer must be queued before Run, because the message box opens inside that call and would
  // otherwise wait for a user.
  AnswerNextModal(QMessageBox::No);  // an empty pane ends the search at once
  bench.Commands.Run("miEditFindNextClick");
  ClearModalAnswers();
  // The text and both options must travel from the window's stored find request into the helper.
  EXPECT_EQ(helper.FindText, "needle");
  EXPECT_TRUE(helper.MatchCase);
  EXPECT_TRUE(helper.WholeWord);
}

TEST(BrowserCommands, LatestUpdatesAsksWithTheCheckBox) {
  struct TCase {
    bool autoUpdateBefore;
    bool tick;
    int answer;
    bool asked;
    bool autoUpdateAfter;
  };
  // The answer and the check box are independent. In the last row the box goes from ticked to
  // clear and the answer is No: no request is made, yet the setting still changes to false.
  const TCase cases[] = {{false, true, QMessageBox::Yes, true, true},
                         {true, false, QMessageBox::No, false, true},
                         {true, true, QMessageBox::No, false, false}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Host.AutoUpdateValue = c.autoUpdateBefore;
    bool shownChecked = false;
    AnswerNextModal([&](QDialog& form) {
      auto* box = form.findChild<QCheckBox*>();
      // A gtest ASSERT returns without a value, which a lambda returning an int can't do, so the
      // missing box is reported here and then handled by hand.
      EXPECT_NE(box, nullptr);
      if (!box) return c.answer;
      EXPECT_EQ(box->text(), "Always check at power-up");
      shownChecked = box->isChecked();
      if (c.tick) box->toggle();
      return c.answer;
    });
    bench.Commands.Run("miHelpLastestUpdatesandFAQClick");
    ClearModalAnswers();
    // The box must open showing the stored setting. In the rows that start with true, this also
    // fails if the dialog never appeared, since shownChecked would still be false.
    EXPECT_EQ(shownChecked, c.autoUpdateBefore);
    EXPECT_EQ(std::count(bench.Host.Calls.begin(), bench.Host.Calls.end(), "RequestLatestUpdates"), c.asked ? 1 : 0);
    EXPECT_EQ(bench.Host.AutoUpdateValue, c.autoUpdateAfter);
    // The FAQ page is opened whichever answer was given.
    EXPECT_EQ(bench.Frame.Calls, TCallList{"GoUrl /opt/corvallumen/faqkvr.htm 1 0"});
  }
}

TEST(BrowserCommands, DomainsiftFirstBringsABrowserPageForward) {
  struct TCase {
    TFrameTabKind kind;
    TWindowPresence siteItems;
    TCallList frame;
  };
  // The browser page is brought forward only when both conditions hold: another kind of tab is in
  // front and the site items window is not visible. The last two rows each break one of them.
  const TCase cases[] = {{TFrameTabKind::Document, TWindowPresence::Missing, {"ShowBrowserPage"}},
                         {TFrameTabKind::FirstPage, TWindowPresence::Hidden, {"ShowBrowserPage"}},
                         {TFrameTabKind::Document, TWindowPresence::Visible, {}},
                         {TFrameTabKind::Browser, TWindowPresence::Hidden, {}}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Frame.State.TabKind = c.kind;
    bench.Host.State.SiteItemsWindow = c.siteItems;
    bench.Item("miViewDomainsift")->trigger();
    EXPECT_EQ(bench.Frame.Calls, c.frame);
    // The toggle is asked for once in each row, whether or not the page had to come forward first.
    EXPECT_EQ(bench.Host.Calls, TCallList{"ToggleSiteItemsWindow"});
  }
}

TEST(BrowserCommands, StatusBarAreasClickTheirItems) {
  using TArea = TBrowserCommands::TStatusArea;
  struct TCase {
    TArea area;
    int protocol;
    TCallList handed, window;
  };
  // The ClipPad area depends on the protocol version: at 18 a press does nothing, at 19 it is
  // handed on. Collaboration is also handed on, while security is answered by the window directly.
  const TCase cases[] = {{TArea::Collaboration, 18, {"miProjectCollabClick"}, {}},
                         {TArea::Security, 18, {}, {"ShowSecuritySettings"}},
                         {TArea::ClipPad, 18, {}, {}},
                         {TArea::ClipPad, 19, {"miViewTextPadClick"}, {}}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Host.State.ProtocolVersion = c.protocol;
    bench.Commands.StatusBarPress(c.area);
    EXPECT_EQ(bench.Fallbacks, c.handed) << c.protocol;
    EXPECT_EQ(bench.Host.Calls, c.window) << c.protocol;
  }
}

TEST(BrowserCommands, ResourcesPaneItemsAndTheBookmarksFallback) {
  struct TCase {
    bool on;
    TFrameTabKind kind;
    int section;
    TCallList frame;
  };
  // Hiding the pane moves the frame to section 2 only if the first page is in front and shows
  // section 4, the one miViewStatusResourcesClick opens. Section 3, a browser tab, or turning the
  // pane on leaves the frame alone.
  const TCase cases[] = {{false, TFrameTabKind::FirstPage, 4, {"ShowCorehallSection 2"}},
                         {false, TFrameTabKind::FirstPage, 3, {}},
                         {false, TFrameTabKind::Browser, 4, {}},
                         {true, TFrameTabKind::FirstPage, 4, {}}};
  for (const TCase& c : cases) {
    TMenuBench bench;
    bench.Frame.State.TabKind = c.kind;
    bench.Frame.State.Section = c.section;
    bench.Commands.ShowResourcesPane(c.on);
    EXPECT_EQ(bench.Frame.Calls, c.frame);
    EXPECT_EQ(bench.Item("miViewStatusResources")->isVisible(), c.on);
    // The menu item and the explorer bar item follow the switch in each row, even where the frame
    // has nothing to do.
    EXPECT_EQ(bench.Host.Calls, TCallList{c.on ? "ExplorerBarItem 3 on" : "ExplorerBarItem 3 off"});
  }
}
