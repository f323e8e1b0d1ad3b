// How long the GUI thread's loop stalls while pages are analysed: a tab on
// the scripted fake host shows a page of 20 inline frames of 1 MB each; a
// project opens and every frame's texts (the body fetched from the frame)
// go to the indexer, and half of the frames are analysed again at once
// (cancelling their first jobs). The stall watch measures the longest gap
// of the loop until every rating is back. The page loads before the clock
// starts: the fake host builds its documents in one step, as no engine does.
// The goal is one frame of a 60 Hz screen: "ours" is the longest gap in ms,
// "peer" the 16 ms goal, and ratio = peer / ours (above 1: within the goal);
// stall= the same gap.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "FakeBrowserEngine.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "tests/web/tab/QuietViewerPort.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/PageIndexer.h"
#include "web/tab/ViewerFramePort.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

constexpr double kGoalMs = benchtiming::kFrameMs;
const int kFrames = benchsmoke::Pick(20, 3);
const size_t kFrameBytes = benchsmoke::Pick<size_t>(1024 * 1024, 64 * 1024);

struct TBenchViewer final : TQuietViewerPort, IPageAnalysisPort {
  TFakeEngine FakeEngine;
  TPageIndexer Indexer_;
  IBrowserEngine& Engine() override { return FakeEngine; }
  IPageAnalysisPort* PageAnalysis() override { return this; }

  bool Open = false;
  bool ProjectOpen() const override { return Open; }
  std::string ProjectKeywordText() const override { return "laser, optics, spectrometer, patent"; }
  TPageIndexer* Indexer() override { return &Indexer_; }
  void LeavePage(TBrowserTabSheet&, const TNavigationEntry&, bool&) override {}
  void FramesClosed(TBrowserTabSheet&, const std::vector<const TURLFrame*>&) override {}
  void RefreshTabStrip(TBrowserTabSheet&) override {}
};

std::string FrameText(int n) {
  std::string text = "frame " + std::to_string(n) + " ";
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa ";
  while (text.size() < kFrameBytes) text += words;
  return text + " patent";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto viewer = std::make_unique<TBenchViewer>();
  if (!viewer->Indexer_.Start()) return 1;
  TFakeFrame page;
  page.Title = "Twenty frames";
  for (int i = 0; i < kFrames; ++i) {
    TFakeFrame child;
    child.URL = "http://bench.test/frame" + std::to_string(i);
    child.Text = FrameText(i);
    viewer->FakeEngine.AddPage(child.URL, child);
    page.Children.push_back(child);
  }
  viewer->FakeEngine.AddPage("http://bench.test/page", page);

  auto tab = std::make_unique<TBrowserTabSheet>(nullptr, *viewer);
  tab->CreateBrowser();
  auto rated = [&] {
    int done = 0;
    for (const auto& frame : tab->Frames()) done += frame->Statistics() != nullptr && !frame->PendingJob();
    return done;
  };

  tab->Browser()->Host().Navigate({"http://bench.test/page"});
  if (!ProcessMessagesUntil([&] { return tab->Frames().size() == size_t(kFrames + 1) && !tab->Browser()->Host().Busy(); },
                            60000))
    return 2;

  QElapsedTimer clock;
  benchtiming::TStallWatch watch;
  watch.Start();
  clock.start();
  viewer->Open = true;
  tab->AnalyseAllFrames(viewer->ProjectKeywordText());
  // The program's own loop runs, as in the window; the ticker checks.
  bool reanalysed = false;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, [&] {
    // Half of the frames again, while their first jobs are under way (or,
    // should they all be done before a check sees one run, after them).
    if (!reanalysed && (viewer->Indexer_.Scanning() || rated() == kFrames + 1)) {
      for (int i = 1; i <= kFrames; i += 2) tab->AnalyseFrame(*tab->Frames()[size_t(i)], viewer->ProjectKeywordText());
      reanalysed = true;
    }
    if ((reanalysed && rated() == kFrames + 1) || clock.elapsed() > 120000) loop.quit();
  });
  check.start();
  loop.exec();
  const bool finished = rated() == kFrames + 1;
  watch.Stop();
  const double stall = watch.Longest;
  const double total = clock.nsecsElapsed() / 1e6;
  tab.reset();
  viewer->Indexer_.Stop();
  if (!finished) {
    std::fprintf(stderr, "the frames were not all rated\n");
    return 3;
  }
  std::printf("# %d frames of %zu bytes rated in %.0f ms\n", kFrames, kFrameBytes, total);
  std::printf("BENCH analysis_gui_stall ours=%.1f peer=%.1f ratio=%.3f %s\n", stall, kGoalMs,
              kGoalMs / std::max(stall, 0.001), benchtiming::Stall(stall).c_str());
  return 0;
}
