// The engine's downloads as the host layer hands them on: one IDownload per
// download request of the profile, and the page saves a host asks for
// itself (IBrowserHost::SavePage), which the download handler never sees.
//
// The engine owns its requests (the profile is their parent); a wrapper
// holds a guarded pointer and, once the request went, answers from what it
// saw last. Progress signals come often: a burst of them reaches OnChange
// once, from the event loop.
//
// An interrupted download the engine resumes on its own (a connection cut)
// comes back as a new request with the same id: the wrapper adopts it,
// aimed where the first went, and nobody is asked again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <functional>
#include <memory>
#include <string>

#include "web/host/BrowserHost.h"

QWebEngineDownloadRequest::SavePageFormat EngineSaveFormat(TPageSaveFormat format);

class TWebDownload final : public IDownload {
 public:
  explicit TWebDownload(QWebEngineDownloadRequest* request);
  ~TWebDownload() override;

  std::string URL() const override { return fUrl; }
  std::string SuggestedName() const override { return fSuggestedName; }
  std::string MimeType() const override { return fMimeType; }
  bool PageSave() const override { return fPageSave; }
  TDownloadState State() const override;
  int64_t ReceivedBytes() const override;
  int64_t TotalBytes() const override;
  std::string FailureText() const override;
  void Accept(const std::string& path, TPageSaveFormat format) override;
  void Cancel() override;
  void OnChange(std::function<void()> changed) override { fChanged = std::move(changed); }

  // The handler answered (accepted or refused).
  bool Decided() const { return fDecided; }
  bool Accepted() const { return fAccepted; }
  // The engine's new request for this download (it resumes it): followed
  // from now on, and accepted to the same file.
  void Adopt(QWebEngineDownloadRequest* request);

 private:
  void Follow(QWebEngineDownloadRequest* request);
  void Changed();

  QPointer<QWebEngineDownloadRequest> fRequest;
  std::unique_ptr<QObject> fContext;  // owns the connections
  std::string fUrl, fSuggestedName, fMimeType;
  bool fPageSave = false;
  bool fDecided = false;
  bool fAccepted = false;
  std::string fPath;
  TPageSaveFormat fFormat = TPageSaveFormat::HtmlOnly;
  bool fChangePosted = false;
  std::function<void()> fChanged;
  // What the request said last, for after it went.
  TDownloadState fLastState = TDownloadState::Requested;
  int64_t fLastReceived = 0, fLastTotal = -1;
  std::string fLastFailure;
};

// Accepts a page save a host asked for into the file and calls `done` once
// when it ends (ok, and why not), unless `context` went first.
void FollowPageSave(QWebEngineDownloadRequest* request, const std::string& path, TPageSaveFormat format,
                    QObject* context, std::function<void(bool ok, const std::string& why)> done);
