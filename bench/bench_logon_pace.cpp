// How often the server program (cvserver, its own process, on a fresh data
// folder, default settings but for the sessions one account may hold)
// compares logon passwords for callers who would take more than their
// share, with 100 logged-on clients on the client API in this process that
// echo in a loop:
//   guesses_one_name  a guesser at 127.0.0.2 opens a new connection for
//                 each wrong password of one account, four at a time, for
//                 60 s: ours is the passwords the server compared for it (the
//                 answers it got), peer what the name's growing delay from
//                 one address allows in that time (goal: ratio 1 or less);
//                 owner_ms the owner's logon from 127.0.0.3 meanwhile
//   logon_loops_20  20 connections at 127.0.0.4 (in another process, the
//                 program started again) that log on as one account with
//                 its password and log off, in a loop, in turns of 1 s with
//                 their pauses, 8 s of each: the others' echo while they go
//                 against the rate while they pause (goal: ratio 0.8 or
//                 more), logon_ms the slowest logon of another user at the
//                 same address meanwhile (goal: 1000), loops the logons the
//                 loop got
//
// "BENCH <name> ours=... peer=<goal> ratio=<ours/goal> ...". A benchmark
// the server cannot serve prints ours=n/a with the reason; the exit code is
// then 1.
#include <QCoreApplication>

#include <cstdlib>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/LogonDelays.h"
#include "server/RawFlood.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

const double kGuessSeconds = benchsmoke::Pick(60.0, 3.0);
const int kLoopConnections = benchsmoke::Pick(20, 3);
constexpr int kRounds = 8;

// How many comparisons of one name from one address the growing delay
// allows within `seconds`: the first at once, each later one no sooner
// than the wait its predecessors' failures earned.
int DelayAllows(double seconds) {
  int allowed = 1;
  double at = 0;
  for (int failures = 1;; ++failures) {
    at += std::chrono::duration<double>(TLogonDelays::DelayAfter(failures)).count();
    if (at > seconds) return allowed;
    ++allowed;
  }
}

// The server, the administrator logged on with other computers let in, the
// accounts of the loop and of the other users, and the echoing clients.
struct TBenchSetup {
  testsupport::TServerProcess Server;
  TRemoteClient Admin;
  std::vector<std::unique_ptr<TRemoteClient>> Clients;
  std::string Why;

  explicit TBenchSetup(const std::string& home) : Server(home) {}
  bool Start() {
    if (!LiftSessionBound(Server.Home()) || !Server.Start()) {
      Why = "the server did not start";
      return false;
    }
    if (!AdministratorLetsOthersIn(Admin, Server.Address(), Why)) return false;
    if (!AddUsers(Admin, {"ann", "bob"})) {
      Why = "the accounts were not made";
      return false;
    }
    return LogOnClients(Server.Address(), kClients, Clients, Why);
  }
};

void GuessesOneName(TBenchSetup& setup) {
  const int port = setup.Server.Port();
  int64_t ownerMs = -1;
  int answers = 0;
  {
    servertest::TGuessesOnNewConnections guesses(port, "127.0.0.2", 4, "ann");
    const auto start = Clock::now();
    PumpUntil([] { return false; }, kGuessSeconds / 2);
    const servertest::TTimedLogon owner = servertest::LogOn(port, "127.0.0.3", "ann", kPassword);
    if (owner.Code == 0x8008) ownerMs = owner.Took.count();
    PumpUntil([] { return false; }, kGuessSeconds - Seconds(start));
    answers = guesses.Answers();
  }
  const int allowed = DelayAllows(kGuessSeconds);
  if (answers == 0) return Unavailable("guesses_one_name", std::to_string(allowed).c_str(), "no guess was answered");
  if (ownerMs < 0) return Unavailable("guesses_one_name", std::to_string(allowed).c_str(), "the owner did not log on");
  std::printf("BENCH guesses_one_name ours=%d peer=%d ratio=%.3f seconds=%.0f owner_ms=%lld owner_target_ms=1000\n",
              answers, allowed, static_cast<double>(answers) / allowed, kGuessSeconds, static_cast<long long>(ownerMs));
  std::fflush(stdout);
}

void LogonLoops(TBenchSetup& setup) {
  const int port = setup.Server.Port();
  const std::string argument = std::to_string(port) + ":" + std::to_string(kLoopConnections);
  TFloodProcess flood;
  if (!flood.Start("loop", argument)) return Unavailable("logon_loops_20", "0.8", "the loop's process did not start");
  const int64_t quietLogonMs = QuietLogonMs(port, "127.0.0.4", "bob");
  TRepeatedLogons honest(port, "127.0.0.4", "bob");
  std::vector<double> quietLatencies, loopLatencies;
  double quiet = 0;
  const double during = AlternatingEcho(setup.Clients, flood, kRounds, 1.0, quiet, quietLatencies, loopLatencies);
  honest.Stop();
  const std::string done = flood.Stop();
  if (during <= 0 || quiet <= 0) return Unavailable("logon_loops_20", "0.8", "an echo was not answered");
  if (honest.Logons() == 0) return Unavailable("logon_loops_20", "0.8", "the other user never logged on");
  const double ratio = during / quiet;
  std::printf("BENCH logon_loops_20 ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f "
              "quiet_p99_ms=%.2f logon_ms=%lld logon_target_ms=1000 quiet_logon_ms=%lld logons=%d refused=%d "
              "connections=%d loop=\"%s\"\n",
              ratio, ratio / 0.8, during, quiet, Percentile(loopLatencies, 0.99), Percentile(quietLatencies, 0.99),
              static_cast<long long>(honest.WorstMs()), static_cast<long long>(quietLogonMs), honest.Logons(),
              honest.Refused(), kLoopConnections, done.c_str());
  std::fflush(stdout);
}

// The loop's process: "--loop=PORT:CONNECTIONS", logging on as "ann".
int LoopMain(const std::string&, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const int connections = std::atoi(argument.c_str() + argument.find(':') + 1);
  const auto start = Clock::now();
  servertest::TLogonLoops loops(port, "127.0.0.4", connections, {"ann"}, kPassword);
  return FloodUntilInputEnds(
      [&] {
        return "LOGONS " + std::to_string(loops.Logons()) + " refused=" + std::to_string(loops.Refused()) +
               " seconds=" + std::to_string(static_cast<int>(Seconds(start)));
      },
      [&](bool paused) { loops.Pause(paused); });
}

}  // namespace

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv, {"loop"}, LoopMain, [](const std::string& root) {
    TBenchSetup setup(JoinPath(root, "pace"));
    if (!setup.Start()) {
      for (const char* name : {"guesses_one_name", "logon_loops_20"}) Unavailable(name, "n/a", setup.Why);
      return;
    }
    if (Wanted("guesses_one_name")) GuessesOneName(setup);
    if (Wanted("logon_loops_20")) LogonLoops(setup);
  });
}
