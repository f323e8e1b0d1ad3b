// The whole main window in the test process, with its own server on a
// temporary data folder and a free loopback port: the first-user set-up, a
// logon with stored credentials, wrong passwords, a superseded server, the
// change of logon and the close while logged on, as the user would meet them.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "WindowFirstUser.h"
#include "WindowTestSupport.h"
#include "browser/session/ConnectionMachine.h"
#include "browser/session/flogonuser.h"
#include "browser/window/WindowSession.h"
#include "collab/FConfig.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/ServerProcess.h"
#include "ui/controls/CPassEdit.h"
#include "ui/forms/FBase.h"

namespace {

// Takes the window through whole sessions: start, logon, refusal, change of server and close. Two
// hooks write the announced states and the server's information into one list, Events, in the
// order they come, for the tests to compare. Dialogs are answered from a queue, so answers have to
// be queued in the order the dialogs will open and before the step that opens them. To start again
// on the same folder a test calls Terminate, frees the window, stores a logon and opens the next.
// The wait below bounds each poll made through RunUntil.
constexpr int kWindowLiveWaitMs = 60000;

// Answers the next modal dialog as the logon dialog: the server ("" for this
// computer's), the user and the password; notes the dialog's title.
void AnswerWindowLogon(std::vector<std::string>& seen, const std::string& user, const std::string& password,
                       const std::string& server = {}) {
  AnswerNextModal([&seen, user, password, server](QDialog& dialog) {
    auto* form = qobject_cast<TLogonForm*>(&dialog);
    seen.push_back(form ? "logon" : dialog.windowTitle().toStdString());
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->SetLocal(server.empty());
    if (!server.empty()) form->SetServer(server);
    form->SetUserName(user);
    form->editPassword->setText(QString::fromStdString(password));
    return static_cast<int>(QDialog::Accepted);
  });
}

class WindowLive : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(UseFreshWindowFolder("window-live")); }
  void TearDown() override {
    // The window goes before the leftover answers and the command line, which are shared by the
    // whole process and would otherwise reach the next test.
    Window.reset();
    ClearModalAnswers();
    CmdLine().UseProcessArguments();
  }

  // The window on the data folder in place; every state announced but 2,
  // and 218 as itself.
  void OpenWindow(uint16_t serverBuild = 0) {
    TBrowserForm::TOptions options;
    // 0 leaves the server's own build number; the number is copied since the callback runs after
    // this block, when the server starts.
    if (serverBuild) options.BeforeServerStart = [serverBuild](TBrowserServer& s) { s.ServerInfo.Build = serverBuild; };
    options.RemoteUsersWaitMs = 2000;
    Events.clear();
    Window = std::make_unique<TBrowserForm>(std::move(options));
    // Only the addresses of these are used, and as statics they stay valid while the hooks go on
    // firing after this method.
    static const char kStatesTag = 0, kInfoTag = 0;
    Window->Hooks().AddHook(hkLogonState,
                            MakeHookFn(this, &kStatesTag, [this](int32_t, intptr_t data, const std::string&) {
                              if (data != csConnecting) Events.push_back(static_cast<int>(data));
                            }));
    Window->Hooks().AddHook(hkServerInfo, MakeHookFn(this, &kInfoTag, [this](int32_t, intptr_t, const std::string&) {
                              Events.push_back(218);
                            }));
  }
  TWindowSession& Session() { return static_cast<TWindowSession&>(Window->Logic()); }
  int State() { return Window->Logic().ConnectionState(); }
  bool RunUntil(const std::function<bool()>& done) { return ProcessMessagesUntil(done, kWindowLiveWaitMs); }
  bool RunUntilState(int state) { return RunUntil([&] { return State() == state; }); }
  // The settings the next window starts from.
  static void StoreLogon(const std::string& user, const std::string& password, bool autoLogin) {
    // Loading first keeps every setting that is not assigned here as it was saved.
    TSettings settings;
    settings.Load();
    settings.UseLocalServer = true;
    settings.Username = user;
    settings.Password = password;
    settings.AutoLogin = autoLogin;
    ASSERT_TRUE(settings.Save());
  }
  // A fresh folder's first run: the administrator "admin" / "secret".
  void SetUpAdministrator() {
    AnswerNextModal([this](QDialog& dialog) {
      FirstUserTitle = dialog.windowTitle().toStdString();
      return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
    });
    AnswerAfterLogonWizard();
    OpenWindow();
    // The waits build on each other: the server is looked at once the start-up went on, and the
    // wizard's answer is used up before the test continues, or a later dialog would take it.
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_NE(Window->Server(), nullptr) << LastErr().Text << " / " << Window->LastShownBox().Text;
    ASSERT_TRUE(RunUntilState(csLoggedOn)) << FirstUserTitle << " / " << Window->LastShownBox().Text;
    ASSERT_TRUE(WaitUntilLogonOfferAnswered(*Window));
  }
  // Ends the program as the session manager would, and waits for the close.
  void Terminate() {
    Window->TerminateRequested();
    // Both are awaited, as hiding the window and reaching the final state need not happen in the
    // same step. The window object remains; the caller frees it.
    ASSERT_TRUE(RunUntil([&] { return !Window->isVisible() && State() == csClosing; }));
  }

  std::unique_ptr<TBrowserForm> Window;
  std::vector<int> Events;
  std::string FirstUserTitle;
};

}  // namespace

TEST_F(WindowLive, FreshFolderSetsUpTheAdministratorThenStoredCredentialsLogOnAlone) {
  SetUpAdministrator();
  EXPECT_EQ(FirstUserTitle, "Administration User Configuration");
  EXPECT_EQ(Events, (std::vector<int>{3, 218, 3, 5, 6}));
  EXPECT_FALSE(Window->Settings().AutoLogin);
  EXPECT_EQ(Window->Client()->User.UserName, "admin");
  // The set-up's account (sent with flags 0) is the first administrator.
  bool administrator = false;
  const int32_t adminId = Window->Client()->User.Id;
  // The check runs in the server's thread; the user id is read before, on the window's side, and
  // the result is used only after the call returns.
  Window->Server()->RunInThread([&] {
    administrator = Window->Server()->IsAdministrator(adminId);
    return 1;
  });
  EXPECT_TRUE(administrator);
  Window->show();
  Terminate();
  Window.reset();

  // Restarted with the logon stored: no dialog but the after-logon wizard.
  StoreLogon("admin", "secret", true);
  AnswerAfterLogonWizard();
  AnswerNextModal([](QDialog& dialog) {
    ADD_FAILURE() << "a dialog opened: " << dialog.windowTitle().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  OpenWindow();
  ASSERT_TRUE(RunUntilState(csLoggedOn));
  ASSERT_TRUE(WaitUntilLogonOfferAnswered(*Window));
  // The 5 of the first run is missing here, as no dialog had to supply the account.
  EXPECT_EQ(Events, (std::vector<int>{3, 218, 3, 6}));
  // One answer left means that the wizard took its own and the one that reports an unexpected
  // dialog was not used.
  EXPECT_EQ(ClearModalAnswers(), 1u);
  Events.clear();
  Window->show();
  Terminate();
  // The logoff was answered before the connection went.
  ASSERT_GE(Events.size(), 3u);
  EXPECT_EQ(std::vector<int>(Events.begin(), Events.begin() + 3), (std::vector<int>{9, 11, 13}));
}

TEST_F(WindowLive, WrongPasswordsTwiceInTheDialogThenTheWindowCloses) {
  SetUpAdministrator();
  Terminate();
  Window.reset();

  // The stored password is the first failure, and the two dialogs with wrong2 and wrong3 bring it
  // to the 3 in the refusal.
  StoreLogon("admin", "wrong1", true);
  std::vector<std::string> dialogs;
  AnswerWindowLogon(dialogs, "admin", "wrong2");
  AnswerWindowLogon(dialogs, "admin", "wrong3");
  // The refusal is told in a box the user answers, before the window closes.
  std::string refusal;
  bool closedUnderTheRefusal = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    refusal = box ? box->text().toStdString() : dialog.windowTitle().toStdString();
    closedUnderTheRefusal = !Window->isVisible();
    return static_cast<int>(QMessageBox::Ok);
  });
  std::vector<std::string> boxes;
  OpenWindow();
  Window->show();
  TSeamLog seams;
  ASSERT_TRUE(RunUntil([&] {
    const std::string& text = Window->LastShownBox().Text;
    // Polling sees the last box many times over; a text is added only when it differs from the one
    // before.
    if (!text.empty() && (boxes.empty() || boxes.back() != text)) boxes.push_back(text);
    return State() == csClosing && !Window->isVisible();
  }));
  EXPECT_EQ(dialogs, (std::vector<std::string>{"logon", "logon"}));
  EXPECT_EQ(refusal.rfind("Error 2107: Login failed 3 times in a row (", 0), 0u) << refusal;
  EXPECT_FALSE(closedUnderTheRefusal);
  ASSERT_FALSE(boxes.empty());
  // The last refusal went to the modal answer above, so each box collected here has to be one that
  // offers another try.
  for (const std::string& box : boxes) EXPECT_NE(box.find(") - try again"), std::string::npos) << box;
  // Barred: the connection is dropped, then the final state.
  const auto barred = std::find(Events.begin(), Events.end(), csDisconnectingToClose);
  ASSERT_NE(barred, Events.end());
  // barred[1] reads the entry after the one found, so that entry has to exist.
  ASSERT_NE(barred + 1, Events.end());
  EXPECT_EQ(barred[1], csClosing);
}

TEST_F(WindowLive, SupersededServerIsReportedAndTheLogonDialogFollows) {
  std::vector<std::string> dialogs;
  AnswerNextModal([&dialogs](QDialog& dialog) {
    dialogs.push_back(qobject_cast<TLogonForm*>(&dialog) ? "logon" : dialog.windowTitle().toStdString());
    return static_cast<int>(QDialog::Rejected);
  });
  // Build 15 is refused and 16, in the next test, accepted, so the two tests hold both sides of
  // the limit.
  OpenWindow(15);
  Window->show();
  ASSERT_TRUE(RunUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs, std::vector<std::string>{"logon"});
  EXPECT_NE(Window->LastShownBox().Text.find("Error 5082: You are attempting to connect to a superceded server version ("),
            std::string::npos)
      << Window->LastShownBox().Text;
  ASSERT_GE(Events.size(), 3u);
  EXPECT_EQ(std::vector<int>(Events.begin(), Events.begin() + 3), (std::vector<int>{3, 218, csNeedLogon}));
}

TEST_F(WindowLive, ServerOfProtocolSixteenIsAccepted) {
  AnswerNextModal([](QDialog& dialog) {
    return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
  });
  AnswerAfterLogonWizard();
  OpenWindow(16);
  ASSERT_TRUE(RunUntilState(csLoggedOn));
}

TEST_F(WindowLive, LogonAgainToTheSameServerKeepsTheConnection) {
  SetUpAdministrator();
  Events.clear();
  std::vector<std::string> dialogs;
  AnswerWindowLogon(dialogs, "admin", "secret");
  AnswerAfterLogonWizard();
  Window->ConnectionStep(crChangeLogon, 0, {});
  // The state is still csLoggedOn when the step begins, so the state alone could end the wait at
  // once; the dialog shows that the change has started.
  ASSERT_TRUE(RunUntil([&] { return !dialogs.empty() && State() == csLoggedOn; }));
  EXPECT_EQ(dialogs, std::vector<std::string>{"logon"});
  // No 3 and no 218 come again: the connection and the server's information are those of the first
  // logon.
  EXPECT_EQ(Events, (std::vector<int>{7, 5, 6}));
  Terminate();
}

TEST_F(WindowLive, ServerProcessKilledWhileLoggedOnClosesTheOtherWindowsAndAsksAgain) {
  testsupport::TServerProcess peer(testsupport::NewTempFolder("window-peer"));
  ASSERT_TRUE(peer.Start()) << peer.Err();
  // The switch has to be set before the window is created, so that the set-up runs against the
  // peer; TearDown restores the process's own arguments.
  CmdLine().SetArguments({testsupport::FreePortsSwitch(), "-server=" + peer.Address()});
  SetUpAdministrator();
  QDialog other;
  other.show();
  std::vector<std::string> dialogs;
  AnswerNextModal([&](QDialog& dialog) {
    dialogs.push_back(qobject_cast<TLogonForm*>(&dialog) ? "logon" : dialog.windowTitle().toStdString());
    EXPECT_FALSE(other.isVisible());  // closed before the logon is asked again
    EXPECT_EQ(State(), csNeedLogon);
    return static_cast<int>(QDialog::Rejected);
  });
  // Cleared after the set-up, so that the front entry is the first state the loss of the server
  // brings.
  Events.clear();
  peer.Kill();
  ASSERT_TRUE(RunUntil([&] { return !dialogs.empty(); }));
  EXPECT_EQ(dialogs, std::vector<std::string>{"logon"});
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.front(), csNeedLogon);
}

TEST_F(WindowLive, LogonToAnotherServerSwitchesTheConnection) {
  SetUpAdministrator();
  testsupport::TServerProcess peer(testsupport::NewTempFolder("window-other"));
  ASSERT_TRUE(peer.Start()) << peer.Err();
  Events.clear();
  std::vector<std::string> dialogs;
  // Three dialogs are expected in this order: the logon naming the peer, its first administrator,
  // the wizard.
  AnswerWindowLogon(dialogs, "admin", "secret", peer.Address());
  // The other server is new as well: its first administrator.
  AnswerNextModal([](QDialog& dialog) {
    return static_cast<int>(FillWindowFirstUser(dialog) ? QDialog::Accepted : QDialog::Rejected);
  });
  AnswerAfterLogonWizard();
  Window->ConnectionStep(crChangeLogon, 0, {});
  ASSERT_TRUE(RunUntil([&] { return !dialogs.empty() && State() == csLoggedOn; }));
  ASSERT_GE(Events.size(), 3u);
  EXPECT_EQ(std::vector<int>(Events.begin(), Events.begin() + 3),
            (std::vector<int>{csSwitchingServer, csReconnecting, csConnected}));
  EXPECT_EQ(Session().Machine()->Fields().ServerAddress, peer.Address());
  Terminate();
  // The peer is stopped after the window has closed, so that the window does not lose its server
  // on the way.
  EXPECT_TRUE(peer.Stop());
}
