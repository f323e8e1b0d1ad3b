// Remote operations against the server program (cvserver, its own process,
// on a fresh data folder, default password hashing), with clients on the
// client API in this process, over loopback TLS:
//   logon_storm   100 clients connect and log on at once: seconds until
//                 all are logged on (target 10); echo_p99_ms is the Echo
//                 latency of a client already logged on meanwhile, and
//                 connected_s the time until the last one was asked to log on
//                 (printed beside it: logons per second, the size of the
//                 server's password-check pool and the rate of one hash
//                 measured in this process)
//   echo_100      those 100 logged-on connections each send Echo in a loop
//                 for 5 s: operations per second over all (target 10,000)
//                 and the 99th percentile latency (target 50 ms)
//   logon_flood   the same echo for 3 s while four more connections send
//                 wrong-password logons in a loop: echo operations per
//                 second under the flood against the rate without it
//                 (goal: ratio 0.8 or more); every echo must be answered
//   logon_hangup_flood  the same echo for 6 s while another process runs
//                 four callers that connect, send one wrong logon and hang
//                 up, about 180 a second, from 127.0.0.1: echo operations
//                 per second against the rate just before (goal: ratio 0.8
//                 or more), and logon_ms, the slowest logon of a user at
//                 another address (127.0.0.2) meanwhile (goal: 1000)
//   logon_held_flood  the same with 300 connections from 127.0.0.1 that
//                 each hold one wrong logon open
//   users_stream  one client enumerates a database of 10,000 users (appended
//                 to its user table while the server is stopped): records per
//                 second, chunk by chunk with AsyncStep (target 20,000)
//
// "BENCH <name> ours=<value> peer=<target> ratio=<ours/target> ...". A
// benchmark the server cannot serve prints ours=n/a with the reason; the
// exit code is then 1.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/BrowserClient.h"
#include "rpc/SocketThread.h"
#include "rpc/orpc.h"
#include "server/RecordBlobs.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "storage/odwtable.h"
#include "core/records/ServerConfig.h"
#include "server/RawLogon.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kClients = benchsmoke::Pick(100, 4);
constexpr int32_t kEchoCode = 0x0117;
constexpr uint32_t kUsersRequest = 22;
constexpr const char* kPassword = "bench password";

using benchtiming::Percentile;
using benchtiming::PumpUntil;
using benchtiming::Seconds;

// A measuring run's seconds of echo; a few tenths in smoke mode.
double EchoSeconds(double full) { return benchsmoke::Pick(full, 0.3); }

int gFailures = 0;
void Unavailable(const char* name, const char* peer, const std::string& why) {
  std::printf("BENCH %s ours=n/a peer=%s ratio=n/a error=\"%s\"\n", name, peer, why.c_str());
  std::fflush(stdout);
  ++gFailures;
}

// ---------------------------------------------------------------------------
// A client as the main window drives one: connect, hello, session handle,
// the logon question and answers; Echo and the user stream on top.

class TRemoteClient {
 public:
  TRemoteClient() {
    static const char logon = 0, echo = 0;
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
    static const char config = 0;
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

std::string AdminRecord() {
  TEnumUser user;
  user.UserName = "admin";
  user.FullName = "Bench Administrator";
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); }, out);
  return out;
}

// A client that creates the first administrator and is logged on as it.
bool FirstAdministrator(TRemoteClient& admin, const std::string& address, std::string& why) {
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

// ---------------------------------------------------------------------------
// The benchmarks

// The logged-on clients echo in a loop for `seconds`: operations per second
// over all; each latency goes into `latencies`. Every echo sent has been
// answered on return (else the rate is negative).
double EchoFor(std::vector<std::unique_ptr<TRemoteClient>>& clients, double seconds, std::vector<double>& latencies) {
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
  return answered ? static_cast<double>(done) / elapsed : -1;
}

// Password checks per second of one thread with the default hash cost.
double SingleHashRate() {
  TServerSettings settings;
  std::string stored;
  if (!HashPassword(kPassword, settings, stored)) return 0;
  constexpr int kChecks = 4;
  const auto start = Clock::now();
  for (int i = 0; i < kChecks; ++i) CheckPassword("not the password", stored);
  return kChecks / Seconds(start);
}

// logon_flood on the clients of logon_storm.
void LogonFlood(const std::string& address, std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> quiet, flooded;
  const double peer = EchoFor(clients, EchoSeconds(3.0), quiet);
  constexpr int kFlooders = 4;
  bool flooding = true;
  int64_t attempts = 0;
  std::vector<std::unique_ptr<TRemoteClient>> flooders;
  for (int i = 0; i < kFlooders; ++i) {
    auto flooder = std::make_unique<TRemoteClient>();
    TRemoteClient* f = flooder.get();
    auto again = [f, &flooding, &attempts] {
      if (!flooding) return;
      ++attempts;
      f->Api.Logon("admin", "wrong password", "");
    };
    f->OnQuestion = again;
    f->OnAnswer = again;
    f->Connect(address);
    flooders.push_back(std::move(flooder));
  }
  PumpUntil([&] { return std::all_of(flooders.begin(), flooders.end(), [](const auto& f) { return f->Question != 0 || f->Closed; }); }, 20);
  const double ours = EchoFor(clients, EchoSeconds(3.0), flooded);
  flooding = false;
  if (peer <= 0 || ours <= 0) return Unavailable("logon_flood", "n/a", "an echo was not answered");
  std::printf("BENCH logon_flood ours=%.0f peer=%.0f ratio=%.3f p99_ms=%.2f quiet_p99_ms=%.2f logon_attempts=%lld flooders=%d\n",
              ours, peer, ours / peer, Percentile(flooded, 0.99), Percentile(quiet, 0.99),
              static_cast<long long>(attempts), kFlooders);
  std::fflush(stdout);
}

// The program started again as a flooding caller (FloodCallerMain): the
// flood's own work is not done by the process of the measured clients.
class TFloodProcess {
 public:
  // "hangup-callers" or "hold-logons"; true once it floods.
  bool Start(const std::string& mode, int port) {
    fProcess.start(QCoreApplication::applicationFilePath(),
                   {QString::fromStdString("--" + mode + "=" + std::to_string(port))});
    if (!fProcess.waitForStarted(10000)) return false;
    while (fOut.find('\n') == std::string::npos) {
      if (!fProcess.waitForReadyRead(120000)) return false;
      fOut += fProcess.readAllStandardOutput().toStdString();
    }
    return fOut.rfind("FLOODING", 0) == 0;
  }
  // Ends it; its last line ("CALLS n" or "HELD n").
  std::string Stop() {
    fProcess.closeWriteChannel();
    fProcess.waitForFinished(60000);
    fOut += fProcess.readAllStandardOutput().toStdString();
    const size_t last = fOut.rfind('\n', fOut.size() - 2);
    return fOut.substr(last == std::string::npos ? 0 : last + 1);
  }

 private:
  QProcess fProcess;
  std::string fOut;
};

// A user at another address (127.0.0.2) logs on again and again on a thread
// of its own while the echo runs: the slowest logon and the refusals.
class TOtherAddressLogons {
 public:
  explicit TOtherAddressLogons(int port)
      : fThread([this, port] {
          while (fRunning) {
            const servertest::TTimedLogon logon = servertest::LogOn(port, "127.0.0.2", "admin", kPassword);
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
  ~TOtherAddressLogons() { Stop(); }
  int64_t WorstMs() const { return fWorstMs; }
  int Logons() const { return fLogons; }
  int Refused() const { return fRefused; }

 private:
  std::atomic<bool> fRunning{true};
  std::atomic<int64_t> fWorstMs{0};
  std::atomic<int> fLogons{0}, fRefused{0};
  std::thread fThread;
};

// A new server serves only its own computer: the administrator lets 127.0.0.2 in.
bool AllowOtherComputers(TRemoteClient& admin) {
  TServerConfig config;
  if (!LoadRecordText(admin.ConfigText, config)) return false;
  config.Flags &= ~scfLocalOnly;
  admin.Api.ServerConfigUpdate(RecordText(config));
  return PumpUntil([&] { return LoadRecordText(admin.ConfigText, config) && !(config.Flags & scfLocalOnly); }, 20);
}

// logon_hangup_flood and logon_held_flood on the clients of logon_storm.
void LogonFloodFromOneAddress(const char* name, const char* mode, double seconds, int port,
                              std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> quiet, flooded;
  const double peer = EchoFor(clients, EchoSeconds(3.0), quiet);
  TFloodProcess flood;
  if (!flood.Start(mode, port)) return Unavailable(name, "n/a", "the flooding process did not start");
  TOtherAddressLogons others(port);
  const double ours = EchoFor(clients, EchoSeconds(seconds), flooded);
  others.Stop();
  const std::string flooders = flood.Stop();
  if (peer <= 0 || ours <= 0) return Unavailable(name, "n/a", "an echo was not answered");
  if (others.Logons() == 0) return Unavailable(name, "n/a", "the other address never logged on");
  std::printf("BENCH %s ours=%.0f peer=%.0f ratio=%.3f logon_ms=%lld logon_target_ms=1000 other_logons=%d refused=%d "
              "p99_ms=%.2f quiet_p99_ms=%.2f flood=\"%s\"\n",
              name, ours, peer, ours / peer, static_cast<long long>(others.WorstMs()), others.Logons(), others.Refused(),
              Percentile(flooded, 0.99), Percentile(quiet, 0.99), flooders.substr(0, flooders.find('\n')).c_str());
  std::fflush(stdout);
}

// logon_storm, then echo_100 and logon_flood on the same 100 clients.
void LogonStormAndEcho(const std::string& root) {
  testsupport::TServerProcess server(JoinPath(root, "storm"));
  if (!server.Start()) {
    Unavailable("logon_storm", "10", "the server did not start");
    Unavailable("echo_100", "10000", "the server did not start");
    return;
  }
  TRemoteClient admin;
  std::string why;
  if (!FirstAdministrator(admin, server.Address(), why)) {
    Unavailable("logon_storm", "10", why);
    Unavailable("echo_100", "10000", why);
    return;
  }

  std::vector<std::unique_ptr<TRemoteClient>> clients;
  auto start = Clock::now();
  double lastAsked = 0;  // seconds until the last client was asked to log on
  for (int i = 0; i < kClients; ++i) {
    auto client = std::make_unique<TRemoteClient>();
    TRemoteClient* c = client.get();
    c->OnQuestion = [c, &start, &lastAsked] {
      lastAsked = std::max(lastAsked, Seconds(start));
      c->Api.Logon("admin", kPassword, "");
    };
    clients.push_back(std::move(client));
  }
  bool adminRunning = true;
  std::vector<double> adminLatencies;
  int64_t adminCount = 0;
  admin.StartEcho(&adminRunning, &adminLatencies, &adminCount);
  start = Clock::now();
  for (auto& c : clients) c->Connect(server.Address());
  auto allDone = [&] {
    return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->LoggedOn() || c->Failed(); });
  };
  PumpUntil(allDone, 120);
  const double storm = Seconds(start);
  adminRunning = false;
  PumpUntil([&] { return !admin.EchoBusy(); }, 5);
  const auto loggedOn = std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->LoggedOn(); });
  if (loggedOn < kClients) {
    std::string why = std::to_string(loggedOn) + " of " + std::to_string(kClients) + " clients logged on";
    for (const auto& c : clients) {
      if (c->Closed) {
        why += "; closed: " + std::to_string(c->CloseError.Code) + " " + c->CloseError.Text;
        break;
      }
      if (c->Failed()) {
        why += "; logon answered " + std::to_string(c->LogonAnswer);
        break;
      }
    }
    Unavailable("logon_storm", "10", why);
  } else {
    TServerSettings settings;
    settings.Load();
    std::printf("BENCH logon_storm ours=%.2f peer=10 ratio=%.3f echo_p99_ms=%.1f echo_ops=%lld connected_s=%.2f clients=%d "
                "logons_per_s=%.1f pool=%u single_hash_per_s=%.1f\n",
                storm, storm / 10, Percentile(adminLatencies, 0.99), static_cast<long long>(adminCount), lastAsked,
                kClients, kClients / storm, settings.LogonCheckThreads, SingleHashRate());
    std::fflush(stdout);
  }
  if (loggedOn == 0) return Unavailable("echo_100", "10000", "no client logged on");

  std::vector<double> latencies;
  const double rate = EchoFor(clients, EchoSeconds(5.0), latencies);
  std::printf("BENCH echo_100 ours=%.0f peer=10000 ratio=%.3f p99_ms=%.2f p99_target_ms=50 p50_ms=%.2f connections=%lld\n",
              rate, rate / 10000, Percentile(latencies, 0.99), Percentile(latencies, 0.5),
              static_cast<long long>(loggedOn));
  std::fflush(stdout);
  LogonFlood(server.Address(), clients);
  if (!AllowOtherComputers(admin)) {
    Unavailable("logon_hangup_flood", "n/a", "the server does not let 127.0.0.2 in");
    return Unavailable("logon_held_flood", "n/a", "the server does not let 127.0.0.2 in");
  }
  // Longer than the old check queue took to fill at this rate.
  LogonFloodFromOneAddress("logon_hangup_flood", "hangup-callers", 6.0, server.Port(), clients);
  LogonFloodFromOneAddress("logon_held_flood", "hold-logons", 3.0, server.Port(), clients);
}

// 10,000 users appended straight to the user table of a database folder
// (the server stopped).
bool WriteUsers(const std::string& db, int count) {
  TDWTable users;
  if (!users.Open(db + "Users.dat")) return false;
  for (int i = 1; i <= count; ++i) {
    TEnumUser user;
    user.UserName = "user" + std::to_string(i);
    user.FullName = "User " + std::to_string(i);
    user.Email = "user" + std::to_string(i) + "@example.test";
    users.Append();
    users.SetFieldValue("UserName", user.UserName);
    users.SetFieldValue("LastModified", TVariant::DateTime(NowUTC()));
    users.SetFieldValue("Blob", TableBlobOf(user));
    if (!users.Post()) return false;
  }
  return users.Close();
}

void UsersStream(const std::string& root) {
  const std::string home = JoinPath(root, "users");
  // The first administrator is made on the new database; the users join it
  // while the server is stopped (a database with users never offers that set-up).
  testsupport::TServerProcess server(home);
  if (!server.Start()) return Unavailable("users_stream", "20000", "the server did not start");
  std::string why;
  {
    TRemoteClient first;
    if (!FirstAdministrator(first, server.Address(), why)) return Unavailable("users_stream", "20000", why);
  }
  if (!server.Stop()) return Unavailable("users_stream", "20000", "the server did not stop");
  if (!WriteUsers(JoinPath(home, "Projects.QDL/"), benchsmoke::Pick(10000, 100))) return Unavailable("users_stream", "20000", "cannot write the users");
  if (!server.Start()) return Unavailable("users_stream", "20000", "the server did not start again");
  TRemoteClient client;
  client.OnQuestion = [&client] { client.Api.Logon("admin", kPassword, ""); };
  client.Connect(server.Address());
  if (!PumpUntil([&] { return client.LoggedOn() || client.Failed(); }, 60) || !client.LoggedOn())
    return Unavailable("users_stream", "20000", "the administrator was not logged on");

  TEnumUsers users;
  bool ended = false;
  int chunks = 0;
  static const char tag = 0;
  client.Hub().AddHook(chUsers, MakeHookFn(&client, &tag, [&](int32_t code, intptr_t value, const std::string& text) {
                         if (static_cast<uint32_t>(value) != kUsersRequest || (code & 0xFF00) != scChunk) return;
                         ++chunks;
                         TMemoryStream s(text);
                         users.MergeFromStream(s);
                         if (code & mcMoreChunks)
                           client.Api.AsyncStep(kUsersRequest, 1);
                         else
                           ended = true;
                       }));
  const auto start = Clock::now();
  client.Api.UserEnum(kUsersRequest, 0, 0, 0, 0);
  if (!PumpUntil([&] { return ended || client.Closed; }, 120) || !ended)
    return Unavailable("users_stream", "20000", "the stream did not end (" + std::to_string(users.Count()) + " records)");
  const double seconds = Seconds(start);
  const double rate = users.Count() / seconds;
  std::printf("BENCH users_stream ours=%.0f peer=20000 ratio=%.3f records=%d chunks=%d seconds=%.3f\n", rate,
              rate / 20000, users.Count(), chunks, seconds);
  std::fflush(stdout);
}

}  // namespace

// The flooding caller (TFloodProcess): "--hangup-callers=PORT" runs four
// callers that connect, send one wrong logon and hang up, each about 45
// times a second; "--hold-logons=PORT" holds 300 wrong logons open. It
// says "FLOODING" once it does, and ends when its standard input does.
int FloodCallerMain(const std::string& mode, int port) {
  auto untilInputEnds = [] {
    char sink[64];
    while (::read(0, sink, sizeof sink) > 0) {
    }
  };
  if (mode == "hangup-callers") {
    int calls = 0;
    const auto start = Clock::now();
    {
      servertest::THangupCallers callers(port, 4, std::chrono::milliseconds(22));
      std::printf("FLOODING\n");
      std::fflush(stdout);
      untilInputEnds();
      calls = callers.Calls();
    }
    std::printf("CALLS %d calls_per_s=%.0f\n", calls, calls / Seconds(start));
  } else {
    const auto held = servertest::HoldWrongLogons(port, benchsmoke::Pick(300, 20));
    std::printf("FLOODING\n");
    std::fflush(stdout);
    untilInputEnds();
    std::printf("HELD %zu\n", held.size());
  }
  std::fflush(stdout);
  return 0;
}

int main(int argc, char** argv) {
  for (const char* mode : {"hangup-callers", "hold-logons"}) {
    const std::string prefix = std::string("--") + mode + "=";
    if (argc == 2 && std::string(argv[1]).rfind(prefix, 0) == 0) return FloodCallerMain(mode, std::atoi(argv[1] + prefix.size()));
  }
  QCoreApplication app(argc, argv);
  std::string root = "/tmp/cvbench-remote-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  // Our own data folder: the clients' certificate pins.
  const std::string home = JoinPath(root, "clients");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");

  LogonStormAndEcho(root);
  UsersStream(root);

  FreeWinSockThread();
  std::system(("rm -rf '" + root + "'").c_str());
  return gFailures ? 1 : 0;
}
