// What the benchmarks of remote operations share: clients on the client
// API in this process that log on and echo in a loop against the server
// program (cvserver), the echo rate of a set of them, the program started
// again as a flooding process (so that the flood's own work is not done by
// the process of the measured clients), and a user at another loopback
// address who logs on again and again meanwhile.
//
// "BENCH <name> ours=... peer=... ratio=...": Unavailable prints a
// benchmark the server cannot serve (ours=n/a with the reason) and counts
// it in gFailures.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSmoke.h"
#include "BenchTiming.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/BrowserClient.h"
#include "rpc/SocketThread.h"
#include "rpc/orpc.h"
#include "server/RawLogon.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ProcessorPinning.h"

namespace remotebench {

using Clock = std::chrono::steady_clock;
using benchtiming::Percentile;
using benchtiming::PumpUntil;
using benchtiming::Seconds;

inline const int kClients = benchsmoke::Pick(100, 4);
constexpr int32_t kEchoCode = 0x0117;
constexpr const char* kPassword = "bench password";

inline int gFailures = 0;
// The benchmarks asked for with "--only=<name>[,<name>...]"; empty: all.
inline std::vector<std::string> gOnly;
inline bool Wanted(const char* name) {
  return gOnly.empty() || std::find(gOnly.begin(), gOnly.end(), name) != gOnly.end();
}
inline void Unavailable(const char* name, const char* peer, const std::string& why) {
  std::printf("BENCH %s ours=n/a peer=%s ratio=n/a error=\"%s\"\n", name, peer, why.c_str());
  std::fflush(stdout);
  ++gFailures;
}

// A client as the main window drives one: connect, hello, session handle,
// the logon question and answers; Echo on top.
class TRemoteClient {
 public:
  TRemoteClient() {
    static const char logon = 0, echo = 0, config = 0;
    testsupport::WireClient(fHub, fRpc, Api, [this](const TDoErrorRec& error) {
      Closed = true;
      CloseError = error;
    });
    fHub.AddHook(chLogon, MakeHookFn(this, &logon, [this](int32_t code, intptr_t, const std::string&) {
                   if (Question == 0) {
                     Question = code;  // 0x8308 or 0x8108: what the server wants first
                     if (OnQuestion) OnQuestion();
                   } else {
                     LogonAnswer = code;
                     if (OnAnswer) OnAnswer();
                   }
                 }));
    fHub.AddHook(kEchoCode & 0xFF, MakeHookFn(this, &echo, [this](int32_t code, intptr_t value, const std::string&) {
                   if (code == kEchoCode && static_cast<int32_t>(value) == fEchoSeq) EchoAnswered();
                 }));
    fHub.AddHook(chServerConfig, MakeHookFn(this, &config, [this](int32_t code, intptr_t, const std::string& text) {
                   if (code == chServerConfig) ConfigText = text;
                 }));
  }
  ~TRemoteClient() { Api.SetRPC(nullptr); }

  void Connect(const std::string& address) { fRpc.Connect(address); }
  bool LoggedOn() const { return LogonAnswer == 0x8008; }
  bool Failed() const { return Closed || (LogonAnswer != 0 && LogonAnswer != 0x8008); }
  THooks& Hub() { return fHub; }

  // Echo in a loop while *running, each latency (ms) into *latencies.
  void StartEcho(const bool* running, std::vector<double>* latencies, int64_t* count) {
    fRunning = running;
    fLatencies = latencies;
    fCount = count;
    SendEcho();
  }
  bool EchoBusy() const { return fEchoBusy; }

  TBrowserClient Api;
  std::function<void()> OnQuestion;
  std::function<void()> OnAnswer;  // each logon answer after the question
  int32_t Question = 0;
  int32_t LogonAnswer = 0;
  std::string ConfigText;  // the server configuration last sent
  bool Closed = false;
  TDoErrorRec CloseError;

 private:
  void SendEcho() {
    ++fEchoSeq;
    fEchoBusy = true;
    fSentAt = Clock::now();
    Api.Echo(kEchoCode, fEchoSeq, {});
  }
  void EchoAnswered() {
    fEchoBusy = false;
    fLatencies->push_back(Seconds(fSentAt) * 1000);
    ++*fCount;
    if (*fRunning) SendEcho();
  }

  THooks fHub{MainHubFirst, MainHubLast};
  TRPC fRpc;
  int32_t fEchoSeq = 0;
  bool fEchoBusy = false;
  Clock::time_point fSentAt;
  const bool* fRunning = nullptr;
  std::vector<double>* fLatencies = nullptr;
  int64_t* fCount = nullptr;
};

inline std::string AdminRecord() {
  TEnumUser user;
  user.UserName = "admin";
  user.FullName = "Bench Administrator";
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); }, out);
  return out;
}

// A client that creates the first administrator and is logged on as it.
inline bool FirstAdministrator(TRemoteClient& admin, const std::string& address, std::string& why) {
  admin.OnQuestion = [&admin] {
    if (admin.Question == 0x8308) admin.Api.LogonNewUser(AdminRecord(), kPassword, 0);
  };
  admin.Connect(address);
  if (!PumpUntil([&] { return admin.Question != 0 || admin.Closed; }, 20)) {
    why = "the connect was not answered";
    return false;
  }
  if (admin.Question != 0x8308) {
    why = "the server did not ask for its first administrator";
    return false;
  }
  if (!PumpUntil([&] { return admin.LoggedOn() || admin.Failed(); }, 60) || !admin.LoggedOn()) {
    why = "the first administrator was not logged on";
    return false;
  }
  return true;
}

// New accounts made by the administrator's client, with the benchmarks'
// password; true once the server has handled them (the echo sent after
// them is answered after them). Each account's password is hashed, slowly
// on purpose: the wait grows with their count.
inline bool AddUsers(TRemoteClient& admin, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = name;
    admin.Api.UserUpdate(RecordText(user), kPassword, {});
  }
  const bool stop = false;
  std::vector<double> latencies;
  int64_t count = 0;
  admin.StartEcho(&stop, &latencies, &count);
  return PumpUntil([&] { return !admin.EchoBusy(); }, 60 + 5.0 * static_cast<double>(names.size()));
}
inline bool AddUser(TRemoteClient& admin, const std::string& name) { return AddUsers(admin, {name}); }

// `count` clients logged on, client i as names[i] (made with AddUsers), or
// all as the administrator when no names are given; false with `why` when
// not all of them were.
inline bool LogOnClients(const std::string& address, int count, std::vector<std::unique_ptr<TRemoteClient>>& clients,
                         std::string& why, const std::vector<std::string>& names = {}) {
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<TRemoteClient>();
    TRemoteClient* c = client.get();
    const std::string name = names.empty() ? std::string("admin") : names.at(static_cast<size_t>(i));
    c->OnQuestion = [c, name] { c->Api.Logon(name, kPassword, ""); };
    c->Connect(address);
    clients.push_back(std::move(client));
  }
  PumpUntil([&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->LoggedOn() || c->Failed(); }); },
            120);
  const auto loggedOn = std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->LoggedOn(); });
  if (loggedOn == count) return true;
  why = std::to_string(loggedOn) + " of " + std::to_string(count) + " clients logged on";
  return false;
}

// The logged-on clients echo in a loop for `seconds` (a few tenths in smoke
// mode): operations per second over all; each latency goes into
// `latencies`. Every echo sent has been answered on return (else the rate is
// negative).
inline double EchoFor(std::vector<std::unique_ptr<TRemoteClient>>& clients, double seconds,
                      std::vector<double>& latencies) {
  seconds = std::min(seconds, benchsmoke::Pick(seconds, 0.3));
  bool running = true;
  int64_t count = 0;
  const auto start = Clock::now();
  for (auto& c : clients)
    if (c->LoggedOn()) c->StartEcho(&running, &latencies, &count);
  PumpUntil([] { return false; }, seconds);
  running = false;
  const double elapsed = Seconds(start);
  const int64_t done = count;
  const bool answered = PumpUntil(
      [&] { return std::none_of(clients.begin(), clients.end(), [](const auto& c) { return c->EchoBusy(); }); }, 10);
  if (!answered) {
    // Which of them: still connected, or closed (and why).
    int waiting = 0, closed = 0;
    std::string why;
    for (const auto& c : clients) {
      if (!c->EchoBusy()) continue;
      ++waiting;
      if (c->Closed && closed++ == 0) why = std::to_string(c->CloseError.Code) + " " + c->CloseError.Text;
    }
    std::fprintf(stderr, "echo not answered within 10 s: %d of %zu clients waiting, %d of them closed%s%s\n", waiting,
                 clients.size(), closed, why.empty() ? "" : ": ", why.c_str());
  }
  return answered ? static_cast<double>(done) / elapsed : -1;
}

// Seconds until every client has its echo answered again, from now (after
// a flood ended: the server's clean-up of it); -1 past 10 s.
inline double SettleSeconds(std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> latencies;
  const auto start = Clock::now();
  return EchoFor(clients, 0.01, latencies) < 0 ? -1 : Seconds(start);
}

// A new server serves only its own computer: the administrator lets the
// other loopback addresses in.
inline bool AllowOtherComputers(TRemoteClient& admin) {
  TServerConfig config;
  if (!LoadRecordText(admin.ConfigText, config)) return false;
  config.Flags &= ~scfLocalOnly;
  admin.Api.ServerConfigUpdate(RecordText(config));
  return PumpUntil([&] { return LoadRecordText(admin.ConfigText, config) && !(config.Flags & scfLocalOnly); }, 20);
}

// The first administrator logged on (FirstAdministrator) and other
// computers let in; false with `why` when either failed.
inline bool AdministratorLetsOthersIn(TRemoteClient& admin, const std::string& address, std::string& why) {
  if (!FirstAdministrator(admin, address, why)) return false;
  if (AllowOtherComputers(admin)) return true;
  why = "other computers were not let in";
  return false;
}

// The program started again as a flooding process with one switch
// ("--<mode>=<argument>"): it says "FLOODING" once it floods, pauses at a
// line "p" and goes on at a line "g" of its standard input, and ends when
// that input does, printing its last line (what it did). It runs on the
// processors CV_BENCH_FLOOD_CPUS names when that is set
// (testsupport/ProcessorPinning.h): a flood's own client work, its many
// callers' handshakes, then takes no processor time from the clients it is
// measured against, as a stranger's computer would not.
class TFloodProcess {
 public:
  void Pause() { fProcess.write("p\n"); }
  void Go() { fProcess.write("g\n"); }
  bool Start(const std::string& mode, const std::string& argument) {
    std::string why;
    if (!testsupport::PinToProcessorsOf(fProcess, testsupport::kFloodCpusVariable, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return false;
    }
    fProcess.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--" + mode + "=" + argument)});
    if (!fProcess.waitForStarted(10000)) return false;
    while (fOut.find('\n') == std::string::npos) {
      if (!fProcess.waitForReadyRead(180000)) return false;
      fOut += fProcess.readAllStandardOutput().toStdString();
    }
    return fOut.rfind("FLOODING", 0) == 0;
  }
  // Ends it; its last line.
  std::string Stop() {
    fProcess.closeWriteChannel();
    fProcess.waitForFinished(120000);
    fOut += fProcess.readAllStandardOutput().toStdString();
    const size_t last = fOut.rfind('\n', fOut.size() - 2);
    std::string line = fOut.substr(last == std::string::npos ? 0 : last + 1);
    return line.substr(0, line.find('\n'));
  }

 private:
  QProcess fProcess;
  std::string fOut;
};

// The flooding process's side: says "FLOODING", follows the pauses its
// standard input asks for (`pause`), and once that input ends prints
// `done()`'s line.
inline int FloodUntilInputEnds(const std::function<std::string()>& done,
                               const std::function<void(bool)>& pause = {}) {
  std::printf("FLOODING\n");
  std::fflush(stdout);
  char c = 0;
  while (::read(0, &c, 1) > 0)
    if (pause && (c == 'p' || c == 'g')) pause(c == 'p');
  std::printf("%s\n", done().c_str());
  std::fflush(stdout);
  return 0;
}

// The echo of the clients with the flood paused and going, in turns of
// `slice` seconds (`rounds` of each), so that what else the machine does
// meanwhile weighs on both alike: the rate during the flood, and the rate
// without it in `quiet`.
inline double AlternatingEcho(std::vector<std::unique_ptr<TRemoteClient>>& clients, TFloodProcess& flood,
                              int rounds, double slice, double& quiet, std::vector<double>& quietLatencies,
                              std::vector<double>& floodLatencies) {
  rounds = benchsmoke::Rounds(rounds);
  double quietSum = 0, floodSum = 0;
  for (int i = 0; i < rounds; ++i) {
    flood.Pause();
    const double q = EchoFor(clients, slice, quietLatencies);
    flood.Go();
    const double f = EchoFor(clients, slice, floodLatencies);
    if (q <= 0 || f <= 0) return -1;
    quietSum += q;
    floodSum += f;
  }
  quiet = quietSum / rounds;
  return floodSum / rounds;
}

// A user at `from` logs on as `name` again and again on a thread of its own
// while the echo runs: the slowest logon and the refusals.
class TRepeatedLogons {
 public:
  TRepeatedLogons(int port, std::string from, std::string name = "admin")
      : fThread([this, port, from, name] {
          while (fRunning) {
            const servertest::TTimedLogon logon = servertest::LogOn(port, from.c_str(), name, kPassword);
            if (logon.Code == 0x8008) {
              fWorstMs = std::max<int64_t>(fWorstMs, logon.Took.count());
              ++fLogons;
            } else {
              ++fRefused;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
          }
        }) {}
  void Stop() {
    fRunning = false;
    if (fThread.joinable()) fThread.join();
  }
  ~TRepeatedLogons() { Stop(); }
  int64_t WorstMs() const { return fWorstMs; }
  int Logons() const { return fLogons; }
  int Refused() const { return fRefused; }

 private:
  std::atomic<bool> fRunning{true};
  std::atomic<int64_t> fWorstMs{0};
  std::atomic<int> fLogons{0}, fRefused{0};
  std::thread fThread;
};

// The slowest of a few logons of `name` from `from` without a flood (ms).
inline int64_t QuietLogonMs(int port, const char* from, const std::string& name = "admin") {
  int64_t worst = 0;
  for (int i = 0; i < 3; ++i) worst = std::max<int64_t>(worst, servertest::LogOn(port, from, name, kPassword).Took.count());
  return worst;
}

// The main routine of a remote benchmark program: started with one of the
// flood `modes` ("--<mode>=<argument>") it is a flooding process
// (`flood(mode, argument)`); otherwise it runs `run` on a fresh folder (the
// clients' data folder, with their certificate pins, is inside it) and
// returns 1 when a benchmark was unavailable. "--only=<name>[,<name>...]"
// runs only the benchmarks named (those they are measured on still run
// first; Wanted).
inline int RemoteBenchMain(int argc, char** argv, std::initializer_list<const char*> modes,
                           const std::function<int(const std::string&, const std::string&)>& flood,
                           const std::function<void(const std::string& root)>& run) {
  for (const char* mode : modes) {
    const std::string prefix = std::string("--") + mode + "=";
    if (argc == 2 && std::string(argv[1]).rfind(prefix, 0) == 0) return flood(mode, argv[1] + prefix.size());
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--only=", 0) == 0) {
      for (size_t start = 7; start <= arg.size();) {
        const size_t comma = std::min(arg.find(',', start), arg.size());
        if (comma > start) gOnly.push_back(arg.substr(start, comma - start));
        start = comma + 1;
      }
    } else {
      std::printf("usage: %s [--only=<benchmark>[,<benchmark>...]]\n", argv[0]);
      return arg == "--help" ? 0 : 1;
    }
  }
  QCoreApplication app(argc, argv);
  std::string root = "/tmp/cvbench-remote-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  const std::string home = JoinPath(root, "clients");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  run(root);
  FreeWinSockThread();
  std::system(("rm -rf '" + root + "'").c_str());
  return gFailures ? 1 : 0;
}

}  // namespace remotebench
