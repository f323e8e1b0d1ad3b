// A host's fetches of bytes through the engine's own downloads, so that a
// fetch goes as the page's requests go (cookies, cache, the request
// filter): each download is written into a temporary folder of its own,
// read once it ended and the folder removed. The download handler never
// sees them. GUI thread only.
#pragma once

#include <QPointer>
#include <QUrl>
#include <cstdint>
#include <list>
#include <memory>

#include "web/host/BrowserHost.h"

class QObject;
class QTemporaryDir;
class QWebEngineDownloadRequest;
class QWebEnginePage;

class TWebFetches {
 public:
  TWebFetches();
  // Running downloads are cancelled; no answer comes any more.
  ~TWebFetches();

  void Start(QWebEnginePage& page, const QUrl& url, IBrowserHost::TFetchAnswer done);
  // The engine's download for a fetch of this host's page: taken (true)
  // and followed.
  bool Take(QWebEngineDownloadRequest* request);

 private:
  struct TFetch {
    uint64_t Id = 0;
    QUrl Url;
    std::unique_ptr<QTemporaryDir> Folder;
    IBrowserHost::TFetchAnswer Done;
    QPointer<QWebEngineDownloadRequest> Request;  // once the engine began it
  };
  void Finish(uint64_t id, bool ok);

  std::unique_ptr<QObject> fContext;  // owns the connections and timers
  std::list<TFetch> fFetches;
  uint64_t fNextId = 1;
};
