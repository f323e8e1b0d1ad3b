#include "web/engine/WebEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/debug.h"
#include "platform/Paths.h"
#include "platform/UrlSession.h"
#include "web/engine/WarmMemory.h"
#include "web/engine/WebDownloads.h"
#include "web/engine/WebEngineImpl.h"
#include "web/engine/WebHost.h"
#include "web/engine/WebRendering.h"
#include "web/engine/WebReserve.h"
#include "web/engine/WebRequests.h"

namespace {

// The engine writes every response into its cache until the entry passes
// an eighth of the cache, and only then drops it: a large download writes
// its start twice, and waits for the cache's writes (at 256 MB that was 32
// MB, about a fifth of a 200 MB download's time). At 64 MB the cache still
// keeps a page's parts of up to 8 MB and wastes little on a file.
constexpr int kHttpCacheBytes = 64 << 20;

// 128 random bits as hex: the report token of this process.
std::string RandomToken() {
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", QRandomGenerator::system()->generate());
    token += part;
  }
  return token;
}

QString FrameScriptSource(const std::string& token) {
  QFile file(QStringLiteral(":/webengine/FrameScript.js"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  QString source = QString::fromUtf8(file.readAll());
  return source.replace(QStringLiteral("@@TOKEN@@"), QString::fromStdString(token));
}

}  // namespace

void IBrowserEngine::RegisterSchemes() {
  for (const char* name : kProgramSchemes) {
    const std::string named = name;
    QWebEngineUrlScheme scheme(name);
    if (named == "qdlhttp") {
      // Its content comes over plain http: it must not count as secure.
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::HostAndPort);
      scheme.setDefaultPort(80);
    } else if (named == "qdlfile") {
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
      scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    } else if (named == "qdlshare") {
      // "qdlshare:/docs/" names a place without a host; a path beginning
      // with "/" still resolves a folder page's relative links.
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
      scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    } else {
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
      scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    }
    QWebEngineUrlScheme::registerScheme(scheme);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool WebEngineSandboxOffForRoot() {
  if (geteuid() != 0) return false;
  // The engine's sandbox refuses to run for root (containers, CI machines)
  // and the engine would end the program without a word; it reads this
  // before its first profile is made.
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  static const char* const kSaid = "Running as root: the web engine runs without its sandbox";
  std::fprintf(stderr, "%s\n", kSaid);
  DS(kSaid);
  return true;
}

std::unique_ptr<IBrowserEngine> CreateWebEngine() {
  WebEngineSandboxOffForRoot();
  // Before the engine starts and its first view is made: both read it.
  ChooseWebRendering();
  KeepDrawingBuffersInHeap();
  return std::make_unique<TWebEngine>();
}

TWebEngine::TWebEngine() : fToken(RandomToken()), fReserve(std::make_unique<TViewReserve>(*this)) {
  fProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("corvallumen"));
  const std::string storage = JoinPath(DataDir(), "webengine");
  fProfile->setPersistentStoragePath(QString::fromStdString(storage));
  fProfile->setCachePath(QString::fromStdString(JoinPath(storage, "cache")));
  // A bounded cache: what a large download writes into it before the
  // engine gives up on the entry is at most an eighth of it.
  fProfile->setHttpCacheMaximumSize(kHttpCacheBytes);
  fProfile->setHttpUserAgent(QString::fromStdString(UrlSessionUserAgent()));
  // The settings extend the session's agent only after the engine exists
  // (the main window loads them): the profile follows every change, on its
  // own thread.
  QWebEngineProfile* profile = fProfile.get();
  SetUrlSessionAgentFollower([profile](const std::string& agent) {
    QMetaObject::invokeMethod(profile, [profile, agent] { profile->setHttpUserAgent(QString::fromStdString(agent)); });
  });

  fGate = new TRequestGate(fProfile.get());
  fProfile->setUrlRequestInterceptor(fGate);
  fServer = new TSchemeServer(fProfile.get());
  for (const char* scheme : kProgramSchemes) fProfile->installUrlSchemeHandler(scheme, fServer);

  // The frame script: in its own world, in every frame, before the page's
  // scripts, under every scheme.
  QWebEngineScript script;
  script.setName(QStringLiteral("corvallumen-frame"));
  script.setSourceCode(FrameScriptSource(fToken));
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(true);
  fProfile->scripts()->insert(script);

  QObject::connect(fProfile.get(), &QWebEngineProfile::downloadRequested, fProfile.get(),
                   [this](QWebEngineDownloadRequest* request) { DownloadRequested(request); });
}

TWebEngine::~TWebEngine() {
  SetUrlSessionAgentFollower(nullptr);
  fReserve.reset();
  // Pages must go before their profile, also those still finishing a call.
  for (auto& page : fPages) delete page.data();
  fPages.clear();
  fProfile.reset();
}

void TWebEngine::SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) {
  fServer->Handlers[scheme] = std::move(handler);
}

void TWebEngine::SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) {
  fServer->Starters[scheme] = std::move(starter);
}

void TWebEngine::SetRequestFilter(TRequestFilter filter) { fGate->Filter = std::move(filter); }

void TWebEngine::SetOffline(bool offline) { fGate->Offline = offline; }

bool TWebEngine::Offline() const { return fGate->Offline; }

bool TWebEngine::Refuses(const std::string& url) const { return fGate->Refuses(QUrl(QString::fromStdString(url))); }

void TWebEngine::SetScriptsEnabled(bool enabled) {
  fProfile->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

std::unique_ptr<IBrowserHost> TWebEngine::CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                                     TDisplayMode mode) {
  return std::make_unique<TWebHost>(*this, parent, listener, mode);
}

void TWebEngine::KeepTabReady(bool keep) { fReserve->SetKept(keep); }

void TWebEngine::TabDrawn(const QSize& size) { fReserve->Refill(size); }

bool TWebEngine::TakeTabView(QWebEngineView*& view, TWebPage*& page) { return fReserve->Take(view, page); }

QWebEngineView* TWebEngine::TabViewWaiting() const { return fReserve->View(); }

void TWebEngine::AddDisplayPage(const std::string& url, const std::string& html) {
  fServer->DisplayPages[url] = html;
}

void TWebEngine::DownloadRequested(QWebEngineDownloadRequest* request) {
  // A page save or a fetch its host asked for itself.
  if (auto* page = dynamic_cast<TWebPage*>(request->page()); page && page->Host()) {
    if (request->isSavePageDownload() ? page->Host()->TakePageSave(request) : page->Host()->TakeFetch(request)) return;
  }
  // The engine resumes an interrupted download under its id: it goes where
  // the first went, or nowhere when that one was refused or is over.
  if (auto known = fDownloads.find(request->id()); known != fDownloads.end()) {
    if (auto earlier = known->second.lock(); earlier && earlier->Accepted()) {
      earlier->Adopt(request);
      return;
    }
    request->cancel();
    return;
  }
  std::erase_if(fDownloads, [](const auto& entry) { return entry.second.expired(); });
  auto download = std::make_shared<TWebDownload>(request);
  fDownloads[request->id()] = download;
  if (fDownloadHandler) fDownloadHandler(download);
  // Undecided is refused: the engine would otherwise write where it likes.
  if (!download->Decided()) {
    DSA("TWebEngine: download of %s refused", download->URL());
    download->Cancel();
  }
}

void TWebEngine::TrackPage(QWebEnginePage* page) {
  std::erase_if(fPages, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
  fPages.emplace_back(page);
}
