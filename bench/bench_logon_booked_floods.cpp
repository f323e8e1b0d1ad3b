// Strangers kept at their bound of connections before logon, against the
// server program (cvserver, its own process, on a fresh data folder,
// default settings but for the sessions one account may hold), with 100
// logged-on clients on the client API in this process that echo in a loop;
// the strangers run in another process (the program started again), over
// loopback:
//   booked_closed_3_addresses  three addresses (127.0.0.2-4) each hold as
//                 many connections before logon as the server takes from
//                 one address (hello said, then silent), and open bare
//                 connections (connect, close) as fast as the server takes
//                 them, which it closes at once, at their bound; meanwhile
//                 50 other addresses (127.0.0.10-59) leave without a logon
//                 in turn, up to 150 times a second in all, so that the line
//                 shared by all addresses that leave is in use. In turns of
//                 1 s with their pauses, 8 s of each: the others' echo while
//                 they go against the rate while they pause (goal: ratio 0.8
//                 or more); logon_ms the slowest logon of a user at a fresh
//                 address meanwhile (goal: 1000); left_once how a user at an
//                 address that once left without a logon (a cancelled logon
//                 dialog) fared logging on during the flood ("logged_on";
//                 "reset" when the server closed the connection without a
//                 word), left_once_ms how long from the connect (goal:
//                 1000; a wait for a turn in the shared line comes first).
//
// "BENCH <name> ours=... peer=<goal> ratio=<ours/goal> ...". A benchmark
// the server cannot serve prints ours=n/a with the reason; the exit code is
// then 1.
#include <QCoreApplication>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/RawFlood.h"
#include "server/ServerSettings.h"
#include "testsupport/Loopback.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

constexpr int kRounds = 8;
constexpr int kFlooders = 3;
constexpr int kLeavingAddresses = 50;
constexpr int kLeavesPerSecond = 150;
const char* const kFreshAddress = "127.0.0.90";
const char* const kLeftOnceAddress = "127.0.0.91";

void BookedAndClosed(const std::string& root) {
  const char* name = "booked_closed_3_addresses";
  testsupport::TServerProcess server(JoinPath(root, "booked"));
  TRemoteClient admin;
  std::vector<std::unique_ptr<TRemoteClient>> clients;
  std::string why;
  if (!LiftSessionBound(server.Home()) || !server.Start()) return Unavailable(name, "0.8", "the server did not start");
  if (!FirstAdministrator(admin, server.Address(), why)) return Unavailable(name, "0.8", why);
  if (!AllowOtherComputers(admin)) return Unavailable(name, "0.8", "other computers were not let in");
  if (!LogOnClients(server.Address(), kClients, clients, why)) return Unavailable(name, "0.8", why);
  const int port = server.Port();
  const int64_t quietLogonMs = QuietLogonMs(port, kFreshAddress);
  // A user who once opened the logon dialog and cancelled it.
  {
    servertest::TRawClient caller(port, kLeftOnceAddress);
    if (servertest::SayHello(caller) == 0) return Unavailable(name, "0.8", "the user who left once was not served");
  }
  TFloodProcess flood;
  const TServerSettings defaults;
  if (!flood.Start("booked", std::to_string(port) + ":" + std::to_string(defaults.ConnectionsBeforeLogonPerAddress)))
    return Unavailable(name, "0.8", "the strangers' process did not start");
  // The shared line, in use, fills within two or three seconds of the flood.
  PumpUntil([] { return false; }, benchsmoke::On() ? 1.0 : 3.0);
  // Timed from the connect: a wait for a turn comes before the hello.
  const auto leftOnceStart = Clock::now();
  const servertest::TTimedLogon leftOnce = servertest::LogOn(port, kLeftOnceAddress, "admin", kPassword);
  const double leftOnceMs = Seconds(leftOnceStart) * 1000;
  TRepeatedLogons logons(port, kFreshAddress);
  std::vector<double> quietLatencies, floodLatencies;
  double quiet = 0;
  const double during = AlternatingEcho(clients, flood, kRounds, 1.0, quiet, quietLatencies, floodLatencies);
  logons.Stop();
  const std::string done = flood.Stop();
  if (during <= 0 || quiet <= 0) return Unavailable(name, "0.8", "an echo was not answered");
  if (logons.Logons() == 0) return Unavailable(name, "0.8", "the user at a fresh address never logged on");
  const double ratio = during / quiet;
  std::printf("BENCH %s ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f quiet_p99_ms=%.2f "
              "logon_ms=%lld logon_target_ms=1000 quiet_logon_ms=%lld logon_refused=%d left_once=%s "
              "left_once_ms=%.0f left_once_target_ms=1000 flood=\"%s\"\n",
              name, ratio, ratio / 0.8, during, quiet, Percentile(floodLatencies, 0.99), Percentile(quietLatencies, 0.99),
              static_cast<long long>(logons.WorstMs()), static_cast<long long>(quietLogonMs), logons.Refused(),
              leftOnce.Code == 0x8008 ? "logged_on" : leftOnce.Code == 0 ? "reset" : "refused",
              leftOnceMs, done.c_str());
  std::fflush(stdout);
}

// The strangers: `bound` connections held from each of the flooding
// addresses, then bare connections from each as fast as the server takes
// XX
// in all (above the shared pace), while not paused.
class TBookedFlood {
 public:
  TBookedFlood(int port, int bound) {
    for (int a = 0; a < kFlooders; ++a)
      fThreads.emplace_back([this, port, a, bound] {
        const std::string from = "127.0.0." + std::to_string(2 + a);
        std::vector<std::unique_ptr<servertest::TRawClient>> held;
        for (int i = 0; i < bound && fRunning; ++i) {
          auto caller = std::make_unique<servertest::TRawClient>(port, from.c_str());
          if (servertest::SayHello(*caller) == 0) break;
          held.push_back(std::move(caller));
          ++fHeld;
        }
        ++fReady;
        Loop([&] { return BareConnection(port, from, fBare); }, std::chrono::microseconds(0));
      });
    while (fReady < kFlooders) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fThreads.emplace_back([this, port] {
      int next = 0;
      Loop(
          [&] {
            const std::string from = "127.0.0." + std::to_string(10 + next++ % kLeavingAddresses);
            BareConnection(port, from, fLeft);
          },
          std::chrono::microseconds(1000000 / kLeavesPerSecond));
    });
  }
  ~TBookedFlood() {
    fRunning = false;
    for (std::thread& t : fThreads) t.join();
  }
  void Pause(bool paused) { fPaused = paused; }
  std::string Line() const {
    return "HELD " + std::to_string(fHeld) + " bare=" + std::to_string(fBare) + " left=" + std::to_string(fLeft);
  }

 private:
  // Connects from `from` and closes at once; counted when it connected.
  static void BareConnection(int port, const std::string& from, std::atomic<long>& count) {
    const int s = loopback::Connect(port, from.c_str());
    if (s < 0) return;
    ::close(s);
    ++count;
  }
  // Runs `step` every `every` (as fast as it goes for 0) while not paused.
  template <class TStep>
  void Loop(const TStep& step, std::chrono::microseconds every) {
    while (fRunning) {
      if (fPaused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      step();
      if (every.count() > 0) std::this_thread::sleep_for(every);
    }
  }

  std::atomic<bool> fRunning{true}, fPaused{false};
  std::atomic<int> fHeld{0}, fReady{0};
  std::atomic<long> fBare{0}, fLeft{0};
  std::vector<std::thread> fThreads;
};

// The strangers' process: "--booked=PORT:BOUND".
int StrangersMain(const std::string&, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const int bound = std::atoi(argument.c_str() + argument.find(':') + 1);
  TBookedFlood flood(port, bound);
  return FloodUntilInputEnds([&] { return flood.Line(); }, [&](bool paused) { flood.Pause(paused); });
}

}  // namespace

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv, {"booked"}, StrangersMain, [](const std::string& root) {
    if (Wanted("booked_closed_3_addresses")) BookedAndClosed(root);
  });
}
