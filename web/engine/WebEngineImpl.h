// The engine's inside, shared by its hosts: the profile (storage in the data
// folder, the program's user agent, the frame script), the request doors,
// and the pages still alive, which must go before the profile.
#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <memory>
#include <string>
#include <vector>

#include "web/host/BrowserHost.h"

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
  std::unique_ptr<IBrowserHost> CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                           TDisplayMode mode) override;

  QWebEngineProfile* Profile() const { return fProfile.get(); }
  const std::string& Token() const { return fToken; }
  void AddDisplayPage(const std::string& url, const std::string& html);
  void TrackPage(QWebEnginePage* page);

 private:
  std::string fToken;
  std::unique_ptr<QWebEngineProfile> fProfile;
  TRequestGate* fGate = nullptr;      // owned by the profile
  TSchemeServer* fServer = nullptr;   // owned by the profile
  std::vector<QPointer<QWebEnginePage>> fPages;
};
