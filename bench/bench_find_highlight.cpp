// The keyword finder's word search on the web engine: a 1 MB page with
// 2,000 occurrences of one word, found from a rescan (the page's own script
// finds the word in slices, tells the hits as it finds them and marks them)
// until every hit is collected; against the engine's own find counting the
// same word, each on the page loaded afresh. And the longest gap of the GUI
// thread's loop meanwhile, against one frame of a 60 Hz screen. Goals: a
// ratio of at least 0.5 (the hits collected at least half as fast as the
// engine's find counts them), and a stall of at most 16 ms.
//   BENCH find_highlight_1mb ours=<ms> peer=<ms of FindText> ratio=peer/ours stall=<ms>
//   BENCH find_highlight_gui_stall ours=<longest gap, ms> peer=16 ratio=16/ours stall=<ms>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "EngineBench.h"
#include "BenchTiming.h"
#include "analysis/KeywordTabs.h"
#include "tests/web/tab/QuietViewerPort.h"
#include "web/engine/WebEngine.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

const int kHits = benchsmoke::Pick(2000, 50);
const size_t kPageBytes = benchsmoke::Pick<size_t>(1u << 20, 64u << 10);
constexpr double kGoalMs = benchtiming::kFrameMs;

struct TBenchViewer final : TQuietViewerPort {
  IBrowserEngine* Engine_ = nullptr;
  IBrowserEngine& Engine() override { return *Engine_; }
};

std::string LargePage() {
  std::string filler;
  while (filler.size() < kPageBytes / kHits - 40) filler += "alpha beta gamma delta ";
  std::string html = "<html><head><title>Large</title></head><body>";
  for (int i = 0; i < kHits; ++i) html += "<p>" + filler + " laser " + std::to_string(i) + "</p>\n";
  return html + "</body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  PrepareEngineBench();
  QApplication app(argc, argv);
  const std::string html = LargePage();
  QTemporaryDir dir;
  QFile file(dir.filePath("large.html"));
  if (!file.open(QIODevice::WriteOnly) || file.write(html.data(), qint64(html.size())) != qint64(html.size())) return 1;
  file.close();
  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();
  TBenchViewer viewer;
  viewer.Engine_ = engine.get();
  auto tab = std::make_unique<TBrowserTabSheet>(nullptr, viewer);
  tab->CreateBrowser();
  tab->resize(1000, 700);
  tab->show();
  IBrowserHost& host = tab->Browser()->Host();
  // The page, loaded afresh for each side: the engine keeps the marks of
  // its find in the page a while after the find ended, and while they are
  // there every change of the page is slow.
  const std::string url = QUrl::fromLocalFile(file.fileName()).toString().toStdString();
  auto load = [&](const std::string& query) {
    host.Navigate({url + query});
    return benchtiming::PumpUntil(
        [&] {
          return !host.Busy() && !host.Frames().empty() && host.Frames()[0].Complete &&
                 host.Frames()[0].URL == url + query && tab->FindFrame(host.Frames()[0].Id);
        },
        60);
  };
  if (!load("")) return 2;

  // The engine's find, counting the word.
  QElapsedTimer clock;
  int matches = 0;
  bool found = false;
  clock.start();
  host.FindText("laser", 0, [&](int count, int) { matches = count, found = true; });
  if (!benchtiming::PumpUntil([&] { return found; }, 60)) return 3;
  const double peer = clock.nsecsElapsed() / 1e6;
  host.FindText("", 0, [](int, int) {});
  if (!load("?again")) return 2;

  // Ours: from the rescan until the marks are collected, with the loop's
  // longest gap measured by a 1 ms timer.
  TKeywordTabs tabs(viewer.Hooks, [&] { return tab.get(); });
  tabs.OnGetMode = [] { return uint8_t(kFindWords); };
  tabs.SetSearchTerms({"laser"});
  tabs.SetActive(true);
  bool changed = false;
  tabs.OnChange = [&](int) { changed = true; };
  benchtiming::TStallWatch watch;
  watch.Start();
  clock.restart();
  tabs.SelectActiveTab();
  if (!benchtiming::PumpUntil([&] { return changed && !tabs.Working(); }, 120)) return 4;
  const double ours = clock.nsecsElapsed() / 1e6;
  watch.Stop();
  const double stall = std::max(watch.Longest, 0.1);
  int hits = 0;
  for (int i = 0; tabs.Current() && i < tabs.Current()->FrameCount(); ++i) hits += tabs.Current()->GetFrame(i)->HitCount();
  std::printf("# %zu bytes, %d hits marked, %d matches found by the engine\n", html.size(), hits, matches);
  // Where the loop stands still: frame calls alone (the body the old pass
  // fetched whole, the marks read, the marks taken away).
  const int top = host.Frames()[0].Id;
  for (const char* command : {"body", "hits", "unmark"}) {
    bool answered = false;
    benchtiming::TStallWatch alone;
    alone.Start();
    host.CallFrame(top, command, [&](bool, const std::string&) { answered = true; });
    benchtiming::PumpUntil([&] { return answered; }, 60);
    alone.Stop();
    std::printf("# %s alone: longest gap %.1f ms\n", command, alone.Longest);
  }
  std::printf("BENCH find_highlight_1mb ours=%.1f peer=%.1f ratio=%.2f %s\n", ours, peer, peer / ours,
              benchtiming::Stall(stall).c_str());
  std::printf("BENCH find_highlight_gui_stall ours=%.1f peer=%.0f ratio=%.2f %s\n", stall, kGoalMs, kGoalMs / stall,
              benchtiming::Stall(stall).c_str());
  tabs.SetActive(false);
  tab.reset();
  return hits == kHits ? 0 : 5;
}
