// The connection machine against the program's own server in this process,
// over loopback TLS, through the real connection and client API: only the
// window's session operations are stand-ins (scripted dialogs).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "browser/session/ConnectionAdapters.h"
#include "browser/session/ConnectionMachine.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "platform/Registry.h"
#include "testsupport/InProcessServer.h"

namespace {

constexpr int kLiveWaitMs = 60000;
const std::vector<int> kBarredEnd = {csDisconnectingToClose, csClosing};

// The window's session operations as far as the machine needs them live:
// the client API joins and leaves the connection; dialogs answer from a script.
class TLiveSessionPort : public ISessionPort {
 public:
  TLiveSessionPort(TRPC& rpc, TBrowserClient& api) : fRpc(rpc), fApi(api) {}

  bool ShowLogonDialog(TLogonChoice& choice) override {
    ++LogonDialogs;
    if (BeforeAnswer) BeforeAnswer();
    if (LogonAnswers.empty() || !LogonAnswers.front()) {
      if (!LogonAnswers.empty()) LogonAnswers.pop_front();
      return false;
    }
    choice = *LogonAnswers.front();
    LogonAnswers.pop_front();
    return true;
  }
  bool CreateFirstUser(int mode, TFirstUser& user) override {
    FirstUserModes.push_back(mode);
    if (BeforeAnswer) BeforeAnswer();
    TEnumUser record;
    record.UserName = "admin";
    record.FullName = "The Administrator";
    user = {RecordText(record), "admin", "secret"};
    return true;
  }
  bool AfterLogon(intptr_t, const std::string& text) override {
    TEnumUser user;
    if (!LoadBlockFromStr(text, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.ReadFromStream(s, v); }))
      return false;
    LoggedOnAs = user.UserName;
    return true;
  }
  void CancelSessionDialogs() override {}
  void AfterLogoff() override { ++Logoffs; }
  void AfterConnect() override {
    fApi.SetRPC(&fRpc);
    fApi.Connect();
  }
  void AfterDisconnect() override {
    AfterLogoff();
    fApi.SetRPC(nullptr);
    fRpc.Disconnect();
  }
  bool CanLogoff(bool) override { return true; }
  void CloseSecondaryForms(const std::vector<QWidget*>&) override {}
  void FreeEmailWindows() override {}
  void EndProjectJobs() override {}
  void ReportError(const TDoErrorRec& rec) override { Reports.push_back(rec); }
  void TellError(const TDoErrorRec& rec) override { Reports.push_back(rec); }
  void BeginModal() override {}
  void EndModal() override {}
  void ShowStatusWindow() override {}
  void HideStatusWindow() override {}
  void SetStatusWindow(const std::string&, bool, bool) override {}
  void CloseWindow() override { Closed = true; }

  std::deque<std::optional<TLogonChoice>> LogonAnswers;
  std::function<void()> BeforeAnswer;  // what the user does before answering a dialog
  int LogonDialogs = 0;
  std::vector<int> FirstUserModes;
  std::string LoggedOnAs;
  int Logoffs = 0;
  std::vector<TDoErrorRec> Reports;
  bool Closed = false;

 private:
  TRPC& fRpc;
  TBrowserClient& fApi;
};

// A server of its own on a fresh data folder, and one window's worth of
// connection: hub, connection, client API, message target and machine.
class ConnectionLive : public testing::Test {
 protected:
  void StartServer(uint16_t build = 0, int logonSeconds = 0) {
    ASSERT_TRUE(testsupport::PrepareServer("connection-live"));
    if (logonSeconds) {
      TRegistry reg(HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(reg.OpenKey(kSettingsKey, true) && reg.WriteInteger("LogonSeconds", logonSeconds));
    }
    fPort = ListenPortOf(CmdLine());
    fServer = std::make_unique<TBrowserServer>();
    if (build) fServer->ServerInfo.Build = build;
    ASSERT_TRUE(testsupport::StartServer(*fServer)) << LastErr().Text;
  }
  void AddAccount(const std::string& name, const std::string& password) {
    ASSERT_EQ(fServer->RunInThread([&] {
      TEnumUser user;
      user.UserName = name;
      user.FullName = name;
      return fServer->UpdateUser(user, password, "", false) ? 1 : 0;
    }),
              1);
  }
  void TearDown() override {
    machine.reset();
    api.reset();
    rpc.reset();
    fServer.reset();
    CmdLine().UseProcessArguments();
  }
  void MakeWindow() {
    rpc = std::make_unique<TRPC>();
    api = std::make_unique<TBrowserClient>();
    rpc->SetHub(&hub);
    rpc->SetHookId(hkConnection);
    api->SetHub(&hub);
    session = std::make_unique<TLiveSessionPort>(*rpc, *api);
    connection = std::make_unique<TRpcConnectionPort>(*rpc);
    const int port = fPort;
    connection->SetLocalServer([port](std::string& bound, int& p) {
      bound = "127.0.0.1";
      p = port;
      return true;
    });
    client = std::make_unique<TBrowserClientPort>(*api);
    target = std::make_unique<TMsgTarget>([this](uint32_t msg, uintptr_t w, intptr_t) {
      if (msg == WM_CONNECTION_EVENT && machine) machine->ConnectionMessage(w);
    });
    hubPorts = std::make_unique<THubConnectionPorts>(hub, this, target->Handle());
    machine = std::make_unique<TConnectionMachine>(
        TConnectionPorts{*connection, *client, *session, *hubPorts, *hubPorts}, settings, noSwitches);
    hub.AddHook2(hkConnection, machine.get(), &TConnectionMachine::ConnectionEvent);
    hub.AddHook(chConnect, machine.get(), &TConnectionMachine::ServerEvent);
    hub.AddHook(chLogon, machine.get(), &TConnectionMachine::ServerEvent);
    static const char kStatesTag = 0, kInfoTag = 0;
    // Progress while connecting announces state 2 any number of times: left aside.
    hub.AddHook(hkLogonState, MakeHookFn(this, &kStatesTag, [this](int32_t, intptr_t data, const std::string&) {
                  if (data != csConnecting) events.push_back(static_cast<int>(data));
                }));
    hub.AddHook(hkServerInfo, MakeHookFn(this, &kInfoTag, [this](int32_t, intptr_t, const std::string&) {
                  events.push_back(218);
                }));
  }
  // The program's own server with a remembered logon.
  void StoreCredentials(const std::string& name, const std::string& password) {
    settings.UseLocalServer = true;
    settings.Username = name;
    settings.Password = password;
    settings.AutoLogin = true;
  }
  // The window is made and its start-up ends with the first step.
  void StartWindow() {
    MakeWindow();
    machine->ConnectionStep(ciStep);
  }
  bool RunUntil(const std::function<bool()>& done) { return ProcessMessagesUntil(done, kLiveWaitMs); }
  bool RunUntilLoggedOn() {
    return RunUntil([&] { return machine->State() == csLoggedOn || session->Closed; }) &&
           machine->State() == csLoggedOn;
  }
  static int ListenPortOf(const TCmdLine& line) {
    std::string ports;
    line.FindParam("ports", 1, ports);
    return std::stoi(ports.substr(ports.rfind(':') + 1));
  }

  TSettingsValues settings;
  TCmdLine noSwitches{std::vector<std::string>{}};
  THooks hub{MainHubFirst, MainHubLast};
  std::unique_ptr<TRPC> rpc;
  std::unique_ptr<TBrowserClient> api;
  std::unique_ptr<TLiveSessionPort> session;
  std::unique_ptr<TRpcConnectionPort> connection;
  std::unique_ptr<TBrowserClientPort> client;
  std::unique_ptr<TMsgTarget> target;
  std::unique_ptr<THubConnectionPorts> hubPorts;
  std::unique_ptr<TConnectionMachine> machine;
  std::vector<int> events;  // 162's states but 2, and 218 as itself

 private:
  int fPort = 0;
  std::unique_ptr<TBrowserServer> fServer;
};

}  // namespace

// A fresh server: the administrator is set up (flags 0), the session opens,
// and closing logs off before the connection goes.
TEST_F(ConnectionLive, FreshServerSetsUpTheAdministratorAndClosesLoggedOff) {
  StartServer();
  settings.UseLocalServer = true;
  StartWindow();
  EXPECT_EQ(machine->Fields().ServerAddress, "127.0.0.1:" + std::to_string(ListenPortOf(CmdLine())));
  ASSERT_TRUE(RunUntilLoggedOn());
  EXPECT_EQ(session->FirstUserModes, std::vector<int>{kFirstUserAdministrator});
  EXPECT_EQ(session->LoggedOnAs, "admin");
  EXPECT_EQ(events, (std::vector<int>{3, 218, 3, 5, 6}));
  EXPECT_EQ(machine->Fields().Password, "secret");

  events.clear();
  machine->ConnectionStep(crLogoffAndClose);
  ASSERT_TRUE(RunUntil([&] { return session->Closed; }));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<int>(events.begin(), events.begin() + 3), (std::vector<int>{9, 11, 13}));
  EXPECT_TRUE(machine->CanClose());
  EXPECT_TRUE(session->Reports.empty());
}

TEST_F(ConnectionLive, StoredCredentialsLogOnWithoutTheDialog) {
  StartServer();
  AddAccount("ann", "right");
  StoreCredentials("ann", "right");
  StartWindow();
  ASSERT_TRUE(RunUntilLoggedOn());
  EXPECT_EQ(session->LogonDialogs, 0);
  EXPECT_EQ(session->LoggedOnAs, "ann");
  EXPECT_EQ(events, (std::vector<int>{3, 218, 3, 6}));

  // "Login..." as another user on the same server keeps the connection.
  AddAccount("bob", "pw");
  session->LogonAnswers.push_back(TLogonChoice{true, "", "bob", "pw", ""});
  events.clear();
  machine->ConnectionStep(crChangeLogon);
  ASSERT_TRUE(RunUntil([&] { return session->LoggedOnAs == "bob" || session->Closed; }));
  EXPECT_EQ(events, (std::vector<int>{7, 5, 6}));
  EXPECT_TRUE(session->Reports.empty());
}

TEST_F(ConnectionLive, ProtocolSixteenIsAccepted) {
  StartServer(16);
  settings.UseLocalServer = true;
  StartWindow();
  ASSERT_TRUE(RunUntilLoggedOn());
  EXPECT_TRUE(session->Reports.empty());
}

// Two wrong passwords are reported and asked again; the third ends with the
// window closed.
TEST_F(ConnectionLive, WrongPasswordsThenTheServerBarsTheLogon) {
  StartServer();
  AddAccount("ann", "right");
  StoreCredentials("ann", "wrong1");
  MakeWindow();
  session->LogonAnswers.push_back(TLogonChoice{true, "", "ann", "wrong2", ""});
  session->LogonAnswers.push_back(TLogonChoice{true, "", "ann", "wrong3", ""});
  machine->ConnectionStep(ciStep);
  ASSERT_TRUE(RunUntil([&] { return session->Closed; }));
  EXPECT_EQ(session->LogonDialogs, 2);
  ASSERT_EQ(session->Reports.size(), 3u);
  EXPECT_NE(session->Reports[0].Text.find("Login failed ("), std::string::npos) << session->Reports[0].Text;
  EXPECT_NE(session->Reports[0].Text.find(") - try again"), std::string::npos) << session->Reports[0].Text;
  EXPECT_NE(session->Reports[2].Text.find("Login failed 3 times in a row ("), std::string::npos)
      << session->Reports[2].Text;
  EXPECT_NE(std::search(events.begin(), events.end(), kBarredEnd.begin(), kBarredEnd.end()), events.end());
  EXPECT_EQ(session->LoggedOnAs, "");
}

// A server that announces protocol 15 is refused and the logon dialog comes next.
TEST_F(ConnectionLive, SupersededServerIsRefused) {
  StartServer(15);
  settings.UseLocalServer = true;
  MakeWindow();
  session->LogonAnswers.push_back(std::nullopt);  // the user gives up
  machine->ConnectionStep(ciStep);
  ASSERT_TRUE(RunUntil([&] { return session->Closed; }));
  ASSERT_FALSE(session->Reports.empty());
  EXPECT_EQ(session->Reports[0].Code, erSupersededServer);
  EXPECT_EQ(session->Reports[0].Text.rfind("You are attempting to connect to a superceded server version (", 0), 0u);
  EXPECT_EQ(session->LogonDialogs, 1);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(std::vector<int>(events.begin(), events.begin() + 3), (std::vector<int>{3, 218, 1}));
  EXPECT_EQ(events.back(), csClosing);
  EXPECT_TRUE(session->FirstUserModes.empty());
}

// The user stays in the logon dialog, or in the first administrator's
// set-up, longer than the server waits for a logon: the server closes the
// connection meanwhile, the dialog stays open, and its OK connects again
// and logs on with its answers, without a word about the close.
class ConnectionLiveLogonTime : public ConnectionLive {
 protected:
  void LogOnAfterTheServerClosed(const std::string& name) {
    MakeWindow();
    session->LogonAnswers.push_back(TLogonChoice{true, "", name, "right", ""});
    bool closedMeanwhile = false;
    session->BeforeAnswer = [&] {
      closedMeanwhile = ProcessMessagesUntil([&] { return rpc->State() == rsClosed; }, 30000);
      session->BeforeAnswer = nullptr;
    };
    machine->ConnectionStep(ciStep);
    ASSERT_TRUE(RunUntilLoggedOn());
    EXPECT_TRUE(closedMeanwhile) << "the server closed the waiting connection";
    EXPECT_EQ(session->LoggedOnAs, name);
    EXPECT_EQ(session->LogonDialogs + static_cast<int>(session->FirstUserModes.size()), 1) << "asked once";
    EXPECT_TRUE(session->Reports.empty()) << session->Reports.front().Text;
  }
};

TEST_F(ConnectionLiveLogonTime, TheLogonDialog) {
  StartServer(0, 1);
  AddAccount("ann", "right");
  settings.UseLocalServer = true;
  LogOnAfterTheServerClosed("ann");
}

TEST_F(ConnectionLiveLogonTime, TheFirstUserSetUp) {
  StartServer(0, 1);
  settings.UseLocalServer = true;
  LogOnAfterTheServerClosed("admin");
}

// "Login..." as another user with a wrong password: the logon dialog asks
// again on the connection, now logged off, and the user stays in it longer
// than the server waits for a logon. The server closes the connection
// meanwhile, the dialog stays open, and its OK connects again and logs on.
TEST_F(ConnectionLiveLogonTime, TheLogonDialogAfterAFailedLogonAsAnotherUser) {
  StartServer(0, 1);
  AddAccount("ann", "right");
  AddAccount("bob", "pw");
  StoreCredentials("ann", "right");
  StartWindow();
  ASSERT_TRUE(RunUntilLoggedOn());
  session->LogonAnswers.push_back(TLogonChoice{true, "", "bob", "wrong", ""});
  session->LogonAnswers.push_back(TLogonChoice{true, "", "bob", "pw", ""});
  bool closedMeanwhile = false;
  session->BeforeAnswer = [&] {
    if (session->LogonDialogs < 2) return;  // the first answer is "Login..."'s own
    closedMeanwhile = ProcessMessagesUntil([&] { return rpc->State() == rsClosed; }, 30000);
    session->BeforeAnswer = nullptr;
  };
  machine->ConnectionStep(crChangeLogon);
  ASSERT_TRUE(RunUntil([&] { return session->LoggedOnAs == "bob" || session->Closed; }));
  EXPECT_TRUE(closedMeanwhile) << "the server closed the logged-off connection";
  EXPECT_EQ(session->LoggedOnAs, "bob");
  EXPECT_EQ(machine->State(), csLoggedOn);
  EXPECT_EQ(session->LogonDialogs, 2) << "asked once more, after the wrong password";
  ASSERT_EQ(session->Reports.size(), 1u) << session->Reports.back().Text;
  EXPECT_NE(session->Reports[0].Text.find("Login failed ("), std::string::npos) << session->Reports[0].Text;
}
