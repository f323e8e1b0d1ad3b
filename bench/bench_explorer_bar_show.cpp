// The Explorer bar shown for a project of 20,000 bookmarks (in 50
// categories) and 5,000 visits, on the offscreen platform: the bar is
// built, its trees attach to the lists and fill, and the event loop is
// watched from the click to the last node. Goal: the GUI thread never
// stands still longer than one frame, 16 ms; a measuring run above it exits 2.
//
// Prints "BENCH explorer_bar_show ours=<longest stall ms> peer=n/a stall=<ms>".
#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "BenchTiming.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/ProjectCategories.h"
#include "ui/controls/CPanelBar.h"

namespace {

int CountNodes(const QTreeWidgetItem* node) {
  int count = 1;
  for (int i = 0; i < node->childCount(); ++i) count += CountNodes(node->child(i));
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);

  const int kBookmarks = benchsmoke::Pick(20000, 500), kVisits = benchsmoke::Pick(5000, 200);
  constexpr int kCategories = 50;
  std::mt19937 random(2026);
  TProjectCategories categories;
  categories.HookId = hidCategories;
  for (int c = 0; c < kCategories; ++c) categories.AddWithId("Category " + std::to_string(c), c + 2);
  TEnumBookmarks bookmarks;
  bookmarks.HookId = hidBookmarks;
  for (int id = 1; id <= kBookmarks; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Status = kBookmarked;
    b->CategoryId = 2 + static_cast<int32_t>(random() % kCategories);
    b->Description = "Page " + std::to_string(random() % 100000);
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    bookmarks.Merge(std::move(b));
  }
  TEnumURLs visits;
  visits.HookId = hidURLs;
  for (int id = 1; id <= kVisits; ++id) {
    TEnumUrl* entry = visits.AddNew();
    entry->Id = id;
    entry->Url = "http://127.0.0.1/visit/" + std::to_string(id);
    entry->Title = "Visit " + std::to_string(id);
    entry->Time = 46000.0 + id * 0.01;
  }

  TExplorerBarPorts ports;
  ports.ProjectLists = [&] {
    TExplorerLists lists;
    lists.ProjectId = 7;
    lists.Bookmarks = &bookmarks;
    lists.Categories = &categories;
    lists.Urls = &visits;
    return lists;
  };
  QWidget window;
  window.resize(1000, 700);
  TDocumentsSheet sheet(&window, hub, ports);
  sheet.resize(1000, 700);
  QWidget page;
  sheet.AddPage(&page);
  window.show();
  // The main window has trees and panels of its own already: their style
  // and fonts are warm before the bar is first shown.
  {
    QTreeWidget warm(&window);
    warm.show();
    new QTreeWidgetItem(&warm, {"warm"});
    QApplication::processEvents();
  }

  benchtiming::TStallWatch watch;
  watch.Start();
  sheet.SetShellTree(true);
  // Shown as beside a browser tab, so its painting counts too.
  sheet.Bar()->Panel().show();
  QTreeWidget& tree = sheet.Bar()->ProjectTree();
  // Every bookmark and visit has its node (with their folders and the
  // branches). Counting 25,000 nodes takes the GUI thread about 10 ms: that
  // is this check, not the program, so the watch is paused while it counts,
  // and it counts only after the tree changed.
  bool changed = true;
  QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, [&] { changed = true; });
  const bool filled = benchtiming::PumpUntil(
      [&] {
        if (!changed) return false;
        changed = false;
        watch.Stop();
        int nodes = 0;
        for (int i = 0; i < tree.topLevelItemCount(); ++i) nodes += CountNodes(tree.topLevelItem(i));
        watch.Resume();
        return nodes >= kBookmarks + kVisits;
      },
      60);
  watch.Stop();
  if (!filled) {
    std::fprintf(stderr, "the trees did not fill\n");
    return 1;
  }
  std::printf("BENCH explorer_bar_show ours=%.1f peer=n/a %s\n", watch.Longest,
              benchtiming::Stall(watch.Longest).c_str());
  return benchsmoke::Verdict(watch.Longest <= benchtiming::kFrameMs);
}
