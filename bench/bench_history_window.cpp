// The history window on the offscreen platform, over a project of 20,000
// bookmarks in 50 categories and 100,000 visits.
//
// history_window_first_show: from the first show of a window made on the
// project (its views still empty) until the view of the tab it shows holds
// the project's rows. Target: at most 600 ms. The longest the event loop
// stood still meanwhile is printed as stall= (goal 16 ms, one frame), and
// as history_window_first_show_stall.
//
// history_trail_tree_fill: a window shown on its Nav. Trail tab (the tree
// of the 100,000 visits, the project's contents empty) until the tree holds
// every visit; stall= the longest the event loop stood still meanwhile
// (goal 16 ms).
//
// history_window_close: that window (the trail tree of every visit shown)
// closed: the time its deletion takes, with the longest stall until the
// loop has freed what the close left to it (goal 16 ms).
//
// history_view_switch: one switch as the user makes it, the slowest of the
// kinds: a tab change, the Contents view's mode (by category / by visit)
// and the popup of the view's context menu (shown and closed). Best of
// several rounds. Goal: at most 16 ms, one frame, and so the stall.
//
// No peer: no other program shows these views. Prints "BENCH <name>
// ours=<ms> peer=n/a stall=<ms>".
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "workspace/FHistory.h"

namespace {

const int kBookmarks = benchsmoke::Pick(20000, 500), kVisits = benchsmoke::Pick(100000, 1000);
constexpr int kCategories = 50;
const char* const kWords[] = {"Laser", "optics", "Fibre", "photon", "Spectra", "guide", "Patent", "index", "beam", "Lens"};

// Closes whatever popup a context menu opened.
void ClosePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);
  TBrowserClient client;

  std::mt19937 random(2026);
  auto title = [&] {
    return std::string(kWords[random() % 10]) + " " + kWords[random() % 10] + " " + std::to_string(random() % 5000);
  };
  TProjectCategories2 categories({});
  categories.HookId = hidCategories;
  for (int c = 0; c < kCategories; ++c) categories.AddWithId("Category " + std::to_string(c), c + 2);
  TEnumBookmarks2 bookmarks;
  bookmarks.HookId = hidBookmarks;
  for (int id = 1; id <= kBookmarks; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Status = kBookmarked;
    b->CategoryId = 2 + static_cast<int32_t>(random() % kCategories);
    b->CreatorId = 1 + static_cast<int32_t>(random() % 20);
    b->CreatedTime = 45000 + id / 100.0;
    b->Description = title();
    b->Url = "http://127.0.0.1/bookmark/" + std::to_string(id);
    bookmarks.Merge(std::move(b));
  }
  TEnumURLS2 urls;
  urls.HookId = hidURLs;
  for (int id = 1; id <= kVisits; ++id) {
    auto u = std::make_unique<TEnumUrl>();
    u->Id = id;
    u->UserId = static_cast<uint16_t>(1 + random() % 20);
    u->Time = 45000 + id / 1000.0;
    u->Title = title();
    u->Url = "http://127.0.0.1/" + std::to_string(id % 7000) + "/" + std::to_string(id);
    urls.Merge(std::move(u));
  }
  TEnumSnippets2 snippets;
  TEnumResources2 resources;

  // ---- the first show
  benchtiming::TStallWatch stall;
  double firstShow = 1e30;
  double longestStall = 0;
  const int runs = benchsmoke::Rounds(3);
  std::unique_ptr<THistoryForm> form;
  for (int run = 0; run < runs; ++run) {
    form = std::make_unique<THistoryForm>(client, nullptr, nullptr, &hub);
    form->resize(420, 640);
    form->SetUrls(&urls);
    form->SetTours(&client.Tours);
    form->SetContents(&bookmarks, &snippets, &categories, &resources);
    QCoreApplication::processEvents();
    stall.Start();
    const auto start = std::chrono::steady_clock::now();
    form->show();
    const bool filled = benchtiming::PumpUntil(
        [&] { return form->CurrentView() && form->CurrentView()->GetCount() >= kCategories; }, 20);
    const double ms = benchtiming::Seconds(start) * 1000;
    stall.Stop();
    if (!filled) {
      std::fprintf(stderr, "the shown view was not filled\n");
      return 1;
    }
    if (ms < firstShow) {
      firstShow = ms;
      longestStall = stall.Longest;
    }
    // What the other tabs fill later settles before the next round.
    benchtiming::PumpUntil([] { return false; }, 0.5);
    if (run < runs - 1) form.reset();
  }

  // ---- the trail tree over every visit
  double trailFill = 0;
  double trailStall = 0, closeMs = 0, closeStall = 0;
  {
    TProjectCategories2 noCategories({});
    TEnumBookmarks2 noBookmarks;
    auto trail = std::make_unique<THistoryForm>(client, nullptr, nullptr, &hub);
    trail->resize(420, 640);
    trail->SetUrls(&urls);
    trail->SetContents(&noBookmarks, &snippets, &noCategories, &resources);
    trail->SelectTab(THistoryForm::tabNavTrail);
    QCoreApplication::processEvents();
    stall.Start();
    const auto start = std::chrono::steady_clock::now();
    trail->show();
    const bool filled = benchtiming::PumpUntil(
        [&] { return trail->CurrentView() && trail->CurrentView()->GetCount() >= kVisits; }, 120);
    trailFill = benchtiming::Seconds(start) * 1000;
    stall.Stop();
    trailStall = stall.Longest;
    if (!filled) {
      std::fprintf(stderr, "the trail tree was not filled\n");
      return 1;
    }
    // The close of the window that shows every visit.
    stall.Start();
    const auto closing = std::chrono::steady_clock::now();
    trail.reset();
    closeMs = benchtiming::Seconds(closing) * 1000;
    benchtiming::PumpUntil([] { return false; }, 0.5);
    stall.Stop();
    closeStall = stall.Longest;
  }

  // ---- switches
  auto settle = [] { QCoreApplication::processEvents(); };
  stall.Start();
  const double tabSwitch = benchtiming::BestMs(10, [&](int run) {
    form->SelectTab((run + 1) % THistoryForm::kTabCount);
    settle();
  });
  form->SelectTab(THistoryForm::tabContents);
  const double viewMode = benchtiming::BestMs(10, [&](int run) {
    form->SetHistoryView(run % 2 == 0 ? 2 : 0, THistoryForm::tabContents);
    settle();
  });
  form->SetHistoryView(0, THistoryForm::tabContents);
  const double popup = benchtiming::BestMs(10, [&](int) {
    QWidget* viewport = form->tvBookmarks->viewport();
    const QPoint at(20, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
    settle();
    ClosePopups();
  });
  stall.Stop();
  const double slowest = std::max({tabSwitch, viewMode, popup});

  using benchtiming::Stall;
  std::printf("BENCH history_window_first_show ours=%.1f peer=n/a %s\n", firstShow, Stall(longestStall).c_str());
  std::printf("BENCH history_window_first_show_stall ours=%.1f peer=n/a %s\n", longestStall, Stall(longestStall).c_str());
  std::printf("BENCH history_trail_tree_fill ours=%.1f peer=n/a %s\n", trailFill, Stall(trailStall).c_str());
  std::printf("BENCH history_window_close ours=%.1f peer=n/a %s\n", closeMs, Stall(closeStall).c_str());
  std::printf("BENCH history_view_switch ours=%.1f peer=n/a %s (tab %.1f, view mode %.1f, popup %.1f)\n", slowest,
              Stall(stall.Longest).c_str(), tabSwitch, viewMode, popup);
  form.reset();
  SetMainHub(nullptr);
  return 0;
}
