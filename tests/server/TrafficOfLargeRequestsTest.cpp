// Large requests against the server program (cvserver, its own process),
// over loopback TLS on raw connections: sessions that send 1 MB echoes and
// never read the answers leave the server's memory, as its own figures show
// (VmRSS of its process), within the bound of what all connections may
// hold queued, while small requests are still served; an account's large
// requests go at its pace over all its sessions, waiting rather than being
// refused, while another account's go at once.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RawFlood.h"
#include "ServerTestUtil.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "testsupport/LiveClient.h"

#ifdef CV_SERVER_PATH

using namespace servertest;

namespace {

constexpr size_t kLargeText = 1000000;  // an echo's text: a packet of about 1 MB

int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Machine settings of the server whose data folder is `home`, written before it starts.
bool WriteServerSettings(const std::string& home, const std::vector<std::pair<const char*, int32_t>>& values) {
  RegistrySetFolder(JoinPath(home, "registry"));
  bool written = true;
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    written = reg.OpenKey(kSettingsKey, true);
    for (const auto& [name, value] : values) written = written && reg.WriteInteger(name, value);
  }
  RegistrySetFolder("");
  return written;
}

// A session that logs on and, once `go` is set, sends 1 MB echoes back to
// back on a thread of its own, reading nothing, until stopped or the server
// lets it go.
class TUnreadLarge {
 public:
  TUnreadLarge(int port, std::string name, std::string password, const std::atomic<bool>& go)
      : fThread([this, port, name = std::move(name), password = std::move(password), &go] {
          TRawClient client(port);
          fSocket = client.Socket();
          const uint32_t handle = SayHello(client);
          if (handle == 0 || !RawLogOn(client, handle, name, password)) {
            fFailed = true;
            return;
          }
          fLoggedOn = true;
          while (!go && fRunning) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          const std::string text(kLargeText, 'u');
          for (int n = 0; fRunning; ++n) {
            fSendingSince = SteadyNowMs();
            if (!SendEchoOf(client, handle, n, text)) break;
            fSendingSince = 0;
            ++fSent;
          }
          fSendingSince = 0;
        }) {}
  ~TUnreadLarge() { Stop(); }
  void Stop() {
    fRunning = false;
    if (fSocket >= 0) ::shutdown(fSocket, SHUT_RDWR);  // a send the server does not take ends
    if (fThread.joinable()) fThread.join();
  }
  bool Failed() const { return fFailed; }
  bool LoggedOn() const { return fLoggedOn; }
  // Whether its current send has waited `ms` for the server to read on.
  bool StalledFor(int64_t ms) const {
    const int64_t since = fSendingSince;
    return since != 0 && SteadyNowMs() - since >= ms;
  }
  int Sent() const { return fSent; }

 private:
  std::atomic<bool> fRunning{true}, fFailed{false}, fLoggedOn{false};
  std::atomic<int> fSocket{-1}, fSent{0};
  std::atomic<int64_t> fSendingSince{0};
  std::thread fThread;
};

class LargeRequests : public ::testing::Test {
 protected:
  // Starts the server with the settings and makes the administrator and
  // the accounts "user0", "user1", ... (password "pw").
  void StartWith(const std::vector<std::pair<const char*, int32_t>>& settings, int accounts) {
    ASSERT_TRUE(WriteServerSettings(Server.Home(), settings));
    ASSERT_TRUE(Server.Start()) << Server.Err();
    ASSERT_TRUE(Admin.ConnectAndCreateAdministrator(Server.Address(), "admin", "secret"));
    for (int i = 0; i < accounts; ++i) ASSERT_TRUE(Admin.NewAccount("user" + std::to_string(i), "pw"));
  }
  testsupport::TServerProcess Server{JoinPath(
      DataDir(), std::string("large-requests-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())};
  testsupport::TLiveClient Admin;
};

}  // namespace

TEST_F(LargeRequests, SessionsThatSendLargeRequestsWithoutReadingHoldNoMoreThanTheBound) {
  // Two accounts' worth of sessions (each may hold 20); their pace is
  // another test's matter.
  constexpr int kAccounts = 2, kPerAccount = 20;
  // What the connections may hold queued (a quarter of the default, so
  // that the bound shows well above the rest), and what else the server
  // may need for them: each connection's secure channel and buffers, and
  // a little besides (a request's copy while it is answered). A packet
  // left out of the count, or freed memory the heap keeps, shows as a
  // megabyte or more a connection.
  constexpr int32_t kQueuesMB = 16;
  constexpr double kPerConnectionMB = 0.25, kBesidesMB = 4;
  constexpr double kSlackMB = kAccounts * kPerAccount * kPerConnectionMB + kBesidesMB;
  StartWith({{"LargeRequestKBPerSecond", 1048576}, {"LargeRequestBurstKB", 1048576}, {"ConnectionQueuesMB", kQueuesMB}},
            kAccounts);
  std::atomic<bool> go{false};
  std::vector<std::unique_ptr<TUnreadLarge>> senders;
  for (int a = 0; a < kAccounts; ++a)
    for (int s = 0; s < kPerAccount; ++s)
      senders.push_back(std::make_unique<TUnreadLarge>(Server.Port(), "user" + std::to_string(a), "pw", go));
  // Measured from when all have logged on: the password checks' working
  // memory is no part of what the requests hold.
  ASSERT_TRUE(WaitFor([&] { return std::all_of(senders.begin(), senders.end(), [](const auto& s) { return s->LoggedOn() || s->Failed(); }); },
                      kFloodPatienceMs));
  const double startMB = Server.ResidentMB();
  ASSERT_GT(startMB, 0);
  go = true;
  // Until the server reads none of them any more (each has waited seconds
  // inside a send), or its memory passes the bound.
  double peakMB = startMB;
  ASSERT_TRUE(WaitFor(
      [&] {
        peakMB = std::max(peakMB, Server.ResidentMB());
        if (peakMB - startMB > kQueuesMB + kSlackMB) return true;
        return std::all_of(senders.begin(), senders.end(), [](const auto& s) { return s->Failed() || s->StalledFor(3000); });
      },
      kFloodPatienceMs));
  int sent = 0;
  for (const auto& s : senders) {
    EXPECT_TRUE(s->LoggedOn());
    sent += s->Sent();
  }
  EXPECT_LE(peakMB - startMB, kQueuesMB + kSlackMB)
      << "resident " << startMB << " MB at the start, " << peakMB << " MB at most; " << sent << " echoes sent";
  // Small requests are read and answered all along.
  {
    TRawClient other(Server.Port());
    const uint32_t handle = SayHello(other);
    ASSERT_TRUE(RawLogOn(other, handle, "admin", "secret"));
    ASSERT_TRUE(SendEchoOf(other, handle, 7, "small"));
    EXPECT_EQ(EchoAnswer(other, 7), 5);
  }
  for (auto& s : senders) s->Stop();
}

TEST_F(LargeRequests, AnAccountsLargeRequestsWaitForItsPaceOverAllItsSessions) {
  // 1000 KB at once, then 256 KB a second: the second large request of the
  // account waits about four seconds.
  StartWith({{"LargeRequestKBPerSecond", 256}, {"LargeRequestBurstKB", 1000}}, 2);
  const std::string large(kLargeText, 'p');
  TRawClient first(Server.Port()), second(Server.Port()), other(Server.Port());
  const uint32_t firstHandle = SayHello(first), secondHandle = SayHello(second), otherHandle = SayHello(other);
  ASSERT_TRUE(RawLogOn(first, firstHandle, "user0", "pw"));
  ASSERT_TRUE(RawLogOn(second, secondHandle, "user0", "pw"));
  ASSERT_TRUE(RawLogOn(other, otherHandle, "user1", "pw"));
  ASSERT_TRUE(SendEchoOf(first, firstHandle, 1, large));
  EXPECT_EQ(EchoAnswer(first, 1), long{kLargeText}) << "the account's burst";
  // The same account's next one, on another session, waits for the pace;
  // another account's, sent after it, does not.
  ASSERT_TRUE(SendEchoOf(second, secondHandle, 2, large));
  ASSERT_TRUE(SendEchoOf(other, otherHandle, 3, large));
  EXPECT_EQ(EchoAnswer(other, 3), long{kLargeText});
  // What has come to the paced session meanwhile (notices, pings) is not its answer.
  bool answered = false;
  TRawPacket p;
  while (!answered && second.Pending() && second.Next(p))
    answered = p.Kind == pkNotification && p.Code == kEchoAnswerCode && p.Value == 2;
  EXPECT_FALSE(answered) << "the paced request was answered before another account's";
  // It is served in the end, not refused.
  if (!answered) EXPECT_EQ(EchoAnswer(second, 2), long{kLargeText});
}

#endif
