// Connections that have not logged on, against the server program: they are
// bounded per address and in all (a connection past a bound is told why and
// closed), a new user from another address is taken even when strangers
// fill every place, one that does not log on in time is told and closed
// (and so is one that logged on and off again, which also takes its place
// in the bounds once more),
// the bound in all stays below the open-file limit so that a logon still
// finds room under a limit of 1,024, and the memory a burst of them held
// goes back to the system once they have closed (the server process's own
// VmRSS).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawFlood.h"
#include "ServerTestUtil.h"
#include "core/ErrorRec.h"
#include "server/ServerSettings.h"
#include "testsupport/LiveClient.h"
#include "testsupport/Loopback.h"

#ifdef CV_SERVER_PATH

using namespace servertest;

namespace {

constexpr int kRefusedCode = 0x0B25;
constexpr int kBoundsPatienceMs = 60000;
// The time to log on where a connection must make it: a TLS handshake, a
// hello and an Argon2 check of the password take well under a second on an
// idle machine and a few seconds under the sanitizers on two busy cores.
// The connections meant to be closed wait this long for their refusal.
constexpr int kLogonSecondsALogonMakes = 10;

// What a hello on a new connection from `from` gets: its session handle
// once the server has taken it (the key packet came), or the code and text
// of the refusal it was sent; code -1 when neither came.
struct THelloAnswer {
  int Code = -1;
  uint32_t Handle = 0;
  std::string Text;
};
THelloAnswer HelloAnswerOf(TRawClient& client) {
  THelloAnswer answer;
  if (!client.Ok() || !client.Hello(HelloInfo())) return answer;
  TRawPacket p;
  while (client.Next(p, kBoundsPatienceMs)) {
    TRPCServerInfo info;
    if (p.Code == chConnect && LoadRecordText(p.Text, info)) answer.Handle = info.Session;
    if (p.Kind == pkKey) {
      answer.Code = 0;
      return answer;
    }
    if (p.Code == kRefusedCode) {
      TDoErrorRec rec;
      StrToErrorRec(p.Text, rec);
      answer.Code = rec.Code;
      answer.Text = rec.Text;
      return answer;
    }
  }
  return answer;
}

size_t OpenDescriptors(int64_t pid) {
  std::error_code error;
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

// The next refusal the server sends on a connection it had taken.
bool NextRefusal(TRawClient& client, TDoErrorRec& rec) {
  TRawPacket p;
  while (client.NextMessage(p, kBoundsPatienceMs))
    if (p.Code == kRefusedCode) return StrToErrorRec(p.Text, rec);
  return false;
}

// Whether the logged-on connection is served: an echo of `value` comes back.
bool Echoes(TRawClient& client, uint32_t handle, int32_t value) {
  if (!client.Send(opEcho, handle, [value](TRPCData& echo) {
        echo.PutI32(0x0117);
        echo.PutI32(value);
        echo.PutString("");
      }))
    return false;
  TRawPacket p;
  while (client.NextMessage(p, kBoundsPatienceMs))
    if (p.Code == 0x0117 && p.Value == value) return true;
  return false;
}

// This process's open-file limit raised as far as its hard limit allows, and
// put back at the end; a server started meanwhile inherits the raised one.
class TOpenFilesRaised {
 public:
  TOpenFilesRaised() {
    if (::getrlimit(RLIMIT_NOFILE, &fBefore) != 0) return;
    rlimit raised = fBefore;
    raised.rlim_cur = fBefore.rlim_max;
    fRaised = ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
  }
  ~TOpenFilesRaised() {
    if (fRaised) ::setrlimit(RLIMIT_NOFILE, &fBefore);
  }
  TOpenFilesRaised(const TOpenFilesRaised&) = delete;
  TOpenFilesRaised& operator=(const TOpenFilesRaised&) = delete;

 private:
  rlimit fBefore{};
  bool fRaised = false;
};

// A data folder of the test's own, empty.
std::string FreshHome() {
  const std::string home =
      JoinPath(DataDir(), std::string("bounds-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::error_code error;
  std::filesystem::remove_all(home, error);
  return home;
}

class LogonBounds : public ::testing::Test {
 protected:
  // Starts the server with `settings`, with the administrator, ann, and
  // other computers allowed in; `openFiles` sets its open-file limit.
  void StartServer(const std::map<std::string, int32_t>& settings, rlim_t openFiles = 0) {
    ASSERT_TRUE(Server.SetMachineSettings(settings));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (openFiles) {
      // The server inherits the limit; the test's own comes back at once.
      rlimit low = before;
      low.rlim_cur = openFiles;
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    const bool started = Server.Start();
    ::setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_TRUE(started) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    ASSERT_TRUE(Admin.NewAccount("ann", "ann-pw"));
    ASSERT_TRUE(Admin.AllowOtherComputers());
  }

  // A new connection from `from` that says hello; kept in Held when taken.
  THelloAnswer Connect(const char* from) {
    auto client = std::make_unique<TRawClient>(Server.Port(), from);
    const THelloAnswer answer = HelloAnswerOf(*client);
    if (answer.Code == 0) {
      Held.push_back(std::move(client));
      HeldFrom.push_back(from);
      Handles.push_back(answer.Handle);
    } else if (answer.Code > 0) {
      Refused.push_back(std::move(client));
    }
    return answer;
  }

  testsupport::TServerProcess Server{FreshHome()};
  testsupport::TLiveClient Admin;
  std::vector<std::unique_ptr<TRawClient>> Held, Refused;
  std::vector<std::string> HeldFrom;
  std::vector<uint32_t> Handles;
};

}  // namespace

// Three from one address and five in all: past either the newcomer is told
// which bound it met and its connection is closed; a logon or a close
// gives the place back; with every place taken, a computer holding none
// gets in and the oldest of the largest holder is sent away instead.
TEST_F(LogonBounds, ConnectionsBeforeLogonAreBoundedPerAddressAndInAll) {
  StartServer({{"ConnectionsBeforeLogonPerAddress", 3}, {"ConnectionsBeforeLogon", 5}, {"LogonSeconds", 3600}});
  const std::string addressFull = "3 connections from your computer (127.0.0.2)";
  const std::string serverFull = "already holds 5 connections that have not logged on";
  struct TCase {
    const char* From;
    int Code;
    std::string Says;
  };
  const TCase cases[] = {
      {"127.0.0.2", 0, ""}, {"127.0.0.2", 0, ""}, {"127.0.0.2", 0, ""}, {"127.0.0.2", 7112, addressFull},
      {"127.0.0.3", 0, ""}, {"127.0.0.3", 0, ""}, {"127.0.0.3", 7112 + 1, serverFull},
  };
  for (const TCase& c : cases) {
    const THelloAnswer answer = Connect(c.From);
    EXPECT_EQ(answer.Code, c.Code) << c.From << ": " << answer.Text;
    EXPECT_NE(answer.Text.find(c.Says), std::string::npos) << answer.Text;
  }
  ASSERT_EQ(Held.size(), 5u);
  ASSERT_EQ(Refused.size(), 2u);
  for (auto& refused : Refused) EXPECT_TRUE(loopback::WaitClose(refused->Socket(), kBoundsPatienceMs)) << "closed once told";

  // Ann logs on on the first of 127.0.0.2's: its place is free again.
  ASSERT_TRUE(RawLogOn(*Held[0], Handles[0], "ann", "ann-pw"));
  EXPECT_TRUE(WaitFor([&] { return Connect("127.0.0.2").Code == 0; }, kBoundsPatienceMs)) << "a place after the logon";

  // A computer holding none gets in although every place is taken: the
  // oldest waiting connection of 127.0.0.2, which holds the most, is told
  // that the server is full and closed.
  const THelloAnswer newcomer = Connect("127.0.0.4");
  EXPECT_EQ(newcomer.Code, 0) << newcomer.Text;
  TDoErrorRec sentAway;
  ASSERT_TRUE(NextRefusal(*Held[1], sentAway));
  EXPECT_EQ(sentAway.Code, 7113);
  EXPECT_NE(sentAway.Text.find(serverFull), std::string::npos) << sentAway.Text;
  EXPECT_TRUE(loopback::WaitClose(Held[1]->Socket(), kBoundsPatienceMs));
  // The logged-on connection keeps working all along.
  EXPECT_TRUE(Echoes(*Held[0], Handles[0], 7));
}

// A connection that has not logged on within LogonSeconds is told so and
// closed, whether or not it said hello; a logged-on one stays, and the
// user who was sent away connects again and logs on. The time is one a
// logon makes on a busy machine: the logged-on connection (and the
// administrator's) must beat it.
TEST_F(LogonBounds, AConnectionThatDoesNotLogOnInTimeIsToldAndClosed) {
  StartServer({{"LogonSeconds", kLogonSecondsALogonMakes}});
  ASSERT_EQ(Connect("127.0.0.2").Code, 0);
  TRawClient silent(Server.Port(), "127.0.0.3");  // TLS only, no hello
  ASSERT_TRUE(silent.Ok());
  TRawClient loggedOn(Server.Port(), "127.0.0.4");
  const THelloAnswer hello = HelloAnswerOf(loggedOn);
  ASSERT_EQ(hello.Code, 0);
  ASSERT_TRUE(RawLogOn(loggedOn, hello.Handle, "ann", "ann-pw"));

  TDoErrorRec rec;
  ASSERT_TRUE(NextRefusal(*Held[0], rec)) << "told before the close";
  EXPECT_EQ(rec.Code, 7114);
  EXPECT_NE(rec.Text.find("did not log on within " + std::to_string(kLogonSecondsALogonMakes) + " seconds"),
            std::string::npos)
      << rec.Text;
  EXPECT_TRUE(loopback::WaitClose(Held[0]->Socket(), kBoundsPatienceMs));
  EXPECT_TRUE(loopback::WaitClose(silent.Socket(), kBoundsPatienceMs));

  // The logged-on connection is still served.
  EXPECT_TRUE(Echoes(loggedOn, hello.Handle, 8));
  // Sent away, the user connects again and logs on in time.
  EXPECT_EQ(LogOn(Server.Port(), "127.0.0.2", "ann", "ann-pw").Code, 0x8008);
}

// Under the usual open-file limit of 1,024, a thousand connections from
// ten addresses that never log on leave descriptors to spare, and a user
// from another address logs on while they are held.
TEST_F(LogonBounds, UnderAThousandDescriptorsALogonFindsRoomWhileStrangersHoldConnections) {
  StartServer({}, 1024);
  constexpr int kAddresses = 10, kEach = 100;
  for (int a = 0; a < kAddresses; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < kEach; ++i) Connect(from.c_str());
  }
  EXPECT_GT(Held.size(), 100u);
  EXPECT_LT(OpenDescriptors(Server.Pid()), 1000u) << "the bound in all stays below the descriptors";
  const TTimedLogon logon = LogOn(Server.Port(), "127.0.0.9", "ann", "ann-pw");
  EXPECT_EQ(logon.Code, 0x8008) << "value " << logon.Value;
}

// 3,000 connections held before logon raise the server's memory; once they
// have closed, it hands what they held back to the system. Under a lower
// open-file limit (the common 1,024 that cannot be raised) as many as the
// server then takes, each costing its share of the memory.
TEST_F(LogonBounds, MemoryHeldByConnectionsBeforeLogonGoesBackOnceTheyClose) {
  const TOpenFilesRaised files;
  TServerSettings bounds;
  bounds.ConnectionsBeforeLogon = 100000;
  constexpr int kAtMost = 3000, kAddresses = 30;
  constexpr int64_t kHeldKbAtMost = 50 * 1024;  // what kAtMost hold at least
  const int connections = static_cast<int>(std::min<uint32_t>(kAtMost, bounds.ConnectionsBeforeLogonRoom()));
  const int64_t heldKb = kHeldKbAtMost * connections / kAtMost;
  StartServer({{"ConnectionsBeforeLogonPerAddress", 100000},
               {"ConnectionsBeforeLogon", 100000},
               {"LogonSeconds", 3600}});
  // The start: one burst held and closed already, so that what the first
  // connections make once (caches, tables) counts in it.
  auto burst = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const std::string from = "127.0.2." + std::to_string(i % kAddresses + 1);
      Connect(from.c_str());
    }
  };
  burst(50);
  Held.clear();
  int64_t start = -1;
  // Closed connections are freed a moment later: the start is read once it stays put.
  ASSERT_TRUE(WaitFor([&] {
    const int64_t now = Server.ResidentKb();
    const bool settled = start > 0 && std::abs(now - start) < 1024;
    start = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return settled;
  }, kBoundsPatienceMs));
  burst(connections);
  ASSERT_EQ(Held.size(), static_cast<size_t>(connections));
  const int64_t held = Server.ResidentKb();
  ASSERT_GT(held - start, heldKb) << connections << " connections cost memory: start " << start << " kB, held "
                                  << held << " kB";
  Held.clear();
  // Back near the start: within a fifth of what they took.
  int64_t after = held;
  const bool back = WaitFor([&] {
    after = Server.ResidentKb();
    return after - start < (held - start) / 5;
  }, kBoundsPatienceMs);
  EXPECT_TRUE(back) << "start " << start << " kB, held " << held << " kB, after " << after << " kB";
}

// A connection that has logged on and off again is one before logon once
// more: it takes its place in its address's bound from the log-off (a
// newcomer past the bound is told so), and a logon again on the same
// connection gives the place back.
TEST_F(LogonBounds, ALoggedOffConnectionTakesItsPlaceAgain) {
  StartServer({{"ConnectionsBeforeLogonPerAddress", 2}, {"LogonSeconds", 3600}});
  ASSERT_EQ(Connect("127.0.0.2").Code, 0);
  ASSERT_TRUE(RawLogOn(*Held[0], Handles[0], "ann", "ann-pw"));
  ASSERT_EQ(Connect("127.0.0.2").Code, 0);
  ASSERT_TRUE(RawLogOff(*Held[0], Handles[0]));
  const THelloAnswer past = Connect("127.0.0.2");
  EXPECT_EQ(past.Code, 7112) << "the logged-off connection holds the second place: " << past.Text;
  ASSERT_TRUE(RawLogOn(*Held[0], Handles[0], "ann", "ann-pw")) << "a logon again on the same connection";
  const THelloAnswer after = Connect("127.0.0.2");
  EXPECT_EQ(after.Code, 0) << "its place is free again: " << after.Text;
}

// The time to log on starts again when a connection is left without a
// logged-on session, by a log-off or by the close of the session: when it
// is up, the connection is told and closed. One that logs on again within
// it stays, and is served after the others' time has run out.
TEST_F(LogonBounds, ALoggedOffConnectionIsToldAndClosedWhenItsTimeIsUpAgain) {
  StartServer({{"LogonSeconds", kLogonSecondsALogonMakes}});
  struct TCase {
    const char* From;
    uint16_t Leaves;  // the request that leaves it without a logged-on session
    bool LogsOnAgain;
  };
  const TCase cases[] = {
      {"127.0.0.2", opLogoff, false},
      {"127.0.0.3", opCloseSession, false},
      {"127.0.0.4", opLogoff, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    ASSERT_EQ(Connect(c.From).Code, 0);
    TRawClient& client = *Held.back();
    ASSERT_TRUE(RawLogOn(client, Handles.back(), "ann", "ann-pw"));
    if (c.Leaves == opLogoff)
      ASSERT_TRUE(RawLogOff(client, Handles.back()));
    else
      ASSERT_TRUE(client.Send(c.Leaves, Handles.back()));
    if (c.LogsOnAgain) ASSERT_TRUE(RawLogOn(client, Handles.back(), "ann", "ann-pw"));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].LogsOnAgain) continue;
    SCOPED_TRACE(cases[i].From);
    TDoErrorRec rec;
    ASSERT_TRUE(NextRefusal(*Held[i], rec)) << "told before the close";
    EXPECT_EQ(rec.Code, 7114);
    EXPECT_TRUE(loopback::WaitClose(Held[i]->Socket(), kBoundsPatienceMs));
  }
  // The one that logged on again is still served.
  EXPECT_TRUE(Echoes(*Held[2], Handles[2], 9));
}

#endif
