// The administration window on a server with 10,000 users in 300
// workgroups (two memberships each), on the server in this process.
//
// admin_window_fill: ms from the window's making (what the Tools command
// does) until its three user lists (users, report users, access times) hold
// every user and are sorted; the peer fills three bare QTreeWidgets with the
// same rows and sorts them. Goal: at most 500 ms, ratio (ours / peer) at
// most 3.
//
// admin_gui_stall: the GUI thread's longest stand-still while a second
// administrator adds 1,000 users, then 5,000 permission entries on the
// project the Access Rights page shows, with the window open. "ours" is the
// longest gap in ms, "peer" the goal of one frame, 16 ms, ratio = peer / ours
// (above 1: within the goal); stall= the same gap. The window's fill prints
// its longest stall too.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "collab/AdminAccessTimes.h"
#include "collab/FAdmin.h"
#include "collab/PermissionUsersLBProxy.h"
#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/pictures/images.h"

namespace {

const int kUsers = benchsmoke::Pick(10000, 200), kGroups = benchsmoke::Pick(300, 10),
          kAddedUsers = benchsmoke::Pick(1000, 50), kAddedEntries = benchsmoke::Pick(5000, 100);
constexpr double kFillGoalMs = 500, kStallGoalMs = benchtiming::kFrameMs;
constexpr int kWaitMs = 120000;

using testsupport::Pump;
using testsupport::TLiveClient;

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_admin: %s\n", why.c_str());
  return 1;
}

bool SortedByFirstColumn(const QTreeWidget& list) {
  for (int i = 1; i < list.topLevelItemCount(); ++i)
    if (list.topLevelItem(i - 1)->text(0).compare(list.topLevelItem(i)->text(0), Qt::CaseInsensitive) > 0)
      return false;
  return true;
}

constexpr int32_t kFirstUser = 100000;

TEnumUser BenchUser(int i) {
  TEnumUser user;
  user.Id = kFirstUser + i;
  user.UserName = fmt::format("u{:05d}", i);
  user.FullName = fmt::format("{} User {:05d}", (i % 2) ? "another" : "A", i);
  return user;
}

void AddUsers(TBrowserClient& client, int first, int count) {
  for (int i = first - kFirstUser; i < first - kFirstUser + count; ++i)
    client.Users.Merge(std::make_unique<TEnumUser>(BenchUser(i)));
}

// Adds users to the client's list as the server's news would bring them: a
// slice per turn of the loop.
void AddUsersInSlices(TBrowserClient& client, int first, int count, bool& done) {
  auto next = std::make_shared<int>(first);
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&client, next, end = first + count, &done, timer] {
    const int slice = std::min(25, end - *next);
    AddUsers(client, *next, slice);
    *next += slice;
    if (*next >= end) {
      done = true;
      timer->deleteLater();
    }
  });
  timer->start(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer server;
  if (!server.Start("bench-admin")) return Fail(server.Why);
  const std::string& address = server.Address();
  TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");

  admin.Api.User.Id = admin.UserId;
  admin.Api.ServerInfo.FormatVersion = 120;
  SetMainHub(&admin.Hub());
  admin.Api.Users.SetActive(true);
  admin.Api.Groups.SetActive(true);
  admin.Api.Memberships.SetActive(true);
  admin.Api.Permissions.SetActive(true);
  if (!Pump([&] { return admin.Api.Users.Count() >= 1 && admin.Api.Groups.Count() >= 1; }, kWaitMs))
    return Fail("the lists did not load");
  // The client's lists as the server's downloads leave them: 300
  // workgroups, 10,000 users, two memberships each. (The server takes
  // minutes to make that many accounts one by one; the window only reads
  // the client's lists.)
  std::vector<int32_t> groups;
  for (int g = 0; g < kGroups; ++g) {
    groups.push_back(0x10000100 + g);
    admin.Api.Groups.Merge({groups.back(), fmt::format("Group {:03d}", g), 0, ""});
  }
  AddUsers(admin.Api, kFirstUser, kUsers);
  for (int i = 0; i < kUsers; ++i) {
    TPermUserGroupRec membership{kFirstUser + i, {}};
    membership.AddGroup(groups[i % groups.size()]);
    membership.AddGroup(groups[(i + 1) % groups.size()]);
    admin.Api.Memberships.Merge(membership);
  }
  QCoreApplication::processEvents();

  // ---- admin_window_fill
  // The window opens from the main window, whose trees have shown the
  // project pictures: they are loaded before the clock starts, and the
  // trees' style and fonts are warm.
  ProjectImages().ImageSize();
  {
    QTreeWidget warm;
    warm.show();
    new QTreeWidgetItem(&warm, {"warm"});
    QApplication::processEvents();
  }
  QElapsedTimer clock;
  benchtiming::TStallWatch watch;
  watch.Start();
  clock.start();
  auto form = std::make_unique<TAdministrationForm>(nullptr, admin.Api, admin.Hub());
  form->show();
  // The check of 30,000 rows is the benchmark's own work on the GUI thread,
  // several milliseconds once the lists are full: the watch pauses for it.
  auto filled = [&] {
    watch.Stop();
    bool all = true;
    for (QTreeWidget* list :
         std::initializer_list<QTreeWidget*>{form->lvUsers, form->lvStatsUsers, form->accessTimes->lvAccessTimesUsers})
      if (list->topLevelItemCount() < kUsers || !SortedByFirstColumn(*list)) all = false;
    watch.Resume();
    return all;
  };
  if (!Pump(filled, kWaitMs))
    return Fail(fmt::format("the window's lists did not fill: {} {} {}", form->lvUsers->topLevelItemCount(),
                            form->lvStatsUsers->topLevelItemCount(),
                            form->accessTimes->lvAccessTimesUsers->topLevelItemCount()));
  const double ours = clock.nsecsElapsed() / 1e6;
  watch.Stop();
  const double fillStall = watch.Longest;

  // The peer: the same rows in three bare lists, sorted.
  std::vector<std::pair<QString, QString>> rows;
  for (int i = 0; i < form->lvUsers->topLevelItemCount(); ++i)
    rows.emplace_back(form->lvUsers->topLevelItem(i)->text(0), form->lvUsers->topLevelItem(i)->text(1));
  clock.restart();
  {
    QTreeWidget bare[3];
    for (QTreeWidget& list : bare) {
      list.setColumnCount(2);
      QList<QTreeWidgetItem*> items;
      for (const auto& [name, membership] : rows) items.append(new QTreeWidgetItem(QStringList{name, membership}));
      list.addTopLevelItems(items);
      list.sortItems(0, Qt::AscendingOrder);
      list.show();
    }
    QCoreApplication::processEvents();
  }
  const double peer = clock.nsecsElapsed() / 1e6;
  std::printf("BENCH admin_window_fill ours=%.1f peer=%.1f ratio=%.2f %s (%d users, %d workgroups; goal %.0f ms)\n",
              ours, peer, ours / std::max(peer, 0.001), benchtiming::Stall(fillStall).c_str(), kUsers, kGroups,
              kFillGoalMs);

  // ---- admin_gui_stall
  // A project at the top of the client's folder tree, shown on the Access Rights page.
  constexpr int32_t project = 500000;
  auto node = std::make_unique<TEnumFolder>();
  node->Id = project;
  node->Kind = fkProject;
  node->Name = "Crowded";
  admin.Api.Folders.Merge(std::move(node));
  if (!Pump([&] { return form->AccessTree().FindNode(project) != nullptr; }, kWaitMs))
    return Fail("no project in the tree");
  form->pcSections->setCurrentWidget(form->tvProjects->parentWidget());
  form->AccessTree().SelectFolder(project);
  QCoreApplication::processEvents();

  watch.Start();
  bool added = false;
  const int before = form->lvUsers->topLevelItemCount();
  AddUsersInSlices(admin.Api, kFirstUser + kUsers, kAddedUsers, added);
  const bool usersShown = Pump(
      [&] {
        return added && form->lvUsers->topLevelItemCount() >= before + kAddedUsers &&
               SortedByFirstColumn(*form->lvUsers);
      },
      kWaitMs);
  watch.Stop();
  const double usersStall = watch.Longest;
  if (!usersShown) return Fail("the added users did not show");

  // 5,000 entries on the shown project, as one update of the server's brings them.
  const int listed = form->lbUsersAndGroups->count();
  watch.Start();
  QTimer::singleShot(0, [&] {
    std::vector<TPermissionRec> entries;
    for (int i = 0; i < kAddedEntries; ++i) entries.push_back({kFirstUser + i, project, pcProjectAccess, prView});
    TMemoryStream out;
    TPermissions::SaveEntryList(out, entries);
    TMemoryStream in(out.TakeData());
    admin.Api.Permissions.MergeFromStream(in);
  });
  const bool entriesShown = Pump([&] { return form->lbUsersAndGroups->count() >= listed + kAddedEntries; }, kWaitMs);
  watch.Stop();
  const double entriesStall = watch.Longest;
  if (!entriesShown) return Fail("the entries did not show");

  const double stall = std::max(usersStall, entriesStall);
  std::printf("BENCH admin_gui_stall ours=%.1f peer=%.1f ratio=%.2f %s (%.1f ms adding %d users, %.1f ms adding %d "
              "entries)\n",
              stall, kStallGoalMs, kStallGoalMs / std::max(stall, 0.001), benchtiming::Stall(stall).c_str(), usersStall,
              kAddedUsers, entriesStall, kAddedEntries);
  form.reset();
  SetMainHub(nullptr);
  return 0;
}
