// The project side of the main window against the project server running
// in this process, over loopback through the real client API: opening a
// project asks for the access times (operation 107) and takes the answer;
// the panes fill and follow what a second client adds; the inactivity pause
// marks the own connection, which a second client sees.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <sstream>

#include "browser/viewer/ResearchLogBook.h"
#include "core/AccessWeek.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/Permissions.h"
#include "rpc/EnumBookmarks2.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ProjectWindowStandIn.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/FBase.h"

namespace {

using testsupport::Pump;
using testsupport::TLiveClient;

constexpr const char* kLogBookPeerVariable = "CV_LOGBOOK_PEER";

class ProjectLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testsupport::NewTempFolder("project-live");
    if (folder.empty() || !testsupport::UseDataFolder(folder)) return;
    Port = testsupport::ListenOnFreeLoopbackPort();
    Server = new TBrowserServer;
    if (!testsupport::StartServer(*Server)) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Address(), "admin", "secret")) return;
    Project = admin.NewProject("Apollo");
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
    CmdLine().UseProcessArguments();
  }
  static std::string Address() { return "127.0.0.1:" + std::to_string(Port); }

  void SetUp() override {
    if (Project <= 0) GTEST_SKIP() << "no in-process server";
    ASSERT_TRUE(A.ConnectAndLogon(Address(), "admin", "secret"));
    A.Api.User.Id = A.UserId;  // the main window keeps the logged-on user
    SetMainHub(&A.Hub());
    Window = std::make_unique<testsupport::TProjectWindowStandIn>(A.Api, A.Hub());
  }
  void TearDown() override {
    ClearModalAnswers();
    Window.reset();
    A.Disconnect();
    SetMainHub(nullptr);
  }

  static inline TBrowserServer* Server = nullptr;
  static inline int Port = 0;
  static inline int32_t Project = 0;
  TLiveClient A;
  std::unique_ptr<testsupport::TProjectWindowStandIn> Window;
};

}  // namespace

TEST_F(ProjectLive, OpeningAProjectAsksForTheAccessTimesAndTakesTheAnswer) {
  Window->Switch.SetProject(Project);
  const uint32_t request = Window->Access.RequestId();
  ASSERT_NE(request, 0u);
  ASSERT_TRUE(Pump([&] { return Window->Access.AccessTimes().UserId == A.UserId; }));
  bool asked = false;
  for (const testsupport::TLiveMsg& m : A.Api.Messages)
    if ((m.Code & 0xFF) == chAccessTimes && static_cast<uint32_t>(m.Value) == request) asked = true;
  EXPECT_TRUE(asked) << "the answer carries the request id";
  EXPECT_FALSE(Window->Access.WarningRunning()) << "Administration is never limited";
  // The server confirms the open and sends the user's state for it.
  ASSERT_TRUE(Pump([&] { return Window->Switch.UserProjectStateLoaded(); }));
  EXPECT_EQ(Window->Switch.CurrentProjectId(), Project);
  EXPECT_EQ(A.Api.CurrentProjectId, Project);
  Window->Switch.SetProject(0);
  EXPECT_EQ(A.Api.CurrentProjectId, 0);
  EXPECT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
}

TEST_F(ProjectLive, TheBookmarkPaneShowsASecondClientsNewBookmarkWithoutAReload) {
  Window->Switch.SetProject(Project);
  ASSERT_TRUE(Pump([&] {
    return Window->Panes.Filled() && Window->Switch.Lists().Bookmarks && Window->Switch.Lists().Bookmarks->IsComplete();
  }));
  const int before = Window->Panes.Bookmarks().Model().ItemCount();

  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  TEnumBookmark added;
  added.Url = "http://127.0.0.1/launch";
  added.Description = "launch window";
  added.CategoryId = 1;
  ASSERT_TRUE(b.AddBookmarks(Project, {added}));
  ASSERT_TRUE(Pump([&] { return Window->Panes.Bookmarks().Model().ItemCount() == before + 1; }));
  bool shown = false;
  for (const void* rec : Window->Panes.Bookmarks().Model().Enumerate())
    if (static_cast<const TEnumBookmark*>(rec)->Description == "launch window") shown = true;
  EXPECT_TRUE(shown);
  EXPECT_EQ(Window->Panes.LinkSummary().Model().ItemCount(), Window->Panes.Bookmarks().Model().ItemCount());
  Window->Switch.SetProject(0);
  EXPECT_EQ(Window->Panes.Bookmarks().Model().ItemCount(), 0) << "closing detaches the panes";
}

// The client already holds the list (another window keeps it), so the panes
// take it in slices, and the second client's bookmark arrives while they do.
// A suite of its own: thousands of records, which the test command runs
// only in the optimised build (scripts/sanitize.sh).
class ProjectFillLive : public ProjectLive {};

TEST_F(ProjectFillLive, ASecondClientsBookmarkArrivingWhileThePanesFillShowsOnce) {
  constexpr int kRecords = 6000;
  const int32_t crowded = A.NewProject("Crowded");
  std::vector<TEnumBookmark> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    records[i].Url = "http://127.0.0.1/crowd/" + std::to_string(i);
    records[i].Description = "crowd " + std::to_string(i);
    records[i].CategoryId = 1;
  }
  ASSERT_TRUE(crowded > 0 && A.AddBookmarks(crowded, records));
  TReportModel& links = Window->Panes.LinkSummary().Model();
  Window->Switch.SetProject(crowded);
  ASSERT_TRUE(Pump([&] {
    const TEnumBookmarks2* list = Window->Switch.Lists().Bookmarks;
    return Window->Panes.Filled() && list && list->IsComplete() && links.ItemCount() == kRecords;
  }));
  TEnumBookmarks2* held = nullptr;
  A.Api.Bookmarks.Acquire(crowded, held);
  // Small slices: the fill takes far longer than the bookmark's way through the server.
  for (TReportModel* m : {&links, &Window->Panes.Bookmarks().Model()}) m->FillSlice = 2;
  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));

  // Whether the link summary was still filling (or laying the list out)
  // when the new record came.
  static const char kArrivalTag = 0;
  int arrivedWhileFilling = -1;
  A.Hub().AddHook2(hidBookmarks, MakeHookFn2(this, &kArrivalTag, [&](void* sender, int32_t code, intptr_t, const std::string&) {
    if (sender == held && (code & 0xFF00) == ccAdd && arrivedWhileFilling < 0) arrivedWhileFilling = links.Busy() ? 1 : 0;
  }));
  // A busy machine can delay the record past the fill: the arrival is tried
  // again until it comes during one, and every try must show it once.
  int expected = kRecords;
  for (int attempt = 1; attempt <= 5 && arrivedWhileFilling != 1; ++attempt) {
    SCOPED_TRACE(attempt);
    Window->Switch.SetProject(Project);
    ASSERT_TRUE(Pump([&] { return Window->Panes.Filled(); }));
    arrivedWhileFilling = -1;
    Window->Switch.SetProject(crowded);
    ASSERT_TRUE(Pump([&] { return links.Filling(); }));
    TEnumBookmark added;
    added.Url = "http://127.0.0.1/crowd/late" + std::to_string(attempt);
    added.Description = "late arrival " + std::to_string(attempt);
    added.CategoryId = 1;
    ASSERT_TRUE(b.AddBookmarks(crowded, {added}));
    ++expected;
    ASSERT_TRUE(Pump([&] { return Window->Panes.Filled() && links.ItemCount() == expected; }));
    int late = 0, rows = 0;
    for (const void* rec : links.Enumerate()) {
      ++rows;
      if (static_cast<const TEnumBookmark*>(rec)->Description == added.Description) ++late;
    }
    EXPECT_EQ(late, 1);
    EXPECT_EQ(rows, expected);
  }
  A.Hub().RemoveHook2(MakeHookFn2(this, &kArrivalTag, nullptr).Key);
  EXPECT_EQ(arrivedWhileFilling, 1) << "the bookmark came after the fill in every try: the case was not exercised";
  Window->Switch.SetProject(0);
  A.Api.Bookmarks.Release(held);
}

TEST_F(ProjectLive, TheInactivityPauseMarksTheOwnConnectionForASecondClient) {
  A.Api.Connections.SetActive(true);
  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(Address(), "admin", "secret"));
  b.Api.Connections.SetActive(true);
  const uint32_t own = A.Api.SessionHandle;
  // B's flags of A's connection, from the connection notes B receives
  // (session, flags); -1 before any.
  auto flagsSeenByB = [&]() -> int {
    int flags = -1;
    for (const testsupport::TLiveMsg& m : b.Api.Messages) {
      if ((m.Code & 0xFF) != chConnections || m.Text.size() != 8) continue;
      uint32_t session = 0, value = 0;
      std::memcpy(&session, m.Text.data(), 4);
      std::memcpy(&value, m.Text.data() + 4, 4);
      if (session == own) flags = static_cast<int>(value);
    }
    return flags;
  };
  // A's own record is listed, and B follows the list.
  ASSERT_TRUE(Pump([&] {
    return A.Api.Connections.FindBySession(own) &&
           std::any_of(b.Api.Messages.begin(), b.Api.Messages.end(),
                       [](const testsupport::TLiveMsg& m) { return (m.Code & 0xFF) == chConnections; });
  }));
  Window->Switch.SetProject(Project);
  A.Api.User.IdleMinutes = 1;
  Window->Activity.ArmInactivityTimer(1);

  bool seenPaused = false;
  AnswerNextModal([&](QDialog& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Inactivity Timeout");
    seenPaused = Pump([&] { return flagsSeenByB() == 1; });
    return QMessageBox::Ok;
  });
  Window->Now = 60000;  // a minute without input
  Window->Activity.CheckInactivity();
  EXPECT_TRUE(seenPaused) << "B sees bit 0 while the notice is open";
  EXPECT_TRUE(Pump([&] { return flagsSeenByB() == 0; })) << "closing the notice clears it";
  Window->Switch.SetProject(0);
  b.Api.Connections.SetActive(false);
  A.Api.Connections.SetActive(false);
}

TEST_F(ProjectLive, ALimitedUsersWarningIsArmedFromTheServersAnswer) {
  ASSERT_TRUE(A.NewAccount("bob", "bobpw"));
  TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(Address(), "bob", "bobpw"));
  ASSERT_TRUE(A.Grant(bob.UserId, Project, pcProjectAccess, prView));
  // Bob may work now, in UTC, but not in the half hour starting four slots on.
  TUserAccessTimes rules;
  rules.UserId = bob.UserId;
  rules.WorkTimes.fill(0xFF);
  rules.PersonalTimes.fill(0xFF);
  int day = 0, slot = 0;
  ASSERT_TRUE(WeekSlotOf(NowUTC(), day, slot));
  const int closed = slot + 4;
  WeekMapSet(rules.WorkTimes, (day + closed / 48) % 7, closed % 48, false);
  A.Api.UserAccessTimes(bob.UserId, 0, RecordText(rules));
  ASSERT_TRUE(A.Sync());
  ASSERT_TRUE(A.Errors().empty());

  SetMainHub(&bob.Hub());
  bob.Api.User.Id = bob.UserId;
  testsupport::TProjectWindowStandIn window(bob.Api, bob.Hub());
  window.Switch.SetProject(Project);
  ASSERT_TRUE(Pump([&] { return window.Access.AccessTimes().UserId == bob.UserId; }));
  ASSERT_TRUE(window.Timers.count(TAccessTimeGuard::kWarningTimer));
  // Access ends 1.5 to 2 hours from now; the warning comes 5 minutes before.
  const int warning = window.Timers[TAccessTimeGuard::kWarningTimer];
  EXPECT_LE(warning, 2 * 3600000 - 300000);
  EXPECT_GE(warning, 3 * 1800000 - 300000 - 60000);
  window.Switch.SetProject(0);
  SetMainHub(&A.Hub());
}

// The research logbook over the real client: applying an untouched logbook
// sends nothing; a changed one goes to the server with the project record,
// which takes it without an error, and a second client process opening the
// project reads the new text, and keeps it when another project changes.
TEST_F(ProjectLive, TheLogbookSendsOnlyAChange) {
  const int32_t other = A.NewProject("Gemini");
  ASSERT_GT(other, 0);
  Window->Switch.SetProject(Project);
  // The open project's record is there at once, filled by the server's answer.
  ASSERT_TRUE(Pump([&] {
    return Window->Switch.OpenProject() && Window->Switch.OpenProject()->ProjectGuid != TGuid();
  }));
  TResearchLogBook logBook;
  int sent = 0;
  logBook.Project = [&] { return Window->Switch.OpenProject(); };
  logBook.SendProjectUpdate = [&](int32_t id, const std::string& record) {
    ++sent;
    A.Api.ProjectUpdate(id, record);
    return true;
  };
  logBook.Load(Window->Switch.OpenProject()->Text2);
  logBook.Edit();
  logBook.Apply();
  EXPECT_EQ(sent, 0) << "the template, untouched";

  logBook.Edit();
  logBook.Editor().moveCursor(QTextCursor::End);
  logBook.Editor().insertPlainText("Gear ratios checked");
  logBook.Apply();
  EXPECT_EQ(sent, 1);
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty());
  Window->Switch.SetProject(0);

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kLogBookPeerVariable,
                     QString::fromStdString(Address() + " " + std::to_string(Project) + " " + std::to_string(other)));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProjectLiveChild.*"});
  ASSERT_TRUE(child.waitForStarted(10000));
  // The server answers from this process's threads; the test thread only waits.
  ASSERT_TRUE(Pump([&] { return child.state() == QProcess::NotRunning; }));
  const std::string output = child.readAll().toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// The second process of the test above: opens the project as the window
// does and reads the logbook text the first client applied, once the
// server's answer has filled the record (the record is empty until then).
// Then it changes another project: the broadcast of that record must not
// land in the open project's. Skipped on its own.
TEST(ProjectLiveChild, ReadsTheAppliedLogbook) {
  const char* peer = std::getenv(kLogBookPeerVariable);
  if (!peer) GTEST_SKIP() << "started by ProjectLive only";
  std::istringstream words(peer);
  std::string address;
  int32_t project = 0, other = 0;
  words >> address >> project >> other;

  TLiveClient b;
  ASSERT_TRUE(b.ConnectAndLogon(address, "admin", "secret"));
  b.Api.User.Id = b.UserId;
  SetMainHub(&b.Hub());
  {
    testsupport::TProjectWindowStandIn window(b.Api, b.Hub());
    window.Switch.SetProject(project);
    EXPECT_TRUE(Pump([&] { return window.LogBook.find("Gear ratios checked") != std::string::npos; }))
        << "the logbook shown: " << window.LogBook;
    ASSERT_TRUE(window.Switch.OpenProject());
    EXPECT_NE(window.Switch.OpenProject()->Text2.find("Gear ratios checked"), std::string::npos);

    TEnumProject* second = nullptr;
    b.Api.Projects.Acquire(other, second);
    ASSERT_TRUE(Pump([&] { return second->ProjectGuid != TGuid(); }));
    TEnumProject changed;
    changed.Assign(*second);
    changed.Id = other;
    changed.Text2 = "Docking plan";
    std::string record;
    ASSERT_TRUE(SaveBlockToStr(kRecordVersion, TEnumProject::Tag,
                               [&changed](TStream& s, uint16_t v) { changed.WriteToStream(s, v); }, record));
    b.Api.ProjectUpdate(other, record);
    // Every stream of the session gets the broadcast in one turn.
    ASSERT_TRUE(Pump([&] { return second->Text2 == "Docking plan"; }));
    ASSERT_TRUE(b.Sync());
    EXPECT_EQ(window.Switch.OpenProject()->Name, "Apollo");
    EXPECT_NE(window.Switch.OpenProject()->Text2.find("Gear ratios checked"), std::string::npos);
    EXPECT_NE(window.LogBook.find("Gear ratios checked"), std::string::npos) << window.LogBook;
    b.Api.Projects.Release(second);
    window.Switch.SetProject(0);
  }
  SetMainHub(nullptr);
  b.Disconnect();
}

