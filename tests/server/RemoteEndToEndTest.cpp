// Remote operations end to end over loopback TLS, with cvclient processes as
// the clients:
//   - ClientTool: cvclient against a scripted server on the test thread (the
//     real listener and stub table, a session that records each call), which
//     shows what the tool itself does: the session handle it takes, how it
//     writes each field type, its waits, and how it ends;
//   - RemoteEndToEnd: cvclient against the cvserver program on a fresh
//     database: connect, the first administrator, logon and logoff, echo,
//     and one client seeing another's connection record change.
#include <chrono>

#include "ClientProcess.h"
#include "ServerTestUtil.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumUser.h"
#include "core/records/RPCInfo.h"
#include "rpc/BrowserClient.h"
#include "rpc/CatalogueCalls.h"
#include "rpc/RPCListener.h"
#include "rpc/ServerStubs.h"

using namespace servertest;

namespace {

std::string Loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

template <class R>
std::string RecordBytes(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}
template <class R>
bool ReadRecord(const std::string& text, R& rec) {
  return LoadBlockFromStr(text, R::Tag, [&rec](TStream& s, uint16_t v) { rec.ReadFromStream(s, v); });
}

void SendServerMessage(TRPC& connection, int32_t code, int32_t value, const std::string& text) {
  auto p = TRPCData::Create(pkNotification | kServerMessageFunction, 0);
  p->PutI32(code);
  p->PutI32(value);
  p->PutString(text);
  connection.Notify(p);
}

// ---------------------------------------------------------------------------
// The scripted server

// Records every call; answers Echo as the server does.
class TEchoingSession : public catalogue::TRecordingClient {
 public:
  TRPC* Connection = nullptr;
  void Echo(int32_t code, int32_t value, const std::string& text) override {
    TRecordingClient::Echo(code, value, text);
    if (Connection) SendServerMessage(*Connection, code, value, text);
  }
};

// A listener on the test thread with the real stub table. A hello gets the
// server information (with Build and the session handle), then the key
// packet; requests reach the session only under its handle.
struct TScriptedServer {
  static constexpr uint32_t kHandle = 0x5A17;

  THooks Hub{ServerHubFirst, ServerHubLast};
  std::unique_ptr<TRPCServer> Listener = std::make_unique<TRPCServer>(&Hub);
  TEchoingSession Session;
  uint16_t Build = kClientBuild;
  std::vector<TRPCClientInfo> Hellos;
  std::vector<uint32_t> Contexts;  // the context of every request that named a session
  std::vector<uint32_t> Closed;
  int Port = 0;

  TScriptedServer() {
    TStubServices services;
    services.Connect = [this](TRPC& c, const std::string& hello) {
      TRPCClientInfo info;
      info.FromHello(hello);
      Hellos.push_back(info);
      Session.Connection = &c;
      Listener->AddClient(kHandle);
      TRPCServerInfo server;
      server.ComputerName = "scripted";
      server.ProductName = kProductName;
      server.FormatVersion = kRecordVersion;
      server.Build = Build;
      server.Session = kHandle;
      SendServerMessage(c, chConnect, 0, RecordBytes(server));
      SendServerMessage(c, 0x8308, 0, "");
      c.SendKey(Listener->KeyText());
    };
    services.Session = [this](TRPC& c, uint32_t context) -> IBrowserClient* {
      Contexts.push_back(context);
      return c.IsValidClient(context) ? &Session : nullptr;
    };
    services.CloseSession = [this](TRPC&, uint32_t context) { Closed.push_back(context); };
    Listener->SetHandlers(0, kServerStubCount - 1, MakeServerStubs(services));
  }
  ~TScriptedServer() { Listener.reset(); }

  bool Start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Port = loopback::FreePort();
      Listener->SetPorts(Loopback(Port));
      if (Listener->Start()) return true;
    }
    return false;
  }
  std::string Address() const { return Loopback(Port); }
  TRPC* Connection() const { return Listener->Connections().empty() ? nullptr : Listener->Connections()[0].get(); }
};

class ClientTool : public ServerTest {
 protected:
  // Starts the scripted server and one client, and waits for its session.
  void Open() {
    ASSERT_TRUE(Server.Start());
    Peer = std::make_unique<TClientProcess>(JoinPath(Home, "client"));
    ASSERT_TRUE(Client().Start(Server.Address()));
    ASSERT_TRUE(Client().WaitLine("CONNECTED")) << Client().Transcript();
    ASSERT_TRUE(Client().WaitCode(0x8308)) << Client().Transcript();
  }
  TClientProcess& Client() { return *Peer; }
  // Sends a line and waits for the session's next call.
  std::string CallOf(const std::string& line) {
    const size_t before = Server.Session.Calls.size();
    Client().Send(line);
    if (!Client().WaitFor([&] { return Server.Session.Calls.size() > before; }, 10000)) return "no call: " + Client().Transcript();
    return Server.Session.Calls[before];
  }

  TScriptedServer Server;
  std::unique_ptr<TClientProcess> Peer;  // made once the data folder exists
};

TEST_F(ClientTool, SendsTheHelloAndCarriesTheHandleFromTheServerInformation) {
  Open();
  ASSERT_EQ(Server.Hellos.size(), 1u);
  EXPECT_EQ(Server.Hellos[0].ProductName, kProductName);
  EXPECT_EQ(Server.Hellos[0].Build, kClientBuild);
  EXPECT_EQ(Server.Hellos[0].ProductId, kProductGuid);
  EXPECT_EQ(Server.Hellos[0].Session, 0u);
  EXPECT_TRUE(Client().WaitLine("SESSION 5a17"));

  // The answer comes back through the enciphered direction.
  Client().Send("Echo 0x117 5 hello");
  std::optional<TClientMsg> echoed = Client().WaitCode(0x117);
  ASSERT_TRUE(echoed) << Client().Transcript();
  EXPECT_EQ(echoed->Value, 5);
  EXPECT_EQ(echoed->Text, "hello");
  ASSERT_FALSE(Server.Contexts.empty());
  EXPECT_EQ(Server.Contexts.back(), TScriptedServer::kHandle);

  // The first lines, in order: the connection, the server information (its
  // record in hex), the handle, the administrator question.
  const std::vector<std::string>& lines = Client().Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "CONNECTED");
  EXPECT_EQ(lines[1].rfind("MSG 25 0 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "SESSION 5a17");
  EXPECT_EQ(lines[3], "MSG 8308 0 -");
}

TEST_F(ClientTool, ServersOfBuild15AndBelowGiveNoHandle) {
  struct Case {
    uint16_t Build;
    bool Handle;
  };
  for (const Case c : {Case{15, false}, Case{16, true}}) {
    SCOPED_TRACE(c.Build);
    TScriptedServer server;
    server.Build = c.Build;
    ASSERT_TRUE(server.Start());
    TClientProcess client(JoinPath(Home, "client" + std::to_string(c.Build)));
    ASSERT_TRUE(client.Start(server.Address()));
    ASSERT_TRUE(client.WaitCode(0x8308)) << client.Transcript();
    client.Send("Echo 0x117 1 x");
    ASSERT_TRUE(client.WaitFor([&] { return !server.Contexts.empty(); }, 10000)) << client.Transcript();
    EXPECT_EQ(server.Contexts[0], c.Handle ? TScriptedServer::kHandle : 0u);
    EXPECT_EQ(server.Session.Calls.size(), c.Handle ? 1u : 0u);
    if (!c.Handle) {
      EXPECT_TRUE(client.WaitLine("ERROR 5082"));
    }
  }
}

TEST_F(ClientTool, WritesEveryFieldTypeAsTheOperationListSays) {
  Open();
  TEnumUser user;
  user.UserName = "admin";
  user.FullName = "The Admin";
  user.Email = "a@example.test";
  std::string verify(17, '\0');
  for (int i = 0; i < 17; ++i) verify[i] = static_cast<char>(i + 1);
  const std::string verifyHex = "0102030405060708090a0b0c0d0e0f1011";
  const std::string ids = std::string("\x01\0\0\0\xff\xff\xff\xff", 8);
  using catalogue::Quoted;

  struct Case {
    std::string Line, Call;
  };
  const Case cases[] = {
      {"UserEnum 7 0 0 0 0", "UserEnum(7,0,0,0,0)"},
      {"asyncstep 7 1", "AsyncStep(7,1)"},
      {"Logon admin secret \"\"", "Logon(\"admin\",\"secret\",\"\")"},
      {"AddFolio \"two words\\t\\x41\"", "AddFolio(\"two words\\x09A\")"},
      {"OpenProject -5 0x3", "OpenProject(-5,3)"},
      {"ConnectionSetFlags 0xFFFFFFFF -1", "ConnectionSetFlags(4294967295,-1)"},
      {"DeleteUrls 4 45000.5 0.25 1,-1", "DeleteUrls(4,45000.5,0.25," + Quoted(ids) + ")"},
      {"BookmarkVerify 3 1 " + verifyHex, "BookmarkVerify(3,1," + Quoted(verify) + ")"},
      {"LogonNewUser \"user=admin,full=The Admin,email=a@example.test\" pw 0",
       "LogonNewUser(" + Quoted(RecordBytes(user)) + ",\"pw\",0)"},
      {"LogonNewUser hex:" + std::string("0a0b") + " pw 2", "LogonNewUser(\"\\x0a\\x0b\",\"pw\",2)"},
      {"AddBilling hex:4142", "AddBilling(\"AB\")"},
      // Sent only to servers above build 3: the tool took the server information.
      {"UserSearchSettings 0102", "UserSearchSettings(\"\\x01\\x02\")"},
      {"ProjectStatsGet 9 \"\"", "ProjectStatsGet(9,\"\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(CallOf(c.Line), c.Call) << c.Line;

  // Lines that cannot be run are answered with ERROR and send nothing.
  const char* bad[] = {
      "Echo x 5 hi",         "UserEnum 7 0",      "NoSuchOperation 1", "AsyncStep 7 256",
      "Echo 1 2 \"unclosed", "OpenProject 1 -1",  "UserDelete 1",      "ToursEnum 1 2 3 4",
      "LogonNewUser \"user=a,size=3\" pw 0",      "BookmarkVerify 1 1 0g",
      "SendMessage 1 2 x",   "DeleteUrls 1 0 0 1,x",
  };
  for (const char* line : bad) Client().Send(line);
  EXPECT_EQ(CallOf("AsyncCancel 11"), "AsyncCancel(11)");
  size_t errors = 0;
  for (const std::string& line : Client().Lines()) errors += line.rfind("ERROR ", 0) == 0;
  EXPECT_EQ(errors, std::size(bad)) << Client().Transcript();
}

TEST_F(ClientTool, AWaitHoldsTheLinesAfterItUntilItsMessageComes) {
  Open();
  Client().Send("wait 0x305 10000");
  Client().Send("Echo 0x117 9 after");
  EXPECT_FALSE(Client().WaitFor([&] { return !Server.Session.Calls.empty(); }, 300));
  ASSERT_NE(Server.Connection(), nullptr);
  SendServerMessage(*Server.Connection(), 0x305, 0, "");
  EXPECT_TRUE(Client().WaitLine("WAITED 0x305")) << Client().Transcript();
  EXPECT_TRUE(Client().WaitCode(0x117)) << Client().Transcript();

  // A channel takes any code of it; one arrival satisfies one wait only; a
  // wait that sees nothing times out and the lines after it run.
  SendServerMessage(*Server.Connection(), 0x0122, 0, "");
  Client().Send("wait 34 10000");
  EXPECT_TRUE(Client().WaitLine("WAITED 34")) << Client().Transcript();
  Client().Send("wait 34 100");
  EXPECT_TRUE(Client().WaitLine("TIMEOUT 34")) << Client().Transcript();
  Client().Send("sleep 50");
  EXPECT_EQ(CallOf("AsyncCancel 3"), "AsyncCancel(3)");
}

TEST_F(ClientTool, QuitEndsTheSessionAndTheProgram) {
  Open();
  EXPECT_TRUE(Client().Quit()) << Client().Transcript();
  // The tool's process ending closes the connection; a busy machine can take
  // a while to run the end of it.
  EXPECT_TRUE(WaitFor(
      [&] {
        ProcessMessages(5);
        return !Server.Closed.empty();
      },
      60000))
      << Client().Transcript();
  ASSERT_EQ(Server.Closed.size(), 1u);
  EXPECT_EQ(Server.Closed[0], TScriptedServer::kHandle);
}

TEST_F(ClientTool, AClosedConnectionIsReportedAndLaterRequestsAreDropped) {
  Open();
  ASSERT_NE(Server.Connection(), nullptr);
  Server.Connection()->Disconnect();
  std::optional<std::string> closed = Client().WaitLine("CLOSED ");
  ASSERT_TRUE(closed) << Client().Transcript();
  EXPECT_EQ(closed->rfind("CLOSED 1012 ", 0), 0u) << *closed;
  Client().Send("wait closed 100");
  EXPECT_TRUE(Client().WaitLine("WAITED closed"));
  Client().Send("Echo 1 2 x");
  EXPECT_TRUE(Client().WaitLine("DROPPED 120")) << Client().Transcript();
}

// ---------------------------------------------------------------------------
// Against the server program

class RemoteEndToEnd : public ServerTest {
 protected:
  // cvserver on this test's data folder (cheapest password hashing).
  void StartServerProcess() {
    // The process picks a free port, and another when one was taken first.
    Process = std::make_unique<testsupport::TServerProcess>(Home);
    ASSERT_TRUE(Process->Start()) << Process->Err();
    Port = Process->Port();
  }
  std::unique_ptr<TClientProcess> NewClient(const std::string& name) {
    auto client = std::make_unique<TClientProcess>(JoinPath(Home, name));
    EXPECT_TRUE(client->Start(Loopback(Port)));
    return client;
  }
  // A client whose connect has been answered with `question` (0x8308 or 0x8108).
  std::unique_ptr<TClientProcess> Connected(const std::string& name, int32_t question) {
    auto client = NewClient(name);
    EXPECT_TRUE(client->WaitCode(question)) << client->Transcript();
    return client;
  }
  // The first administrator, logged on.
  std::unique_ptr<TClientProcess> FirstAdministrator() {
    auto admin = Connected("admin", 0x8308);
    admin->Send("LogonNewUser user=admin,full=Admin secret 0");
    EXPECT_TRUE(admin->WaitCode(0x8008)) << admin->Transcript();
    return admin;
  }

  std::unique_ptr<testsupport::TServerProcess> Process;
  int Port = 0;
};

TEST_F(RemoteEndToEnd, AnEmptyDatabaseAnswersTheHelloWithInfoConfigurationAndTheAdministratorQuestion) {
  StartServerProcess();
  auto client = NewClient("c");
  ASSERT_TRUE(client->WaitCode(0x8308)) << client->Transcript();
  const std::vector<TClientMsg> msgs = client->Messages();
  ASSERT_GE(msgs.size(), 3u) << client->Transcript();
  EXPECT_EQ(msgs[0].Code, chConnect);
  EXPECT_EQ(msgs[1].Code, chServerConfig);
  EXPECT_EQ(msgs[2].Code, 0x8308);
  TRPCServerInfo info;
  ASSERT_TRUE(ReadRecord(msgs[0].Text, info));
  EXPECT_EQ(info.ProductName, kProductName);
  EXPECT_GT(info.Build, 15);
  EXPECT_NE(info.Session, 0u);
  EXPECT_EQ(client->Session(), info.Session);
  EXPECT_TRUE(client->Quit()) << client->Transcript();
}

TEST_F(RemoteEndToEnd, TheFirstAdministratorIsCreatedAndLogsOnAndOff) {
  StartServerProcess();
  auto admin = Connected("admin", 0x8308);
  admin->Send("LogonNewUser user=admin,full=Admin secret 0");
  std::optional<TClientMsg> logon = admin->WaitCode(0x8008);
  ASSERT_TRUE(logon) << admin->Transcript();
  TEnumUser user;
  ASSERT_TRUE(ReadRecord(logon->Text, user));
  EXPECT_EQ(user.UserName, "admin");
  EXPECT_EQ(user.FullName, "Admin");
  EXPECT_NE(user.Id, 0);
  admin->Send("Logoff");
  std::optional<TClientMsg> off = admin->WaitCode(0x8208);
  ASSERT_TRUE(off) << admin->Transcript();

  // Now the database has an administrator: the next client is asked to log on.
  auto second = Connected("second", 0x8108);
  struct Case {
    std::string Line;
    int32_t Code;
    uint16_t Error;
  };
  const Case cases[] = {
      {"Logon admin wrong \"\"", 0x8108, 2107},
      {"Logon nobody secret \"\"", 0x8108, 2106},
      {"Logon admin secret \"\"", 0x8008, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    second->Send(c.Line);
    std::optional<TClientMsg> answer = second->WaitMsg([](const TClientMsg& m) { return (m.Code & 0xFF) == chLogon; });
    ASSERT_TRUE(answer) << second->Transcript();
    EXPECT_EQ(answer->Code, c.Code);
    if (c.Error) {
      TDoErrorRec error;
      ASSERT_TRUE(StrToErrorRec(answer->Text, error));
      EXPECT_EQ(error.Code, c.Error);
      EXPECT_EQ(answer->Value, c.Error);
    }
  }
  EXPECT_TRUE(second->Quit()) << second->Transcript();
  EXPECT_TRUE(admin->Quit()) << admin->Transcript();
}

TEST_F(RemoteEndToEnd, EchoComesBackUnchangedWithoutALogon) {
  StartServerProcess();
  auto client = Connected("c", 0x8308);
  client->Send("Echo 0x0117 5 \"hello \\x00\\xff\"");
  std::optional<TClientMsg> echoed = client->WaitCode(0x0117);
  ASSERT_TRUE(echoed) << client->Transcript();
  EXPECT_EQ(echoed->Value, 5);
  EXPECT_EQ(echoed->Text, std::string("hello \0\xff", 8));
}

TEST_F(RemoteEndToEnd, AClientSeesAnotherClientsConnectionRecordChange) {
  StartServerProcess();
  auto admin = FirstAdministrator();
  admin->Send("ConnectionEnum 34 0");
  ASSERT_TRUE(admin->WaitMsg([](const TClientMsg& m) { return (m.Code & 0xFFFF) == (scChunk | chConnections); }))
      << admin->Transcript();

  auto other = Connected("other", 0x8108);
  const uint32_t otherSession = other->Session();
  ASSERT_NE(otherSession, 0u);
  other->Send("Logon admin secret \"\"");
  ASSERT_TRUE(other->WaitCode(0x8008)) << other->Transcript();

  // A change of the other session's record that carries its logged-on user.
  std::optional<TClientMsg> change = admin->WaitMsg([&](const TClientMsg& m) {
    if ((m.Code & 0xFF) != chConnections || ((m.Code & 0xFF00) != scAdded && (m.Code & 0xFF00) != scChanged)) return false;
    TEnumConnection rec;
    return ReadRecord(m.Text, rec) && rec.Session == otherSession && rec.UserId != 0;
  });
  ASSERT_TRUE(change) << admin->Transcript();
  EXPECT_EQ(change->Value, 34);  // the request id of the enumeration
}

}  // namespace
