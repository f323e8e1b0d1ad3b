// The whole main window against its own server with a project open: the
// window's project switch asks for the access times (operation 107) and
// takes the answer; the bookmark pane follows what a second client adds;
// closing the project and ending the program hand the project's lists back.
#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "browser/chrome/CategoryMenu.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/OpenTabs.h"
#include "core/records/EnumUser.h"
#include "rpc/UserRecordUpdate.h"
#include "web/tab/OBrowserTab.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowSession.h"
#include "ui/forms/WindowTimers.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

// Drives a logged-on window and a second client against one server, and checks that the window's
// project state follows both its own switches and the other client's changes. Each test opens the
// window first, lets the second client log on and create a project, then switches the window to it
// with SetProject. What the switch sets directly is checked at once, while whatever needs an
// answer from the server is polled with RunUntil. Row counts are compared with a baseline taken
// once the panes have filled, so rows of the first load are not mistaken for later additions.
class WindowProjectsLive : public TLoggedOnWindowTest {
 protected:
  WindowProjectsLive() : TLoggedOnWindowTest("window-projects") {}
  void OpenLoggedOnWindow() {
    TLoggedOnWindowTest::OpenLoggedOnWindow([this](TBrowserForm& window) {
      // Only the address of this tag matters: together with the fixture pointer it identifies the
      // hook. It is static so that the address stays valid after this set-up lambda has returned.
      static const char kAnswerTag = 0;
      window.Hooks().AddHook(chAccessTimes, MakeHookFn(this, &kAnswerTag, [this](int32_t, intptr_t data, const std::string&) {
                               AccessAnswers.push_back(static_cast<uint32_t>(data));
                             }));
    });
    // A failed ASSERT returns from this function only, so a caller has to look at HasFatalFailure
    // before it goes on.
    ASSERT_NE(Session().Projects(), nullptr);
  }
  int BookmarkRows() { return Session().Projects()->Panes.Bookmarks().Model().ItemCount(); }
  // The bookmark list may not exist yet while the panes load, so its pointer is tested before
  // IsComplete is asked.
  bool PanesFilled() {
    TWindowProjects& projects = *Session().Projects();
    return projects.Panes.Filled() && projects.Switch.Lists().Bookmarks &&
           projects.Switch.Lists().Bookmarks->IsComplete();
  }

  // The label of the first page's look-out item that shows the pane (the
  // link summary's: its page's tab).
  std::string PaneLabel(TCountedPane pane) {
    TFirstPage& page = Window->Viewer()->FirstPage();
    // The link summary is found by its tab, the other panes by the section page that is their
    // parent widget. A page that is not among the tabs has index -1, for which Qt gives an empty
    // text.
    if (pane == TCountedPane::LinkSummary)
      return page.ResearchTabs().tabText(page.ResearchTabs().indexOf(&page.LinkSummaryPage())).toStdString();
    QWidget* view = Session().Projects()->Panes.View(pane);
    for (int section = kSectionBookmarks; section <= kSectionScrapbook; ++section)
      if (view && view->parentWidget() == page.SectionPage(section)) return page.SectionCaption(section).toStdString();
    return "(not on the first page)";
  }
  int ShownRows(TCountedPane pane) { return Session().Projects()->Panes.RowCount(pane); }
  // The window logged on, and a second client's new project (0 on failure).
  int32_t OpenWindowAndSecondClientsProject(testsupport::TLiveClient& b, const char* name) {
    OpenLoggedOnWindow();
    // Returning 0 here lets the caller's ASSERT_GT(project, 0) stop the test, whether the window
    // or the second client failed.
    if (::testing::Test::HasFatalFailure() || !b.ConnectAndLogon(Address(), "admin", "secret")) return 0;
    return b.NewProject(name);
  }
  static TEnumBookmark PaneBookmark(const char* url, const char* description) {
    TEnumBookmark bookmark;
    bookmark.Url = url;
    bookmark.Description = description;
    bookmark.CategoryId = 1;
    return bookmark;
  }

  // Request ids in the order their answers arrived. More than one request can be answered, so
  // tests search the list instead of looking at its last entry.
  std::vector<uint32_t> AccessAnswers;
};

}  // namespace

TEST_F(WindowProjectsLive, AnOpenProjectTakesItsAccessTimesAndShowsASecondClientsBookmark) {
  testsupport::TLiveClient b;
  const int32_t project = OpenWindowAndSecondClientsProject(b, "Apollo");
  ASSERT_GT(project, 0);
  TWindowProjects& projects = *Session().Projects();

  Session().SetProject(project);
  EXPECT_EQ(Window->CurrentProjectId(), project) << "the window follows the switch";
  EXPECT_EQ(Window->Client()->CurrentProjectId, project);
  ASSERT_NE(projects.Access.RequestId(), 0u);
  ASSERT_TRUE(RunUntil([&] { return projects.Access.AccessTimes().UserId == Window->Client()->User.Id; }));
  // The memberships arriving after logon ask again: the latest request's
  // answer comes on the window's hub with its id.
  EXPECT_TRUE(RunUntil([&] {
    // RequestId is read again on every poll, because a newer request may replace the one that was
    // current when the wait began.
    return std::find(AccessAnswers.begin(), AccessAnswers.end(), projects.Access.RequestId()) != AccessAnswers.end();
  })) << "the answer came on the window's hub with the request id";
  EXPECT_FALSE(projects.Access.WarningRunning()) << "Administration is never limited";
  EXPECT_TRUE(Window->Timers().IsSet(TSessionActivity::kUploadTimer)) << "the project's time is reported";
  EXPECT_EQ(Window->Timers().Interval(TSessionActivity::kUploadTimer), projects.Activity.ActiveTimeInterval());

  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  // Taken only after the panes have filled: with 3 rows loaded, the second client's bookmark must
  // make it 4.
  const int before = BookmarkRows();
  ASSERT_TRUE(b.AddBookmarks(project, {PaneBookmark("http://127.0.0.1/launch", "launch window")}));
  ASSERT_TRUE(RunUntil([&] { return BookmarkRows() == before + 1; }));
  bool shown = false;
  for (const void* rec : projects.Panes.Bookmarks().Model().Enumerate())
    if (static_cast<const TEnumBookmark*>(rec)->Description == "launch window") shown = true;
  EXPECT_TRUE(shown);

  Session().SetProject(0);
  EXPECT_EQ(Window->CurrentProjectId(), 0);
  EXPECT_EQ(Window->Client()->CurrentProjectId, 0);
  EXPECT_EQ(BookmarkRows(), 0) << "closing detaches the panes";
  EXPECT_FALSE(Window->Timers().IsSet(TSessionActivity::kUploadTimer));

  // Ended with a project open: the log-off closes it and every list goes
  // back before the client lets go of the connection.
  Session().SetProject(project);
  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  // A window that was never shown is already invisible, so without this the wait for !isVisible()
  // below would prove nothing.
  Window->show();
  Window->TerminateRequested();
  ASSERT_TRUE(RunUntil([&] { return !Window->isVisible() && State() == csClosing; }));
  EXPECT_EQ(Window->CurrentProjectId(), 0);
  EXPECT_EQ(Session().Projects()->Switch.PendingReleases(), 0u);
  EXPECT_FALSE(Window->Timers().IsSet(TSessionActivity::kInactivityTimer));
}

TEST_F(WindowProjectsLive, AShownWindowFreedWithAProjectOpenClosesItWithoutClosingItself) {
  testsupport::TLiveClient b;
  const int32_t project = OpenWindowAndSecondClientsProject(b, "Hermes");
  ASSERT_GT(project, 0);
  Window->show();
  Session().SetProject(project);
  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  // Freeing the window closes the project; closing the project closes the
  // other windows, never the one being freed (that asked whether to exit).
  std::vector<std::string> asked;
  // The answer is queued in case a dialog appears, so that a regression is recorded in `asked`
  // instead of blocking the test in a modal loop.
  AnswerNextModal([&](QDialog& form) {
    asked.push_back(form.windowTitle().toStdString());
    return static_cast<int>(QDialog::Rejected);
  });
  Window.reset();
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty vector.
  EXPECT_TRUE(asked.empty()) << "a dialog showed while the window was freed: " << asked.front();
  // One answer left over confirms that no dialog used it. Clearing it also drops the lambda, which
  // refers to the local `asked`.
  EXPECT_EQ(ClearModalAnswers(), 1u);
}

TEST_F(WindowProjectsLive, PaneLabelsCountTheirRowsAndFollowASecondClient) {
  testsupport::TLiveClient b;
  const int32_t project = OpenWindowAndSecondClientsProject(b, "Gemini");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(b.AddBookmarks(project, {PaneBookmark("http://127.0.0.1/first", "first stage")}));

  Session().SetProject(project);
  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  const int before = ShownRows(TCountedPane::ProjectBookmarks);
  ASSERT_GE(before, 1) << "the bookmark added before the opening is shown";
  const struct {
    TCountedPane Pane;
    const char* Name;
  } panes[] = {{TCountedPane::ProjectBookmarks, "Project Bookmarks"},
               {TCountedPane::LinkSummary, "Link Summary"},
               {TCountedPane::NavigationHistory, "Navigation History"},
               {TCountedPane::Resources, "Project Resources"},
               {TCountedPane::Snippets, "Project Snippets"},
               {TCountedPane::Scrapbook, "My Scrapbook"}};
  // Label and row count are both read afresh on each poll, since panes may fill at different
  // times; a pane with 2 rows must read "Project Snippets [2]".
  for (const auto& p : panes)
    EXPECT_TRUE(RunUntil([&] { return PaneLabel(p.Pane) == p.Name + (" [" + std::to_string(ShownRows(p.Pane)) + "]"); }))
        << p.Name << " shows " << PaneLabel(p.Pane);
  EXPECT_EQ(PaneLabel(TCountedPane::ProjectBookmarks), "Project Bookmarks [" + std::to_string(before) + "]");
  // The loop compares labels with the panes' own counts; this fixed 0 also checks the count itself
  // for a project without resources.
  EXPECT_EQ(PaneLabel(TCountedPane::Resources), "Project Resources [0]");

  ASSERT_TRUE(b.AddBookmarks(project, {PaneBookmark("http://127.0.0.1/second", "second stage")}));
  // Built from the earlier baseline, not from the pane's present count, so a row that never
  // arrives fails the test: from 1 the label must become "Project Bookmarks [2]".
  const std::string expected = "Project Bookmarks [" + std::to_string(before + 1) + "]";
  EXPECT_TRUE(RunUntil([&] { return PaneLabel(TCountedPane::ProjectBookmarks) == expected; }))
      << PaneLabel(TCountedPane::ProjectBookmarks);

  Session().SetProject(0);
  EXPECT_EQ(PaneLabel(TCountedPane::ProjectBookmarks), "Project Bookmarks [0]") << "closing empties the panes";
}
