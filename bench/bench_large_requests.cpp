// Large requests against the server program (cvserver, its own process, on
// a fresh data folder, its settings the defaults) while 100 other
// logged-on clients echo in a loop, over loopback TLS. The flood runs in
// another process (the program started again):
//   large_echo    20 sessions of one account send Echo requests of
//                 1,024,000 bytes back to back, each reading every answer:
//                 the others' echo operations per second while the flood
//                 goes against the rate while it pauses, in turns of 1 s,
//                 8 s of each (goal: ratio 0.8 or more), with the p99
//                 latencies, how many large echoes were answered and
//                 logon_ms, the slowest of the administrator's logons
//                 meanwhile, again and again (target: 1,000 ms or less)
//   large_unread_memory  100 sessions (five accounts of 20) send 1 MB
//                 Echo requests back to back and never read: the server's
//                 resident memory (VmRSS of its process) at its highest
//                 over 20 s, in MB above what it was before (goal: at most
//                 100 MB), after_mb the same once the flooding connections
//                 are gone, and the others' echo meanwhile against before
//
// "BENCH <name> ours=... peer=<goal> ratio=<ours/peer> ...". A benchmark the
// server cannot serve prints ours=n/a with the reason; the exit code is then 1.
#include <QCoreApplication>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/RawFlood.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

constexpr int kRounds = 8;
constexpr double kSlice = 1.0;
// large_echo: sessions of the flooding account, and the text that makes an
// Echo request of 1,024,000 bytes (header, code, value and the text's length).
const int kEchoSessions = benchsmoke::Pick(20, 2);
constexpr size_t kEchoText = 1024000 - 22;
// large_unread_memory: accounts of 20 sessions each, and how long they flood.
const int kUnreadAccounts = benchsmoke::Pick(5, 1);
constexpr int kSessionsPerAccount = 20;
const double kUnreadSeconds = benchsmoke::Pick(20.0, 2.0);
constexpr size_t kUnreadText = 1000000;
constexpr double kMemoryGoalMB = 100;
constexpr const char* kFloodPassword = "flood password";

bool SendEcho(servertest::TRawClient& client, uint32_t handle, int32_t value, const std::string& text) {
  return client.Send(opEcho, handle, [&](TRPCData& p) {
    p.PutI32(kEchoCode);
    p.PutI32(value);
    p.PutString(text);
  });
}

// The flooding accounts ("flood0", "flood1", ...), made by the administrator.
bool MakeFloodAccounts(const std::string& address, int count, std::string& why) {
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndLogon(address, "admin", kPassword)) {
    why = "the administrator did not log on to make accounts";
    return false;
  }
  for (int i = 0; i < count; ++i)
    if (!admin.NewAccount("flood" + std::to_string(i), kFloodPassword)) {
      why = "a flooding account was not made";
      return false;
    }
  return true;
}

void LargeEcho(const std::string& port, std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> quiet, flooded;
  TFloodProcess flood;
  if (!flood.Start("large-echo", port)) return Unavailable("large_echo", "0.8", "the flooding process did not start");
  double before = 0;
  TRepeatedLogons logons(std::atoi(port.c_str()), "127.0.0.1");
  const double during = AlternatingEcho(clients, flood, kRounds, kSlice, before, quiet, flooded);
  logons.Stop();
  const std::string done = flood.Stop();
  if (before <= 0 || during <= 0) return Unavailable("large_echo", "0.8", "an echo was not answered");
  const double ratio = during / before;
  std::printf("BENCH large_echo ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f "
              "quiet_p99_ms=%.2f logon_ms=%lld logon_target_ms=1000 logons=%d refused=%d flood=\"%s\"\n",
              ratio, ratio / 0.8, during, before, Percentile(flooded, 0.99), Percentile(quiet, 0.99),
              static_cast<long long>(logons.WorstMs()), logons.Logons(), logons.Refused(), done.c_str());
  std::fflush(stdout);
}

void UnreadMemory(const std::string& port, const testsupport::TServerProcess& server, std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> quiet, flooded, after;
  double before = 0, startMB = 0, during = 0;
  std::atomic<bool> sampling{true};
  std::atomic<double> peakMB{0};
  std::thread sampler;
  std::string done, why;
  {
    // Its sessions log on first and wait (the password checks' working
    // memory is no part of the measure); the flood starts after the start's
    // figure is taken.
    TFloodProcess flood;
    if (flood.Start("large-unread", port + ":" + std::to_string(kUnreadAccounts))) {
      before = EchoFor(clients, 2.0, quiet);
      startMB = server.ResidentMB();
      const int64_t pid = server.Pid();
      peakMB = startMB;
      sampler = std::thread([&, pid] {
        while (sampling) {
          peakMB = std::max(peakMB.load(), testsupport::TServerProcess::ResidentMBOf(pid));
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
      flood.Go();
      during = EchoFor(clients, kUnreadSeconds, flooded);
    } else {
      why = "the flooding process did not start";
    }
    done = flood.Stop();
  }
  sampling = false;
  if (sampler.joinable()) sampler.join();
  if (!why.empty()) return Unavailable("large_unread_memory", "100", why);
  EchoFor(clients, 2.0, after);
  const double afterMB = server.ResidentMB() - startMB;
  const double grownMB = peakMB.load() - startMB;
  if (before <= 0 || during <= 0) return Unavailable("large_unread_memory", "100", "an echo was not answered");
  std::printf("BENCH large_unread_memory ours=%.1f peer=%.0f ratio=%.3f start_mb=%.1f peak_mb=%.1f after_mb=%.1f "
              "echo_ratio=%.3f p99_ms=%.2f quiet_p99_ms=%.2f flood=\"%s\"\n",
              grownMB, kMemoryGoalMB, grownMB / kMemoryGoalMB, startMB, peakMB.load(), afterMB, during / before,
              Percentile(flooded, 0.99), Percentile(quiet, 0.99), done.c_str());
  std::fflush(stdout);
}

void LargeRequests(const std::string& root) {
  testsupport::TServerProcess server(JoinPath(root, "large"));
  // The measured clients are 100 sessions of the administrator; the
  // flooders keep to the bound of 20 sessions per account by their own
  // accounts (the bound is lifted for the administrator's sake only).
  const char* names[] = {"large_echo", "large_unread_memory"};
  if (!LiftSessionBound(server.Home()) || !server.Start()) {
    for (const char* name : names) Unavailable(name, "n/a", "the server did not start");
    return;
  }
  TRemoteClient admin;
  std::string why;
  std::vector<std::unique_ptr<TRemoteClient>> clients;
  if (!FirstAdministrator(admin, server.Address(), why) ||
      !MakeFloodAccounts(server.Address(), std::max(kUnreadAccounts, 1), why) ||
      !LogOnClients(server.Address(), kClients, clients, why)) {
    for (const char* name : names) Unavailable(name, "n/a", why);
    return;
  }
  std::vector<double> warm;
  EchoFor(clients, 1.0, warm);
  const std::string port = std::to_string(server.Port());
  if (Wanted("large_echo")) LargeEcho(port, clients);
  if (Wanted("large_unread_memory")) UnreadMemory(port, server, clients);
}

// One session of `account` that sends large echoes back to back on a
// thread of its own: reading each answer before the next (`read`), or
// never reading.
void FloodSession(int port, const std::string& account, bool read, size_t text, std::atomic<bool>& paused,
                  std::atomic<int>& loggedOn, std::atomic<int>& failed, std::atomic<int>& sent,
                  std::atomic<int>& answered) {
  servertest::TRawClient client(port);
  const uint32_t handle = servertest::SayHello(client);
  if (handle == 0 || !servertest::RawLogOn(client, handle, account, kFloodPassword)) {
    ++failed;
    return;
  }
  ++loggedOn;
  const std::string payload(text, 'L');
  for (int32_t n = 0;; ++n) {
    while (paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!SendEcho(client, handle, n, payload)) return;  // the server let it go
    ++sent;
    if (!read) continue;
    servertest::TRawPacket p;
    bool got = false;
    while (!got && client.NextMessage(p, 120000)) got = p.Code == kEchoCode && p.Value == n;
    if (!got) return;
    ++answered;
  }
}

// The flooding process: "--large-echo=PORT" (kEchoSessions sessions of
// "flood0", reading every answer) or "--large-unread=PORT:ACCOUNTS" (20
// sessions of each of "flood0" ... , never reading, paused until the first
// "g"). It says FLOODING once every session has logged on.
int FloodMain(const std::string& mode, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const bool read = mode == "large-echo";
  const int accounts = read ? 1 : std::atoi(argument.substr(argument.find(':') + 1).c_str());
  const int perAccount = read ? kEchoSessions : kSessionsPerAccount;
  std::atomic<bool> paused{!read};
  std::atomic<int> loggedOn{0}, failed{0}, sent{0}, answered{0};
  std::vector<std::thread> threads;
  for (int a = 0; a < accounts; ++a)
    for (int s = 0; s < perAccount; ++s)
      threads.emplace_back(FloodSession, port, "flood" + std::to_string(a), read, read ? kEchoText : kUnreadText,
                           std::ref(paused), std::ref(loggedOn), std::ref(failed), std::ref(sent), std::ref(answered));
  const auto start = Clock::now();
  while (loggedOn + failed < accounts * perAccount && Seconds(start) < 180)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  FloodUntilInputEnds(
      [&] {
        return "SENT " + std::to_string(sent.load()) + " answered=" + std::to_string(answered.load()) +
               " logged_on=" + std::to_string(loggedOn.load());
      },
      [&](bool p) { paused = p; });
  // Gone at once, its connections with it: the senders wait inside sends
  // or for answers the server paces.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv, {"large-echo", "large-unread"}, FloodMain, LargeRequests);
}
