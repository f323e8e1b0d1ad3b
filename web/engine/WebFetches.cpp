/*
 * Fetches an address into memory by letting the engine download it to a temporary folder. Start
 * records the fetch and asks the page to download; Take recognises the resulting request by its
 * address and accepts it; Finish reads the file and gives the answer. Timers and signals carry the
 * fetch's id instead of a pointer, since the list may change before they fire.
 */
#include "web/engine/WebFetches.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include "core/debug.h"

namespace {

// How long a fetch may take to begin: the engine begins no download for an
// address it refuses.
constexpr int kFetchStartMs = 15000;
// One fixed name is enough, as each fetch has a folder of its own.
constexpr const char* kFetchedName = "fetched";

}  // namespace

TWebFetches::TWebFetches() : fContext(std::make_unique<QObject>()) {}

TWebFetches::~TWebFetches() {
  // The context goes first, so that the signals raised by the cancels below no longer reach
  // Finish.
  fContext.reset();
  for (TFetch& fetch : fFetches)
    if (fetch.Request && !fetch.Request->isFinished()) fetch.Request->cancel();
}

void TWebFetches::Start(QWebEnginePage& page, const QUrl& url, IBrowserHost::TFetchAnswer done) {
  TFetch fetch;
  fetch.Id = fNextId++;
  fetch.Url = url;
  fetch.Folder = std::make_unique<QTemporaryDir>();
  fetch.Done = std::move(done);
  const uint64_t id = fetch.Id;
  const bool usable = fetch.Folder->isValid();
  fFetches.push_back(std::move(fetch));
  if (!usable) {
    // Fails from the event loop, so that the caller is not answered while still inside Start.
    QTimer::singleShot(0, fContext.get(), [this, id] { Finish(id, false); });
    return;
  }
  QTimer::singleShot(kFetchStartMs, fContext.get(), [this, id] {
    for (const TFetch& waiting : fFetches)
      if (waiting.Id == id && !waiting.Request) {
        DSA("TWebHost: the engine began no fetch of %s", waiting.Url.toString().toStdString());
        // Finish erases the entry, so the loop must not go on after it.
        Finish(id, false);
        return;
      }
  });
  page.download(url);
}

bool TWebFetches::Take(QWebEngineDownloadRequest* request) {
  for (TFetch& fetch : fFetches) {
    // Entries that already have a request are passed over: two fetches of one address take two
    // requests, in the order they were started.
    if (fetch.Request || fetch.Url != request->url()) continue;
    fetch.Request = request;
    const uint64_t id = fetch.Id;
    auto finished = [this, id, request = QPointer<QWebEngineDownloadRequest>(request)] {
      if (!request || !request->isFinished()) return;
      Finish(id, request->state() == QWebEngineDownloadRequest::DownloadCompleted);
    };
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, fContext.get(), finished);
    QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, fContext.get(), finished);
    request->setDownloadDirectory(fetch.Folder->path());
    request->setDownloadFileName(QString::fromUtf8(kFetchedName));
    request->accept();
    // Handles a request that is finished already. It comes last because Finish may erase the entry
    // that fetch refers to.
    finished();
    return true;
  }
  return false;
}

void TWebFetches::Finish(uint64_t id, bool ok) {
  auto it = std::find_if(fFetches.begin(), fFetches.end(), [id](const TFetch& fetch) { return fetch.Id == id; });
  // Both signals may report the same ending; the second finds no entry and stops here.
  if (it == fFetches.end()) return;
  // Out of the list first: the answer may end the host and these fetches.
  TFetch fetch = std::move(*it);
  fFetches.erase(it);
  std::string bytes;
  if (ok) {
    QFile file(QDir(fetch.Folder->path()).filePath(QString::fromUtf8(kFetchedName)));
    // A completed download whose file cannot be opened is answered as failed, with no bytes.
    ok = file.open(QIODevice::ReadOnly);
    if (ok) bytes = file.readAll().toStdString();
  }
  if (fetch.Done) fetch.Done(ok, bytes);
}
