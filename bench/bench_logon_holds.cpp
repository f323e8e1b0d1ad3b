// Connections that never log on, against the server program (cvserver, its
// own process, on a fresh data folder, default settings but for the
// sessions one account may hold), with 100 logged-on clients on the client
// API in this process that echo in a loop; the strangers run in another
// process (the program started again), over loopback TLS:
//   held_before_logon  the server started under an open-file limit of
//                 1,024; a stranger at 127.0.0.10 connects, says hello and
//                 holds the connection, 900 times: ours is the server's
//                 memory above the start while they are held (VmRSS, MB;
//                 goal: 100 or less), logon_ms the slowest logon of a user
//                 at 127.0.0.2 meanwhile (goal: 1000), after_mb the memory
//                 above the start once the strangers have closed (goal: 20
//                 or less), held what the server kept of them
//   holds_50_addresses  strangers at 50 addresses (127.0.0.10-59) that
//                 connect, say hello and hold, and connect again as soon as
//                 the server closes one, in turns of 1 s with their pauses,
//                 8 s of each: the others' echo while they go against the
//                 rate while they pause (goal: ratio 0.8 or more), with the
//                 memory above the start at the end
//   churn_70_addresses  strangers at 70 addresses (127.0.0.2-71) that each
//                 connect, send one wrong logon and hang up, in a loop, in
//                 turns as above: the same ratio (goal 0.8 or more).
//                 Where the server's time goes then (perf, one run): the
//                 socket thread's handshakes about half of it, the password
//                 workers' hashes of the wrong logons a third, the server
//                 thread itself a fifth (the heap, the kernel's page work,
//                 its event loop); the shared pace of departures without a
//                 logon (server/AcceptPace.h) holds the callers to about 50
//                 a second in all
//
// "BENCH <name> ours=... peer=<goal> ratio=<ours/goal> ...". A benchmark
// the server cannot serve prints ours=n/a with the reason; the exit code is
// then 1.
#include <QCoreApplication>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <poll.h>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/RawFlood.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

constexpr rlim_t kOpenFiles = 1024;
const int kHeld = benchsmoke::Pick(900, 40);
const int kHoldAddresses = benchsmoke::Pick(50, 3);
const int kChurnAddresses = benchsmoke::Pick(70, 3);
constexpr int kRounds = 8;

// The server's resident memory in MB.
double ResidentMb(const testsupport::TServerProcess& server) { return static_cast<double>(server.ResidentKb()) / 1024.0; }

// The resident memory once it has stopped moving (closed connections are
// freed a moment after they close): at most `seconds` of looking.
double SettledMb(const testsupport::TServerProcess& server, double seconds) {
  double last = ResidentMb(server);
  const auto start = Clock::now();
  while (Seconds(start) < seconds) {
    PumpUntil([] { return false; }, 0.5);
    const double now = ResidentMb(server);
    if (std::abs(now - last) < 1.0) return now;
    last = now;
  }
  return last;
}

// The server under an open-file limit, the administrator logged on and
// other computers let in, the echoing clients logged on.
struct TBenchSetup {
  testsupport::TServerProcess Server;
  TRemoteClient Admin;
  std::vector<std::unique_ptr<TRemoteClient>> Clients;
  std::string Why;
  double StartMb = 0;

  explicit TBenchSetup(const std::string& home) : Server(home) {}
  bool Start(rlim_t openFiles) {
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    rlimit low = before;
    if (openFiles) low.rlim_cur = openFiles;
    ::setrlimit(RLIMIT_NOFILE, &low);  // the server inherits it
    const bool started = LiftSessionBound(Server.Home()) && Server.Start();
    ::setrlimit(RLIMIT_NOFILE, &before);
    if (!started) {
      Why = "the server did not start";
      return false;
    }
    if (!AdministratorLetsOthersIn(Admin, Server.Address(), Why)) return false;
    if (!LogOnClients(Server.Address(), kClients, Clients, Why)) return false;
    StartMb = SettledMb(Server, 10);
    return true;
  }
};

void HeldBeforeLogon(const std::string& root) {
  TBenchSetup setup(JoinPath(root, "held"));
  if (!setup.Start(kOpenFiles)) return Unavailable("held_before_logon", "100", setup.Why);
  const int port = setup.Server.Port();
  TFloodProcess flood;
  if (!flood.Start("hold", std::to_string(port) + ":1:" + std::to_string(kHeld)))
    return Unavailable("held_before_logon", "100", "the stranger's process did not start");
  const double heldMb = ResidentMb(setup.Server);
  int64_t worstMs = 0;
  int logons = 0, refused = 0;
  for (int i = 0; i < benchsmoke::Pick(5, 1); ++i) {
    const servertest::TTimedLogon logon = servertest::LogOn(port, "127.0.0.2", "admin", kPassword);
    if (logon.Code == 0x8008) {
      ++logons;
      worstMs = std::max<int64_t>(worstMs, logon.Took.count());
    } else {
      ++refused;
    }
  }
  const std::string held = flood.Stop();
  const double afterMb = SettledMb(setup.Server, 20);
  if (logons == 0) return Unavailable("held_before_logon", "100", "the user at 127.0.0.2 never logged on");
  const double ours = heldMb - setup.StartMb;
  std::printf("BENCH held_before_logon ours=%.1f peer=100 ratio=%.3f logon_ms=%lld logon_target_ms=1000 "
              "logon_refused=%d after_mb=%.1f after_target_mb=20 start_mb=%.1f open_files=%d flood=\"%s\"\n",
              ours, ours / 100, static_cast<long long>(worstMs), refused, afterMb - setup.StartMb, setup.StartMb,
              static_cast<int>(kOpenFiles), held.c_str());
  std::fflush(stdout);
}

// holds_50_addresses and churn_70_addresses on one server.
void StrangersFromManyAddresses(const std::string& root) {
  TBenchSetup setup(JoinPath(root, "many"));
  if (!setup.Start(0)) {
    for (const char* name : {"holds_50_addresses", "churn_70_addresses"}) Unavailable(name, "0.8", setup.Why);
    return;
  }
  const int port = setup.Server.Port();
  struct TRun {
    const char* Name;
    std::string Mode, Argument;
  };
  const TRun runs[] = {
      {"holds_50_addresses", "hold", std::to_string(port) + ":" + std::to_string(kHoldAddresses) + ":0"},
      {"churn_70_addresses", "churn", std::to_string(port) + ":" + std::to_string(kChurnAddresses)},
  };
  for (const TRun& run : runs) {
    if (!Wanted(run.Name)) continue;
    TFloodProcess flood;
    if (!flood.Start(run.Mode, run.Argument)) {
      Unavailable(run.Name, "0.8", "the strangers' process did not start");
      continue;
    }
    std::vector<double> quietLatencies, floodLatencies;
    double quiet = 0;
    const double during = AlternatingEcho(setup.Clients, flood, kRounds, 1.0, quiet, quietLatencies, floodLatencies);
    const double mb = ResidentMb(setup.Server) - setup.StartMb;
    const std::string done = flood.Stop();
    const double settle = SettleSeconds(setup.Clients);
    if (during <= 0 || quiet <= 0) {
      Unavailable(run.Name, "0.8", "an echo was not answered");
      continue;
    }
    const double ratio = during / quiet;
    std::printf("BENCH %s ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f quiet_p99_ms=%.2f "
                "mb_above_start=%.1f settle_s=%.2f flood=\"%s\"\n",
                run.Name, ratio, ratio / 0.8, during, quiet, Percentile(floodLatencies, 0.99),
                Percentile(quietLatencies, 0.99), mb, settle, done.c_str());
    std::fflush(stdout);
  }
}

// Strangers at `addresses` loopback addresses (from 127.0.0.10), each on
// a thread of its own, that connect, say hello and hold the connection:
// `most` in all when given (then they stop), else without end, connecting
// again whenever the server closed one of theirs, while not paused.
class THolders {
 public:
  THolders(int port, int addresses, int most) : fAddresses(addresses) {
    for (int a = 0; a < addresses; ++a)
      fThreads.emplace_back([this, port, a, addresses, most] {
        const std::string from = "127.0.0." + std::to_string(10 + a);
        std::vector<std::unique_ptr<servertest::TRawClient>> held;
        auto connect = [&] {
          auto caller = std::make_unique<servertest::TRawClient>(port, from.c_str());
          if (servertest::SayHello(*caller) == 0) return;
          held.push_back(std::move(caller));
          ++fHeld;
        };
        if (most > 0) {
          for (int i = a; i < most && fRunning; i += addresses) connect();
          ++fFinished;
          while (fRunning) std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return;
        }
        while (fRunning) {
          if (fPaused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
          }
          connect();
          // Connections the server closed make room for new ones.
          std::erase_if(held, [this](const std::unique_ptr<servertest::TRawClient>& c) {
            pollfd p{c->Socket(), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return false;
            char byte;
            if (::recv(c->Socket(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return false;
            ++fClosed;
            return true;
          });
        }
      });
  }
  ~THolders() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  void Pause(bool paused) { fPaused = paused; }
  bool Finished() const { return fFinished == fAddresses; }
  int Held() const { return fHeld; }
  int Closed() const { return fClosed; }

 private:
  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fHeld{0}, fClosed{0}, fFinished{0};
  int fAddresses;
  std::vector<std::thread> fThreads;
};

// Strangers at `addresses` loopback addresses (127.0.0.2 on), each on a
// thread of its own, that connect, send one wrong logon and hang up, in a
// loop while not paused.
class TChurners {
 public:
  TChurners(int port, int addresses) {
    for (int a = 0; a < addresses; ++a)
      fThreads.emplace_back([this, port, a] {
        const std::string from = "127.0.0." + std::to_string(2 + a);
        while (fRunning) {
          if (fPaused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
          }
          servertest::TRawClient caller(port, from.c_str());
          const uint32_t handle = servertest::SayHello(caller);
          if (handle != 0 && servertest::SendLogon(caller, handle, "admin", "not the password"))
            ++fCalls;
          else
            ++fRefused;
        }
      });
  }
  ~TChurners() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  void Pause(bool paused) { fPaused = paused; }
  int Calls() const { return fCalls; }
  int Refused() const { return fRefused; }

 private:
  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fCalls{0}, fRefused{0};
  std::vector<std::thread> fThreads;
};

// The strangers' process: "--hold=PORT:ADDRESSES:COUNT" (COUNT 0: hold
// without end, connecting again) or "--churn=PORT:ADDRESSES".
int StrangersMain(const std::string& mode, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const size_t second = argument.find(':');
  const int addresses = std::atoi(argument.c_str() + second + 1);
  const auto start = Clock::now();
  if (mode == "hold") {
    const int count = std::atoi(argument.c_str() + argument.find(':', second + 1) + 1);
    THolders holders(port, addresses, count);
    if (count > 0)
      while (!holders.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FloodUntilInputEnds(
        [&] {
          return "HELD " + std::to_string(holders.Held()) + " closed_by_server=" + std::to_string(holders.Closed()) +
                 " seconds=" + std::to_string(static_cast<int>(Seconds(start)));
        },
        [&](bool paused) { holders.Pause(paused); });
  }
  TChurners churners(port, addresses);
  return FloodUntilInputEnds(
      [&] {
        return "CALLS " + std::to_string(churners.Calls()) + " calls_per_s=" +
               std::to_string(static_cast<int>(churners.Calls() / Seconds(start))) +
               " refused=" + std::to_string(churners.Refused());
      },
      [&](bool paused) { churners.Pause(paused); });
}

}  // namespace

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv, {"hold", "churn"}, StrangersMain, [](const std::string& root) {
    if (Wanted("held_before_logon")) HeldBeforeLogon(root);
    if (Wanted("holds_50_addresses") || Wanted("churn_70_addresses")) StrangersFromManyAddresses(root);
  });
}
