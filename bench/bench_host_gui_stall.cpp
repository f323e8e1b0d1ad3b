// The longest gap of the GUI event loop (a 1 ms probe timer) while a page's
// 5 MB body travels from the page to a browser tab's host, against a bare
// web page handing its HTML over (toHtml). Prints "BENCH host_gui_stall
// ours=<ms> peer=<ms> ratio=<ours/peer>", the worst of 5 runs each; the
// goal is at most 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/engine/WebEngine.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The longest gap between probe ticks while `work` runs until done().
double LongestGap(const std::function<void(bool& done)>& work) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last) longest = std::max(longest, now - last);
    last = now;
  });
  probe.start();
  bool done = false;
  work(done);
  benchtiming::PumpUntil([&] { return done; }, 60);
  return longest / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  IBrowserEngine::RegisterSchemes();
  QApplication app(argc, argv);
  std::string html = "<html><body>";
  while (html.size() < 5u << 20) html += "<p>" + std::string(200, 'x') + " line of a large body</p>\n";
  html += "</body></html>";
  QTemporaryDir dir;
  QFile file(dir.filePath("large.html"));
  if (!file.open(QIODevice::WriteOnly) || file.write(html.data(), qint64(html.size())) != qint64(html.size())) return 1;
  file.close();
  const QUrl url = QUrl::fromLocalFile(file.fileName());
  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();
  THooks hub(MainHubFirst, MainHubLast);
  double ours = 0, peer = 0;
  size_t received = 0;
  {
    THtmlViewerFrame frame(engine.get(), hub, "Corehall");
    frame.InitFrame();
    TBrowserTabSheet* tab = frame.GoUrl(url.toString().toStdString(), kGoNewTab);
    IBrowserHost& host = tab->Browser()->Host();
    if (!benchtiming::PumpUntil([&] { return !host.Busy() && !host.Frames().empty() && host.Frames()[0].Complete; }, 60))
      return 2;
    for (int run = 0; run < 5; ++run)
      ours = std::max(ours, LongestGap([&](bool& done) {
        host.CallFrame(host.Frames()[0].Id, "body", [&](bool, const std::string& text) {
          received = text.size();
          done = true;
        });
      }));
    frame.DoneFrame();
  }
  {
    QWebEnginePage page;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    page.load(url);
    if (!benchtiming::PumpUntil([&] { return loaded; }, 60)) return 3;
    for (int run = 0; run < 5; ++run)
      peer = std::max(peer, LongestGap([&](bool& done) { page.toHtml([&](const QString&) { done = true; }); }));
  }
  std::printf("BENCH host_gui_stall ours=%.1f peer=%.1f ratio=%.2f body=%zu\n", ours, peer, peer > 0 ? ours / peer : 0,
              received);
  engine.reset();
  return received >= (5u << 20) ? 0 : 4;
}
