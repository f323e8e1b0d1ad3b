// A new browser tab showing a local page, until the page's colour is on the
// screen at a probe pixel, against a bare web view loading the same page.
// Run on a display (scripts/on-display.sh). Prints "BENCH tab_first_paint
// ours=<ms> peer=<ms> ratio=<ours/peer> stall=<ms>", the medians of 20 warm
// runs; the goals are a ratio of at most 1.0 and no stall of the GUI thread
// over 16 ms while our tabs open. The screen is looked at every 5 ms.
// The two sides take turns (ours, peer, ours, peer, ...), so that a change
// of the machine's load hits both alike; before every run of either side
// the GUI thread's loop runs kSettleMs untimed, as a user takes at least
// that between two tabs, so that what a run leaves behind (a closed view's
// process going, the view our frame makes ahead for its next tab) is done
// there and not inside the other side's figure.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EngineBench.h"
#include "BenchTiming.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/engine/WebEngine.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

const QColor kPageColour(0x12, 0xab, 0x34);

// Whether the page's colour is on the screen, looked at every kProbeMs (a
// timer wakes the loop that often for both sides) and not more often: a
// grab of a web view draws it again on the GUI thread, a millisecond or
// more, and a look at every turn of the loop took three quarters of the
// thread, which is also the engine's own browser thread, and tripled both
// figures.
constexpr qint64 kProbeMs = 5;
constexpr int kSettleMs = 200;

bool Painted(QWidget* widget) {
  static QElapsedTimer lastLook;
  if (lastLook.isValid() && !lastLook.hasExpired(kProbeMs)) return false;
  lastLook.start();
  if (!widget || widget->width() < 20 || widget->height() < 20) return false;
  const QImage image = widget->grab(QRect(10, 10, 1, 1)).toImage();
  return !image.isNull() && image.pixelColor(0, 0) == kPageColour;
}

void Settle() {
  QElapsedTimer settle;
  settle.start();
  benchtiming::PumpUntil([&] { return settle.hasExpired(kSettleMs); }, 5);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  PrepareEngineBench(false);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  QFile page(dir.filePath("page.html"));
  if (!page.open(QIODevice::WriteOnly)) return 1;
  page.write("<html><body style=\"margin:0;background:#12ab34\"><p>first paint</p></body></html>");
  page.close();
  const std::string url = QUrl::fromLocalFile(page.fileName()).toString().toStdString();

  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.start(int(kProbeMs));
  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();
  THooks hub(MainHubFirst, MainHubLast);
  std::vector<double> ours, peer;
  const int runs = benchsmoke::Pick(25, 2), cold = benchsmoke::Pick(5, 1);
  benchtiming::TStallWatch watch;
  {
    THtmlViewerFrame frame(engine.get(), hub, "Corehall");
    frame.resize(800, 600);
    frame.show();
    frame.InitFrame();
    for (int run = 0; run < runs; ++run) {
      Settle();
      if (run == cold) watch.Start();
      else if (run > cold) watch.Resume();
      auto start = std::chrono::steady_clock::now();
      TBrowserTabSheet* tab = frame.GoUrl(url, kGoNewTab);
      if (!tab || !benchtiming::PumpUntil([&] { return Painted(tab->Browser()->Widget()); }, 20)) return 2;
      if (run >= cold) ours.push_back(benchtiming::Seconds(start) * 1000);
      watch.Stop();
      frame.CloseWindow2(tab, true);

      Settle();
      start = std::chrono::steady_clock::now();
      auto* view = new QWebEngineView;
      view->resize(800, 560);
      view->show();
      view->load(QUrl(QString::fromStdString(url)));
      if (!benchtiming::PumpUntil([&] { return Painted(view); }, 20)) return 3;
      if (run >= cold) peer.push_back(benchtiming::Seconds(start) * 1000);
      delete view;
    }
    frame.DoneFrame();
  }
  const double o = Median(ours), p = Median(peer);
  std::printf("BENCH tab_first_paint ours=%.1f peer=%.1f ratio=%.2f %s\n", o, p, p > 0 ? o / p : 0,
              benchtiming::Stall(watch.Longest).c_str());
  engine.reset();
  return 0;
}
