/*
 * Decides for the web engine which requests are blocked, and answers scheme requests from stored
 * pages or from the handler of the scheme.
 */
#include "platform/webengine/WebRequests.h"

#include <QBuffer>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

#include "core/debug.h"

bool IsNetworkScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss";
}

void TRequestGate::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  // Tested before Filter, which is therefore not asked about network addresses while offline;
  // other schemes still reach it.
  if (Offline && IsNetworkScheme(url.scheme().toLower().toStdString())) {
    info.block(true);
    return;
  }
  if (Filter && Filter(url.toString(QUrl::FullyEncoded).toStdString())) {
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
  // A display page matches by its whole encoded address and wins over the handler of its scheme.
  if (auto page = DisplayPages.find(url); page != DisplayPages.end()) {
    body = page->second;
    served = true;
  } else if (auto handler = Handlers.find(scheme); handler != Handlers.end() && handler->second) {
    served = handler->second(url, mimeType, body);
  }
  if (!served) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Owned by the job, because the engine reads the buffer after this method has returned.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
  job->reply(QByteArray::fromStdString(mimeType), buffer);
}
