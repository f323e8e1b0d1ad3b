// The project contents tree on the offscreen platform.
//
// contents_tree_rebuild_20k: 20,000 bookmarks in 50 categories rebuilt by
// the adapter (the bookmark list's loaded event), grouped by category and
// ordered by description. Peer: a QStandardItemModel tree of the same
// folders and rows, sorted the same way and built in one pass, shown in a
// tree view. Goals: a ratio of at most 2, and the GUI thread's longest stall
// while the tree is rebuilt (stall=) at most 16 ms, one frame.
//
// adapter_single_change: one update moving a bookmark to another category's
// folder, median of many (no peer). Target: at most 1,000 µs.
//
// Prints "BENCH <name> ours=... peer=... ratio=... stall=...".
#include <QApplication>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "workspace/ItemsTVProxy.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);

  const int kItems = benchsmoke::Pick(20000, 500);
  constexpr int kCategories = 50;
  const char* words[] = {"Laser", "optics", "Fibre", "photon", "Spectra", "guide", "Patent", "index", "beam", "Lens"};
  std::mt19937 random(2025);
  TProjectCategories categories;
  categories.HookId = hidCategories;
  for (int c = 0; c < kCategories; ++c) categories.AddWithId("Category " + std::to_string(c), c + 2);
  TEnumBookmarks bookmarks;
  bookmarks.HookId = hidBookmarks;
  for (int id = 1; id <= kItems; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->CategoryId = 2 + static_cast<int32_t>(random() % kCategories);
    b->CreatorId = 1 + static_cast<int32_t>(random() % 20);
    b->Description = std::string(words[random() % 10]) + " " + words[random() % 10] + " " + std::to_string(random() % 5000);
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    bookmarks.Merge(std::move(b));
  }

  QTreeWidget tree;
  tree.resize(400, 600);
  TItemsTVProxy proxy(&tree, nullptr);
  proxy.OnGetFolder = [&](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
    key = r.Bookmark()->CategoryId;
    name = categories.NameOf(key);
  };
  proxy.OnCompare = [](const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result) {
    result = existing.Bookmark()->Description.compare(placed.Bookmark()->Description);
  };
  proxy.SetData(&bookmarks, nullptr, &categories, nullptr);
  // The first fill is setup, not a rebuild: the tree is full before the
  // watch starts (and the program's first layout, which loads the font
  // database once, is behind it).
  benchtiming::PumpUntil([&] { return !proxy.Rebuilding(); }, 60);
  benchtiming::TStallWatch watch;
  watch.Start();
  // The loaded event comes on a turn of its own, as the replica's news do;
  // the rebuild goes on in slices until the tree holds every bookmark.
  const double ours = benchtiming::BestMs(5, [&](int) {
    bool fired = false;
    QTimer::singleShot(0, [&] {
      hub.FireFrom(&bookmarks, hidBookmarks | ccLoaded);
      fired = true;
    });
    benchtiming::PumpUntil([&] { return fired && !proxy.Rebuilding() && proxy.GetCount() == kItems; }, 60);
  });
  watch.Stop();
  if (proxy.GetCount() != kItems) return 1;

  QTreeView peerView;
  peerView.resize(400, 600);
  const double peer = benchtiming::BestMs(5, [&](int) {
    std::vector<const TEnumBookmark*> rows;
    rows.reserve(kItems);
    for (int i = 0; i < bookmarks.Count(); ++i) rows.push_back(bookmarks.GetItem(i));
    std::stable_sort(rows.begin(), rows.end(), [](const TEnumBookmark* a, const TEnumBookmark* b) {
      return a->Description < b->Description;
    });
    std::map<std::string, QList<QStandardItem*>> folders;
    for (const TEnumBookmark* b : rows)
      folders[categories.NameOf(b->CategoryId)].append(new QStandardItem(QString::fromStdString(b->Description)));
    auto model = std::make_unique<QStandardItemModel>();
    for (auto& [name, children] : folders) {
      auto* folder = new QStandardItem(QString::fromStdString(name));
      folder->appendRows(children);
      model->appendRow(folder);
    }
    peerView.setModel(model.get());
    peerView.setModel(nullptr);
  });
  std::printf("BENCH contents_tree_rebuild_20k ours=%.1f peer=%.1f ratio=%.2f %s\n", ours, peer, ours / peer,
              benchtiming::Stall(watch.Longest).c_str());

  // One bookmark moving between two folders, back and forth.
  std::vector<double> micros;
  for (int run = 0; run < benchsmoke::Pick(200, 20); ++run) {
    TEnumBookmark moved;
    moved.Assign(*bookmarks.GetItem(run * 37 % kItems));
    moved.CategoryId = 2 + (moved.CategoryId - 2 + 1 + run % (kCategories - 1)) % kCategories;
    const auto start = std::chrono::steady_clock::now();
    bookmarks.Merge(std::make_unique<TEnumBookmark>(moved));
    micros.push_back(benchtiming::Seconds(start) * 1e6);
  }
  if (proxy.GetCount() != kItems) return 1;
  std::printf("BENCH adapter_single_change ours=%.1f peer=n/a\n", benchtiming::Percentile(micros, 0.5));
  SetMainHub(nullptr);
  return 0;
}
