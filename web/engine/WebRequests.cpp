#include "web/engine/WebRequests.h"

#include <QBuffer>
#include <QPointer>
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

#include "core/debug.h"

namespace {

// The body of an answer that is still being written: the engine reads what
// has come so far, on a thread of its own, and waits for more until the
// writer ends it. The pieces are kept as they were written, so a write costs
// its own size whatever the engine has still to read (one growing buffer
// would be copied as it grows, a long stall when the engine lags megabytes
// behind).
class TSchemePipe final : public QIODevice {
 public:
  explicit TSchemePipe(QObject* parent) : QIODevice(parent) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    const std::lock_guard<std::mutex> guard(fLock);
    return fAvailable;
  }
  bool atEnd() const override {
    const std::lock_guard<std::mutex> guard(fLock);
    return fEnded && fAvailable == 0;
  }
  void Append(const std::string& bytes) {
    if (bytes.empty()) return;
    {
      const std::lock_guard<std::mutex> guard(fLock);
      fPieces.emplace_back(bytes.data(), static_cast<qsizetype>(bytes.size()));
      fAvailable += static_cast<qint64>(bytes.size());
    }
    Q_EMIT readyRead();
  }
  void Finish() {
    {
      const std::lock_guard<std::mutex> guard(fLock);
      fEnded = true;
    }
    Q_EMIT readyRead();
    Q_EMIT readChannelFinished();
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const std::lock_guard<std::mutex> guard(fLock);
    if (fAvailable == 0) return fEnded ? -1 : 0;
    qint64 n = 0;
    while (n < maxSize && !fPieces.empty()) {
      const QByteArray& front = fPieces.front();
      const qint64 take = std::min<qint64>(maxSize - n, front.size() - fFrontAt);
      std::memcpy(data + n, front.constData() + fFrontAt, static_cast<size_t>(take));
      n += take;
      fFrontAt += take;
      if (fFrontAt == front.size()) {
        fPieces.pop_front();
        fFrontAt = 0;
      }
    }
    fAvailable -= n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  mutable std::mutex fLock;        // the engine reads on another thread
  std::deque<QByteArray> fPieces;  // unread, oldest first
  qint64 fFrontAt = 0;             // read of the first piece
  qint64 fAvailable = 0;
  bool fEnded = false;
};

// One request of a starter's scheme. The engine owns the job and deletes it
// when the request is over or dropped; a job gone before the answer ended
// counts as dropped.
class TWebSchemeRequest final : public ISchemeRequest {
 public:
  explicit TWebSchemeRequest(QWebEngineUrlRequestJob* job)
      : fJob(job),
        fUrl(job->requestUrl().toString(QUrl::FullyEncoded).toStdString()),
        fInitiator(job->initiator().isEmpty() ? std::string() : job->initiator().toString().toStdString()) {}
  ~TWebSchemeRequest() override {
    // Nobody will answer any more: the engine must not wait for it.
    if (fJob && !fDone) {
      if (fPipe) fPipe->Finish();
      else fJob->fail(QWebEngineUrlRequestJob::RequestFailed);
    }
    QObject::disconnect(fWatch);
  }
  // Called once the request is shared, so the watch can find it.
  void Watch(const std::shared_ptr<TWebSchemeRequest>& self) {
    std::weak_ptr<TWebSchemeRequest> weak = self;
    fWatch = QObject::connect(fJob.data(), &QObject::destroyed, [weak] {
      if (auto request = weak.lock()) request->JobGone();
    });
  }

  const std::string& URL() const override { return fUrl; }
  const std::string& Initiator() const override { return fInitiator; }
  void Reply(const std::string& mimeType) override {
    if (!fJob || fDone || fPipe) return;
    fPipe = new TSchemePipe(fJob.data());
    fJob->reply(QByteArray::fromStdString(mimeType), fPipe);
  }
  void Write(const std::string& bytes) override {
    if (fJob && !fDone && fPipe) fPipe->Append(bytes);
  }
  void End() override {
    if (!fJob || fDone) return;
    if (!fPipe) Reply("application/octet-stream");
    fDone = true;
    fPipe->Finish();
  }
  void Fail(TFailure why) override {
    if (!fJob || fDone) return;
    fDone = true;
    if (fPipe) {
      fPipe->Finish();
      return;
    }
    fJob->fail(why == TFailure::NotFound ? QWebEngineUrlRequestJob::UrlNotFound
               : why == TFailure::Denied ? QWebEngineUrlRequestJob::RequestDenied
                                         : QWebEngineUrlRequestJob::RequestFailed);
  }
  void Redirect(const std::string& url) override {
    if (!fJob || fDone || fPipe) return;
    fDone = true;
    fJob->redirect(QUrl(QString::fromStdString(url)));
  }
  bool Dropped() const override { return fDropped; }
  void OnDropped(std::function<void()> dropped) override { fOnDropped = std::move(dropped); }

 private:
  void JobGone() {
    if (fDone || fDropped) return;
    fDropped = true;
    if (fOnDropped) {
      std::function<void()> dropped = std::move(fOnDropped);
      fOnDropped = nullptr;
      dropped();
    }
  }

  QPointer<QWebEngineUrlRequestJob> fJob;
  TSchemePipe* fPipe = nullptr;  // owned by the job
  std::string fUrl, fInitiator;
  bool fDone = false, fDropped = false;
  std::function<void()> fOnDropped;
  QMetaObject::Connection fWatch;
};

}  // namespace

bool IsNetworkScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}

bool TRequestGate::Refuses(const QUrl& url) const {
  if (Offline && IsNetworkScheme(url.scheme().toLower().toStdString())) return true;
  return Filter && Filter(url.toString(QUrl::FullyEncoded).toStdString());
}

void TRequestGate::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  if (Refuses(url)) {
    if (TraceOn) DSA("Blocked request %s", url.toString(QUrl::FullyEncoded).toStdString());
    info.block(true);
  }
}

void TSchemeServer::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::string url = job->requestUrl().toString(QUrl::FullyEncoded).toStdString();
  const std::string scheme = job->requestUrl().scheme().toLower().toStdString();
  std::string mimeType = "text/html";
  std::string body;
  bool served = false;
  if (auto page = DisplayPages.find(url); page != DisplayPages.end()) {
    body = page->second;
    served = true;
  } else if (auto starter = Starters.find(scheme); starter != Starters.end() && starter->second) {
    auto request = std::make_shared<TWebSchemeRequest>(job);
    request->Watch(request);
    starter->second(request);
    return;
  } else if (auto handler = Handlers.find(scheme); handler != Handlers.end() && handler->second) {
    served = handler->second(url, mimeType, body);
  }
  if (!served) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
  job->reply(QByteArray::fromStdString(mimeType), buffer);
}
