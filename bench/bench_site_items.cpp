// Domainsift's fill of a large site on the offscreen platform: the shown
// window is given a page of a site whose 10,000 bookmarks lie in a hundred
// folders; measured from the page until both views are laid out, and the
// longest stand-still of the event loop meanwhile (the fill goes in slices).
//
// No peer: no other program shows these views. Prints
// "BENCH siteitems_fill ours=<ms> peer=n/a stall=<ms>" (goal: no stall over
// 16 ms, one frame).
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "rpc/BrowserClient.h"
#include "workspace/FSiteItems.h"

namespace {

const int kItems = benchsmoke::Pick(10000, 300);
constexpr const char* kSite = "http://127.0.0.1/";

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  THooks hub{MainHubFirst, MainHubLast};
  SetMainHub(&hub);
  TBrowserClient client;
  TEnumBookmarks bookmarks;
  bookmarks.HookId = hidBookmarks;
  TEnumSnippets snippets;
  snippets.HookId = hidSnippets;
  TEnumResources resources;
  resources.HookId = hidResources;
  bookmarks.BeginUpdate();
  for (int id = 1; id <= kItems; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Status = kBookmarked;
    b->Description = "Page " + std::to_string(id);
    b->Url = std::string(kSite) + "docs/topic" + std::to_string(id % 100) + "/page" + std::to_string(id) + ".html";
    b->CreatedTime = 45000 + id / 100.0;
    bookmarks.Merge(std::move(b));
  }
  bookmarks.EndUpdate();

  benchtiming::TStallWatch stall;
  double best = 1e30, bestStall = 0;
  for (int run = 0; run < benchsmoke::Rounds(3); ++run) {
    auto form = std::make_unique<TSiteItemsForm>(client, &hub);
    form->SetItems(1, &bookmarks, &snippets, &resources);
    form->show();
    QCoreApplication::processEvents();
    stall.Start();
    const auto start = std::chrono::steady_clock::now();
    form->SetPageUrl(std::string(kSite) + "docs/topic1/page1.html");
    const bool filled = benchtiming::PumpUntil(
        [&] {
          return !form->TreeAdapter().Filling() && !form->ListAdapter().Filling() &&
                 form->TreeAdapter().Shown() && form->ListAdapter().Shown() &&
                 form->lvItems->topLevelItemCount() == kItems;
        },
        60);
    const double ms = benchtiming::Seconds(start) * 1000;
    stall.Stop();
    if (!filled) {
      std::fprintf(stderr, "the site was not filled (%d rows)\n", form->lvItems->topLevelItemCount());
      return 1;
    }
    if (ms < best) {
      best = ms;
      bestStall = stall.Longest;
    }
    form.reset();
    benchtiming::PumpUntil([] { return false; }, 0.3);
  }
  std::printf("BENCH siteitems_fill ours=%.0f peer=n/a %s\n", best, benchtiming::Stall(bestStall).c_str());
  SetMainHub(nullptr);
  return 0;
}
