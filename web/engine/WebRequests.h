// The engine's two doors for requests: the filter every request passes
// (blocked URLs, offline) and the server of the program's own schemes.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <map>
#include <string>

#include "web/host/BrowserHost.h"

class TRequestGate : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  bool Refuses(const QUrl& url) const;

  TRequestFilter Filter;
  bool Offline = false;
};

// Serves program pages shown from memory under "corvallumen://display/...",
// then whatever starter or handler the program set for the scheme; without
// one the request fails. A starter's request replies with a pipe the engine
// reads while the starter still writes it.
class TSchemeServer : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  std::map<std::string, TSchemeHandler> Handlers;
  std::map<std::string, TSchemeStarter> Starters;
  std::map<std::string, std::string> DisplayPages;  // URL -> HTML
};

// True for the schemes an offline engine refuses.
bool IsNetworkScheme(const std::string& scheme);
