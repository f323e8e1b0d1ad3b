// Opening projects on the in-process server, as one client session drives
// it: a cycle is the check of a project (OpenProject flag 1) followed by
// opening it (flag 2), alternating between two projects, so that every open
// also closes the other project's visit. Each request is one call on the
// server thread, as a request from a connection is. Runs for about 5 s on a
// fresh data folder.
//
// "BENCH open_project ours=<cycles/s> peer=500 ratio=<ours/peer> cycles=<n>".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchSmoke.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 500;        // cycles per second
const double kRunSeconds = benchsmoke::Pick(5.0, 0.2);
constexpr int kMaxCycles = 30000;      // the visit counter is 16 bits wide

// A session that counts the answers it would send.
class TCountingSession : public TBrowserSClient {
 public:
  explicit TCountingSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string&) override {
    if (code == 0x0B0E || code == 0x0031) ++Refusals;
    ++Messages;
  }
  long Messages = 0, Refusals = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!testsupport::PrepareServer("bench-open")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) {
    std::printf("BENCH open_project ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, LastErr().Text.c_str());
    return 1;
  }

  TCountingSession* session = nullptr;
  int32_t projects[2] = {};
  server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "researcher";
    user.FullName = "Research Er";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    for (int i = 0; i < 2; ++i) {
      projects[i] = server.CreateFolder(1, user.Id, 0, "Bench " + std::to_string(i), 3);
      server.StorePermissions({{user.Id, projects[i], pcProjectAccess, prView | prModify}});
    }
    session = testsupport::AddUserSession<TCountingSession>(server, user.Id);
    return session ? 1 : 0;
  });
  if (!session || !projects[0] || !projects[1]) {
    std::printf("BENCH open_project ours=n/a peer=%.0f ratio=n/a error=\"setup failed\"\n", kTarget);
    return 1;
  }

  const auto start = Clock::now();
  int cycles = 0;
  double seconds = 0;
  while (seconds < kRunSeconds && cycles < kMaxCycles) {
    const int32_t project = projects[cycles % 2];
    server.RunInThread([&] {
      session->OpenProject(project, 1);
      return 1;
    });
    server.RunInThread([&] {
      session->OpenProject(project, 2);
      return 1;
    });
    ++cycles;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (session->Refusals != 0) {
    std::printf("BENCH open_project ours=n/a peer=%.0f ratio=n/a error=\"%ld refusals\"\n", kTarget, session->Refusals);
    return 1;
  }
  const double rate = cycles / seconds;
  std::printf("BENCH open_project ours=%.0f peer=%.0f ratio=%.2f cycles=%d\n", rate, kTarget, rate / kTarget, cycles);
  server.Stop();
  return 0;
}
