// The fake engine's downloads: files described as data, written in chunks
// from the event loop as the engine writes what a server sends, with the
// engine's ways to end (complete, cut connection, stopped, file not
// writable). Page saves write the page's HTML in the format asked for.
#pragma once

#include <QObject>
#include <QFile>
#include <functional>
#include <memory>
#include <string>

#include "web/host/BrowserHost.h"

// A file a test serves for download.
struct TFakeDownload {
  std::string Bytes;
  std::string MimeType = "application/octet-stream";
  std::string Disposition;  // the Content-Disposition header; empty: none
  bool CutHalfWay = false;  // the connection goes after half the bytes
  bool Endless = false;     // bytes keep coming until the download is stopped
};

// The file name the engine proposes: the Content-Disposition's file name,
// else the address's last path part, else "download".
std::string FakeSuggestedName(const std::string& url, const std::string& disposition);

class TFakeDownloadRun final : public IDownload {
 public:
  TFakeDownloadRun(std::string url, TFakeDownload what, bool pageSave);
  ~TFakeDownloadRun() override;

  std::string URL() const override { return fUrl; }
  std::string SuggestedName() const override;
  std::string MimeType() const override { return fWhat.MimeType; }
  bool PageSave() const override { return fPageSave; }
  TDownloadState State() const override { return fState; }
  int64_t ReceivedBytes() const override { return fWritten; }
  int64_t TotalBytes() const override;
  std::string FailureText() const override { return fFailure; }
  void Accept(const std::string& path, TPageSaveFormat format) override;
  void Cancel() override;
  void OnChange(std::function<void()> changed) override { fChanged = std::move(changed); }

  bool Decided() const { return fState != TDownloadState::Requested; }
  // Called once when the download ended (for the host's own page saves).
  std::function<void(bool ok, const std::string& why)> OnEnded;
  // The page's title, proposed as a saved page's name.
  std::string PageTitle;

 private:
  void Step();
  void End(TDownloadState state, const std::string& why);
  void Tell();

  std::string fUrl;
  TFakeDownload fWhat;
  bool fPageSave;
  TDownloadState fState = TDownloadState::Requested;
  int64_t fWritten = 0;
  std::string fFailure;
  QFile fFile;
  std::unique_ptr<QObject> fContext;  // owns the step timer
  std::function<void()> fChanged;
};
