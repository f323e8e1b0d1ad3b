// The bookmark report view on a 100,000-bookmark project in 50 categories,
// grouped by category, shown offscreen, its replica filled from the server
// program (cvserver, its own process) over loopback TLS:
//   report_fill_100k    the longest single blocking of the GUI thread while
//                       the view fills (the stall watch), for the download
//                       and for a second start from the cache; goal 16 ms,
//                       one frame. Peer: the blocking of a flat
//                       QStandardItemModel given the same rows in one call.
//   report_resort_100k  ms of a full regroup and resort (sort column
//                       "Description", then a loaded-event rebuild) until
//                       the new layout is published; target 1 s, with the
//                       longest blocking of the GUI thread meanwhile
//                       (stall=, goal 16 ms). Peer: QSortFilterProxyModel
//                       sorting the same rows in a flat QStandardItemModel.
//
// "BENCH <name> ours=<ms> peer=<ms> ratio=<ours/peer> stall=<ms> ...". A
// benchmark that cannot run prints ours=n/a with the reason.
// CV_REPORT_BOOKMARKS scales the project down (the server stores new
// bookmarks slowly).
// The process's first window (the platform's windowing and fonts made
// ready, once) is shown before any watch, as a program shows its main
// window long before a list fills; each fill's view is a new window whose
// own first paint is watched. The start from the cache waits first for the
// download's cache close (a worker's flush to disk, which an open of the
// same file waits for): a program starts from a cache long after the close
// that wrote it.
// While the stall watch runs, the GUI thread runs its own event loop
// (benchtiming::RunLoopUntil), not a loop of processEvents() calls: those
// hand the events posted in one pass to the next call before any timer, so
// the watch saw two of the program's turns (two download chunks and a
// repaint) as one.
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/CacheCloser.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"
#include "rpc/SocketThread.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/BookmarkRVProxy.h"

namespace {

using Clock = std::chrono::steady_clock;
int kBookmarks = benchsmoke::Pick(100000, 500);
constexpr int kCategories = 50;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

int gFailures = 0;
void Unavailable(const char* name, const std::string& why) {
  std::printf("BENCH %s ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", name, why.c_str());
  std::fflush(stdout);
  ++gFailures;
}

std::vector<TEnumBookmark> Generate(int count, const std::vector<int32_t>& categories) {
  std::vector<TEnumBookmark> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TEnumBookmark b;
    b.Url = "https://site" + std::to_string(i) + ".example/article/" + std::to_string(i * 7);
    // Descriptions in an order unlike the ids, so sorting has work to do.
    b.Description = "Bookmark " + std::to_string((i * 7919) % count);
    b.CategoryId = categories[static_cast<size_t>(i) % categories.size()];
    out.push_back(std::move(b));
  }
  return out;
}

struct TFill {
  double WorstMs = 0;
  double TotalMs = 0;
  int Rows = 0;
};

// The process's first window, shown and painted with text, then closed.
void ShowFirstWindow() {
  QStandardItemModel model;
  model.appendRow(new QStandardItem(QStringLiteral("Bookmark")));
  QTreeView view;
  view.setModel(&model);
  view.resize(900, 600);
  view.show();
  benchtiming::RunLoopUntil([&] { return view.windowHandle() && view.windowHandle()->isExposed(); }, 5000);
  (void)view.grab();
}

// A replica with the view on it, filled from the server (or its cache).
TFill FillView(testsupport::TLiveClient& client, int32_t project, const std::string& cacheFile,
               std::unique_ptr<TEnumBookmarks2>& keep, TProjectCategories2& categories) {
  WaitForCacheCloses();
  TReportView view("rvBench");
  view.resize(900, 600);
  view.show();
  TBookmarkRVProxy proxy(&view);
  auto replica = std::make_unique<TEnumBookmarks2>(TReplicaContext{&client.Api, &client.Hub(), nullptr, nullptr});
  replica->HookId = hidBookmarks;
  // The cache load's pause between slices is the replica's own pacing, not
  // the view's work: short, so the total says what the view costs.
  replica->Options.SliceIntervalMs = 1;
  proxy.SetData(replica.get(), &categories);
  benchtiming::TStallWatch probe;
  probe.Start();
  const auto start = Clock::now();
  replica->SetProject(project, cacheFile);
  benchtiming::RunLoopUntil([&] { return replica->IsComplete() && !proxy.Model().Busy(); }, 600000);
  TFill fill;
  fill.TotalMs = MsSince(start);
  probe.Stop();
  fill.WorstMs = probe.Longest;
  fill.Rows = proxy.Model().ItemCount();
  proxy.SetData(nullptr, nullptr);
  keep = std::move(replica);
  return fill;
}

// The flat peer: the same rows handed to a QStandardItemModel in one call.
double PeerFillMs(const TEnumBookmarks& bookmarks, std::unique_ptr<QStandardItemModel>& model) {
  QTreeView view;
  view.resize(900, 600);
  view.show();
  model = std::make_unique<QStandardItemModel>();
  view.setModel(model.get());
  QList<QStandardItem*> rows;
  rows.reserve(bookmarks.Count());
  for (const auto& b : bookmarks.Items()) rows.push_back(new QStandardItem(QString::fromStdString(b->Description)));
  const auto start = Clock::now();
  model->invisibleRootItem()->appendRows(rows);
  QCoreApplication::processEvents();
  const double ms = MsSince(start);
  view.setModel(nullptr);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::string root = "/tmp/cvbench-report-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  const std::string home = JoinPath(root, "client");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  ShowFirstWindow();
  if (const char* n = getenv("CV_REPORT_BOOKMARKS"); n && atoi(n) > 0) kBookmarks = atoi(n);

  THooks mainHub(MainHubFirst, MainHubLast);
  SetMainHub(&mainHub);
  {
    testsupport::TServerProcess server(JoinPath(root, "server"));
    testsupport::TLiveClient admin;
    int32_t project = 0;
    std::string why;
    std::vector<int32_t> categoryIds;
    if (!server.Start()) {
      why = "the server did not start";
    } else if (!admin.ConnectAndCreateAdministrator(server.Address(), "admin", "bench secret")) {
      why = "no administrator";
    } else if ((project = admin.NewProject("Report")) <= 0) {
      why = "the project was not created";
    }
    TProjectCategories2 categories(TReplicaContext{&admin.Api, &admin.Hub(), nullptr, nullptr});
    categories.HookId = hidCategories;
    if (why.empty()) {
      categories.SetProject(project);
      for (int c = 0; c < kCategories; ++c) {
        TProjectCategoryRec added;
        added.Name = "Category " + std::to_string(c);
        admin.Api.CategoryUpdate(project, CategoryToStr(added));
      }
      testsupport::Pump([&] { return categories.CountCustom() >= kCategories - 1; });
      for (const auto& c : categories.Items())
        if (c->Id > 0) categoryIds.push_back(c->Id);
      if (categoryIds.size() < static_cast<size_t>(kCategories)) why = "the categories were not stored";
      else if (!admin.AddBookmarks(project, Generate(kBookmarks, categoryIds), 3000)) why = "the bookmarks were not stored";
    }
    if (!why.empty()) {
      Unavailable("report_fill_100k", why);
      Unavailable("report_resort_100k", why);
    } else {
      testsupport::TLiveClient client;
      client.ConnectAndLogon(server.Address(), "admin", "bench secret");
      const std::string cacheFile = client.Api.GetCacheFileName(project, "bmark");
      std::unique_ptr<TEnumBookmarks2> replica;
      const TFill download = FillView(client, project, cacheFile, replica, categories);
      replica.reset();
      const TFill cached = FillView(client, project, cacheFile, replica, categories);
      std::unique_ptr<QStandardItemModel> flat;
      const double peer = PeerFillMs(*replica, flat);
      if (download.Rows != kBookmarks || cached.Rows != kBookmarks) {
        Unavailable("report_fill_100k", "the view did not show every bookmark");
      } else {
        const double worst = std::max(download.WorstMs, cached.WorstMs);
        std::printf("BENCH report_fill_100k ours=%.1f peer=%.1f ratio=%.2f %s target=16 download_worst_ms=%.1f "
                    "download_total_ms=%.0f cache_worst_ms=%.1f cache_total_ms=%.0f rows=%d\n",
                    worst, peer, worst / peer, benchtiming::Stall(worst).c_str(), download.WorstMs, download.TotalMs,
                    cached.WorstMs, cached.TotalMs, kBookmarks);
        std::fflush(stdout);
      }

      // Resort: a view on the complete replica, sorted by description, then
      // rebuilt by a loaded event.
      TReportView view("rvResort");
      view.resize(900, 600);
      view.show();
      TBookmarkRVProxy proxy(&view);
      proxy.SetData(replica.get(), &categories);
      int description = -1;
      for (int col = 0; col < proxy.Model().columnCount(); ++col)
        if (proxy.Model().FieldOfColumn(col) == 1) description = col;
      // The layout runs in slices: the total until it is published, and the
      // longest the GUI thread waited meanwhile.
      benchtiming::TStallWatch probe;
      probe.Start();
      const auto start = Clock::now();
      proxy.Model().sort(description, Qt::AscendingOrder);
      mainHub.FireFrom(replica.get(), hidBookmarks | ccLoaded);
      benchtiming::RunLoopUntil([&] { return !proxy.Model().Busy(); }, 600000);
      QCoreApplication::processEvents();
      const double ours = MsSince(start);
      probe.Stop();
      const double worstBlockMs = probe.Longest;
      QSortFilterProxyModel sorter;
      sorter.setSourceModel(flat.get());
      const auto peerStart = Clock::now();
      sorter.sort(0);
      const double peerMs = MsSince(peerStart);
      std::printf("BENCH report_resort_100k ours=%.1f peer=%.1f ratio=%.2f target=1000 %s block_target=16 rows=%d "
                  "groups=%d\n",
                  ours, peerMs, ours / peerMs, benchtiming::Stall(worstBlockMs).c_str(), proxy.Model().ItemCount(),
                  proxy.Model().rowCount());
      std::fflush(stdout);
      proxy.SetData(nullptr, nullptr);
    }
  }
  SetMainHub(nullptr);
  FreeWinSockThread();
  std::system(("rm -rf '" + root + "'").c_str());
  return gFailures ? 1 : 0;
}
