// Clients that send large requests and never read the answers, against the
// server program (cvserver, its own process, on a fresh data folder), while
// 100 other logged-on clients, each on an account of its own (the server
// lets one account hold only a few sessions), echo in a loop, over loopback
// TLS. The flooding process (the program started again) opens 10
// connections that log on as the administrator and send 60,000-byte echoes
// back to back without reading a byte, and one more that sends them without
// logging on:
//   unread_memory  the server's resident memory (VmRSS of its process) at
//                  its highest while the flood runs, in MB above what it was
//                  before (goal: at most 100 MB: 10 connections of at most
//                  8 MiB waiting each, and their buffers), after_mb the same
//                  once the flooding connections are gone (goal: back near
//                  the start)
//   unread_echo    the others' echo operations per second while the flood
//                  goes against the rate while it pauses, in turns of 1 s,
//                  8 s of each (goal: ratio 0.8 or more)
//
// "BENCH <name> ours=... peer=<goal> ratio=<ours/peer> ...". A benchmark the
// server cannot serve prints ours=n/a with the reason; the exit code is then 1.
#include <QCoreApplication>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "RemoteBench.h"
#include "server/RawFlood.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

constexpr int kRounds = 8;
constexpr double kSlice = 1.0;
constexpr int kUnreadConnections = 10;
constexpr size_t kEchoBytes = 60000;
constexpr double kMemoryGoalMB = 100;

// Resident memory of a process in MB (0 when it cannot be read).
double ResidentMB(int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void UnreadFloods(const std::string& root) {
  testsupport::TServerProcess server(JoinPath(root, "unread"));
  if (!server.Start()) {
    for (const char* name : {"unread_memory", "unread_echo"}) Unavailable(name, "n/a", "the server did not start");
    return;
  }
  TRemoteClient admin;
  std::string why;
  std::vector<std::unique_ptr<TRemoteClient>> clients;
  std::vector<std::string> names;
  for (int i = 0; i < kClients; ++i) names.push_back("echo" + std::to_string(i));
  if (!FirstAdministrator(admin, server.Address(), why) || !AddUsers(admin, names) ||
      !LogOnClients(server.Address(), kClients, clients, why, names)) {
    if (why.empty()) why = "the echoing clients' accounts were not made";
    for (const char* name : {"unread_memory", "unread_echo"}) Unavailable(name, "n/a", why);
    return;
  }
  const int64_t pid = server.Pid();
  std::vector<double> warm;
  EchoFor(clients, 1.0, warm);
  const double startMB = ResidentMB(pid);
  std::vector<double> quiet, flooded, after;
  double before = 0, during = 0;
  std::string done;
  // The server's memory is looked at all along the flood, on a thread of its own.
  std::atomic<bool> sampling{true};
  std::atomic<double> peakMB{startMB};
  std::thread sampler([&] {
    while (sampling) {
      peakMB = std::max(peakMB.load(), ResidentMB(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  {
    TFloodProcess flood;
    if (flood.Start("unread-echo", std::to_string(server.Port())))
      during = AlternatingEcho(clients, flood, kRounds, kSlice, before, quiet, flooded);
    else
      why = "the flooding process did not start";
    done = flood.Stop();
  }
  sampling = false;
  sampler.join();
  if (!why.empty()) {
    for (const char* name : {"unread_memory", "unread_echo"}) Unavailable(name, "n/a", why);
    return;
  }
  // The flooding connections are gone with their process; the server frees
  // what it held for them once it has seen them close.
  EchoFor(clients, 2.0, after);
  const double afterMB = ResidentMB(pid) - startMB;
  const double grownMB = peakMB.load() - startMB;
  if (before <= 0 || during <= 0) return Unavailable("unread_echo", "0.8", "an echo was not answered");
  std::printf("BENCH unread_memory ours=%.1f peer=%.0f ratio=%.3f start_mb=%.1f peak_mb=%.1f after_mb=%.1f "
              "flood=\"%s\"\n",
              grownMB, kMemoryGoalMB, grownMB / kMemoryGoalMB, startMB, peakMB.load(), afterMB, done.c_str());
  const double ratio = during / before;
  std::printf("BENCH unread_echo ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f "
              "quiet_p99_ms=%.2f\n",
              ratio, ratio / 0.8, during, before, Percentile(flooded, 0.99), Percentile(quiet, 0.99));
  std::fflush(stdout);
}

// The flooding process: "--unread-echo=PORT". Each connection sends on a
// thread of its own, so one the server no longer reads waits alone.
int FloodMain(const std::string&, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  std::atomic<bool> paused{false};
  std::atomic<int> sent{0}, loggedOn{0};
  std::vector<std::thread> threads;
  for (int c = 0; c <= kUnreadConnections; ++c)
    threads.emplace_back([&, c] {
      servertest::TRawClient client(port);
      const uint32_t handle = servertest::SayHello(client);
      if (handle == 0) return;
      // The last one stays a caller that has not logged on.
      if (c < kUnreadConnections) {
        if (!servertest::RawLogOn(client, handle, "admin", kPassword)) return;
        ++loggedOn;
      }
      const std::string text(kEchoBytes, 'u');
      for (;;) {
        while (paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool ok = client.Send(opEcho, handle, [&](TRPCData& p) {
          p.PutI32(0x0117);
          p.PutI32(-2);
          p.PutString(text);
        });
        if (!ok) return;  // the server let it go
        ++sent;
      }
    });
  FloodUntilInputEnds(
      [&] {
        return "SENT " + std::to_string(sent.load()) + " echoes logged_on=" + std::to_string(loggedOn.load());
      },
      [&](bool p) { paused = p; });
  // Gone at once, its connections with it: the senders wait inside sends
  // the server no longer takes.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) { return RemoteBenchMain(argc, argv, {"unread-echo"}, FloodMain, UnreadFloods); }
