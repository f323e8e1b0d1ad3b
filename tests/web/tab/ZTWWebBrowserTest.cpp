// The hosted browser of a tab: the program's menus and keys, the page's
// dialogs counted on the hub, script closes, focus and pop-ups.
#include <gtest/gtest.h>

#include "TabTestSupport.h"
#include "TraceCapture.h"

namespace {

class HostedBrowser : public testing::Test {
 protected:
  TRecordingViewer Viewer;
  std::unique_ptr<TBrowserTabSheet> Tab = std::make_unique<TBrowserTabSheet>(nullptr, Viewer);
  // Creates the browser along with the fixture. The reference dangles once a test resets Tab, so
  // nothing may be called through it after that.
  TZTWWebBrowser& Browser = Tab->CreateBrowser();
  TFakeHost& Host() { return static_cast<TFakeHost&>(Browser.Host()); }

  // Publishes the one page as given; children get no URLs here, unlike with PublishInFake.
  std::string Publish(const TFakeFrame& page, const std::string& url) {
    Viewer.FakeEngine.AddPage(url, page);
    return url;
  }
};

// Trace on for one test, off again after it.
struct TTracingOn {
  // A guard object, so the trace goes off again even when a failed ASSERT leaves the test early.
  TTracingOn() { TraceOn = true; }
  ~TTracingOn() { TraceOn = false; }
};

TEST_F(HostedBrowser, ModalCountReachesTheHubOnlyAtItsEdges) {
  THubRecorder modal(Viewer.Hooks, hkModalState);
  TTraceCapture trace;
  TTracingOn tracing;
  // False begins a modal state and true ends one. The count runs 1, 2, 1, 0, and the hub hears
  // only the step from 0 to 1, as 1, and the step from 1 to 0, as -1.
  Browser.EnableModeless(false);
  Browser.EnableModeless(false);
  EXPECT_EQ(Browser.ModalCount(), 2);
  Browser.EnableModeless(true);
  Browser.EnableModeless(true);
  // One end too many: traced, and the count stays at 0 with nothing fired.
  Browser.EnableModeless(true);
  EXPECT_EQ(Browser.ModalCount(), 0);
  ASSERT_EQ(modal.Seen.size(), 2u);
  EXPECT_EQ(modal.Seen[0], std::make_pair(static_cast<void*>(&Browser), intptr_t(1)));
  EXPECT_EQ(modal.Seen[1], std::make_pair(static_cast<void*>(&Browser), intptr_t(-1)));
  // The trace shows the value the count would have had, -1, although the count itself stays at 0.
  EXPECT_NE(trace.Text().find("TZTWWebBrowser.EnableModeless fEnableModal=-1"), std::string::npos);
}

TEST_F(HostedBrowser, PageAlertRaisesAndLowersTheModalState) {
  THubRecorder modal(Viewer.Hooks, hkModalState);
  TFakeFrame page;
  page.HasDialog = true;
  page.DialogText = "Hello";
  int dialogs = 0;
  intptr_t during = 0;
  Viewer.Events.OnDialog = [&](IBrowserHost&, TScriptDialogKind, const std::string& text, std::string&) {
    ++dialogs;
    // Read inside the dialog, to prove that the hub had heard of the modal state before the dialog
    // was shown and not merely afterwards.
    during = modal.Seen.empty() ? 0 : modal.Seen.back().second;
    EXPECT_EQ(text, "Hello");
    return true;
  };
  ASSERT_TRUE(LoadInTab(Viewer, *Tab, Publish(page, "http://fake.test/alert")));
  // Waits for both firings, because the end of the page load does not say that the dialog is over.
  ASSERT_TRUE(TabWaitUntil([&] { return dialogs == 1 && modal.Seen.size() == 2; }));
  EXPECT_EQ(during, 1);
  EXPECT_EQ(modal.Seen.back().second, -1);
  EXPECT_EQ(Browser.ModalCount(), 0);
}

TEST_F(HostedBrowser, ClosedWhileModalEndsTheModalStateOnce) {
  THubRecorder modal(Viewer.Hooks, hkModalState);
  TTraceCapture trace;
  TTracingOn tracing;
  Browser.EnableModeless(false);
  // The address is kept from before the close. It is only compared afterwards, never followed.
  void* const browser = &Browser;
  Tab.reset();
  // One firing from the start and one from the close: listeners that count modal states get back
  // to zero though the page never ended its own.
  ASSERT_EQ(modal.Seen.size(), 2u);
  EXPECT_EQ(modal.Seen[1], std::make_pair(browser, intptr_t(-1)));
  EXPECT_NE(trace.Text().find("TZTWWebBrowser.Destroy fEnableModal=1"), std::string::npos);
}

TEST_F(HostedBrowser, ScriptCloseClosesTheTabButNotDuringBeforeNavigate) {
  // Through the page: a script-opened tab whose page closes itself.
  TFakeFrame closing, opener;
  closing.CloseSelf = true;
  // The opener's script opens the closing page in a new window, so the tab that closes is the one
  // made by Viewer.NewWindow, not the fixture's.
  opener.OpenUrl = Publish(closing, "http://fake.test/closing");
  ASSERT_TRUE(LoadInTab(Viewer, *Tab, Publish(opener, "http://fake.test/opener")));
  ASSERT_TRUE(TabWaitUntil([&] { return !Viewer.ClosedTabs.empty(); }));
  ASSERT_EQ(Viewer.Opened.size(), 1u);
  // The recorded pointer is still valid, because the fake view frame only notes the request and
  // keeps the tab in Opened.
  EXPECT_EQ(Viewer.ClosedTabs, std::vector<TBrowserTabSheet*>{Viewer.Opened[0].get()});

  // A close asked for while the view frame decides on a navigation waits
  // for nobody: it is dropped.
  Viewer.ClosedTabs.clear();
  int depthSeen = -1;
  // Stands for a view frame that gets a close request in the middle of its decision, then refuses
  // the navigation by returning false.
  Viewer.Events.OnBeforeNavigate = [&](IBrowserHost& host, const std::string&) {
    depthSeen = Browser.BeforeNavigateDepth();
    Browser.CloseRequested(host);
    return false;
  };
  Browser.Host().Navigate({Publish(TFakeFrame{}, "http://fake.test/elsewhere")});
  ASSERT_TRUE(TabWaitUntil([&] { return depthSeen >= 0; }));
  EXPECT_EQ(depthSeen, 1);
  // Back at 0 after a refused navigation as well; if it stayed up, the close request below would
  // be dropped too.
  EXPECT_EQ(Browser.BeforeNavigateDepth(), 0);
  EXPECT_TRUE(Viewer.ClosedTabs.empty());
  Browser.CloseRequested(Browser.Host());
  EXPECT_EQ(Viewer.ClosedTabs, std::vector<TBrowserTabSheet*>{Tab.get()});
}

TEST_F(HostedBrowser, FocusAsksTheMainWindowToRefreshComments) {
  Browser.Focused(Browser.Host());
  EXPECT_EQ(Viewer.Posted, std::vector<uint32_t>{kMsgRefreshComments});
}

TEST_F(HostedBrowser, TakenKeysAndContextMenusGoToTheProgram) {
  TFakeFrame page;
  page.LinkHref = "http://fake.test/target";
  page.LinkText = "a link";
  ASSERT_TRUE(LoadInTab(Viewer, *Tab, Publish(page, "http://fake.test/keys")));
  // Ctrl+N and Shift+F1 are taken by the program. Ctrl+C is not, and neither is Ctrl+Alt+N, so the
  // modifiers have to match exactly and one extra is enough to miss.
  Host().SimulateKey(Qt::Key_N, Qt::ControlModifier);
  Host().SimulateKey(Qt::Key_F1, Qt::ShiftModifier);
  Host().SimulateKey(Qt::Key_C, Qt::ControlModifier);
  Host().SimulateKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(Viewer.Keys, (std::vector<std::pair<int, int>>{{Qt::Key_N, int(Qt::ControlModifier)},
                                                           {Qt::Key_F1, int(Qt::ShiftModifier)}}));
  Host().SimulateRightClick(Browser.Host().Frames().front().Id);
  ASSERT_TRUE(TabWaitUntil([&] { return !Viewer.Menus.empty(); }));
  EXPECT_EQ(Viewer.Menus[0].LinkHref, "http://fake.test/target");
  EXPECT_EQ(Viewer.Menus[0].LinkText, "a link");
}

TEST_F(HostedBrowser, PopupsAreClosedWhenTheSettingsSaySo) {
  TFakeFrame target, popupPage, plainPage;
  Publish(target, "http://fake.test/target");
  // Both pages open the same target; only OpenPopup differs, so the different outcome comes from
  // that flag alone.
  popupPage.OpenUrl = plainPage.OpenUrl = "http://fake.test/target";
  popupPage.OpenPopup = true;
  const std::string popupUrl = Publish(popupPage, "http://fake.test/popup");
  const std::string plainUrl = Publish(plainPage, "http://fake.test/plain");

  {
    TTraceCapture trace;
    TTracingOn tracing;
    Viewer.Popups = true;
    ASSERT_TRUE(LoadInTab(Viewer, *Tab, popupUrl));
    // Gives a window that was wrongly let through the chance to appear before Opened is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Viewer.Opened.empty());
    EXPECT_EQ(Viewer.Beeps, 1);
    EXPECT_NE(trace.Text().find("Closing popup window"), std::string::npos);
  }

  Viewer.Popups = false;
  ASSERT_TRUE(LoadInTab(Viewer, *Tab, popupUrl));
  ASSERT_TRUE(TabWaitUntil([&] { return Viewer.Opened.size() == 1; }));
  // The flag marks the new window as a pop-up. The plain window below is opened by script as well
  // but leaves it unset.
  EXPECT_TRUE(Viewer.Opened[0]->Browser()->PositionChangeSeen());
  EXPECT_TRUE(Viewer.Opened[0]->Browser()->Host().OpenedByScript());
  ASSERT_TRUE(LoadInTab(Viewer, *Tab, plainUrl));
  ASSERT_TRUE(TabWaitUntil([&] { return Viewer.Opened.size() == 2; }));
  EXPECT_FALSE(Viewer.Opened[1]->Browser()->PositionChangeSeen());
  // Still the one beep from the blocked run: windows that are let through make no sound.
  EXPECT_EQ(Viewer.Beeps, 1);
  // The mark belongs to the opened browser; the one that opened it keeps its own unset.
  EXPECT_FALSE(Browser.PositionChangeSeen());
}

}  // namespace
