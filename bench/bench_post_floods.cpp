// One client floods the server program (cvserver, its own process, on a
// fresh data folder) with posts while 100 other logged-on clients echo in a
// loop, over loopback TLS; the flood runs in another process (the program
// started again), which logs on as the administrator and sends back to back,
// reading what it is sent between two posts as a client does:
//   chat_flood    All Users chat lines to every session: the others' echo
//                 operations per second while the flood goes against the
//                 rate while it pauses, in turns of 1 s, 8 s of each (goal:
//                 ratio 0.8 or more), logon_ms, the slowest logon of the
//                 administrator (from 127.0.0.1) while it runs (goal:
//                 1000), after_ratio, the echo in the 3 s after it ended
//                 against the rate in the pauses (the server must not be
//                 working off a backlog: goal 0.8), and how many posts were
//                 sent and refused (past the pace of 10 a second after a
//                 burst of 50)
//   forum_flood   the same with new topics in a project's forum
//   chat_flood_sessions  the same with ten sessions of one user, each
//                 sending lines of 3,000 characters back to back (the
//                 user's pace holds them all: 10 a second after a burst
//                 of 50)
//
// "BENCH <name> ours=<echo ratio> peer=0.8 ratio=<ours/peer> ...". A
// benchmark the server cannot serve prints ours=n/a with the reason; the
// exit code is then 1.
#include <QCoreApplication>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RemoteBench.h"
#include "SessionBound.h"
#include "server/RawFlood.h"
#include "testsupport/ServerProcess.h"

namespace {

using namespace remotebench;

// The echo runs with the flood paused and going in turns (AlternatingEcho).
constexpr int kRounds = 8;
constexpr double kSlice = 1.0;
// chat_flood_sessions: sessions of one user, each sending lines this long.
const int kFloodSessions = benchsmoke::Pick(10, 2);
constexpr size_t kLongLine = 3000;

// A new project of the administrator; its id, 0 when refused.
int32_t NewProject(TRemoteClient& admin, const std::string& name) {
  TEnumProject project;
  project.ParentId = testsupport::kWorkFolder;
  project.Name = name;
  project.Kind = fkProject;
  int32_t id = 0;
  static const char tag = 0;
  const THookEvent created = MakeHookFn(&admin, &tag, [&id](int32_t code, intptr_t value, const std::string&) {
    if (code == testsupport::kProjectCreated) id = static_cast<int32_t>(value);
  });
  admin.Hub().AddHook(chProjectOpen, created);
  admin.Api.ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {});
  PumpUntil([&] { return id != 0 || admin.Closed; }, 30);
  admin.Hub().RemoveHook(created);
  return id;
}

// The flood of `mode` ("chat-flood" or "forum-flood"; its argument) while
// the clients echo and the administrator logs on again and again.
void PostFlood(const char* name, const std::string& mode, const std::string& argument, int port,
               std::vector<std::unique_ptr<TRemoteClient>>& clients) {
  std::vector<double> quiet, flooded, after;
  TFloodProcess flood;
  if (!flood.Start(mode, argument)) return Unavailable(name, "0.8", "the flooding process did not start");
  TRepeatedLogons logons(port, "127.0.0.1");
  double before = 0;
  const double during = AlternatingEcho(clients, flood, kRounds, kSlice, before, quiet, flooded);
  logons.Stop();
  const std::string posts = flood.Stop();
  const double afterwards = EchoFor(clients, 3.0, after);
  if (before <= 0 || during <= 0 || afterwards <= 0) return Unavailable(name, "0.8", "an echo was not answered");
  if (logons.Logons() == 0) return Unavailable(name, "0.8", "nobody logged on during the flood");
  const double ratio = during / before;
  std::printf("BENCH %s ours=%.3f peer=0.8 ratio=%.3f echo=%.0f quiet_echo=%.0f p99_ms=%.2f quiet_p99_ms=%.2f "
              "logon_ms=%lld logon_target_ms=1000 logons=%d logon_refused=%d after_ratio=%.3f after_p99_ms=%.2f "
              "flood=\"%s\"\n",
              name, ratio, ratio / 0.8, during, before, Percentile(flooded, 0.99), Percentile(quiet, 0.99),
              static_cast<long long>(logons.WorstMs()), logons.Logons(), logons.Refused(), afterwards / before,
              Percentile(after, 0.99), posts.c_str());
  std::fflush(stdout);
}

void PostFloods(const std::string& root) {
  testsupport::TServerProcess server(JoinPath(root, "posts"));
  if (!LiftSessionBound(server.Home()) || !server.Start()) {
    for (const char* name : {"chat_flood", "forum_flood", "chat_flood_sessions"})
      Unavailable(name, "0.8", "the server did not start");
    return;
  }
  TRemoteClient admin;
  std::string why;
  std::vector<std::unique_ptr<TRemoteClient>> clients;
  int32_t project = 0;
  if (FirstAdministrator(admin, server.Address(), why) && LogOnClients(server.Address(), kClients, clients, why)) {
    project = NewProject(admin, "Forum flood");
    if (project == 0) why = "the project was not created";
  }
  if (project == 0) {
    for (const char* name : {"chat_flood", "forum_flood", "chat_flood_sessions"}) Unavailable(name, "0.8", why);
    return;
  }
  const std::string port = std::to_string(server.Port());
  PostFlood("chat_flood", "chat-flood", port, server.Port(), clients);
  PostFlood("forum_flood", "forum-flood", port + ":" + std::to_string(project), server.Port(), clients);
  PostFlood("chat_flood_sessions", "chat-flood-sessions", port + ":" + std::to_string(kFloodSessions), server.Port(),
            clients);
}

// The flooding process: "--chat-flood=PORT", "--forum-flood=PORT:PROJECT"
// or "--chat-flood-sessions=PORT:SESSIONS" (that many sessions of one
// user, each sending long lines).
int FloodMain(const std::string& mode, const std::string& argument) {
  const int port = std::atoi(argument.c_str());
  const int32_t project = std::atoi(argument.substr(argument.find(':') + 1).c_str());
  servertest::TRawPoster::TPost post;
  int sessions = 1;
  if (mode == "chat-flood") {
    post = [](servertest::TRawClient& c, uint32_t handle, int n) {
      return servertest::SendChatLine(c, handle, "flood line " + std::to_string(n));
    };
  } else if (mode == "chat-flood-sessions") {
    sessions = project;
    post = [padding = std::string(kLongLine, 'x')](servertest::TRawClient& c, uint32_t handle, int n) {
      return servertest::SendChatLine(c, handle, "flood line " + std::to_string(n) + padding);
    };
  } else {
    post = [project](servertest::TRawClient& c, uint32_t handle, int n) {
      return servertest::SendForumTopic(c, handle, project, "flood topic " + std::to_string(n));
    };
  }
  std::vector<std::unique_ptr<servertest::TRawPoster>> posters;
  for (int i = 0; i < sessions; ++i)
    posters.push_back(std::make_unique<servertest::TRawPoster>(port, "admin", kPassword, post));
  for (auto& poster : posters) {
    while (!poster->Started()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (poster->Failed()) {
      std::printf("NOT LOGGED ON\n");
      return 1;
    }
  }
  const auto start = Clock::now();
  FloodUntilInputEnds(
      [&] {
        int sent = 0, refused = 0;
        for (auto& poster : posters) {
          sent += poster->Sent();
          refused += poster->Refused();
        }
        return "SENT " + std::to_string(sent) + " sent_per_s=" + std::to_string(static_cast<int>(sent / Seconds(start))) +
               " refused=" + std::to_string(refused) + " sessions=" + std::to_string(sessions);
      },
      [&](bool paused) {
        for (auto& poster : posters) poster->Pause(paused);
      });
  // Gone at once, its connection with it: a poster that the server holds
  // back may wait long inside its send.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  return RemoteBenchMain(argc, argv, {"chat-flood", "forum-flood", "chat-flood-sessions"}, FloodMain, PostFloods);
}
