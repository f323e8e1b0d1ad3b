// The program's downloads on the web engine, with files from the HTTP peer
// on 127.0.0.1 (the save dialogs taken as answered: the places are given):
//
//   BENCH download_gui_stall: the GUI thread's longest stall (ms) while a
//   page starts 100 downloads of 1 MB at once and they run into staging
//   folders, listed in the transfer window with their progress; against a
//   bare web page of the engine whose handler only accepts them. Goal: at
//   most 16 ms.
//   BENCH download_rate: MB/s of one 200 MB download through the program
//   (staged, then moved into place), against curl fetching the same file
//   into the same folder. Goal: ratio at least 0.8. "engine=" is a bare
//   page of the engine downloading the same file: the engine's own rate.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchSmoke.h"
#include "BenchTiming.h"
#include "browser/services/PageDownloads.h"
#include "browser/window/FDownloadStatus.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/RecordCollection.h"
#include "testsupport/PythonPeers.h"
#include "web/engine/WebEngine.h"

namespace {

// Smoke mode (CV_BENCH_SMOKE=1): 10 files and one of 20 MB, to see that
// it still works.
const int kFiles = benchsmoke::Pick(100, 10);
const int kFileSize = 1 << 20;
const int64_t kLargeSize = int64_t(benchsmoke::Pick(200, 20)) << 20;

// A page that asks for every file at once when it loads: each in a frame
// of its own, which the engine turns into a download.
std::string StarterPage(const testsupport::THttpPeer& peer, const std::string& tag) {
  std::string script = "window.addEventListener('load',function(){for(var i=0;i<" + std::to_string(kFiles) +
                       ";i++){var f=document.createElement('iframe');f.src='" +
                       peer.URL("/data?size=" + std::to_string(kFileSize)) + "&" + tag +
                       "='+i;document.body.appendChild(f);}});";
  return peer.URL("/html?b=" + QUrl::toPercentEncoding(QString::fromStdString(
                                   "<html><head><title>Files</title><script>" + script + "</script></head><body></body></html>"))
                                   .toStdString());
}

int Files(const QString& folder) {
  return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  IBrowserEngine::RegisterSchemes();
  QApplication app(argc, argv);
  testsupport::THttpPeer peer;
  if (!peer.Started()) return 1;
  THooks hub(MainHubFirst, MainHubLast);
  SetMainHub(&hub);
  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();

  // Ours: the program's downloads, listed in the transfer window.
  TDownloadStatus list;
  list.HookId = hidTransfers;
  qint64 ours = 0, peerStall = 0;
  int oursSaved = 0, peerSaved = 0;
  double oursRate = 0, curlRate = 0;
  {
    QTemporaryDir folder;
    TDownloadStatusForm window(&list);
    TPageDownloads downloads(TPageDownloadPorts{[&list] { return &list; }, [](const std::string&) {}});
    int next = 0;
    engine->SetDownloadHandler([&](const std::shared_ptr<IDownload>& download) {
      downloads.Run(download, folder.filePath(QString("file%1.bin").arg(next++)).toStdString(), TPageSaveFormat::HtmlOnly);
    });
    auto host = engine->CreateHost(nullptr, nullptr, TDisplayMode::Tab);
    benchtiming::TStallWatch watch;
    watch.Start();
    host->Navigate(TNavigateRequest{StarterPage(peer, "ours"), {}, {}});
    benchtiming::PumpUntil([&] { return next == kFiles && downloads.Running() == 0 && list.Count() == 0; }, 120);
    watch.Stop();
    ours = watch.Longest;
    oursSaved = Files(folder.path());

    // One large file, timed from the request to the file in place.
    const std::string large = peer.URL("/data?size=" + std::to_string(kLargeSize));
    next = 0;
    engine->SetDownloadHandler([&](const std::shared_ptr<IDownload>& download) {
      downloads.Run(download, folder.filePath("large.bin").toStdString(), TPageSaveFormat::HtmlOnly);
      ++next;
    });
    const auto start = std::chrono::steady_clock::now();
    host->Navigate(TNavigateRequest{large, {}, {}});
    benchtiming::PumpUntil([&] { return next == 1 && downloads.Running() == 0 && list.Count() == 0; }, 300);
    const double seconds = benchtiming::Seconds(start);
    if (QFileInfo(folder.filePath("large.bin")).size() == kLargeSize) oursRate = kLargeSize / 1048576.0 / seconds;
    engine->SetDownloadHandler(nullptr);
    host.reset();

    // curl: the same file into the same folder.
    const std::string target = folder.filePath("curl.bin").toStdString();
    const auto curlStart = std::chrono::steady_clock::now();
    const int rc = std::system(("curl -s -o '" + target + "' '" + large + "'").c_str());
    const double curlSeconds = benchtiming::Seconds(curlStart);
    if (rc == 0 && QFileInfo(QString::fromStdString(target)).size() == kLargeSize)
      curlRate = kLargeSize / 1048576.0 / curlSeconds;
  }
  engine.reset();

  // The peer: a bare page of the engine whose handler accepts every file;
  // then the large file the same way (the engine's own rate, for the record).
  double bareRate = 0;
  {
    QTemporaryDir folder;
    QWebEngineProfile profile;
    int next = 0, finished = 0;
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* request) {
      request->setDownloadDirectory(folder.path());
      request->setDownloadFileName(QString("file%1.bin").arg(next++));
      QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, [&finished] { ++finished; });
      request->accept();
    });
    QWebEnginePage page(&profile);
    benchtiming::TStallWatch watch;
    watch.Start();
    page.load(QUrl(QString::fromStdString(StarterPage(peer, "peer"))));
    benchtiming::PumpUntil([&] { return finished == kFiles; }, 120);
    watch.Stop();
    peerStall = watch.Longest;
    peerSaved = Files(folder.path());
    const auto start = std::chrono::steady_clock::now();
    page.load(QUrl(QString::fromStdString(peer.URL("/data?size=" + std::to_string(kLargeSize)))));
    benchtiming::PumpUntil([&] { return finished == kFiles + 1; }, 300);
    if (finished == kFiles + 1) bareRate = kLargeSize / 1048576.0 / benchtiming::Seconds(start);
  }
  SetMainHub(nullptr);
  std::printf("BENCH download_gui_stall ours=%lld peer=%lld ratio=%.2f files=%d/%d\n", static_cast<long long>(ours),
              static_cast<long long>(peerStall), peerStall > 0 ? double(ours) / double(peerStall) : 0.0, oursSaved,
              peerSaved);
  std::printf("BENCH download_rate ours=%.1f peer=%.1f ratio=%.2f engine=%.1f\n", oursRate, curlRate,
              curlRate > 0 ? oursRate / curlRate : 0.0, bareRate);
  return oursSaved == kFiles && peerSaved == kFiles && oursRate > 0 && curlRate > 0 ? 0 : 2;
}
