// The engine's inside, shared by its hosts: the profile (storage in the data
// folder, the program's user agent, the frame script), the request doors,
// the download handler, and the pages still alive, which must go before the
// profile.
#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web/host/BrowserHost.h"

class QWebEngineDownloadRequest;
class TWebDownload;
class QWebEngineProfile;
class TRequestGate;
class TSchemeServer;

class TWebEngine final : public IBrowserEngine {
 public:
  TWebEngine();
  ~TWebEngine() override;

  void SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) override;
  void SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) override;
  void SetRequestFilter(TRequestFilter filter) override;
  void SetOffline(bool offline) override;
  bool Offline() const override;
  bool Refuses(const std::string& url) const override;
  void SetScriptsEnabled(bool enabled) override;
  void SetDownloadHandler(TDownloadHandler handler) override { fDownloadHandler = std::move(handler); }
  std::unique_ptr<IBrowserHost> CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                           TDisplayMode mode) override;

  QWebEngineProfile* Profile() const { return fProfile.get(); }
  const std::string& Token() const { return fToken; }
  void AddDisplayPage(const std::string& url, const std::string& html);
  void TrackPage(QWebEnginePage* page);

 private:
  void DownloadRequested(QWebEngineDownloadRequest* request);

  std::string fToken;
  std::unique_ptr<QWebEngineProfile> fProfile;
  TRequestGate* fGate = nullptr;      // owned by the profile
  TSchemeServer* fServer = nullptr;   // owned by the profile
  std::vector<QPointer<QWebEnginePage>> fPages;
  TDownloadHandler fDownloadHandler;
  // The downloads handed over, by the engine's id: a resumed one comes
  // back under its id.
  std::map<quint32, std::weak_ptr<TWebDownload>> fDownloads;
};
