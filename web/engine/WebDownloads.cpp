/*
 * Wraps a download request of the engine so that its holder can read its progress, accept it or
 * cancel it, and runs page saves that need no wrapper. The signals connected in Follow all end in
 * Changed, which takes a snapshot of the request and posts one callback to the event loop. The
 * getters read the live request while it exists and the snapshot afterwards. Accept keeps the path
 * and format because Adopt needs them again for a replacement request. Folder, name and save
 * format are always set before accept(), as the engine ignores them later.
 */
#include "web/engine/WebDownloads.h"

#include <QFileInfo>
#include <QTimer>

#include "core/debug.h"

namespace {

TDownloadState StateOf(QWebEngineDownloadRequest::DownloadState state) {
  switch (state) {
    case QWebEngineDownloadRequest::DownloadRequested: return TDownloadState::Requested;
    case QWebEngineDownloadRequest::DownloadInProgress: return TDownloadState::Running;
    case QWebEngineDownloadRequest::DownloadCompleted: return TDownloadState::Completed;
    case QWebEngineDownloadRequest::DownloadCancelled: return TDownloadState::Cancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted: return TDownloadState::Failed;
  }
  return TDownloadState::Failed;
}

// The engine writes where it is told: the folder and the name apart.
void Aim(QWebEngineDownloadRequest& request, const std::string& path) {
  // "/home/u/a.zip" gives the folder "/home/u" and the name "a.zip"; a relative path is resolved
  // against the working directory first.
  const QFileInfo target(QString::fromStdString(path));
  request.setDownloadDirectory(target.absolutePath());
  request.setDownloadFileName(target.fileName());
}

}  // namespace

QWebEngineDownloadRequest::SavePageFormat EngineSaveFormat(TPageSaveFormat format) {
  switch (format) {
    case TPageSaveFormat::HtmlOnly: return QWebEngineDownloadRequest::SingleHtmlSaveFormat;
    case TPageSaveFormat::Complete: return QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
    case TPageSaveFormat::WebArchive: return QWebEngineDownloadRequest::MimeHtmlSaveFormat;
  }
  return QWebEngineDownloadRequest::MimeHtmlSaveFormat;
}

TWebDownload::TWebDownload(QWebEngineDownloadRequest* request)
    : fRequest(request),
      fContext(std::make_unique<QObject>()),
      fUrl(request->url().toString(QUrl::FullyEncoded).toStdString()),
      fSuggestedName(request->suggestedFileName().toStdString()),
      fMimeType(request->mimeType().toStdString()),
      fPageSave(request->isSavePageDownload()) {
  // Seeds the snapshot, so that a request that goes before its first signal still leaves its size
  // behind.
  fLastTotal = request->totalBytes();
  Follow(request);
}

void TWebDownload::Follow(QWebEngineDownloadRequest* request) {
  // A fresh context: the earlier request's signals reach nobody any more.
  const bool posted = fChangePosted;
  fContext = std::make_unique<QObject>();
  // The timer behind a pending callback died with the old context. Left set, the flag would make
  // Changed return early for good.
  fChangePosted = false;
  fRequest = request;
  QObject* context = fContext.get();
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, context, [this] { Changed(); });
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, context, [this] { Changed(); });
  QObject::connect(request, &QWebEngineDownloadRequest::totalBytesChanged, context, [this] { Changed(); });
  QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, context, [this] { Changed(); });
  // Posts again the callback that was lost with the old context, so that the listener still hears
  // of that change.
  if (posted) Changed();
}

// Relies on the path and format stored by Accept, so it is only for a download that was accepted;
// TWebEngine checks Accepted() before calling it.
void TWebDownload::Adopt(QWebEngineDownloadRequest* request) {
  Follow(request);
  if (request->state() == QWebEngineDownloadRequest::DownloadRequested) {
    Aim(*request, fPath);
    if (fPageSave) request->setSavePageFormat(EngineSaveFormat(fFormat));
    request->accept();
  }
  Changed();
}

TWebDownload::~TWebDownload() = default;

TDownloadState TWebDownload::State() const { return fRequest ? StateOf(fRequest->state()) : fLastState; }

int64_t TWebDownload::ReceivedBytes() const { return fRequest ? fRequest->receivedBytes() : fLastReceived; }

// Zero and negative totals both read as -1, the value for an unknown size.
int64_t TWebDownload::TotalBytes() const {
  const int64_t total = fRequest ? fRequest->totalBytes() : fLastTotal;
  return total > 0 ? total : -1;
}

std::string TWebDownload::FailureText() const {
  if (State() != TDownloadState::Failed) return {};
  std::string text = fRequest ? fRequest->interruptReasonString().toStdString() : fLastFailure;
  return text.empty() ? std::string("the download was interrupted") : text;
}

void TWebDownload::Accept(const std::string& path, TPageSaveFormat format) {
  // The first decision stands: after an Accept or a Cancel, a further Accept changes nothing.
  if (!fRequest || fDecided) return;
  fDecided = true;
  fAccepted = true;
  fPath = path;
  fFormat = format;
  Aim(*fRequest, path);
  if (fPageSave) fRequest->setSavePageFormat(EngineSaveFormat(format));
  fRequest->accept();
}

void TWebDownload::Cancel() {
  // Set even when the request is gone, so that the download counts as answered.
  fDecided = true;
  if (fRequest) fRequest->cancel();
}

void TWebDownload::Changed() {
  // The snapshot is refreshed on every signal, also while a callback is pending, so the listener
  // finds the latest numbers when it runs.
  if (fRequest) {
    fLastState = StateOf(fRequest->state());
    fLastReceived = fRequest->receivedBytes();
    fLastTotal = fRequest->totalBytes();
    if (fLastState == TDownloadState::Failed) fLastFailure = fRequest->interruptReasonString().toStdString();
  }
  // One call for a burst, from the event loop (never inside Accept or Cancel).
  if (fChangePosted) return;
  fChangePosted = true;
  // Bound to fContext, the timer is dropped when the wrapper is destroyed or follows another
  // request, so it never runs on a dead object.
  QTimer::singleShot(0, fContext.get(), [this] {
    // Cleared before the call, so that a change made inside the listener posts a callback of its
    // own.
    fChangePosted = false;
    if (fChanged) fChanged();
  });
}

void FollowPageSave(QWebEngineDownloadRequest* request, const std::string& path, TPageSaveFormat format,
                    QObject* context, std::function<void(bool ok, const std::string& why)> done) {
  // The connected copies of the lambda share this one function, so emptying it in one empties it
  // for all.
  auto answer = std::make_shared<std::function<void(bool, const std::string&)>>(std::move(done));
  auto finish = [request = QPointer<QWebEngineDownloadRequest>(request), answer] {
    if (!request || !request->isFinished() || !*answer) return;
    // Taken out before the call: the other signal for the same ending, or one raised inside the
    // callback, then finds nothing to call.
    auto call = std::move(*answer);
    *answer = nullptr;
    const bool ok = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    call(ok, ok ? std::string() : request->interruptReasonString().toStdString());
  };
  QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, context, finish);
  QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, context, finish);
  if (request->state() == QWebEngineDownloadRequest::DownloadRequested) {
    Aim(*request, path);
    request->setSavePageFormat(EngineSaveFormat(format));
    request->accept();
  }
  DSA("TWebHost: saving the page to %s", path);
  // Covers a request that had already finished when the signals were connected and might send
  // none.
  finish();
}
