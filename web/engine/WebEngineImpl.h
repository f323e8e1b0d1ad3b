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
class TViewReserve;
class TWebPage;
class QWebEngineView;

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
  void KeepTabReady(bool keep) override;

  QWebEngineProfile* Profile() const { return fProfile.get(); }
  const std::string& Token() const { return fToken; }
  void AddDisplayPage(const std::string& url, const std::string& html);
  void TrackPage(QWebEnginePage* page);
  // A tab's page was drawn: the next tab's view is made ahead when idle.
  void TabDrawn(const QSize& size);
  // The view made ahead for the next tab and its page, if one waits.
  bool TakeTabView(QWebEngineView*& view, TWebPage*& page);
  // The view waiting for the next tab; nullptr when none waits.
  QWebEngineView* TabViewWaiting() const;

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
  std::unique_ptr<TViewReserve> fReserve;  // its page goes before the profile
};
