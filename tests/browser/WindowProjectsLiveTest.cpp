// The whole main window against its own server with a project open: the
// window's project switch asks for the access times (operation 107) and
// takes the answer; the bookmark pane follows what a second client adds;
// closing the project and ending the program hand the project's lists back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WindowFirstUser.h"
#include "WindowTestSupport.h"
#include "browser/ConnectionPorts.h"
#include "browser/WindowProjects.h"
#include "browser/WindowSession.h"
#include "browser/WindowTimers.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/FBase.h"

namespace {

constexpr int kProjectsLiveWaitMs = 60000;

// Fixture for one window with its own server on a free loopback port. OpenLoggedOnWindow has to
// run before Session().Projects() is used, as the row and pane helpers dereference it unchecked.
class WindowProjectsLive : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("window-projects")));
    Port = testsupport::ListenOnFreeLoopbackPort();
    // The port is picked first because both the window's server and the second client's Address()
    // are built from it.
    CmdLine().SetArguments({"-ports=127.0.0.1:" + std::to_string(Port), "-server="});
  }
  void TearDown() override {
    // The window is destroyed here and not with the fixture's fields: its hub hook writes to
    // AccessAnswers, which is declared after Window and so would be destroyed before it.
    Window.reset();
    ClearModalAnswers();
    CmdLine().UseProcessArguments();
  }
  bool RunUntil(const std::function<bool()>& done) { return ProcessMessagesUntil(done, kProjectsLiveWaitMs); }
  // The cast is unchecked. It holds as long as the options below name no Logic of their own, so
  // that the window runs its real session.
  TWindowSession& Session() { return static_cast<TWindowSession&>(Window->Logic()); }
  int State() { return Window->Logic().ConnectionState(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

  // A fresh folder: the set-up makes "admin" / "secret" and logs on.
  void OpenLoggedOnWindow() {
    // Queued before the window exists, so the answer is ready when start-up opens the set-up
    // dialog. Any other dialog arriving first is rejected.
    AnswerNextModal([](QDialog& dialog) {
      return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
    });
    TBrowserForm::TOptions options;
    options.RemoteUsersWaitMs = 2000;
    Window = std::make_unique<TBrowserForm>(std::move(options));
    // Only the address matters: with `this` it forms the hook's key. Being static, it stays valid
    // after this method returns.
    static const char kAnswerTag = 0;
    // The event's data is the id of the request being answered, kept so that the test can match it
    // with the id it read when switching.
    Window->Hooks().AddHook(chAccessTimes, MakeHookFn(this, &kAnswerTag, [this](int32_t, intptr_t data, const std::string&) {
                              AccessAnswers.push_back(static_cast<uint32_t>(data));
                            }));
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << Window->LastShownBox().Text;
    ASSERT_NE(Session().Projects(), nullptr);
  }
  int BookmarkRows() { return Session().Projects()->Panes.Bookmarks().Model().ItemCount(); }
  // Both halves are needed: the panes say they are filled, and the bookmark list behind them is
  // complete. The list pointer is tested before it is used.
  bool PanesFilled() {
    TWindowProjects& projects = *Session().Projects();
    return projects.Panes.Filled() && projects.Switch.Lists().Bookmarks &&
           projects.Switch.Lists().Bookmarks->IsComplete();
  }

  int Port = 0;
  std::unique_ptr<TBrowserForm> Window;
  std::vector<uint32_t> AccessAnswers;
};

}  // namespace

TEST_F(WindowProjectsLive, AnOpenProjectTakesItsAccessTimesAndShowsASecondClientsBookmark) {
  OpenLoggedOnWindow();
  testsupport::TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  // The second client makes the project, so the window has only its id to open it by.
  const int32_t project = b.NewProject("Apollo");
  ASSERT_GT(project, 0);
  TWindowProjects& projects = *Session().Projects();

  // The checks up to the request id run without processing messages, so the switch and the sending
  // of the request must both happen inside this call.
  Session().SetProject(project);
  EXPECT_EQ(Window->CurrentProjectId(), project) << "the window follows the switch";
  EXPECT_EQ(Window->Client()->CurrentProjectId, project);
  const uint32_t request = projects.Access.RequestId();
  ASSERT_NE(request, 0u);
  // The answer has landed once the stored access times carry the logged-on user's id. The request
  // id is read before this wait, so the hub's answer can be compared with it.
  ASSERT_TRUE(RunUntil([&] { return projects.Access.AccessTimes().UserId == Window->Client()->User.Id; }));
  EXPECT_NE(std::find(AccessAnswers.begin(), AccessAnswers.end(), request), AccessAnswers.end())
      << "the answer came on the window's hub with the request id";
  EXPECT_FALSE(projects.Access.WarningRunning()) << "Administration is never limited";
  EXPECT_TRUE(Window->Timers().IsSet(TSessionActivity::kUploadTimer)) << "the project's time is reported";
  EXPECT_EQ(Window->Timers().Interval(TSessionActivity::kUploadTimer), projects.Activity.ActiveTimeInterval());

  // Rows are counted only after the list is complete. Otherwise bookmarks still loading could
  // satisfy the wait for `before + 1` in place of the added one.
  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  const int before = BookmarkRows();
  TEnumBookmark added;
  added.Url = "http://127.0.0.1/launch";
  added.Description = "launch window";
  added.CategoryId = 1;
  ASSERT_TRUE(b.AddBookmarks(project, {added}));
  ASSERT_TRUE(RunUntil([&] { return BookmarkRows() == before + 1; }));
  bool shown = false;
  // The model hands out untyped record pointers; the bookmark pane's records are TEnumBookmark.
  // The description is compared because the row count alone would not tell which bookmark came.
  for (const void* rec : projects.Panes.Bookmarks().Model().Enumerate())
    if (static_cast<const TEnumBookmark*>(rec)->Description == "launch window") shown = true;
  EXPECT_TRUE(shown);

  // Project 0 means none. The checks that follow process no messages, so the panes, the client's
  // project and the upload timer must be cleared before this returns.
  Session().SetProject(0);
  EXPECT_EQ(Window->CurrentProjectId(), 0);
  EXPECT_EQ(Window->Client()->CurrentProjectId, 0);
  EXPECT_EQ(BookmarkRows(), 0) << "closing detaches the panes";
  EXPECT_FALSE(Window->Timers().IsSet(TSessionActivity::kUploadTimer));

  // Ended with a project open: the log-off closes it and every list goes
  // back before the client lets go of the connection.
  Session().SetProject(project);
  // The lists are loaded again so that the log-off really has something to hand back.
  ASSERT_TRUE(RunUntil([&] { return PanesFilled(); }));
  // The window is shown so that the wait below can see it being hidden; a window never shown would
  // meet that half of the condition from the start.
  Window->show();
  Window->TerminateRequested();
  ASSERT_TRUE(RunUntil([&] { return !Window->isVisible() && State() == csClosing; }));
  EXPECT_EQ(Window->CurrentProjectId(), 0);
  EXPECT_EQ(Session().Projects()->Switch.PendingReleases(), 0u);
  EXPECT_FALSE(Window->Timers().IsSet(TSessionActivity::kInactivityTimer));
}
