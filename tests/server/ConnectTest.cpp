// A client's arrival and departure on the in-process server's listener, over
// real TLS connections on 127.0.0.1: the hello and its refusals, the key
// packet, which session a request reaches, a closed session, a lost
// connection, and the client API from hello to echo.
#include "RawRpcClient.h"
#include "SessionTestUtil.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/PeerProcess.h"
#include "rpc/RPCListener.h"
#include "rpc/orpc.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

constexpr int32_t kConnectRefused = 0x0B25;

class Connect : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::string ports;
    OnServer([&] { ports = Server->Listener->Ports(); });
    Port = std::stoi(ports.substr(ports.rfind(':') + 1));
  }

  // A hello that was taken: the messages up to the key packet, in order,
  // and the session handle the server information carries.
  struct TAccepted {
    std::vector<TRawPacket> Messages;
    uint32_t Handle = 0;
    std::string Key;
  };
  TAccepted Accept(TRawClient& client, uint16_t build = 29) {
    TAccepted out;
    EXPECT_TRUE(client.Hello(HelloInfo(build)));
    TRawPacket p;
    while (client.Next(p)) {
      if (p.Kind == pkKey) {
        out.Key = p.Text;
        break;
      }
      out.Messages.push_back(p);
    }
    TRPCServerInfo info;
    if (!out.Messages.empty() && LoadRecordText(out.Messages[0].Text, info)) out.Handle = info.Session;
    return out;
  }
  static std::vector<int32_t> Codes(const std::vector<TRawPacket>& messages) {
    std::vector<int32_t> codes;
    for (const TRawPacket& m : messages) codes.push_back(m.Code);
    return codes;
  }
  static bool SendEcho(TRawClient& client, uint32_t context, const std::string& text) {
    return client.Send(opEcho, context, [&](TRPCData& p) {
      p.PutI32(0x0117);
      p.PutI32(5);
      p.PutString(text);
    });
  }
  bool HasStatus(const std::string& text) {
    TStatusItemRec line;
    for (int i = 0; Server->StatusLines.GetItem(i, line); ++i)
      if (line.Text == text) return true;
    return false;
  }

  int Port = 0;
};

TEST_F(Connect, ARefusedHelloGetsItsReasonAndNeitherSessionNorKey) {
  struct TCase {
    const char* Scenario;
    TRPCClientInfo Info;
    uint16_t Code;
    std::string Text;
  };
  TRPCClientInfo foreign = HelloInfo();
  foreign.ProductId = kProductSecondId;
  foreign.ProductName = "Other Browser";
  const TCase cases[] = {
      {"foreign product", foreign, srverr::kForeignClient, "Other Browser client cannot connect to a Corvallumen Browser server"},
      {"protocol 15", HelloInfo(15), srverr::kClientTooOld,
       "Older Corvallumen Browser clients (test client) cannot connect to this Corvallumen Browser server (" +
           ProgramVersionText() + ").  Download a newer client"},
  };
  for (const TCase& c : cases) {
    TRawClient client(Port);
    ASSERT_TRUE(client.Ok()) << c.Scenario;
    ASSERT_TRUE(client.Hello(c.Info));
    TRawPacket p;
    ASSERT_TRUE(client.Next(p)) << c.Scenario;
    EXPECT_EQ(p.Kind, pkNotification);
    EXPECT_EQ(p.Code, kConnectRefused) << c.Scenario;
    EXPECT_EQ(p.Value, 0);
    TDoErrorRec error;
    ASSERT_TRUE(StrToErrorRec(p.Text, error));
    EXPECT_EQ(error.Code, c.Code) << c.Scenario;
    EXPECT_EQ(error.Text, c.Text) << c.Scenario;
    // Requests of a refused client reach nothing.
    client.Send(opLogoff, 0);
    client.Send(opLogoff, 1);
    EXPECT_EQ(Server->SessionCount(), 0u) << c.Scenario;

    // Had a key packet followed the refusal, it would come before this answer.
    TAccepted accepted = Accept(client, 16);
    EXPECT_EQ(Codes(accepted.Messages), (std::vector<int32_t>{chConnect, chServerConfig, kNeedsFirstAdmin})) << c.Scenario;
    EXPECT_FALSE(accepted.Key.empty()) << c.Scenario;
    client.Close();
    ASSERT_TRUE(WaitFor([&] { return Server->SessionCount() == 0; })) << c.Scenario;
  }
}

TEST_F(Connect, AnAcceptedHelloIsAnsweredInClearThenKeyed) {
  OnServer([&] { Server->Config->HttpsKey = "server secret"; });
  TRawClient client(Port);
  ASSERT_TRUE(client.Ok());
  TAccepted first = Accept(client, 16);
  ASSERT_EQ(Codes(first.Messages), (std::vector<int32_t>{chConnect, chServerConfig, kNeedsFirstAdmin}));
  EXPECT_EQ(first.Key, kDefaultRPCKeyText);

  TRPCServerInfo info;
  ASSERT_TRUE(LoadRecordText(first.Messages[0].Text, info));
  EXPECT_NE(info.Session, 0u);
  EXPECT_EQ(info.ProductId, kProductGuid);
  EXPECT_EQ(Server->SessionCount(), 1u);
  OnServer([&] { EXPECT_NE(Server->Connections.FindBySession(info.Session), nullptr); });
  TServerConfig config;
  ASSERT_TRUE(LoadRecordText(first.Messages[1].Text, config));
  EXPECT_TRUE(config.HttpsKey.empty());  // the server's secret stays on the server
  OnServer([&] { EXPECT_EQ(config.ServerId, Server->Config->ServerId); });
  EXPECT_EQ(first.Messages[2].Value, 0);
  EXPECT_TRUE(first.Messages[2].Text.empty());

  // Everything after the key travels enciphered.
  ASSERT_TRUE(SendEcho(client, first.Handle, "after the key"));
  TRawPacket echo;
  ASSERT_TRUE(client.NextMessage(echo));
  EXPECT_TRUE(client.Keyed());
  EXPECT_EQ(echo.Code, 0x0117);
  EXPECT_EQ(echo.Text, "after the key");

  // Once Administration has a member, clients are asked to log on.
  NewUser("root", "pw", true);
  TRawClient second(Port);
  ASSERT_TRUE(second.Ok());
  TAccepted later = Accept(second);
  EXPECT_EQ(Codes(later.Messages), (std::vector<int32_t>{chConnect, chServerConfig, kLogonMayStart}));
  EXPECT_FALSE(later.Key.empty());
}

// Every hello makes a session: one connection holds no more than the setting
// says. One hello more is told why and makes nothing; a session the client
// closed leaves room for a new one; the connection's sessions still work.
TEST_F(Connect, OneConnectionHoldsABoundedNumberOfSessions) {
  constexpr uint32_t kBound = 3;
  OnServer([&] { Server->Settings.SessionsPerConnection = kBound; });
  TRawClient client(Port);
  ASSERT_TRUE(client.Ok());
  std::vector<uint32_t> handles;
  for (uint32_t i = 0; i < kBound; ++i) {
    const TAccepted accepted = Accept(client);
    ASSERT_FALSE(accepted.Key.empty()) << "hello " << i;
    handles.push_back(accepted.Handle);
  }
  ASSERT_EQ(Server->SessionCount(), kBound);

  auto refusedHello = [&](TDoErrorRec& error) {
    if (!client.Hello(HelloInfo())) return false;
    TRawPacket p;
    while (client.NextMessage(p))
      if (p.Code == kConnectRefused) return StrToErrorRec(p.Text, error);
    return false;
  };
  TDoErrorRec error;
  ASSERT_TRUE(refusedHello(error));
  EXPECT_EQ(error.Code, srverr::kConnectionSessionsFull);
  EXPECT_EQ(error.Text,
            "This connection already holds 3 sessions, the most one connection may: close one of them, or connect again");
  EXPECT_EQ(Server->SessionCount(), kBound);

  // A closed session's place is free again.
  ASSERT_TRUE(client.Send(opCloseSession, handles[0]));
  ASSERT_TRUE(WaitFor([&] { return Server->SessionCount() == kBound - 1; }));
  const TAccepted again = Accept(client);
  EXPECT_FALSE(again.Key.empty()) << "the closed session's place was not given back";
  EXPECT_EQ(Server->SessionCount(), kBound);
  // The sessions the connection holds still answer.
  ASSERT_TRUE(SendEcho(client, handles[1], "still here"));
  TRawPacket echo;
  bool echoed = false;
  while (!echoed && client.NextMessage(echo)) echoed = echo.Code == 0x0117 && echo.Text == "still here";
  EXPECT_TRUE(echoed);
}

TEST_F(Connect, ARequestReachesOnlyASessionOfItsOwnConnection) {
  TRawClient a(Port), b(Port);
  ASSERT_TRUE(a.Ok() && b.Ok());
  const uint32_t handleA = Accept(a).Handle;
  const uint32_t handleB = Accept(b).Handle;
  ASSERT_NE(handleA, 0u);
  ASSERT_NE(handleB, 0u);

  // B names A's session, then no session, then its own: only the last is served.
  SendEcho(b, handleA, "stolen");
  SendEcho(b, 0, "zero");
  SendEcho(b, handleB, "own");
  TRawPacket p;
  ASSERT_TRUE(b.NextMessage(p));
  EXPECT_EQ(p.Text, "own");
  SendEcho(a, handleA, "a");
  ASSERT_TRUE(a.NextMessage(p));
  EXPECT_EQ(p.Text, "a");

  // CloseSession frees B's session once; the second is dropped.
  b.Send(opCloseSession, handleB);
  b.Send(opCloseSession, handleB);
  const uint32_t renewed = Accept(b).Handle;  // served after both
  EXPECT_NE(renewed, 0u);
  EXPECT_NE(renewed, handleB);
  EXPECT_EQ(Server->SessionCount(), 2u);
  OnServer([&] {
    EXPECT_EQ(Server->Connections.FindBySession(handleB), nullptr);
    EXPECT_FALSE(Server->Listener->IsValidClient(handleB));
  });
  SendEcho(b, handleB, "old handle");
  SendEcho(b, renewed, "new handle");
  ASSERT_TRUE(b.NextMessage(p));
  EXPECT_EQ(p.Text, "new handle");
}

TEST_F(Connect, ALostConnectionFreesItsSessionAndNamesALoggedOnUser) {
  NewUser("ann", "pw");
  const std::string lost = "Error 2159: Connection from 127.0.0.1 lost whilst ann Full logged on";
  for (bool loggedOn : {false, true}) {
    TRawClient client(Port);
    ASSERT_TRUE(client.Ok());
    const uint32_t handle = Accept(client).Handle;
    if (loggedOn) {
      client.Send(opLogon, handle, [](TRPCData& p) {
        p.PutString("ann");
        p.PutString("pw");
        p.PutString("");
      });
      // Read to the last logon message, so the close does not cut a write short.
      TRawPacket p;
      ASSERT_TRUE(client.NextMessage(p));
      ASSERT_EQ(p.Code, kLogonUser);
      while (p.Code != chBackupConfig) ASSERT_TRUE(client.NextMessage(p));
    }
    client.Close();
    ASSERT_TRUE(WaitFor([&] { return Server->SessionCount() == 0; })) << loggedOn;
    OnServer([&] { EXPECT_EQ(Server->Connections.FindBySession(handle), nullptr); });
    EXPECT_EQ(HasStatus(lost), loggedOn);
    EXPECT_EQ(HasStatus("User ann Full logged off"), loggedOn);
  }
}

// The client API on a real connection: hello, the first administrator,
// logoff, logon, an echo through the enciphered direction, and its close.
TEST_F(Connect, TheClientApiMakesTheFirstAdministratorAndTalksToTheServer) {
  THooks hub(MainHubFirst, MainHubLast);
  peer::THookTape tape(hub, {chConnect, chServerConfig, chLogon, chFolioBilling, chSearchSettings, chBackupConfig,
                            chError, chBookmarkProps});
  TRPC rpc;
  rpc.SetHub(&hub);
  rpc.SetHookId(hkConnection);
  TBrowserClient client;
  client.SetHub(&hub);
  client.SetRPC(&rpc);
  ASSERT_TRUE(rpc.Connect("127.0.0.1:" + std::to_string(Port)));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return rpc.State() == rsConnected; }, 15000));

  auto codes = [&] {
    std::vector<int32_t> out;
    for (const peer::THubEvent& e : tape.Events) out.push_back(e.Code);
    return out;
  };
  auto waitFor = [&](int32_t code, size_t count = 1) {
    return ProcessMessagesUntil([&] { return tape.Count(code) >= count || tape.Count(chError) > 0; }, 15000) &&
           tape.Count(code) >= count;
  };

  client.Connect();
  ASSERT_TRUE(waitFor(kNeedsFirstAdmin));
  EXPECT_EQ(codes(), (std::vector<int32_t>{chConnect, chServerConfig, kNeedsFirstAdmin}));
  TRPCServerInfo info;
  ASSERT_TRUE(LoadRecordText(tape.Events[0].Text, info));
  client.SessionHandle = info.Session;

  TEnumUser admin;
  admin.UserName = "admin";
  admin.FullName = "Ada Admin";
  tape.Events.clear();
  client.LogonNewUser(RecordText(admin), "s3cret", 0);
  ASSERT_TRUE(waitFor(chBackupConfig));
  EXPECT_EQ(codes(), (std::vector<int32_t>{kLogonUser, kFolioBillingLists, chBackupConfig}));
  TEnumUser me;
  ASSERT_TRUE(LoadRecordText(tape.Events[0].Text, me));
  EXPECT_EQ(me.UserName, "admin");
  int32_t adminId = me.Id;
  bool isAdmin = false;
  OnServer([&] { isAdmin = Server->IsAdministrator(adminId); });
  EXPECT_TRUE(isAdmin);
  EXPECT_TRUE(HasStatus("New administrator Ada Admin logged on"));

  tape.Events.clear();
  client.Logoff();
  ASSERT_TRUE(waitFor(kLoggedOff));
  client.Logon("admin", "s3cret", "");
  ASSERT_TRUE(waitFor(chBackupConfig));
  EXPECT_EQ(codes(), (std::vector<int32_t>{kLoggedOff, kLogonUser, kFolioBillingLists, chSearchSettings, chBackupConfig}));
  // A user on 127.0.0.1 is never one from another computer.
  EXPECT_EQ(Server->GetRemoteUsers(nullptr), 0);

  client.Echo(0x0117, 5, "round trip");
  ASSERT_TRUE(waitFor(0x0117));
  const peer::THubEvent* echo = tape.Last(0x0117);
  EXPECT_EQ(echo->Data, 5);
  EXPECT_EQ(echo->Text, "round trip");
  EXPECT_EQ(tape.Count(chError), 0u);

  client.SetRPC(nullptr);  // closes the session
  EXPECT_TRUE(WaitFor([&] { return Server->SessionCount() == 0; }));
  EXPECT_TRUE(HasStatus("User Ada Admin logged off"));
}

}  // namespace
