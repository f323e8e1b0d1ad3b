// The longest gap of the GUI event loop (the stall watch) while a page's
// 5 MB body travels from the page to a browser tab's host, against a bare
// web page handing its HTML over (toHtml). Prints "BENCH host_gui_stall
// ours=<ms> peer=<ms> ratio=<ours/peer> stall=<ms>", the worst of 5 runs
// each; the goal is at most 16 ms.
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

#include "EngineBench.h"
#include "BenchTiming.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/engine/WebEngine.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// The GUI thread's longest stall while `work` runs until done().
double LongestGap(const std::function<void(bool& done)>& work) {
  benchtiming::TStallWatch watch;
  watch.Start();
  bool done = false;
  work(done);
  benchtiming::PumpUntil([&] { return done; }, 60);
  watch.Stop();
  return watch.Longest;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareEngineBench();
  QApplication app(argc, argv);
  const size_t bodyBytes = benchsmoke::Pick<size_t>(5u << 20, 256u << 10);
  std::string html = "<html><body>";
  while (html.size() < bodyBytes) html += "<p>" + std::string(200, 'x') + " line of a large body</p>\n";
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
    for (int run = 0; run < benchsmoke::Rounds(5); ++run)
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
    for (int run = 0; run < benchsmoke::Rounds(5); ++run)
      peer = std::max(peer, LongestGap([&](bool& done) { page.toHtml([&](const QString&) { done = true; }); }));
  }
  std::printf("BENCH host_gui_stall ours=%.1f peer=%.1f ratio=%.2f %s body=%zu\n", ours, peer, peer > 0 ? ours / peer : 0,
              benchtiming::Stall(ours).c_str(), received);
  engine.reset();
  return received >= bodyBytes ? 0 : 4;
}
