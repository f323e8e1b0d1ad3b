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
//   logon_hangup_flood  the same echo while another process runs four
//                 callers that connect, send one wrong logon and hang up,
//                 about 180 a second, from 127.0.0.1, in turns of 1 s with
//                 its pauses, 8 s of each: echo operations per second while
//                 it goes against the rate while it pauses (goal: ratio 0.8
//                 or more), logon_ms, the slowest logon of a user at
//                 another address (127.0.0.2) meanwhile (goal: 1000), and
//                 same_address_logon_ms, that of another user (bob) at the
//                 flood's own address (goal: 1000)
//   logon_held_flood  the same for 3 s with 300 connections from 127.0.0.1
//                 that each hold one wrong logon open (against the 3 s just
//                 before, the users logging on then as well)
//   logon_many_addresses  the same echo for 6 s (against the 6 s before)
//                 while callers at 70 other loopback addresses
//                 (127.0.0.2-127.0.0.71), five connections each, send wrong
//                 logons of another account and send them again as soon as
//                 they are answered:
//                 logon_ms, the slowest logon of the administrator from
//                 127.0.0.1 meanwhile (goal: 1000, and no "busy" refusal),
//                 the echo against the rate before (echo_ratio, goal:
//                 echo_goal=0.8), the flood's answers and how many said
//                 "busy"; settle_s, the time until every client is answered
//                 again after the flood's callers hung up (as after the two
//                 below)
//   logon_many_addresses_700  the same from 700 addresses
//   logon_many_names  the same while four connections at another address
//                 (127.0.9.9) send wrong logons of 100 accounts in turn
//   logon_same_address  a user (dana) at the very address of four
//                 connections that send wrong logons of those 100 accounts
//                 in turn (127.0.8.8: an office behind one router), once
//                 they have run for 12 s, logs on again and again for 6 s:
//                 ours, the slowest of those logons (goal: 1000 ms), beside
//                 quiet_logon_ms, the slowest before the flood
//   logon_same_name  the same with one connection at the user's (erin's)
//                 address that sends wrong logons of her own name, whose
//                 growing delay from that address has reached 8 s by then
//   users_stream  one client enumerates a database of 10,000 users (appended
//                 to its user table while the server is stopped): records per
//                 second, chunk by chunk with AsyncStep (target 20,000)
//
// "--only=<name>[,<name>...]" runs only those of the floods and users_stream
// (logon_storm and echo_100, on whose clients the floods are measured,
// always run first).
//
// "BENCH <name> ours=<value> peer=<target> ratio=<ours/target> ...". A
// benchmark the server cannot serve prints ours=n/a with the reason; the
// exit code is then 1.
#include <QCoreApplication>
#include <unistd.h>

#include <cstdlib>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/RawFlood.h"
#include "server/ServerSettings.h"
#include "server/ServerTables.h"
#include "storage/odwtable.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;
constexpr uint32_t kUsersRequest = 22;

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
  const double peer = EchoFor(clients, 3.0, quiet);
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
  const double ours = EchoFor(clients, 3.0, flooded);
  flooding = false;
  if (peer <= 0 || ours <= 0) return Unavailable("logon_flood", "n/a", "an echo was not answered");
  std::printf("BENCH logon_flood ours=%.0f peer=%.0f ratio=%.3f p99_ms=%.2f quiet_p99_ms=%.2f logon_attempts=%lld flooders=%d\n",
              ours, peer, ours / peer, Percentile(flooded, 0.99), Percentile(quiet, 0.99),
              static_cast<long long>(attempts), kFlooders);
  std::fflush(stdout);
}

// A flood from another process (FloodCallerMain, `mode` and its argument)
// while the clients echo for `seconds`, and a user at `from` logs on again
// and again (and, when `neighbour` is given, that user at the flood's own
// address 127.0.0.1): the echo rate against the rate just before, the
// slowest logons and their refusals, and what the flooding process said it
// did.
struct TFloodRun {
  double Quiet = 0, Flooded = 0;
  std::vector<double> QuietLatencies, FloodedLatencies;
  int64_t WorstLogonMs = 0, NeighbourMs = 0;
  int Logons = 0, Refused = 0, NeighbourRefused = 0;
  double SettleS = 0;  // after the flood ended (SettleSeconds)
  std::string Flood;
  std::string Why;  // why there are no figures
};
TFloodRun RunFlood(const std::string& mode, const std::string& argument, double seconds, int port, const char* from,
                   std::vector<std::unique_ptr<TRemoteClient>>& clients, const char* neighbour = nullptr) {
  TFloodRun run;
  // The users log on in the quiet as during the flood.
  TRepeatedLogons others(port, from);
  std::unique_ptr<TRepeatedLogons> sharing;
  if (neighbour) sharing = std::make_unique<TRepeatedLogons>(port, "127.0.0.1", neighbour);
  // The hang-up callers run in turns of a second with their pauses
  // (AlternatingEcho); the floods of held and repeated logons, which pile
  // up as they start, are measured against the time before.
  const bool pauses = mode == "hangup-callers";
  if (!pauses) run.Quiet = EchoFor(clients, seconds, run.QuietLatencies);
  TFloodProcess flood;
  if (!flood.Start(mode, argument)) {
    run.Why = "the flooding process did not start";
    return run;
  }
  if (pauses)
    run.Flooded = AlternatingEcho(clients, flood, static_cast<int>(seconds), 1.0, run.Quiet, run.QuietLatencies,
                                  run.FloodedLatencies);
  else
    run.Flooded = EchoFor(clients, seconds, run.FloodedLatencies);
  others.Stop();
  if (sharing) {
    sharing->Stop();
    run.NeighbourMs = sharing->WorstMs();
    run.NeighbourRefused = sharing->Refused() + (sharing->Logons() == 0 ? 1 : 0);
  }
  run.Flood = flood.Stop();
  run.SettleS = SettleSeconds(clients);
  run.WorstLogonMs = others.WorstMs();
  run.Logons = others.Logons();
  run.Refused = others.Refused();
  if (run.Quiet <= 0 || run.Flooded <= 0) run.Why = "an echo was not answered";
  else if (run.Logons == 0) run.Why = std::string("the user at ") + from + " never logged on";
  return run;
}

// logon_hangup_flood and logon_held_flood on the clients of logon_storm; the
// user logs on from another address (127.0.0.2), and bob from the flood's
// own address, 127.0.0.1 (same_address_logon_ms).
void LogonFloodFromOneAddress(const char* name, const char* mode, double seconds, int port,
                              std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  const TFloodRun run = RunFlood(mode, std::to_string(port), seconds, port, "127.0.0.2", clients, "bob");
  if (!run.Why.empty()) return Unavailable(name, "n/a", run.Why);
  std::printf("BENCH %s ours=%.0f peer=%.0f ratio=%.3f logon_ms=%lld logon_target_ms=1000 other_logons=%d refused=%d "
              "same_address_logon_ms=%lld same_address_refused=%d p99_ms=%.2f quiet_p99_ms=%.2f settle_s=%.2f "
              "flood=\"%s\"\n",
              name, run.Flooded, run.Quiet, run.Flooded / run.Quiet, static_cast<long long>(run.WorstLogonMs),
              run.Logons, run.Refused, static_cast<long long>(run.NeighbourMs), run.NeighbourRefused,
              Percentile(run.FloodedLatencies, 0.99), Percentile(run.QuietLatencies, 0.99), run.SettleS,
              run.Flood.c_str());
  std::fflush(stdout);
}

// A flood of wrong logons from other addresses (FloodCallerMain, `mode`
// and its argument) on the clients of logon_storm: the honest user is the
// administrator at 127.0.0.1, whose logons have not failed. `shape` names
// the flood's size in the line (addresses=70, names=100).
void LogonFloodWithHonestAdmin(const char* name, const std::string& mode, const std::string& argument,
                               const std::string& shape, int port, std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  const int64_t quietMs = QuietLogonMs(port, "127.0.0.1");
  const TFloodRun run = RunFlood(mode, argument, 6.0, port, "127.0.0.1", clients);
  if (!run.Why.empty()) return Unavailable(name, "1000", run.Why);
  std::printf("BENCH %s ours=%lld peer=1000 ratio=%.3f quiet_logon_ms=%lld logons=%d refused=%d echo=%.0f "
              "quiet_echo=%.0f echo_ratio=%.3f echo_goal=0.8 %s settle_s=%.2f flood=\"%s\"\n",
              name, static_cast<long long>(run.WorstLogonMs), run.WorstLogonMs / 1000.0, static_cast<long long>(quietMs),
              run.Logons, run.Refused, run.Flooded, run.Quiet, run.Flooded / run.Quiet, shape.c_str(), run.SettleS,
              run.Flood.c_str());
  std::fflush(stdout);
}

// The names the callers of logon_many_names cycle over (accounts made
// first, so that each wrong password costs a hash), and their address.
const int kFloodNames = benchsmoke::Pick(100, 5);
constexpr const char* kNamesFloodAddress = "127.0.9.9";
std::string FloodName(int i) { return "name" + std::to_string(i); }

// The addresses and users of logon_same_address and logon_same_name.
constexpr const char* kSameAddress = "127.0.8.8";
constexpr const char* kSameAddressUser = "dana";
constexpr const char* kSameNameAddress = "127.0.8.9";
constexpr const char* kSameNameUser = "erin";

// logon_same_address and logon_same_name: the flood (FloodCallerMain,
// `mode`) at the user's own address runs for a while, then the user logs on
// from there again and again while the clients echo.
void LogonAtTheFloodingAddress(const char* name, const char* mode, const char* address, const char* user, int port,
                               std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  const int64_t quietMs = QuietLogonMs(port, address, user);
  TFloodProcess flood;
  if (!flood.Start(mode, std::to_string(port))) return Unavailable(name, "1000", "the flooding process did not start");
  std::vector<double> latencies;
  // Long enough for the address's budget to be spent, and the name's
  // growing delay to reach 8 s.
  if (EchoFor(clients, benchsmoke::Pick(12.0, 1.0), latencies) <= 0)
    return Unavailable(name, "1000", "an echo was not answered");
  TRepeatedLogons logons(port, address, user);
  const double echo = EchoFor(clients, benchsmoke::Pick(6.0, 1.0), latencies);
  logons.Stop();
  const std::string did = flood.Stop();
  if (echo <= 0) return Unavailable(name, "1000", "an echo was not answered");
  if (logons.Logons() == 0) return Unavailable(name, "1000", std::string(user) + " never logged on");
  std::printf("BENCH %s ours=%lld peer=1000 ratio=%.3f quiet_logon_ms=%lld logons=%d refused=%d echo=%.0f "
              "flood=\"%s\"\n",
              name, static_cast<long long>(logons.WorstMs()), logons.WorstMs() / 1000.0,
              static_cast<long long>(quietMs), logons.Logons(), logons.Refused(), echo, did.c_str());
  std::fflush(stdout);
}

// logon_many_addresses(_700).
void LogonFloodFromManyAddresses(const char* name, int addresses, int port,
                                 std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  LogonFloodWithHonestAdmin(name, "many-addresses", std::to_string(port) + ":" + std::to_string(addresses),
                            "addresses=" + std::to_string(addresses), port, clients);
}

// logon_storm, then echo_100 and logon_flood on the same 100 clients.
void LogonStormAndEcho(const std::string& root) {
  testsupport::TServerProcess server(JoinPath(root, "storm"));
  if (!LiftSessionBound(server.Home()) || !server.Start()) {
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
  const double rate = EchoFor(clients, 5.0, latencies);
  std::printf("BENCH echo_100 ours=%.0f peer=10000 ratio=%.3f p99_ms=%.2f p99_target_ms=50 p50_ms=%.2f connections=%lld\n",
              rate, rate / 10000, Percentile(latencies, 0.99), Percentile(latencies, 0.5),
              static_cast<long long>(loggedOn));
  std::fflush(stdout);
  if (!AllowOtherComputers(admin)) {
    for (const char* name : {"logon_many_addresses", "logon_many_addresses_700", "logon_hangup_flood", "logon_held_flood"})
      Unavailable(name, "n/a", "the server does not let other addresses in");
    return LogonFlood(server.Address(), clients);
  }
  // Bob shares the address of the floods from 127.0.0.1, not their name;
  // the callers at many addresses guess carol's password (so that their
  // failures make no other benchmark's logon wait).
  bool made = AddUser(admin, "bob") && AddUser(admin, "carol") && AddUser(admin, kSameAddressUser) &&
              AddUser(admin, kSameNameUser);
  for (int i = 0; made && i < kFloodNames; ++i) made = AddUser(admin, FloodName(i));
  if (!made) return Unavailable("logon_hangup_flood", "n/a", "the accounts were not made");
  // Before the floods from 127.0.0.1, whose failures would make its logon wait.
  if (Wanted("logon_many_addresses"))
    LogonFloodFromManyAddresses("logon_many_addresses", benchsmoke::Pick(70, 3), server.Port(), clients);
  // A smoke run floods from a few addresses: 700 take minutes to connect on
  // two cores.
  if (Wanted("logon_many_addresses_700"))
    LogonFloodFromManyAddresses("logon_many_addresses_700", benchsmoke::Pick(700, 6), server.Port(), clients);
  if (Wanted("logon_many_names"))
    LogonFloodWithHonestAdmin("logon_many_names", "many-names", std::to_string(server.Port()),
                              "names=" + std::to_string(kFloodNames), server.Port(), clients);
  if (Wanted("logon_same_address"))
    LogonAtTheFloodingAddress("logon_same_address", "same-address", kSameAddress, kSameAddressUser, server.Port(),
                              clients);
  if (Wanted("logon_same_name"))
    LogonAtTheFloodingAddress("logon_same_name", "same-name", kSameNameAddress, kSameNameUser, server.Port(), clients);
  if (Wanted("logon_flood")) LogonFlood(server.Address(), clients);
  // Longer than the old check queue took to fill at this rate.
  if (Wanted("logon_hangup_flood"))
    LogonFloodFromOneAddress("logon_hangup_flood", "hangup-callers", benchsmoke::Pick(8.0, 2.0), server.Port(), clients);
  if (Wanted("logon_held_flood")) LogonFloodFromOneAddress("logon_held_flood", "hold-logons", 3.0, server.Port(), clients);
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

// The flooding process (TFloodProcess): "--hangup-callers=PORT" runs four
// callers that connect, send one wrong logon and hang up, each about 45
// times a second; "--hold-logons=PORT" holds 300 wrong logons open;
// "--many-addresses=PORT:N" runs five connections at each of N loopback
// addresses that send a wrong logon of carol again whenever it was
// answered, and says it floods once every address has connected and sent
// its first; "--many-names=PORT" runs four connections at one address that
// send wrong logons of the flood's names in turn, each again whenever
// answered; "--same-address=PORT" does so from dana's address, and
// "--same-name=PORT" runs one connection at erin's address that sends wrong
// logons of her name, again whenever answered.
int FloodCallerMain(const std::string& mode, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const auto start = Clock::now();
  if (mode == "hangup-callers") {
    servertest::THangupCallers callers(port, 4, std::chrono::milliseconds(22));
    return FloodUntilInputEnds(
        [&] {
          return "CALLS " + std::to_string(callers.Calls()) + " calls_per_s=" +
                 std::to_string(static_cast<int>(callers.Calls() / Seconds(start)));
        },
        [&](bool paused) { callers.Pause(paused); });
  }
  if (mode == "hold-logons") {
    const auto held = servertest::HoldWrongLogons(port, benchsmoke::Pick(300, 20));
    return FloodUntilInputEnds([&] { return "HELD " + std::to_string(held.size()); });
  }
  if (mode == "many-names" || mode == "same-address" || mode == "same-name") {
    std::vector<std::string> names;
    for (int i = 0; i < kFloodNames; ++i) names.push_back(FloodName(i));
    const char* from = kNamesFloodAddress;
    int connections = 4;
    if (mode == "same-address") from = kSameAddress;
    if (mode == "same-name") {
      from = kSameNameAddress;
      connections = 1;
      names = {kSameNameUser};
    }
    servertest::TCyclingLogons flood(port, from, connections, names);
    while (flood.Connected() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FloodUntilInputEnds([&] {
      return "CONNECTIONS " + std::to_string(flood.Connected()) + " answers_per_s=" +
             std::to_string(static_cast<int>(flood.Answers() / Seconds(start))) + " busy=" + std::to_string(flood.Busy());
    });
  }
  const int addresses = std::atoi(argument.substr(argument.find(':') + 1).c_str());
  servertest::TSpinningLogons flood(port, addresses, 5, "carol");
  // Every address has made its connections and sent its first logon; their
  // first round is part of the flood (the name's budget paces it as well).
  while (!flood.Ready()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int answersBefore = flood.Answers(), busyBefore = flood.Busy();
  const auto flooding = Clock::now();
  return FloodUntilInputEnds(
      [&] {
        const int answers = flood.Answers() - answersBefore;
        return "CONNECTIONS " + std::to_string(flood.Connected()) + " answers_per_s=" +
               std::to_string(static_cast<int>(answers / Seconds(flooding))) + " busy=" +
               std::to_string(flood.Busy() - busyBefore) + " setup_s=" + std::to_string(static_cast<int>(Seconds(start)));
      },
      [&](bool paused) { flood.Pause(paused); });
}

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv,
                         {"hangup-callers", "hold-logons", "many-addresses", "many-names", "same-address", "same-name"},
                         FloodCallerMain,
                         [](const std::string& root) {
                           LogonStormAndEcho(root);
                           if (Wanted("users_stream")) UsersStream(root);
                         });
}
