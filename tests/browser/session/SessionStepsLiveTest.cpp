// The first-user set-up against the real project server in this process,
// over loopback with the real client API: on a fresh data folder the
// server asks for its first administrator, the set-up's account is sent
// with flags 0 and logs on; a guest account is set up with flags 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "FakeSessionWindow.h"
#include "browser/session/SessionSteps.h"
#include "collab/FConfig.h"
#include "core/OCmdLine.h"
#include "platform/Paths.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CPassEdit.h"

namespace {

// The client API, keeping the flags of every account set-up it sends and
// the operation number of every request that reached the connection.
class TSetUpRecordingClient : public TBrowserClient {
 public:
  void LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) override {
    SentFlags.push_back(aFlags);
    TBrowserClient::LogonNewUser(userBlob, password, aFlags);
  }
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet) Operations.push_back(packet->Function());
    return TBrowserClient::Send(packet);
  }
  std::vector<int> SentFlags;
  std::vector<int> Operations;
};

// A window's connection and client API on one hub, with what the machine
// would hand the session steps: the logon questions and answers.
class TLiveWindowClient {
 public:
  TLiveWindowClient() {
    testsupport::WireClient(fHub, fRpc, Api, [this](const TDoErrorRec&) { Closed = true; });
    fHub.AddHook(chLogon, MakeHookFn(this, &kTag, [this](int32_t code, intptr_t, const std::string& text) {
                   Codes.push_back(code);
                   if (code == 0x8008) UserText = text;
                 }));
    fHub.AddHook(chServerConfig, MakeHookFn(this, &kTag, [this](int32_t code, intptr_t, const std::string& text) {
                   if ((code & 0xFF00) == 0) LoadBlockFromStr(text, TServerConfig::Tag, [this](TStream& s, uint16_t v) {
                     Api.ServerConfig.ReadFromStream(s, v);
                   });
                 }));
  }
  ~TLiveWindowClient() {
    if (Api.Connection()) Api.SetRPC(nullptr);
    fRpc.Disconnect();
  }
  // Waits for the next logon message; its code (0 on a time-out or close).
  int32_t Next() {
    const size_t seen = fTaken;
    testsupport::Pump([&] { return Codes.size() > seen || Closed; });
    return Codes.size() > seen ? Codes[fTaken++] : 0;
  }
  void Connect(const std::string& address) { fRpc.Connect(address); }

 private:
  // Declared ahead of the client so it outlives it: the client's replicas
  // unhook themselves from it as they are destroyed.
  THooks fHub{MainHubFirst, MainHubLast};

 public:
  TSetUpRecordingClient Api;
  std::vector<int32_t> Codes;
  std::string UserText;
  bool Closed = false;

 private:
  static inline const char kTag = 0;
  TRPC fRpc;
  size_t fTaken = 0;
};

void FillNewAccount(QDialog& dialog, const char* fullName, const char* login, const char* password) {
  auto& form = static_cast<TConfigForm&>(dialog);
  form.edtName->setText(fullName);
  form.edtUserName->setText(login);
  form.edtDesc->setText("Testing");
  form.edtEmail->setText("tester@example.com");
  form.edtPassword->setText(password);
  form.edtRetypePassword->setText(password);
}

class SessionStepsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Inside the test program's own data folder, which goes with it.
    static const std::string root = std::getenv("CORVALLUMEN_HOME") ? std::getenv("CORVALLUMEN_HOME") : "/tmp";
    static int counter = 0;
    ASSERT_TRUE(testsupport::UseDataFolder(JoinPath(root, "sessionlive" + std::to_string(++counter))));
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    Server = std::make_unique<TBrowserServer>();
    ASSERT_TRUE(testsupport::StartServer(*Server)) << LastErr().Text;
  }
  void TearDown() override {
    Server.reset();
    CmdLine().UseProcessArguments();
    EXPECT_EQ(ClearModalAnswers(), 0u);
  }
  // The set-up filled in as a user would; then what the machine does with
  // its answer: it sends the account, and the server's logon answer goes
  // to AfterLogon. False at the first step that fails.
  bool CreateAndLogOn(TSessionSteps& steps, sessiontest::TFakeSessionWindow& window, TLiveWindowClient& client,
                      int mode, const char* fullName, const char* login, const char* password) {
    window.Config = client.Api.ServerConfig;
    AnswerNextModal([=](QDialog& dialog) {
      FillNewAccount(dialog, fullName, login, password);
      return static_cast<int>(QDialog::Accepted);
    });
    TFirstUser account;
    if (!steps.CreateFirstUser(mode, account)) return false;
    client.Api.LogonNewUser(account.UserRecord, account.Password, static_cast<uint16_t>(mode));
    window.Fields = {true, "", account.UserName, account.Password};
    return client.Next() == 0x8008 && steps.AfterLogon(0, client.UserText);
  }

  // Asked of the server, on its thread.
  bool IsAdministrator(int32_t userId) {
    bool administrator = false;
    Server->RunInThread([&] {
      administrator = Server->IsAdministrator(userId);
      return 1;
    });
    return administrator;
  }

  std::string Address;
  std::unique_ptr<TBrowserServer> Server;
};

TEST_F(SessionStepsLive, TheFirstUserSetUpCreatesTheAdministratorAndLogsOn) {
  TLiveWindowClient client;
  sessiontest::TFakeSessionWindow window;
  window.Settings_.AutoLogin = true;
  TSessionSteps steps(window);
  client.Connect(Address);
  ASSERT_EQ(client.Next(), 0x8308) << "a fresh data folder asks for its administrator";

  ASSERT_TRUE(CreateAndLogOn(steps, window, client, kFirstUserAdministrator, "Ada Fairweather", "ada", "Admin-Pw1"));
  EXPECT_EQ(client.Api.SentFlags, std::vector<int>{0});
  EXPECT_EQ(std::count(client.Api.Operations.begin(), client.Api.Operations.end(), 62), 1);
  EXPECT_EQ(window.User.UserName, "ada");
  EXPECT_EQ(window.User.FullName, "Ada Fairweather");
  EXPECT_EQ(window.Settings_.Username, "ada");
  EXPECT_FALSE(window.Settings_.AutoLogin);  // the set-up never turns it on
  TSettings stored;
  stored.Load();
  EXPECT_EQ(stored.Password, "");  // not remembered without automatic logon

  EXPECT_TRUE(IsAdministrator(window.User.Id));

  // The account logs on again with the password it was made with.
  testsupport::TLiveClient again;
  EXPECT_TRUE(again.ConnectAndLogon(Address, "ada", "Admin-Pw1"));
}

TEST_F(SessionStepsLive, AGuestSetUpSendsFlagsTwo) {
  {
    testsupport::TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "admin", "pw"));
  }
  Server->RunInThread([&] {
    Server->Config->Flags |= scfAllowGuests;
    Server->EnsureGuestGroup();
    Server->EnsureGuestUser();
    TEnumUser* guest = nullptr;
    if (Server->FindUser("guest", Server->Config->ServerId, guest)) {
      Server->SetUserPassword(guest->Id, "");  // any password invites
      Server->ReleaseUser(guest);
    }
    return 1;
  });

  TLiveWindowClient client;
  sessiontest::TFakeSessionWindow window;
  TSessionSteps steps(window);
  client.Connect(Address);
  ASSERT_EQ(client.Next(), 0x8108);
  client.Api.Logon("guest", "anything", "");
  ASSERT_EQ(client.Next(), 0x8508) << "the guest template invites an account";

  ASSERT_TRUE(CreateAndLogOn(steps, window, client, kFirstUserGuest, "Gus Visitor", "gus", "Guest-Pw1"));
  EXPECT_EQ(client.Api.SentFlags, std::vector<int>{2});
  EXPECT_EQ(std::count(client.Api.Operations.begin(), client.Api.Operations.end(), 62), 1);
  EXPECT_EQ(window.User.UserName, "gus");
  EXPECT_FALSE(IsAdministrator(window.User.Id));
}

}  // namespace
