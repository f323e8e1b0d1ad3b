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
//   into the same folder; the best of three rounds each, taking turns.
//   Goal: ratio at least 0.8. "engine=" is a bare page of the engine
//   downloading the same file: the engine's own rate. "flushed=" is curl's
//   rate counting the flush of its file to the disk, which the engine does
//   (fdatasync) before it calls a download complete.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "EngineBench.h"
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
  PrepareEngineBench();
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
  TDownloadStatusForm window(&list);
  // The program's main window has shown its lists and buttons before any
  // download: the style and the fonts are loaded, the process's first window
  // painted. A window of those controls is shown before the watch starts, so
  // that the watch sees the transfer window's own first showing, not the
  // process's first.
  {
    QWidget warm;
    auto* layout = new QVBoxLayout(&warm);
    layout->addWidget(new QListWidget(&warm));
    layout->addWidget(new QPushButton("Warm", &warm));
    warm.show();
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  }
  {
    QTemporaryDir folder;
    TPageDownloads downloads(TPageDownloadPorts{[&list] { return &list; }, [](const std::string&) {}});
    int next = 0;
    engine->SetDownloadHandler([&](const std::shared_ptr<IDownload>& download) {
      downloads.Run(download, folder.filePath(QString("file%1.bin").arg(next++)).toStdString(), TPageSaveFormat::HtmlOnly);
    });
    auto host = engine->CreateHost(nullptr, nullptr, TDisplayMode::Tab);
    // The downloads start from a page in a tab that has shown pages before:
    // the engine's first page in the process is not part of them.
    host->Navigate(TNavigateRequest{peer.URL("/html?b=%3Chtml%3E%3C%2Fhtml%3E"), {}, {}});
    if (!benchtiming::PumpUntil([&] { return !host->Busy() && !host->Frames().empty() && host->Frames()[0].Complete; }, 60))
      return 3;
    benchtiming::TStallWatch watch;
    watch.Start();
    host->Navigate(TNavigateRequest{StarterPage(peer, "ours"), {}, {}});
    benchtiming::PumpUntil([&] { return next == kFiles && downloads.Running() == 0 && list.Count() == 0; }, 120);
    watch.Stop();
    ours = watch.Longest;
    oursSaved = Files(folder.path());

    engine->SetDownloadHandler(nullptr);
    host.reset();
  }

  // The peer: a bare page of the engine whose handler accepts every file.
  QTemporaryDir bareFolder;
  QWebEngineProfile profile;
  int bareNext = 0, bareFinished = 0;
  QObject::connect(&profile, &QWebEngineProfile::downloadRequested, [&](QWebEngineDownloadRequest* request) {
    request->setDownloadDirectory(bareFolder.path());
    request->setDownloadFileName(QString("file%1.bin").arg(bareNext++));
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, [&bareFinished] { ++bareFinished; });
    request->accept();
  });
  QWebEnginePage page(&profile);
  {
    // As for ours, a page shown before.
    bool loaded = false;
    const QMetaObject::Connection once =
        QObject::connect(&page, &QWebEnginePage::loadFinished, [&loaded](bool) { loaded = true; });
    page.load(QUrl(QString::fromStdString(peer.URL("/html?b=%3Chtml%3E%3C%2Fhtml%3E"))));
    const bool shown = benchtiming::PumpUntil([&] { return loaded; }, 60);
    QObject::disconnect(once);
    if (!shown) return 3;
  }
  {
    benchtiming::TStallWatch watch;
    watch.Start();
    page.load(QUrl(QString::fromStdString(StarterPage(peer, "peer"))));
    benchtiming::PumpUntil([&] { return bareFinished == kFiles; }, 120);
    watch.Stop();
    peerStall = watch.Longest;
    peerSaved = Files(bareFolder.path());
  }

  // One large file, timed from the request to the file in place: through
  // the program (staged, then moved), through a bare page of the engine and
  // with curl, the pages fresh (nothing to unload first), the files on the
  // same disk. They take turns and each keeps its best round: the machine
  // is shared, and a burst of other work (or the disk writing back the
  // previous round's file) should not decide the figure. Each file goes
  // after its round.
  const std::string large = peer.URL("/data?size=" + std::to_string(kLargeSize));
  auto rate = [](const QString& file, double seconds) {
    const bool whole = QFileInfo(file).size() == kLargeSize;
    QFile::remove(file);
    return whole && seconds > 0 ? kLargeSize / 1048576.0 / seconds : 0.0;
  };
  double bareRate = 0, curlFlushedRate = 0;
  {
    QTemporaryDir folder;
    TPageDownloads downloads(TPageDownloadPorts{[&list] { return &list; }, [](const std::string&) {}});
    int requested = 0;
    engine->SetDownloadHandler([&](const std::shared_ptr<IDownload>& download) {
      downloads.Run(download, folder.filePath("large.bin").toStdString(), TPageSaveFormat::HtmlOnly);
      ++requested;
    });
    auto host = engine->CreateHost(nullptr, nullptr, TDisplayMode::Tab);
    QWebEnginePage largePage(&profile);
    for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
      // Ours.
      requested = 0;
      auto start = std::chrono::steady_clock::now();
      host->Navigate(TNavigateRequest{large, {}, {}});
      benchtiming::PumpUntil([&] { return requested == 1 && downloads.Running() == 0 && list.Count() == 0; }, 300);
      oursRate = std::max(oursRate, rate(folder.filePath("large.bin"), benchtiming::Seconds(start)));
      // The bare engine.
      const int before = bareFinished;
      start = std::chrono::steady_clock::now();
      largePage.load(QUrl(QString::fromStdString(large)));
      benchtiming::PumpUntil([&] { return bareFinished == before + 1; }, 300);
      const QString bareFile = bareFolder.filePath(QString("file%1.bin").arg(bareNext - 1));
      bareRate = std::max(bareRate, rate(bareFile, bareFinished == before + 1 ? benchtiming::Seconds(start) : 0));
      // curl.
      const QString target = folder.filePath("curl.bin");
      start = std::chrono::steady_clock::now();
      const int rc = std::system(("curl -s -o '" + target.toStdString() + "' '" + large + "'").c_str());
      const double curlSeconds = benchtiming::Seconds(start);
      // And once more counting the flush of curl's file to the disk, which
      // the engine does before it calls a download complete.
      bool flushed = false;
      if (const int fd = ::open(target.toLocal8Bit().constData(), O_RDWR); fd >= 0) {
        flushed = ::fdatasync(fd) == 0;
        ::close(fd);
      }
      const double flushedSeconds = benchtiming::Seconds(start);
      if (flushed && rc == 0 && QFileInfo(target).size() == kLargeSize)
        curlFlushedRate = std::max(curlFlushedRate, kLargeSize / 1048576.0 / flushedSeconds);
      curlRate = std::max(curlRate, rate(target, rc == 0 ? curlSeconds : 0));
    }
    engine->SetDownloadHandler(nullptr);
  }
  engine.reset();
  SetMainHub(nullptr);
  std::printf("BENCH download_gui_stall ours=%lld peer=%lld ratio=%.2f files=%d/%d\n", static_cast<long long>(ours),
              static_cast<long long>(peerStall), peerStall > 0 ? double(ours) / double(peerStall) : 0.0, oursSaved,
              peerSaved);
  std::printf("BENCH download_rate ours=%.1f peer=%.1f ratio=%.2f engine=%.1f flushed=%.1f\n", oursRate, curlRate,
              curlRate > 0 ? oursRate / curlRate : 0.0, bareRate, curlFlushedRate);
  return oursSaved == kFiles && peerSaved == kFiles && oursRate > 0 && curlRate > 0 ? 0 : 2;
}
