// The project switch against a fake window: the order of the close and
// open steps, the close-all check and what a refusal keeps, the windows a
// switch closes, the user's per-project state (read, cleaned and written
// back only when the server sent it), and the server's project events. The
// fixture implements the three ports as the main window does, so the switch,
// the activity watcher and the access-time guard work together here.
#include "browser/session/ProjectSwitcher.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <algorithm>
#include <memory>

#include "ProjectTestFakes.h"
#include "browser/session/AccessTimeGuard.h"
#include "browser/session/SessionActivity.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/ProjectRecords.h"
#include "platform/Messages.h"
#include "rpc/ReplicasCached.h"
#include "server/AccessTimeCheck.h"
#include "server/RecordBlobs.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr int32_t kApollo = 5, kZephyr = 6;

std::string Flag(const char* name, bool on) { return std::string(name) + (on ? "(1)" : "(0)"); }

// One object answers all three ports. Calls to the window go into Steps and requests to the server
// into Client.Calls, each in order, but nothing records how the two lists interleave. The members
// at the end set what the window answers; their defaults let a close go through.
class ProjectSwitch : public testing::Test,
                      public IProjectSwitchPort,
                      public ISessionActivityPort,
                      public IAccessTimePort {
 protected:
  void SetUp() override {
    SetMainHub(&Hub);
    Client.User.Id = 7;
    // Keeps each announced id: 0 when a project closes, its id when one opens.
    Hub.AddHook(hkProjectChanged, MakeHookFn(this, &kChangedTag, [this](int32_t, intptr_t data, const std::string&) {
                  Changed.push_back(static_cast<int32_t>(data));
                }));
    // Collects the codes that arrive on the open channel, such as kWithdrawn after a refused
    // close.
    Hub.AddHook(chProjectOpen, MakeHookFn(this, &kPostedTag, [this](int32_t code, intptr_t, const std::string&) {
                  Posted.push_back(code);
                }));
  }
  void TearDown() override {
    ClearModalAnswers();
    // Steps and the other members declared after Switch would be destroyed before it. Ending the
    // switch here lets the port calls it may still make find them alive, and the main hub still
    // set.
    Switch.reset();
    SetMainHub(nullptr);
  }
  void Open(int32_t id) {
    Switch->SetProject(id);
    Steps.clear();
  }
  // Delivers a state as record text, under the state's code and with data 0.
  void SendState(const TUserProjectBlob& state) {
    Switch->UserProjectStateEvent(TProjectSwitcher::kUserProjectState, 0, RecordText(state));
  }

  void Note(const std::string& step) { Steps.push_back(step); }

  // --- IProjectSwitchPort
  void SetTimer(int id, int ms) override { Timers.Set(id, ms); }
  void KillTimer(int id) override { Timers.Kill(id); }
  bool LoggingOff() const override { return LoggingOffNow; }
  // A false answer from here, from EndResourceSessions or from WaitForTransfers refuses the close.
  bool CloseEditTabs(bool allowCancel) override {
    Note(Flag("CloseEditTabs", allowCancel));
    return EditTabsClose;
  }
  void CancelWaitingResourceJobs() override { Note("CancelWaitingResourceJobs"); }
  int ExternalEditsWithChanges() override {
    Note("ExternalEditsWithChanges");
    return ExternalEdits;
  }
  bool EndResourceSessions() override {
    Note("EndResourceSessions");
    return SessionsEnd;
  }
  bool WaitForTransfers(bool allowCancel) override {
    Note(Flag("WaitForTransfers", allowCancel));
    return TransfersDone;
  }
  std::vector<QWidget*> KeepOpenWindows() override {
    Note("KeepOpenWindows");
    return Keep;
  }
  void StopAllBrowsers() override { Note("StopAllBrowsers"); }
  void StopAutosaveResume() override { Note("StopAutosaveResume"); }
  void StoreViewSettings() override { Note("StoreViewSettings"); }
  void EndLogBookEdit() override { Note("EndLogBookEdit"); }
  void ResetProjectClock() override { Note("ResetProjectClock"); }
  void ClockTotals(double& totalActive, double& totalPaused, double& visitActive) override {
    Note("ClockTotals");
    // Fixed totals that can be told apart in the saved state: 2.5 ends up in Timer1, 0.5 in Timer3
    // and 0.25 in Timer2.
    totalActive = 2.5, totalPaused = 0.5, visitActive = 0.25;
  }
  void ReleaseHistoryWindow() override { Note("ReleaseHistoryWindow"); }
  void ResetProjectChrome() override { Note("ResetProjectChrome"); }
  std::string SaveAutoResumeUrls() override {
    Note("SaveAutoResumeUrls");
    return "tabs";
  }
  void CloseProjectTabs() override { Note("CloseProjectTabs"); }
  void FlushPendingUrls() override { Note("FlushPendingUrls"); }
  void ClearProjectViews() override { Note("ClearProjectViews"); }
  void EnableProjectCommands(bool on) override { Note(Flag("EnableProjectCommands", on)); }
  void ShowCorehallPage() override { Note("ShowCorehallPage"); }
  void ShowProjectTitle(const std::string& name, const std::string&, int) override { Note("ShowProjectTitle " + name); }
  void ClearWhatsNew() override { Note("ClearWhatsNew"); }
  void ShowWhatsNew(const TProjectLists& lists) override { Note("ShowWhatsNew " + std::to_string(lists.ProjectId)); }
  void SetNewSinceChoice(bool enabled) override { Note(Flag("SetNewSinceChoice", enabled)); }
  void CreateHistoryWindow(const TProjectLists&) override { Note("CreateHistoryWindow"); }
  void UpdateToDoCounter() override { Note("UpdateToDoCounter"); }
  void OpenProjectDocuments(const TEnumProject& project) override { Note("OpenProjectDocuments " + std::to_string(project.Id)); }
  void ShowPendingOutstandingTasks() override { Note("ShowPendingOutstandingTasks"); }
  void UpdateDownloadStatus() override { Note("UpdateDownloadStatus"); }
  bool LogBookEditing() const override { return LogBookBusy; }
  void LoadLogBook(const std::string& text) override { Note("LoadLogBook " + text); }
  std::string DefaultLogBookText() const override { return "<template>"; }
  void ShowLastModified(const std::string& user, const std::string& when) override {
    Note("ShowLastModified " + user + " " + when);
  }
  void SetStatusText(const std::string& text) override { Status = text; }
  void SetWaitCursor(bool) override {}
  void ShowNewProjectWizard() override { Note("ShowNewProjectWizard"); }
  void SetFrameKeywords(const std::string& keywords) override { Note("SetFrameKeywords " + keywords); }
  void EditResource(const TEnumResource& resource, int flags, bool downloaded) override {
    Note("EditResource " + std::to_string(resource.Id) + " " + std::to_string(flags) + (downloaded ? " downloaded" : ""));
  }
  void ResourceCloneReply(const std::string& text) override { Note("ResourceCloneReply " + text); }
  void SetClockCounters(double paused, double active) override {
    Note("SetClockCounters " + std::to_string(paused) + " " + std::to_string(active));
  }
  void CloseAllTabs() override {
    Note("CloseAllTabs");
    // The count starts over, so only tabs opened after this step count towards the limit on
    // documents.
    Tabs = 0;
  }
  void OpenStartPage() override {
    Note("OpenStartPage");
    // With the flag off the count stays 0, which sends the switch to GoHome.
    if (StartPageOpensTab) ++Tabs;
  }
  void ResumeLastVisit(const std::string& openTabs) override { Note("ResumeLastVisit " + openTabs); }
  int BrowserTabCount() const override { return Tabs; }
  // Moving empties the list, so the files are handed over once and a second state finds none.
  std::vector<std::string> TakeDocumentFiles() override { return std::move(DocumentFiles); }
  void OpenDocumentFile(const std::string& path) override {
    Note("OpenDocumentFile " + path);
    ++Tabs;
  }
  void GoHome(int mode) override { Note("GoHome " + std::to_string(mode)); }
  void SetLastAccessCaption(const std::string& caption) override { Note("SetLastAccessCaption " + caption); }
  void RefreshWhatsNew() override { Note("RefreshWhatsNew"); }
  void StartAutosaveResume() override { Note("StartAutosaveResume"); }
  void CountInstallation() override { Note("CountInstallation"); }
  void FocusAddressBox() override { Note("FocusAddressBox"); }
  void ResetPaneColumns() override { Note("ResetPaneColumns"); }
  void AttachPanes(const TProjectLists* lists) override {
    // A null pointer is the close letting go of the lists, noted as "AttachPanes none".
    Note(lists ? "AttachPanes " + std::to_string(lists->ProjectId) : "AttachPanes none");
  }
  // --- ISessionActivityPort
  bool CollaborationWindowActive() const override { return false; }
  bool ApplicationActive() const override { return true; }
  bool LogonDialogActive() const override { return false; }
  int64_t LastInputStamp() const override { return 0; }
  int64_t SteadyNow() const override { return Timers.Now; }
  void ActivityChanged(bool) override {}
  void SetSecondHandColour(uint32_t) override {}
  double ClockActiveTime() const override { return 0.125; }
  double ClockPausedTime() const override { return 0; }
  // Switch can be null: it is built after Activity and reset before Activity ends.
  bool UserProjectStateLoaded() const override { return Switch && Switch->UserProjectStateLoaded(); }
  // --- IAccessTimePort
  const TEnumProject* OpenProjectRecord() const override { return Switch ? Switch->OpenProject() : nullptr; }
  // The guard closes a project by the same road as the tests do, with every check and step of
  // SetProject(0).
  void CloseProject() override { Switch->SetProject(0); }

  // Only the addresses matter: owner and tag together identify a hook, so two hooks of the same
  // fixture need two tags.
  static inline const char kChangedTag = 0, kPostedTag = 0;
  // Hub and Client are handed by reference to the objects below. Members are built from the top
  // down, so moving these lower would pass on objects that do not exist yet.
  THooks Hub{MainHubFirst, MainHubLast};
  projtest::TTestTimers Timers;
  projtest::TRecordingBrowserClient Client;
  TSessionActivity Activity{*static_cast<ISessionActivityPort*>(this), Client};
  TAccessTimeGuard Access{*static_cast<IAccessTimePort*>(this), Client};
  std::unique_ptr<TProjectSwitcher> Switch =
      std::make_unique<TProjectSwitcher>(*static_cast<IProjectSwitchPort*>(this), Client, Hub, Activity, Access);

  std::vector<std::string> Steps;
  std::vector<int32_t> Changed, Posted;
  std::string Status;
  std::vector<QWidget*> Keep;
  std::vector<std::string> DocumentFiles;
  int Tabs = 0;
  int ExternalEdits = 0;
  bool EditTabsClose = true, SessionsEnd = true, TransfersDone = true, LoggingOffNow = false, LogBookBusy = false,
       StartPageOpensTab = true;
};

const std::vector<std::string> kOpenApolloSteps = {
    "ShowCorehallPage", "ResetPaneColumns", "ShowProjectTitle ", "UpdateToDoCounter", "ClearWhatsNew",
    "AttachPanes 5", "ShowWhatsNew 5", "SetNewSinceChoice(0)", "CreateHistoryWindow", "EnableProjectCommands(1)",
    "UpdateToDoCounter", "EndLogBookEdit", "LoadLogBook <template>", "ShowLastModified ?? ",
    "ShowPendingOutstandingTasks", "UpdateDownloadStatus"};

}  // namespace

TEST_F(ProjectSwitch, TheOpenIdAndZeroWithNoneDoNothing) {
  Switch->SetProject(0);
  EXPECT_TRUE(Steps.empty());
  EXPECT_TRUE(Client.Calls.empty());
  Open(kApollo);
  const size_t calls = Client.Calls.size();
  Switch->SetProject(kApollo);
  EXPECT_TRUE(Steps.empty());
  EXPECT_EQ(Client.Calls.size(), calls);
}

TEST_F(ProjectSwitch, OpeningRunsTheOpenStepsInOrderStartsTimersAndAsksForAccessTimes) {
  Activity.SetActiveTimeInterval(4);
  // A window following the client's current project, which the logon named,
  // holds its forum and lets go of it when a project closes.
  Client.CurrentProjectId = kApollo;
  TForumPosts2* forum = nullptr;
  // Takes a counted reference and sets forum; held keeps the pointer to show later that it was not
  // released.
  Client.ForumPosts.Acquire(kApollo, forum);
  const TForumPosts2* held = forum;
  static const char kFollowerTag = 0;
  // Releases on an announced 0. Opening with nothing open must not announce one, or the window
  // would lose its forum.
  Hub.AddHook(hkProjectChanged, MakeHookFn(&held, &kFollowerTag, [&](int32_t, intptr_t data, const std::string&) {
                if (data == 0 && forum) Client.ForumPosts.Release(forum);
              }));
  Switch->SetProject(kApollo);
  // No close questions come first, because nothing is open; the views are still cleared.
  std::vector<std::string> expected = {"StopAllBrowsers", "ClearProjectViews", "EnableProjectCommands(0)"};
  expected.insert(expected.end(), kOpenApolloSteps.begin(), kOpenApolloSteps.end());
  EXPECT_EQ(Steps, expected);
  EXPECT_EQ(Client.Ops(), (std::vector<std::string>{"OpenProject", "UserGetAccessTimes"}));
  EXPECT_EQ(Client.Calls[0].A, kApollo);
  EXPECT_EQ(Client.Calls[0].B, 2);
  EXPECT_EQ(Client.Calls[1].X, 1) << "asked asynchronously";
  EXPECT_EQ(Client.Calls[1].C, Access.RequestId());
  EXPECT_EQ(Timers.Interval(TSessionActivity::kUploadTimer), 120000);
  EXPECT_EQ(Timers.Interval(TProjectSwitcher::kProjectTimer), 10000);
  EXPECT_EQ(Client.CurrentProjectId, kApollo);
  // With none open, no close is announced: a window that took the lists of
  // the project the logon named keeps them instead of letting them go.
  EXPECT_EQ(Changed, (std::vector<int32_t>{kApollo}));
  EXPECT_EQ(forum, held);
  EXPECT_EQ(Client.ForumPosts.References(kApollo), 2) << "the window's and the open project's";
  EXPECT_EQ(Client.Projects.References(kApollo), 1);
  EXPECT_EQ(Client.Bookmarks.References(kApollo), 1);
  // The hook is found by owner and tag, so the function given here may be empty. It has to go
  // before the test returns, since the hooked function refers to the local forum.
  Hub.RemoveHook(MakeHookFn(&held, &kFollowerTag, [](int32_t, intptr_t, const std::string&) {}));
  Client.ForumPosts.Release(forum);
}

TEST_F(ProjectSwitch, SwitchingReportsTimeClosesInOrderSavesTheStateAndOpensTheNext) {
  Open(kApollo);
  TUserProjectBlob state;
  // Differs from the 2.5 of ClockTotals, so the saved Timer1 shows that the clock's totals replace
  // the received value.
  state.Timer1 = 1;
  SendState(state);
  // The open left steps, requests and announcements behind; the lists below cover the switch
  // alone.
  Steps.clear();
  Client.Calls.clear();
  Changed.clear();
  // The changed flag is what adds UserGUI to the requests.
  Client.GUIConfig.Modified = true;

  Switch->SetProject(kZephyr);
  // The steps that can refuse come at the front, ending with WaitForTransfers; StopAllBrowsers and
  // the rest follow only once none has refused. SaveAutoResumeUrls stands before CloseProjectTabs,
  // because the open tabs have to be read while they exist.
  const std::vector<std::string> closing = {
      "CloseEditTabs(1)", "CancelWaitingResourceJobs", "ExternalEditsWithChanges", "EndResourceSessions",
      "WaitForTransfers(1)", "KeepOpenWindows", "StopAllBrowsers", "StopAutosaveResume", "StoreViewSettings",
      "EndLogBookEdit", "ResetProjectClock", "ReleaseHistoryWindow", "ResetProjectChrome", "ClockTotals",
      "SaveAutoResumeUrls", "CloseProjectTabs", "FlushPendingUrls", "AttachPanes none", "ClearWhatsNew",
      "ClearProjectViews", "EnableProjectCommands(0)", "ShowCorehallPage"};
  ASSERT_GE(Steps.size(), closing.size());
  EXPECT_EQ(std::vector<std::string>(Steps.begin(), Steps.begin() + closing.size()), closing);
  // The list above has 22 entries and ends with ShowCorehallPage, already the first step of the
  // open. ResetPaneColumns, ShowProjectTitle, UpdateToDoCounter and ClearWhatsNew follow at 22 to
  // 25, so index 22 + 4 is AttachPanes.
  EXPECT_EQ(Steps[closing.size() + 4], "AttachPanes 6");
  // The new project's time is not reported at its open: its state has not arrived yet.
  EXPECT_EQ(Client.Ops(), (std::vector<std::string>{"UserActiveTimeUpdate", "UserGUI", "UserProjectSave",
                                                    "OpenProject", "UserGetAccessTimes"}));
  const projtest::TApiCall* saved = Client.Last("UserProjectSave");
  EXPECT_EQ(saved->A, kApollo);
  TUserProjectBlob written;
  ASSERT_TRUE(LoadRecordText(saved->Text, written));
  EXPECT_DOUBLE_EQ(written.Timer1, 2.5);
  EXPECT_DOUBLE_EQ(written.Timer3, 0.5);
  EXPECT_DOUBLE_EQ(written.Timer2, 0.25);
  EXPECT_EQ(written.ResumeState, "tabs");
  // The loaded flag belongs to the open project: Zephyr's own state has not come, so a close now
  // would save nothing.
  EXPECT_FALSE(Switch->UserProjectStateLoaded());
  EXPECT_EQ(Changed, (std::vector<int32_t>{0, kZephyr}));
  EXPECT_EQ(Switch->PendingReleases(), 7u) << "handed back one per turn";
  // SetProject returns before the old lists go back; their references fall as messages are
  // processed.
  EXPECT_EQ(Client.Bookmarks.References(kApollo), 1);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return Switch->PendingReleases() == 0; }, 10000));
  EXPECT_EQ(Client.Bookmarks.References(kApollo), 0) << "the old project's lists are released";
  EXPECT_EQ(Client.Resources.References(kApollo), 0);
  EXPECT_EQ(Client.Bookmarks.References(kZephyr), 1);
}

TEST_F(ProjectSwitch, TheStateIsWrittenBackOnlyWhenTheServerSentIt) {
  projtest::TReportedErrors reported;
  Open(kApollo);
  // Closes before any state came: writing one here would put an empty state over what the server
  // has stored.
  Switch->SetProject(0);
  EXPECT_EQ(Client.Count("UserProjectSave"), 0) << "never sent";

  Open(kApollo);
  const std::string bytes = RecordText(TUserProjectBlob{});
  // Cutting the last 3 bytes leaves a record that cannot be read to its end. The error is
  // reported, and the visit goes on with only the two last steps; no tabs are resumed and no
  // counters set.
  Switch->UserProjectStateEvent(TProjectSwitcher::kUserProjectState, 0, bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(reported.Errors.size(), 1u) << "an unreadable state is reported";
  EXPECT_EQ(Steps, (std::vector<std::string>{"CountInstallation", "FocusAddressBox"}));
  Switch->SetProject(0);
  EXPECT_EQ(Client.Count("UserProjectSave"), 0) << "nor written over";
  EXPECT_EQ(Client.CurrentProjectId, 0);

  // An empty text is the first visit's: a fresh state, written back.
  Open(kApollo);
  Switch->UserProjectStateEvent(TProjectSwitcher::kUserProjectState, 0, {});
  EXPECT_TRUE(Switch->UserProjectStateLoaded());
  EXPECT_EQ(reported.Errors.size(), 1u);
  Switch->SetProject(0);
  EXPECT_EQ(Client.Count("UserProjectSave"), 1);
}

// The state is asked for at the open and may come after the project closed
// (the user logged off, the window ended): the closed project's tabs and
// lists are gone, and What's New, let go at the close, is not filled again.
TEST_F(ProjectSwitch, AStateThatComesAfterItsProjectClosedChangesNothing) {
  Open(kApollo);
  Switch->SetProject(0);
  // Looked up before Steps is cleared, as the close itself must already have emptied What's New.
  EXPECT_NE(std::find(Steps.begin(), Steps.end(), "ClearWhatsNew"), Steps.end()) << "What's New lets the lists go";
  Steps.clear();
  TUserProjectBlob state;
  // Were this state taken, ResumeLastVisit would turn up in Steps.
  state.ResumeState = "tabs";
  SendState(state);
  EXPECT_TRUE(Steps.empty());
  EXPECT_FALSE(Switch->UserProjectStateLoaded());
  EXPECT_EQ(Client.Count("UserProjectSave"), 0);
}

// The state's channel also carries the per-user project statistics the
// statistics summary asks for: their bracket and records (under their
// request's id) are no project state.
TEST_F(ProjectSwitch, StatisticsRepliesOnTheStatesChannelAreNotTheState) {
  projtest::TReportedErrors reported;
  Open(kApollo);
  Steps.clear();
  const std::string record = RecordText(TUserProjectBlob{});
  // The four codes share the low byte 0x1B and the data 7. The third text is a valid state record,
  // so the content cannot tell it from a state; code and data have to.
  const struct {
    int32_t code;
    intptr_t data;
    std::string text;
  } replies[] = {{0x041B, 7, {}}, {0x001B, 7, "\x02\x00statistics of a user"}, {0x001B, 7, record}, {0x051B, 7, {}}};
  for (const auto& reply : replies) Switch->UserProjectStateEvent(reply.code, reply.data, reply.text);
  EXPECT_TRUE(reported.Errors.empty());
  EXPECT_TRUE(Steps.empty());
  EXPECT_FALSE(Switch->UserProjectStateLoaded());
  Switch->UserProjectStateEvent(TProjectSwitcher::kUserProjectState, 0, record);
  EXPECT_TRUE(Switch->UserProjectStateLoaded()) << "the state itself still arrives";
}

TEST_F(ProjectSwitch, ARefusedCloseAllKeepsTheProjectAndWithdrawsTheRequest) {
  // Each row lets exactly one check refuse, with the others passing. Answer 0 means that no
  // question is expected.
  struct TCase {
    const char* Name;
    bool Tabs, Sessions, Transfers;
    int Edits;
    int Answer;
  } cases[] = {
      {"an edit tab refuses", false, true, true, 0, 0},
      {"external edits kept", true, true, true, 2, QMessageBox::No},
      {"a session cannot end", true, false, true, 0, 0},
      {"transfers cancelled", true, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    Open(kApollo);
    EditTabsClose = c.Tabs, SessionsEnd = c.Sessions, TransfersDone = c.Transfers, ExternalEdits = c.Edits;
    std::string question;
    if (c.Answer)
      AnswerNextModal([&](QDialog& form) {
        question = static_cast<QMessageBox&>(form).text().toStdString();
        return c.Answer;
      });
    Posted.clear();
    Switch->SetProject(kZephyr);
    // kWithdrawn arrives through the hub's messages, so the queue has to run before Posted is
    // compared.
    ProcessMessages();
    EXPECT_EQ(Switch->CurrentProjectId(), kApollo) << c.Name;
    EXPECT_EQ(Posted, (std::vector<int32_t>{TProjectSwitcher::kWithdrawn})) << c.Name;
    // StopAllBrowsers comes after the last check, so its absence shows that the close never got
    // past them.
    EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "StopAllBrowsers"), 0) << c.Name;
    if (c.Edits)
      EXPECT_EQ(question, "You have 2 external resource(s) being edited.\r\n\r\nDiscard changes and continue?");
    // The checks must pass again before the closing call. If Apollo stayed open, the next round's
    // Open would do nothing.
    EditTabsClose = SessionsEnd = TransfersDone = true;
    ExternalEdits = 0;
    Switch->SetProject(0);
  }
  // The loop compares with the constant by name, so a changed number would go unnoticed there;
  // this line fixes its value.
  EXPECT_EQ(TProjectSwitcher::kWithdrawn, 0x830E);

  // A log-off asks nobody.
  Open(kApollo);
  EditTabsClose = false;
  LoggingOffNow = true;
  Switch->SetProject(0);
  EXPECT_EQ(Switch->CurrentProjectId(), 0);
  EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "CloseEditTabs(1)"), 0);
  EXPECT_EQ(Switch->PendingReleases(), 0u) << "a log-off hands every list back at once";
  EXPECT_EQ(Client.Bookmarks.References(kApollo), 0);
}

TEST_F(ProjectSwitch, KeepListWindowsStayTheRestGetCancel) {
  QWidget main;
  // The main window is not in Keep and still has to stay open through the switch.
  SetMainForm(&main);
  main.show();
  QDialog todo, bookmark, find;
  todo.show();
  bookmark.show();
  find.show();
  Keep = {&todo};
  // Opening with no project open closes nothing, so the dialogs are still up when the switch to
  // Zephyr starts.
  Open(kApollo);
  Switch->SetProject(kZephyr);
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(todo.isVisible());
  EXPECT_FALSE(bookmark.isVisible());
  EXPECT_EQ(bookmark.result(), QDialog::Rejected);
  EXPECT_FALSE(find.isVisible());
  // main is a local and ends with the test, so the global pointer to it must not stay.
  SetMainForm(nullptr);
}

TEST_F(ProjectSwitch, TheStateCountsNegativeTimesAsZeroAndOpensDocumentsBelowTenTabs) {
  Open(kApollo);
  TUserProjectBlob state;
  state.Timer1 = -3;
  state.Timer3 = -1;
  state.Time6 = -2;
  state.Timer2 = 0.5;
  state.ResumeState = "last";
  // Twelve files against a limit of ten tabs: the start page takes the first, doc0 to doc8 fill up
  // to ten, and doc9 to doc11 are not opened.
  for (int i = 0; i < 12; ++i) DocumentFiles.push_back("doc" + std::to_string(i) + ".kwx.txt");
  SendState(state);
  EXPECT_DOUBLE_EQ(Client.UserProject.Timer1, 0);
  EXPECT_DOUBLE_EQ(Client.UserProject.Timer3, 0);
  EXPECT_DOUBLE_EQ(Client.UserProject.Time6, 0);
  EXPECT_DOUBLE_EQ(Client.UserProject.Timer2, 0.5);
  std::vector<std::string> expected = {"SetClockCounters 0.000000 0.000000", "CloseAllTabs", "OpenStartPage",
                                       "ResumeLastVisit last"};
  for (int i = 0; i < 9; ++i) expected.push_back("OpenDocumentFile doc" + std::to_string(i) + ".kwx.txt");
  expected.insert(expected.end(), {"SetLastAccessCaption last project access (na)", "RefreshWhatsNew",
                                   "StartAutosaveResume", "CountInstallation", "FocusAddressBox"});
  EXPECT_EQ(Steps, expected);
  EXPECT_TRUE(Switch->UserProjectStateLoaded());

  // No tab at all: the home page's first page; a known last access is shown.
  Steps.clear();
  // The documents were handed over with the first state, so without a start page the tab count
  // stays 0.
  StartPageOpensTab = false;
  state.ForumLastView = 45000.5;
  SendState(state);
  EXPECT_NE(std::find(Steps.begin(), Steps.end(), "GoHome 2"), Steps.end());
  // The last access is held in UTC and shown in local time; the expected text is built with the
  // same conversion, so it fits whatever time zone the test runs in.
  EXPECT_NE(std::find(Steps.begin(), Steps.end(),
                      "SetLastAccessCaption last project access (" + AccessTimeText(UTCToLocal(45000.5)) + ")"),
            Steps.end());
}

TEST_F(ProjectSwitch, ProjectOpenErrorsOfferTheWizardOrReport) {
  // Without an open project, 2212 asks and only Retry leads to the wizard, 2214 and 2230 are
  // reported and lead to it unasked, and 2300 is just reported. With a project open, the wizard
  // stays away and the error is reported.
  struct TCase {
    const char* Name;
    int32_t Code;
    bool ProjectOpen;
    int Answer;  // 0: no question expected
    bool Wizard, Reported;
  } cases[] = {
      {"2212 retry", 2212, false, QMessageBox::Retry, true, false},
      {"2212 cancel", 2212, false, QMessageBox::Cancel, false, false},
      {"2214", 2214, false, 0, true, true},
      {"2230", 2230, false, 0, true, true},
      {"another error", 2300, false, 0, false, true},
      {"2212 with a project open", 2212, true, 0, false, true},
      {"2214 with a project open", 2214, true, 0, false, true},
  };
  for (const auto& c : cases) {
    // A collector per round, so the count starts at 0 for each case.
    projtest::TReportedErrors reported;
    if (c.ProjectOpen) Open(kApollo);
    Steps.clear();
    std::string question;
    if (c.Answer)
      AnswerNextModal([&](QDialog& form) {
        question = static_cast<QMessageBox&>(form).text().toStdString();
        return c.Answer;
      });
    Status = "Opening project...";
    // The 0x0B in the high byte marks the event as an error, whose text is an error record and not
    // a project.
    Switch->ProjectOpenEvent(0x0B00 | chProjectOpen, 0, ErrorRecToStr({static_cast<uint16_t>(c.Code), 0, "no project"}));
    EXPECT_EQ(Status, "") << c.Name;
    EXPECT_EQ(ClearModalAnswers(), 0u) << c.Name;
    if (c.Answer) EXPECT_EQ(question, "no project") << c.Name;
    EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "ShowNewProjectWizard"), c.Wizard ? 1 : 0) << c.Name;
    EXPECT_EQ(reported.Errors.size(), c.Reported ? 1u : 0u) << c.Name;
    if (c.ProjectOpen) Switch->SetProject(0);
  }
  projtest::TReportedErrors reported;
  Steps.clear();
  // One byte cannot hold an error record; no code can be read, so no wizard is offered either.
  Switch->ProjectOpenEvent(0x0B00 | chProjectOpen, 0, "\x01");
  EXPECT_EQ(reported.Errors.size(), 1u) << "an unreadable error record is reported";
  EXPECT_TRUE(Steps.empty());
}

TEST_F(ProjectSwitch, TheServersOpenEventsSwitchAndTellTheUser) {
  // The folder record is where the event finds a name for id 6; id 99 has none, so its status text
  // names no project.
  TEnumFolder node;
  node.Id = kZephyr;
  node.Name = "Zephyr";
  node.Kind = 3;
  Client.Folders.Merge(std::make_unique<TEnumFolder>(node));
  Switch->ProjectOpenEvent(0x8200 | chProjectOpen, kZephyr, {});
  EXPECT_EQ(Status, "Opening project 'Zephyr'...");
  EXPECT_EQ(Client.Last("OpenProject")->B, 1);
  // The length is given because the text contains zero bytes. Read as a little-endian number it is
  // 0x00010002; the low 16 bits are 2 and the upper part is left out.
  Switch->ProjectOpenEvent(0x8200 | chProjectOpen, 99, std::string("\x02\x00\x01\x00", 4));
  EXPECT_EQ(Status, "Opening project...");
  EXPECT_EQ(Client.Last("OpenProject")->B, 2) << "the low 16 bits of the text's flags";
  Switch->ProjectOpenEvent(0x8400 | chProjectOpen, 0, "Nova");
  EXPECT_EQ(Status, "Creating project 'Nova'...");

  // The answer: the record is taken, the project opened once, the tip of the day asked for once.
  TEnumProject record;
  record.Id = kZephyr;
  record.Kind = 3;
  record.Name = "Zephyr";
  record.Text2 = "notes";
  std::vector<int32_t> tips;
  static const char kTipTag = 0;
  Hub.AddHook(hkTipOfDay, MakeHookFn(this, &kTipTag, [&](int32_t code, intptr_t, const std::string&) { tips.push_back(code); }));
  // The record has to be taken before the project opens: the title and the log book shown by the
  // open already come from it.
  Switch->ProjectOpenEvent(0x8000 | chProjectOpen, kZephyr, RecordText(record));
  EXPECT_EQ(Switch->CurrentProjectId(), kZephyr);
  EXPECT_EQ(Status, "");
  EXPECT_NE(std::find(Steps.begin(), Steps.end(), "ShowProjectTitle Zephyr"), Steps.end());
  EXPECT_NE(std::find(Steps.begin(), Steps.end(), "LoadLogBook notes"), Steps.end());
  EXPECT_NE(std::find(Steps.begin(), Steps.end(), "SetNewSinceChoice(1)"), Steps.end());
  Steps.clear();
  Switch->ProjectOpenEvent(0x8000 | chProjectOpen, kZephyr, {});
  EXPECT_EQ(std::count(Steps.begin(), Steps.end(), "ShowCorehallPage"), 0) << "the same id again does nothing";
  // The tip is posted, so it arrives only now; two answers must have led to one request.
  ProcessMessages();
  EXPECT_EQ(tips, (std::vector<int32_t>{0x8000 | hkTipOfDay}));
  Switch->ProjectOpenEvent(0x8200 | chProjectOpen, kZephyr, {});
  // One request for Zephyr's open event, one for id 99 and one from the switch made by the answer.
  EXPECT_EQ(Client.Count("OpenProject"), 3) << "no open request for the open project";
}

TEST_F(ProjectSwitch, ProjectRecordEventsOfTheOpenProject) {
  projtest::TReportedErrors reported;
  Open(kApollo);
  TEnumResources2* resources = Switch->Lists().Resources;
  ASSERT_NE(resources, nullptr);
  // Only 31 and 32 exist; 77 and 99 further down are ids the project lacks.
  for (int32_t id : {31, 32}) {
    auto res = std::make_unique<TEnumResource>();
    res->Id = id;
    resources->Merge(std::move(res));
  }
  // Packs ids as the events carry them, 4 raw bytes each without a separator, so two ids take 8
  // bytes.
  auto ids = [](std::initializer_list<int32_t> list) {
    std::string s;
    for (int32_t id : list) s.append(reinterpret_cast<const char*>(&id), 4);
    return s;
  };
  TProjectKeywords keywords;
  keywords.ProjectId = kApollo;
  keywords.Keywords = "moon;rocket";

  // The rows run in order on one open project and lean on each other: the second update opens no
  // documents because the first did, and the unreadable keywords must leave the earlier ones in
  // place. The third row does nothing because its Data names another project.
  struct TCase {
    const char* Name;
    int32_t Sub;
    int32_t Data;
    std::string Text;
    std::vector<std::string> Steps;
  } cases[] = {
      {"updated", 0x01, kApollo, {}, {"OpenProjectDocuments 5", "ShowProjectTitle ", "UpdateToDoCounter", "EndLogBookEdit",
                                      "LoadLogBook <template>", "ShowLastModified ?? "}},
      {"updated again: documents once", 0x01, kApollo, {}, {"ShowProjectTitle ", "UpdateToDoCounter", "EndLogBookEdit",
                                                            "LoadLogBook <template>", "ShowLastModified ?? "}},
      {"another project updated", 0x01, kZephyr, {}, {}},
      {"end of update", 0x05, kApollo, {}, {"ShowProjectTitle ", "UpdateToDoCounter"}},
      {"open a document", 0x82, kApollo, ids({32}), {"EditResource 32 400"}},
      {"log book changed", 0x85, kApollo, {}, {"EndLogBookEdit", "LoadLogBook <template>", "ShowLastModified ?? "}},
      {"keywords", 0x86, kApollo, RecordText(keywords), {"SetFrameKeywords moon;rocket"}},
      {"downloaded resources", 0x87, kApollo, ids({31, 77, 32}), {"EditResource 31 384 downloaded", "EditResource 32 384 downloaded"}},
      {"clone answer", 0x88, kApollo, "clone", {"ResourceCloneReply clone"}},
      {"last text field", 0x89, kApollo, "https://apollo.example/", {}},
      {"unreadable keywords", 0x86, kApollo, "xx", {}},
  };
  for (const auto& c : cases) {
    Steps.clear();
    Switch->ProjectRecordEvent((c.Sub << 8) | hidProjects, c.Data, c.Text);
    // For the downloaded resources, 77 is passed over without a step or an error, and 31 and 32
    // still open.
    EXPECT_EQ(Steps, c.Steps) << c.Name;
  }
  EXPECT_EQ(Switch->OpenProject()->Keywords, "moon;rocket");
  EXPECT_EQ(Switch->OpenProject()->HomePage, "https://apollo.example/");
  // The one error comes from the unreadable keywords in the last row.
  EXPECT_EQ(reported.Errors.size(), 1u);

  // A document the project lacks.
  std::string shown;
  // Unlike a missing downloaded resource, a document asked for by id and not found is told to the
  // user.
  AnswerNextModal([&](QDialog& form) {
    shown = static_cast<QMessageBox&>(form).text().toStdString();
    return QMessageBox::Ok;
  });
  Switch->ProjectRecordEvent((0x82 << 8) | hidProjects, kApollo, ids({99}));
  EXPECT_EQ(shown, "Error opening project document");

  // The log book is left alone while it is being edited.
  LogBookBusy = true;
  Steps.clear();
  // Without the busy flag this event gave three steps above, from EndLogBookEdit to
  // ShowLastModified. Now not even EndLogBookEdit runs, which keeps the text being edited.
  Switch->ProjectRecordEvent((0x85 << 8) | hidProjects, kApollo, {});
  EXPECT_TRUE(Steps.empty());
}
