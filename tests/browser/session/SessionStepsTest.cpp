// The session steps against a recording window: the order of the set-up
// after logon and of the tear-down after logoff, the password remembered
// only once the server has accepted the logon, the history lists per server
// and user, the welcome question, the clip pad saved ahead of the logoff,
// and the first-user set-up through the options dialog.
#include "browser/session/SessionSteps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <algorithm>

#include "FakeSessionWindow.h"
#include "TestFiles.h"
#include "TraceCapture.h"
#include "collab/FConfig.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "platform/Registry.h"
#include "ui/controls/CPassEdit.h"

using sessiontest::TFakeSessionWindow;

namespace {

// Fills the bytes with seed, seed + 1 and so on, so seeds 1 and 2 give ids that differ in every
// byte, and a list stored for one server cannot be taken for the other's.
TGuid ServerGuid(uint8_t seed) {
  TGuid guid;
  for (size_t i = 0; i < sizeof guid; ++i) reinterpret_cast<uint8_t*>(&guid)[i] = static_cast<uint8_t>(seed + i);
  return guid;
}

// Packs the user as the tagged, versioned block that AfterLogon unpacks, so the tests pass through
// the real record reader instead of handing over a structure.
std::string UserRecordText(const TEnumUser& user) {
  std::string text;
  SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); }, text);
  return text;
}

// Values that can be recognised later in the recorded calls: project 9 is the one acquired, 15 the
// inactivity limit. A logon count of 5 keeps the new-user welcome question away unless a test
// lowers it.
TEnumUser Ann(int32_t id = 7) {
  TEnumUser user;
  user.Id = id;
  user.UserName = "ann";
  user.FullName = "Ann Example";
  user.LogonCount = 5;
  user.IdleMinutes = 15;
  user.RecentProjects[0] = 9;
  user.Flags = ufCheckDefaultBrowser;
  return user;
}

class SessionSteps : public ::testing::Test {
 protected:
  // The settings key is deleted before each test, since a password or user name saved by an
  // earlier one would otherwise be loaded back here.
  void SetUp() override {
    RegistrySetFolder("");
    TRegistry reg(HKEY_CURRENT_USER);
    reg.DeleteKey(std::string("\\") + kSettingsKey);
    Window.Config.ServerId = ServerGuid(1);
    // What the window says it logged on with. AfterLogon takes the server, user name and password
    // to remember from here, not from the user record.
    Window.Fields = {false, "server.example", "ann", "pw"};
  }
  // A queued answer that is still there means that a dialog the test expected never opened.
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  bool LogOn(const TEnumUser& user) { return Steps.AfterLogon(0, UserRecordText(user)); }

  TFakeSessionWindow Window;
  // Declared after the window it refers to, so the window is built first and destroyed last.
  TSessionSteps Steps{Window};
};

// The whole call list is compared, so an added, missing or moved step fails the test. The 7 in
// StartTimer is a timer id, the one StopTimer names at logoff, and has nothing to do with Ann's
// user id.
TEST_F(SessionSteps, AfterLogonRunsItsStepsInOrder) {
  // Adds the "Send 080B" step; without waiting files it is left out, as the next test shows.
  Window.WaitingFiles = true;
  ASSERT_TRUE(LogOn(Ann()));
  const std::vector<std::string> expected{
      "ShowUserName 'Ann Example'", "ApplyTabFont", "StartServerReplicas", "AcquireCurrentProject 9",
      "ResetSearchSettings", "LoadAlarmSettings", "ApplySnippetConfig", "CheckDefaultBrowser",
      "SetInactivityLimit 15", "EnableUserTitle 1", "ApplySearchSettingsToBar", "StartTimer 7 20000",
      "SetAddressHistory", "SetWebSearchHistory", "Send 080B", "Post 0804"};
  EXPECT_EQ(Window.Calls, expected);
  EXPECT_EQ(Window.User.FullName, "Ann Example");
}

TEST_F(SessionSteps, AfterLogonLeavesOutWhatTheUserDoesNotAskFor) {
  // No default-browser flags, no inactivity minutes, no waiting files.
  TEnumUser user = Ann();
  user.Flags = 0;
  user.IdleMinutes = 0;
  ASSERT_TRUE(LogOn(user));
  for (const char* call : {"CheckDefaultBrowser", "SetInactivityLimit 0", "Send 080B"})
    EXPECT_EQ(std::count(Window.Calls.begin(), Window.Calls.end(), call), 0) << call;
  // The administrator's enforced mode (0x08) asks for the check as well.
  user.Flags = 0x08;
  // The list is cleared so that the count covers the second logon alone.
  Window.Calls.clear();
  ASSERT_TRUE(LogOn(user));
  EXPECT_EQ(std::count(Window.Calls.begin(), Window.Calls.end(), "CheckDefaultBrowser"), 1);
}

TEST_F(SessionSteps, SearchSettingFailuresAreTracedAndTheLogonGoesOn) {
  TTraceCapture trace;
  // Tracing is switched off again before the first assertion: ASSERT_TRUE leaves the function when
  // it fails and would otherwise leave it on for the tests that follow.
  TraceOn = true;
  Window.SearchFails = true;
  // A password found nowhere else in the output, so the search at the end can only match a real
  // leak into the trace.
  Window.Fields.Password = "s3cret-Pw";
  const bool ok = LogOn(Ann());
  TraceOn = false;
  ASSERT_TRUE(ok);
  // The steps after the two refused search calls were still reached: this call comes at the very
  // end of the sequence.
  EXPECT_EQ(Window.Calls.back(), "BrowserHistoryCount");
  const std::string text = trace.Text();
  EXPECT_NE(text.find("sp reset refused"), std::string::npos) << text;
  EXPECT_NE(text.find("sp bar refused"), std::string::npos) << text;
  EXPECT_NE(text.find("IE History Count=42"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cret-Pw"), std::string::npos) << "the password was traced";
}

TEST_F(SessionSteps, AnUnreadableUserRecordFailsTheLogonAndRemembersNothing) {
  // With automatic logon on, an accepted logon would store the password, so an empty one
  // afterwards shows that the failure came before the settings were touched.
  Window.Settings_.AutoLogin = true;
  Window.Fields.Password = "fresh";
  // An empty text, a text that is no block, and a real record cut off after 9 characters, where
  // reading starts well but runs out of data.
  for (const std::string& text : {std::string(), std::string("garbage"), UserRecordText(Ann()).substr(0, 9)}) {
    Window.Calls.clear();
    Window.Errors.clear();
    EXPECT_FALSE(Steps.AfterLogon(0, text));
    // The error is the only call: no user name is shown and no project acquired from a record that
    // was only partly read.
    EXPECT_EQ(Window.Calls, std::vector<std::string>{"ReportError"});
    ASSERT_EQ(Window.Errors.size(), 1u);
    EXPECT_EQ(Window.Errors[0].Code, kUnreadableUserRecord);
    EXPECT_EQ(Window.Settings_.Password, "");
    // An id of 0 means that no history lists belong to the session, so a later logoff has nothing
    // to store them under.
    EXPECT_EQ(Steps.HistoryUserId(), 0);
  }
}

TEST_F(SessionSteps, AfterLogoffRunsItsStepsInOrderAndTwiceIsHarmless) {
  ASSERT_TRUE(LogOn(Ann()));
  Window.Calls.clear();
  Steps.AfterLogoff();
  const std::vector<std::string> teardown{
      "ClearSessionMarks", "SetCaption ''", "FreeEmailWindows", "ResetStickyNotePlacement", "CancelTodoList",
      "HideCollaboration", "StopAccessTimeTimers", "StopTimer 7", "ReleaseSessionWindows", "ResetControlBar",
      "SetProject 0", "EndProjectJobs", "RefreshTodoCounter", "ShowUserName ''", "CancelUserStatistics",
      "ReleaseCurrentProject", "ResetAlarmSettings", "ClearPendingResourceClones", "ResetSnippetBox",
      "EnableUserTitle 0", "SetInactivityWatch 0", "ZeroViewFrameCounters"};
  // Saving the clip pad is the one step that differs between the two kinds of logoff, so it is
  // kept apart from the tear-down, which must be the same in each case.
  std::vector<std::string> expected{"SaveClipPadIfChanged"};
  expected.insert(expected.end(), teardown.begin(), teardown.end());
  EXPECT_EQ(Window.Calls, expected);
  EXPECT_EQ(Steps.HistoryUserId(), 0);

  // Again, as the disconnect clean-up does after a logoff: the same tear-down.
  Window.Calls.clear();
  // State and clean-up flag as they are once the connection is gone: the clip pad step drops out
  // and the remaining calls keep their order.
  Window.State = csDisconnectingToLogon;
  Window.Cleanup = true;
  Steps.AfterLogoff();
  EXPECT_EQ(Window.Calls, teardown);
  // And with no logon before it at all.
  TFakeSessionWindow fresh;
  // Steps that never saw a logon must tear down without relying on anything AfterLogon would have
  // set.
  TSessionSteps never(fresh);
  fresh.State = csNeedLogon;
  never.AfterLogoff();
  EXPECT_EQ(fresh.Calls, teardown);
}

TEST_F(SessionSteps, TheClipPadIsSavedAheadOfTheLogoffOnlyWhileTheSessionIsOurs) {
  struct TCase {
    int State;
    bool Cleanup;
    bool Saved;
  };
  // The machine's own logoff (close, change of logon) runs in the logged-on
  // state; the disconnect clean-up and every other state have no session.
  const TCase cases[] = {{csLoggedOn, false, true},
                         {csLoggedOn, true, false},
                         {csDisconnectingToLogon, false, false},
                         {csNeedLogon, false, false},
                         {csLoggingOffToClose, false, false}};
  // A new window for each row, so the search below cannot find a save recorded by an earlier one.
  for (const TCase& c : cases) {
    TFakeSessionWindow window;
    TSessionSteps steps(window);
    window.State = c.State;
    window.Cleanup = c.Cleanup;
    // What the machine does on 0x80A3 / 0x81A3 in the logged-on state.
    steps.AfterLogoff();
    // Added by hand where the machine would send its logoff, which makes the order of save and
    // logoff visible in one list.
    window.Calls.push_back("Logoff (opcode 4)");
    const auto save = std::find(window.Calls.begin(), window.Calls.end(), "SaveClipPadIfChanged");
    EXPECT_EQ(save != window.Calls.end(), c.Saved) << c.State << " " << c.Cleanup;
    if (c.Saved) EXPECT_EQ(save, window.Calls.begin());  // before everything, so before the logoff
  }
}

// Follows one password from the dialog to the disk. Up to the server's answer it exists only in
// the choice; after it, the settings in memory hold it, and the file does so only with automatic
// logon.
TEST_F(SessionSteps, APasswordIsRememberedOnlyAfterTheServerAcceptedTheLogon) {
  const std::string pswdFile = RegistryFilePath(HKEY_CURRENT_USER);
  for (const bool autoLogin : {true, false}) {
    SCOPED_TRACE(autoLogin);
    // The first pass leaves a password in the file. Saving defaults over it makes sure the second
    // pass, without automatic logon, does not find the old one.
    Window.Settings_.SetDefaults();
    Window.Settings_.AutoLogin = autoLogin;
    ASSERT_TRUE(Window.Settings_.Save());
    // The dialog gives a changed password: nothing is stored yet.
    Window.LogonAnswer = {false, " other.example ", " ann ", " old-pw ", " NewPw-77 "};
    TLogonChoice choice{false, "server.example", "ann", "", ""};
    ASSERT_TRUE(Steps.ShowLogonDialog(choice));
    // The answer was given with blanks around each field, and the choice comes back trimmed: "
    // old-pw " becomes "old-pw".
    EXPECT_EQ(choice.Password, "old-pw");
    EXPECT_EQ(choice.NewPassword, "NewPw-77");
    // Loaded into a separate object, so the check reads what is on disk and not what the window
    // holds in memory.
    TSettings stored;
    stored.Load();
    EXPECT_EQ(stored.Password, "");
    EXPECT_EQ(Window.Settings_.Password, "");

    // The machine makes the new password the password before the answer is handled.
    Window.Fields = {false, "other.example", "ann", "NewPw-77"};
    ASSERT_TRUE(LogOn(Ann()));
    EXPECT_EQ(Window.Settings_.Password, "NewPw-77");
    EXPECT_EQ(Window.Settings_.Username, "ann");
    EXPECT_EQ(Window.Settings_.RemoteServer, "other.example");
    stored.Load();
    EXPECT_EQ(stored.Username, "ann");
    // Without automatic logon the password stays in the window's settings for this session but is
    // stored empty, while the user name is stored either way.
    EXPECT_EQ(stored.Password, autoLogin ? "NewPw-77" : "");
    struct stat info {};
    ASSERT_EQ(::stat(pswdFile.c_str(), &info), 0);
    // The mask keeps the permission bits: the file may be read and written by its owner and by
    // nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Searches the raw file, because loading the settings would give the password back readable
    // and prove nothing about how it is stored.
    EXPECT_EQ(ReadFile(pswdFile).find("NewPw-77"), std::string::npos) << "stored in the clear";
  }
}

// EndModal must follow BeginModal on Cancel too; a bracket left open would keep the user counted
// as inactive after the dialog has gone.
TEST_F(SessionSteps, TheLogonDialogRunsInsideTheModalBracket) {
  Window.LogonAnswer = {true, "", "bob", "pw", ""};
  TLogonChoice choice{false, "host:6000", "ann", "", ""};
  EXPECT_TRUE(Steps.ShowLogonDialog(choice));
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"BeginModal", "RunLogonDialog", "EndModal"}));
  // The choice passed in is also the preset, so the dialog opens with the server and name last
  // tried.
  EXPECT_EQ(Window.LogonPreset.ServerName, "host:6000");
  EXPECT_EQ(Window.LogonPreset.UserName, "ann");
  EXPECT_TRUE(choice.UseLocalServer);
  EXPECT_EQ(choice.UserName, "bob");

  Window.Calls.clear();
  Window.LogonDialogOk = false;
  // The fake still holds "bob" as its answer, so "ann" surviving shows that a cancelled dialog's
  // fields are not copied back.
  TLogonChoice kept{false, "host:6000", "ann", "", ""};
  EXPECT_FALSE(Steps.ShowLogonDialog(kept));
  EXPECT_EQ(Window.Calls, (std::vector<std::string>{"BeginModal", "RunLogonDialog", "EndModal"}));
  EXPECT_EQ(kept.UserName, "ann");
}

TEST_F(SessionSteps, HistoryListsReturnForTheSameUserAndServerOnly) {
  // The two keys are built differently: here the server id follows MRU directly, while the web
  // search key has a backslash between them. In both, the user id follows the server id without a
  // separator. Changing either form would lose the lists already stored.
  EXPECT_EQ(AddressHistoryKey(ServerGuid(1), 7),
            "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU" + GuidToString(ServerGuid(1)) + "7\\Url");
  EXPECT_EQ(WebSearchHistoryKey(ServerGuid(1), 7),
            "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU\\" + GuidToString(ServerGuid(1)) +
                "7\\WebSearchText");
  const std::vector<std::string> urls{"http://a.example/", "http://b.example/"};
  const std::vector<std::string> words{"cats", "dogs"};

  ASSERT_TRUE(LogOn(Ann(7)));
  // Nothing has been stored yet for this server and user, so the first logon gives an empty list.
  EXPECT_TRUE(Window.Address.empty());
  // Set during the session as if the user had typed them; the logoff writes them under the server
  // and user of that logon.
  Window.Address = urls;
  Window.WebSearch = words;
  Steps.AfterLogoff();
  // In the user's own registry file, under the exact key names.
  TRegistry user(HKEY_CURRENT_USER);
  EXPECT_TRUE(user.KeyExists("\\" + AddressHistoryKey(ServerGuid(1), 7)));
  EXPECT_TRUE(user.KeyExists("\\" + WebSearchHistoryKey(ServerGuid(1), 7)));
  TRegistry machine(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.KeyExists("\\" + AddressHistoryKey(ServerGuid(1), 7)));
  // A second logoff saves nothing over them.
  Window.Address.clear();
  Window.WebSearch.clear();
  Steps.AfterLogoff();

  struct TCase {
    uint8_t Server;
    int32_t User;
    bool Restored;
  };
  // The same pair comes first and last. The rows between change the server or the user and log off
  // with empty lists, so the last row shows that these went to keys of their own.
  for (const TCase& c : {TCase{1, 7, true}, TCase{2, 7, false}, TCase{1, 8, false}, TCase{1, 7, true}}) {
    Window.Config.ServerId = ServerGuid(c.Server);
    // Entries from before the logon must be replaced even when nothing is stored, or one user
    // would see another's addresses.
    Window.Address = {"left over"};
    Window.WebSearch = {"left over"};
    ASSERT_TRUE(LogOn(Ann(c.User)));
    EXPECT_EQ(Window.Address, c.Restored ? urls : std::vector<std::string>{}) << int(c.Server) << " " << c.User;
    EXPECT_EQ(Window.WebSearch, c.Restored ? words : std::vector<std::string>{}) << int(c.Server) << " " << c.User;
    Steps.AfterLogoff();
  }
}

TEST_F(SessionSteps, TheWelcomeQuestion) {
  const std::string firstRun =
      "Welcome to Corvallumen Browser!  Having just installed, would you like a quick tour of the Welcome project to "
      "find out what Corvallumen Browser can do for you?\r\n\r\nOpen the Welcome project now?";
  const std::string newUser =
      "Welcome to Corvallumen Browser!  As a new user, would you like a quick tour of the Welcome project, to find "
      "out what Corvallumen Browser can do for you?\r\n\r\nOpen the Welcome project now?";
  struct TCase {
    bool FirstRun;
    uint16_t LogonCount;
    uint32_t WelcomeId;
    bool Yes;
    std::string Question;  // "" = not asked
    std::string Outcome;
  };
  // A first run takes precedence over the logon count, so a count of 0 still gets the first-run
  // text. Otherwise counts 0 and 1 are new users and 2 is not. A welcome id of 0, or one that is
  // negative as a signed number such as 0x80000000, suppresses the question.
  const TCase cases[] = {
      {true, 5, 12, true, firstRun, "Hub 820E 12"},
      {true, 0, 12, false, firstRun, "Post 0804"},
      {false, 1, 12, false, newUser, "Post 0804"},
      {false, 0, 12, true, newUser, "Hub 820E 12"},
      {false, 2, 12, true, "", "Post 0804"},
      {true, 1, 0, true, "", "Post 0804"},
      {true, 1, 0x80000000u, true, "", "Post 0804"},  // not above 0 as the id it is
  };
  for (const TCase& c : cases) {
    TFakeSessionWindow window;
    TSessionSteps steps(window);
    window.FirstRun = c.FirstRun;
    window.Config.WelcomeProjectId = c.WelcomeId;
    window.YesAnswer = c.Yes;
    TEnumUser user = Ann();
    user.LogonCount = c.LogonCount;
    ASSERT_TRUE(steps.AfterLogon(0, UserRecordText(user)));
    const std::string label = std::to_string(c.LogonCount) + " " + std::to_string(c.WelcomeId);
    EXPECT_EQ(window.Questions, c.Question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Question})
        << label;
    EXPECT_EQ(window.Calls.back(), c.Outcome) << label;
    // Exactly one of the two outcomes is recorded: Yes opens the welcome project through the hub,
    // and No or no question posts 0804 instead. Both together would start two ways of opening a
    // project.
    EXPECT_EQ(std::count_if(window.Calls.begin(), window.Calls.end(),
                            [](const std::string& call) { return call.rfind("Post", 0) == 0 || call.rfind("Hub", 0) == 0; }),
              1)
        << label;
  }
}

TEST_F(SessionSteps, AfterLogonStopsWhenAModalStepMovedTheMachineOn) {
  // The connection closes while the waiting files open: no question, no offer.
  Window.WaitingFiles = true;
  Window.FirstRun = true;
  Window.Config.WelcomeProjectId = 12;
  // Runs inside the window's modal step, where a nested event loop could let the connection close.
  // AfterLogon has to look at the state again when the step returns.
  Window.DuringModal = [this] { Window.State = csNeedLogon; };
  ASSERT_TRUE(LogOn(Ann()));
  // Without that second look, the welcome question and then the post would follow this call.
  EXPECT_EQ(Window.Calls.back(), "Send 080B");
  EXPECT_TRUE(Window.Questions.empty());

  // ... or while the welcome question is open: its answer is dropped.
  TFakeSessionWindow window;
  TSessionSteps steps(window);
  window.FirstRun = true;
  window.Config.WelcomeProjectId = 12;
  window.YesAnswer = true;
  // This window has no waiting files, so the state first changes during the question itself. The
  // Yes given there must not open project 12 in a session that has ended.
  window.DuringModal = [&window] { window.State = csNeedLogon; };
  ASSERT_TRUE(steps.AfterLogon(0, UserRecordText(Ann())));
  EXPECT_EQ(window.Calls.back(), "AskYesNo");
}

// Only the two addresses are refused. The switch for the banners is acted upon, which is why the
// window records a single call.
TEST_F(SessionSteps, AddressesFromOutsideAreTracedNeverStored) {
  TTraceCapture trace;
  const std::string status = Window.Settings_.WebStatusURL;
  Steps.StatusUrlReceived("http://evil.example/status/");
  Steps.BannerListUrlReceived("http://evil.example/banners.txt");
  Steps.BannersEnabledReceived(true);
  EXPECT_EQ(Window.Settings_.WebStatusURL, status);
  // Saving and loading again shows that neither the settings in memory nor those on disk took the
  // address over.
  ASSERT_TRUE(Window.Settings_.Save());
  TSettings stored;
  stored.Load();
  EXPECT_EQ(stored.WebStatusURL, status);
  const std::string text = trace.Text();
  EXPECT_NE(text.find("http://evil.example/status/"), std::string::npos);
  EXPECT_NE(text.find("http://evil.example/banners.txt"), std::string::npos);
  EXPECT_EQ(Window.Calls, std::vector<std::string>{"SetBannersEnabled 1"});
}

// Fills the account set-up as a user would and presses OK.
void FillAccount(QDialog& dialog, const char* password = "Secret-1") {
  // The cast is unchecked, so this helper may only be used on the options dialog.
  auto& form = static_cast<TConfigForm&>(dialog);
  form.edtName->setText("Ada Fairweather");
  // The blanks are deliberate input: both the returned account and the record inside it are
  // expected to hold "ada".
  form.edtUserName->setText(" ada ");
  form.edtDesc->setText("Research");
  form.edtEmail->setText("ada@example.com");
  form.edtPassword->setText(password);
  form.edtRetypePassword->setText(password);
}

TEST_F(SessionSteps, TheFirstAdministratorIsSetUpThroughTheOptionsDialog) {
  Window.Settings_.AutoLogin = true;  // left on by an earlier run: the set-up turns it off
  std::string caption;
  bool billing = false;
  // Title and visibility are read while the dialog is open, because a closed dialog's fields no
  // longer count as visible.
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    billing = static_cast<TConfigForm&>(dialog).editBillingUnitCost->isVisible();
    FillAccount(dialog);
    return static_cast<int>(QDialog::Accepted);
  });
  TFirstUser account;
  ASSERT_TRUE(Steps.CreateFirstUser(kFirstUserAdministrator, account));
  EXPECT_EQ(caption, "Administration User Configuration");
  EXPECT_TRUE(billing);
  EXPECT_EQ(Window.Calls, std::vector<std::string>{"HideStatusWindow"});
  EXPECT_FALSE(Window.Settings_.AutoLogin);
  EXPECT_EQ(account.UserName, "ada");
  EXPECT_EQ(account.Password, "Secret-1");
  // The record is unpacked with the reader the server's side of the format needs, so the test
  // checks what would be sent and not the dialog's fields.
  TEnumUser sent;
  ASSERT_TRUE(LoadBlockFromStr(account.UserRecord, TEnumUser::Tag,
                               [&sent](TStream& s, uint16_t v) { sent.ReadFromStream(s, v); }));
  EXPECT_EQ(sent.UserName, "ada");
  EXPECT_EQ(sent.FullName, "Ada Fairweather");
  EXPECT_EQ(sent.Description, "Research");
  EXPECT_EQ(sent.Email, "ada@example.com");
  // Nothing in the form was set for this; the value comes from the set-up itself.
  EXPECT_EQ(sent.SnippetConfig.AnnotatePrompt, 1);

  // A guest: its own caption, no billing charge; Cancel gives nothing.
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    billing = static_cast<TConfigForm&>(dialog).editBillingUnitCost->isVisible();
    return static_cast<int>(QDialog::Rejected);
  });
  TFirstUser none;
  EXPECT_FALSE(Steps.CreateFirstUser(kFirstUserGuest, none));
  EXPECT_EQ(caption, "Guest User Configuration");
  EXPECT_FALSE(billing);
  // After Cancel the account stays as it was passed in, so a caller that ignored the result would
  // hold no half-filled record.
  EXPECT_TRUE(none.UserRecord.empty());
}

TEST_F(SessionSteps, TheSetUpDialogCanBeCancelledFromOutside) {
  // The connection closes while the set-up is open: the machine cancels it.
  AnswerNextModal([&](QDialog& dialog) {
    FillAccount(dialog);
    // Closes the dialog from inside its own modal run. The Accepted returned afterwards must not
    // count, or an account would be made for a connection that is gone.
    Steps.CancelFirstUserDialog();
    return static_cast<int>(QDialog::Accepted);  // too late: the dialog is closed already
  });
  TFirstUser account;
  EXPECT_FALSE(Steps.CreateFirstUser(kFirstUserAdministrator, account));
  // The dialog has already been destroyed or closed by now, so the steps must not still act on it.
  Steps.CancelFirstUserDialog();  // nothing open: nothing happens
}

}  // namespace
