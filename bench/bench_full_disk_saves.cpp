// Bookmark saves until the disk is full, and what a restart finds of them.
//
// The server program runs with the table layer's write faults under this
// program's control (testsupport/cvserver_faults.cc) on a fresh data folder
// that keeps no free-space margin, so that only the "full disk" stops its
// writes; one client saves bookmarks as fast as the answers come
// (testsupport/SavingClient.h). First for kSeconds on a disk with room (the
// peer: the same server and client in the last of those seconds, while
// nothing fails); then the disk
// fills after kRoomBytes more bytes (every write fails with ENOSPC), and the
// client saves on until kRefused saves were answered with an error. Ours:
// the saves per second from the moment the disk began to fill until the
// first error. Then the server is killed (SIGKILL) and the bookmark table
// opened: every save answered without an error must be there.
//
// "BENCH full_disk_saves ours=<saves/s> peer=<saves/s> ratio=<ours/peer>
//  answered=<n> refused=<n> lost=<answered saves missing after the kill> goal_lost=0".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "core/OSettings.h"
#include "rpc/SocketThread.h"
#include "server/ServerTables.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "testsupport/SavingClient.h"
#include "testsupport/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSeconds = 5;
constexpr int64_t kRoomBytes = int64_t{64} << 20;
constexpr size_t kRefused = 200;

int Fail(const char* why) {
  std::printf("BENCH full_disk_saves ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why);
  return 1;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Run() {
  const std::string home = testsupport::NewTempFolder("bench-full-disk");
  if (home.empty() || !testsupport::UseDataFolder(home)) return Fail("no data folder");
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kSettingsKey, true) || !reg.WriteInteger("ServerWriteMargin", 0)) return Fail("no registry");
  }
  testsupport::TServerProcess process(home);
  process.UseFaults(true);
  if (!process.Start()) return Fail("the server did not start");
  testsupport::TLiveClient client;
  if (!client.ConnectAndCreateAdministrator(process.Address(), "admin", "secret")) return Fail("no administrator");
  const int32_t project = client.NewProject("Saved until the disk was full");
  if (project <= 0) return Fail("no project");
  client.Api.OpenProject(project, 0x02);
  if (!client.Sync()) return Fail("the project did not open");

  // The peer is the last second of the saves with room: the table has
  // grown to about the size it has when the disk fills.
  testsupport::TSavingClient saver(client, project, 1000000);
  auto start = Clock::now();
  int lastSecondFirst = 0;
  Clock::time_point lastSecond;
  saver.SaveUntil(
      [&] {
        if (lastSecondFirst == 0 && Seconds(start) >= kSeconds - 1) {
          lastSecondFirst = saver.Next;
          lastSecond = Clock::now();
        }
        return Seconds(start) >= kSeconds;
      },
      kSeconds * 1000 + 1000);
  const double peer = (saver.Next - lastSecondFirst) / Seconds(lastSecond);
  if (!saver.Errors.empty()) return Fail("a save failed on a disk with room");

  if (!process.Tell("fail ENOSPC " + std::to_string(kRoomBytes), "FAULT ARMED")) return Fail("no fault");
  const int fillFirst = saver.Next;
  start = Clock::now();
  double filling = 0;
  int beforeFull = 0;
  saver.SaveUntil(
      [&] {
        if (filling == 0 && !saver.Errors.empty()) {
          filling = Seconds(start);
          beforeFull = static_cast<int>(saver.AnsweredOk(fillFirst).size());
        }
        return saver.Refused.size() >= kRefused;
      },
      120000);
  if (saver.Refused.size() < kRefused || filling == 0) return Fail("the disk never filled");
  const double ours = beforeFull / filling;

  process.Kill();
  const std::set<std::string> urls = testsupport::SavedUrls(TablePath(process.DbFolder(), TServerTable::Bookmarks, project));
  const std::vector<int> answered = saver.AnsweredOk();
  int lost = 0;
  for (int n : answered) lost += urls.count(testsupport::SavedUrl(n)) == 0;
  std::printf("BENCH full_disk_saves ours=%.0f peer=%.0f ratio=%.2f answered=%zu refused=%zu lost=%d goal_lost=0\n",
              ours, peer, peer > 0 ? ours / peer : 0.0, answered.size(), saver.Refused.size(), lost);
  return lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rc = Run();
  FreeWinSockThread();
  return rc;
}
