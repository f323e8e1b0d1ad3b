// The server-console operations (configuration, clock, close, echo, time
// zones) and the small operations that reach every session (pointer, folio
// and billing codes): who may run them and what they send.
#include <atomic>

#include "RawRpcClient.h"
#include "SessionTestUtil.h"
#include "core/onist.h"
#include "rpc/RPCListener.h"
#include "server/ServerErrors.h"
#include "testsupport/Loopback.h"

using namespace servertest;

namespace {

// Puts console and broadcast operations to sessions on the test server, then checks both the
// messages sent and the state left behind. A test makes its sessions, runs an operation on the
// server thread through Run, and reads the caller's messages from the result and the other
// sessions' messages from their own logs. Requests to close are counted in Closes by a hook. The
// last test uses a fixture of its own: it starts the server as a separate process and speaks to it
// over a raw client.
class ServerOps : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // Installed after the base SetUp, which has to provide Server first. The hook only counts, so
    // a test can tell whether a request got through.
    OnServer([&] { Server->OnCloseRequest = [this] { ++Closes; }; });
  }
  void TearDown() override {
    SessionTest::TearDown();
    // The setter does not belong to the fixture object, so one installed by a test would otherwise
    // stay for the next test in the process. It is reset after the base teardown, when the fixture
    // is done with it.
    SetClockSetter({});
  }
  // Clearing first leaves only the messages of this piece of work in the result, not those of a
  // logon or an earlier step. Only this log is cleared: a test that also checks another session
  // must clear that log itself.
  std::vector<TMessage> Run(const std::shared_ptr<TMessageLog>& log, const std::function<void()>& work) {
    log->Clear();
    OnServer(work);
    return log->All();
  }
  // A logged-on session of a new account.
  TRecordedSession* LoggedOn(const std::string& name, bool administrator, std::shared_ptr<TMessageLog>* log) {
    const int32_t id = NewUser(name, "pw", administrator);
    TRecordedSession* session = NewSession(log);
    SetSessionUser(session, id);
    return session;
  }
  std::string ConfigText(const std::function<void(TServerConfig&)>& change) {
    TServerConfig config;
    // Starting from a copy of the live configuration keeps every field the caller does not change
    // equal to the server's, so an effect seen later comes from the changed fields. The copy is
    // taken on the server thread; the server's own record stays as it is.
    OnServer([&] { config = *Server->Config; });
    change(config);
    return RecordText(config);
  }
  // Atomic because the hook is reached from work on the server thread while the tests read the
  // count on their own.
  std::atomic<int> Closes{0};
};

// Refusal here is silent: not even an error message goes back. Silence alone could hide work that
// was done, so the ports, the folio and billing lists, the clock check and the close count are
// compared as well.
TEST_F(ServerOps, WithoutALogonOnlyEchoAnswers) {
  std::shared_ptr<TMessageLog> anonymousLog, watcherLog;
  TRecordedSession* anonymous = NewSession(&anonymousLog);
  LoggedOn("watcher", false, &watcherLog);
  std::string portsBefore, folioBefore;
  OnServer([&] {
    portsBefore = Server->Listener->Ports();
    Server->FolioBillingBlock(folioBefore);
  });
  // Names another address than the current one, so a wrongly accepted update would show up in
  // Ports.
  const std::string moved =
      ConfigText([](TServerConfig& c) { c.ServerPorts = loopback::FreeAddress(); });
  struct TCase {
    const char* Operation;
    std::function<void()> Call;
  };
  const TCase cases[] = {
      {"AddFolio", [&] { anonymous->AddFolio("F-1"); }},
      {"AddBilling", [&] { anonymous->AddBilling("B-1"); }},
      {"PointerMove", [&] { anonymous->PointerMove(1, 2); }},
      {"TimeZoneEnum", [&] { anonymous->TimeZoneEnum(5); }},
      {"ServerConfigUpdate", [&] { anonymous->ServerConfigUpdate(moved); }},
      {"TimeSync", [&] { anonymous->TimeSync(); }},
      {"ServerClose", [&] { anonymous->ServerClose(); }},
  };
  for (const TCase& c : cases) {
    // Run clears only the caller's log, so the watcher's is emptied here for each case.
    watcherLog->Clear();
    EXPECT_TRUE(Run(anonymousLog, c.Call).empty()) << c.Operation;
    EXPECT_TRUE(watcherLog->All().empty()) << c.Operation;
  }
  std::string portsAfter, folioAfter;
  // Starts as true so that the check below fails if the work that reads the real value never ran.
  bool clockCheck = true;
  OnServer([&] {
    portsAfter = Server->Listener->Ports();
    Server->FolioBillingBlock(folioAfter);
    clockCheck = Server->TimeSyncRunning();
  });
  EXPECT_EQ(portsAfter, portsBefore);
  EXPECT_EQ(folioAfter, folioBefore);
  EXPECT_FALSE(clockCheck);
  EXPECT_EQ(Closes.load(), 0);

  auto echoed = Run(anonymousLog, [&] { anonymous->Echo(0x0117, 5, "hello"); });
  ASSERT_EQ(echoed.size(), 1u);
  EXPECT_EQ(echoed[0].Code, 0x0117);
  EXPECT_EQ(echoed[0].Value, 5);
  EXPECT_EQ(echoed[0].Text, "hello");
  EXPECT_TRUE(watcherLog->All().empty());  // the echo answers its own client only
}

// A logged-on user without administrator rights gets exactly one error for each operation, unlike
// a session without a logon, which gets nothing.
TEST_F(ServerOps, TheConsoleOperationsAreForAdministratorsOnly) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* user = LoggedOn("ann", false, &log);
  const std::string renamed = ConfigText([](TServerConfig& c) { c.ServerName = "taken over"; });
  const std::string tail = ".\r\n\r\nIf required, contact your Administrator with above details.";
  struct TCase {
    std::function<void()> Call;
    std::string Text;
  };
  const TCase cases[] = {
      {[&] { user->ServerConfigUpdate(renamed); }, "Administrator [modify] privilege required for the server configuration"},
      {[&] { user->TimeSync(); }, "Administrator [modify] privilege required for the server clock"},
      {[&] { user->ServerClose(); }, "Administrator [delete] privilege required for closing the server"},
  };
  for (const TCase& c : cases) {
    auto sent = Run(log, c.Call);
    ASSERT_EQ(sent.size(), 1u) << c.Text;
    EXPECT_EQ(sent[0].Code, chError);
    EXPECT_EQ(sent[0].Value, srverr::kAdministratorRequired);
    // The error number travels in Value, while Text holds a packed record that must be unpacked
    // before its wording can be compared.
    TDoErrorRec rec;
    ASSERT_TRUE(StrToErrorRec(sent[0].Text, rec));
    EXPECT_EQ(rec.Text, c.Text + tail);
  }
  OnServer([&] {
    EXPECT_NE(Server->Config->ServerName, "taken over");
    EXPECT_FALSE(Server->TimeSyncRunning());
  });
  EXPECT_EQ(Closes.load(), 0);
}

TEST_F(ServerOps, AnAdministratorsConfigurationReachesEverySessionButKeepsTheServersIdentity) {
  std::shared_ptr<TMessageLog> adminLog, otherLog;
  TRecordedSession* admin = LoggedOn("root", true, &adminLog);
  NewSession(&otherLog);
  TGuid serverId;
  OnServer([&] {
    // Gives the server a key of its own before ConfigText copies the configuration, so the update
    // can try to replace a known value.
    Server->Config->HttpsKey = "server secret";
    serverId = Server->Config->ServerId;
  });
  const int port = loopback::FreePort();
  const std::string update = ConfigText([&](TServerConfig& c) {
    c.ServerName = "Research server";
    c.ServerPorts = "127.0.0.1:" + std::to_string(port);
    // This id and the key below must be ignored, while the name and ports from the same record
    // must be taken over.
    c.ServerId = TGuid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    c.HttpsKey = "client's key";
  });
  otherLog->Clear();
  auto sent = Run(adminLog, [&] { admin->ServerConfigUpdate(update); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, chServerConfig);
  ASSERT_EQ(otherLog->All().size(), 1u);
  EXPECT_EQ(otherLog->All()[0].Code, chServerConfig);
  OnServer([&] {
    EXPECT_EQ(Server->Config->ServerName, "Research server");
    EXPECT_EQ(Server->Config->ServerId, serverId);
    EXPECT_EQ(Server->Config->HttpsKey, "server secret");
    EXPECT_EQ(Server->Listener->Ports(), "127.0.0.1:" + std::to_string(port));
  });
  // Ports only reports the configured text; a real connection shows that something listens there.
  const int probe = loopback::Connect(port);
  EXPECT_GE(probe, 0);  // the listener moved to the new port
  if (probe >= 0) ::close(probe);

  // A record that cannot be read changes nothing and says why.
  sent = Run(adminLog, [&] { admin->ServerConfigUpdate("not a record"); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, chError);
  // The name set by the accepted update must still stand after the unreadable one.
  OnServer([&] { EXPECT_EQ(Server->Config->ServerName, "Research server"); });
}

TEST_F(ServerOps, AnAdministratorRunsOneClockCheckAtATime) {
  // A time server that takes the connection and never answers keeps the check running.
  int holdPort = 0;
  const int hold = loopback::Listen(holdPort);
  ASSERT_GE(hold, 0);
  // Set before the first TimeSync, so that the check it starts goes to the silent local listener.
  SetMachineString(kTimeServersKey, "ts0", "127.0.0.1:" + std::to_string(holdPort));
  SetClockSetter([](double) { return true; });  // never the real clock
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn("root", true, &log);

  EXPECT_TRUE(Run(log, [&] { admin->TimeSync(); }).empty());
  // The first check is still waiting for its answer, so the second request is certain to meet a
  // running one. Both the state and the refusal are looked at in one piece of work on the server
  // thread.
  auto sent = Run(log, [&] {
    EXPECT_TRUE(Server->TimeSyncRunning());
    admin->TimeSync();
  });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, chError);
  EXPECT_EQ(sent[0].Value, srverr::kTimeSyncRunning);
  TDoErrorRec rec;
  ASSERT_TRUE(StrToErrorRec(sent[0].Text, rec));
  EXPECT_EQ(rec.Text, "Internet Time Sync already running");
  // The server stops while the listener is still open; closing the listener first could end the
  // check's wait while the server is still running.
  StopServer();
  ::close(hold);
}

TEST_F(ServerOps, AnAdministratorAsksTheHostToClose) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* admin = LoggedOn("root", true, &log);
  // An accepted close sends the administrator nothing; its only visible effect here is one call of
  // the hook.
  EXPECT_TRUE(Run(log, [&] { admin->ServerClose(); }).empty());
  EXPECT_EQ(Closes.load(), 1);
}

TEST_F(ServerOps, EchoTimeZonesAndThePointerAnswerAsTheyShould) {
  std::shared_ptr<TMessageLog> logA, logB;
  TRecordedSession* a = LoggedOn("ann", false, &logA);
  NewSession(&logB);

  // The number passed in comes back as the message's Value, and the zones are in its Text.
  auto sent = Run(logA, [&] { a->TimeZoneEnum(77); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, chTimeZones);
  EXPECT_EQ(sent[0].Value, 77);
  TEnumTimeZones zones, expected;
  TMemoryStream list(sent[0].Text);
  ASSERT_TRUE(zones.LoadFromStream(list));
  OnServer([&] { Server->GetTimeZones(expected); });
  // Without this, two empty lists would count as equal.
  EXPECT_GT(zones.Count(), 0);
  EXPECT_EQ(zones.Count(), expected.Count());

  // The pointer reaches every session, the sender's too, as two signed 16-bit halves.
  logB->Clear();
  sent = Run(logA, [&] { a->PointerMove(-3, 7); });
  for (const auto& messages : {sent, logB->All()}) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Code, chPointer);
    // x is in the low half and y in the high half: -3 is 0xFFFD and 7 is 0x0007, so Value is
    // 0x0007FFFD. The cast to int16_t brings back the sign.
    EXPECT_EQ(static_cast<int16_t>(messages[0].Value & 0xFFFF), -3);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint32_t>(messages[0].Value) >> 16), 7);
    EXPECT_TRUE(messages[0].Text.empty());
  }
}

TEST_F(ServerOps, ANewFolioOrBillingCodeIsAnnouncedOnce) {
  std::shared_ptr<TMessageLog> logA, logB;
  TRecordedSession* a = LoggedOn("ann", false, &logA);
  NewSession(&logB);
  struct TCase {
    const char* Operation;
    std::function<void(const std::string&)> Add;
    int32_t Code;
  };
  const TCase cases[] = {
      {"AddFolio", [&](const std::string& s) { a->AddFolio(s); }, 0x800F},
      {"AddBilling", [&](const std::string& s) { a->AddBilling(s); }, 0x810F},
  };
  // Both rounds use the same text, so the billing round also shows that a code known as a folio is
  // still new as a billing code.
  for (const TCase& c : cases) {
    logB->Clear();
    // The blanks around the code are trimmed before it is announced, so "  X-17 " arrives as
    // "X-17".
    auto sent = Run(logA, [&] { c.Add("  X-17 "); });
    for (const auto& messages : {sent, logB->All()}) {
      ASSERT_EQ(messages.size(), 1u) << c.Operation;
      EXPECT_EQ(messages[0].Code, c.Code);
      EXPECT_EQ(messages[0].Text, "X-17");
    }
    logB->Clear();
    // Equals the trimmed code already added, so nothing is sent to anyone; a code of blanks only
    // is ignored in the same way.
    EXPECT_TRUE(Run(logA, [&] { c.Add("X-17"); }).empty()) << c.Operation;
    EXPECT_TRUE(Run(logA, [&] { c.Add("   "); }).empty()) << c.Operation;
    EXPECT_TRUE(logB->All().empty());
  }
}

// The cvserver program ends in order when its administrator closes it.
class ServerCloseProcess : public ServerTest {};

// A fresh data folder has no administrator, so the client first creates one, which also logs it
// on, and then asks for the close with that session.
TEST_F(ServerCloseProcess, TheProgramStopsCleanlyOnAnAdministratorsClose) {
  testsupport::TServerProcess process(Home);
  ASSERT_TRUE(process.Start()) << process.Err();

  TRawClient client(process.Port());
  ASSERT_TRUE(client.Ok());
  ASSERT_TRUE(client.Hello(HelloInfo()));
  TRawPacket p;
  ASSERT_TRUE(client.NextMessage(p));
  TRPCServerInfo info;
  ASSERT_TRUE(LoadRecordText(p.Text, info));
  // Skips whatever else the server sends before it asks for a first administrator. The loop also
  // ends when no message arrives, hence the check after it.
  while (client.NextMessage(p) && p.Code != kNeedsFirstAdmin) {
  }
  ASSERT_EQ(p.Code, kNeedsFirstAdmin);
  TEnumUser admin;
  admin.UserName = "root";
  admin.FullName = "Root";
  client.Send(opLogonNewUser, info.Session, [&](TRPCData& d) {
    d.PutString(RecordText(admin));
    d.PutString("pw");
    d.PutU16(0);
  });
  ASSERT_TRUE(client.NextMessage(p));
  // Waits for the logon to be confirmed, since closing needs an administrator's session.
  ASSERT_EQ(p.Code, kLogonUser);
  client.Send(opServerClose, info.Session);

  EXPECT_TRUE(process.WaitStopped()) << process.Err();
}

}  // namespace
