#include "web/engine/WebHost.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/debug.h"
#include "web/engine/WebDownloads.h"
#include "web/engine/WebEngineImpl.h"
#include "web/engine/WebFetches.h"
#include "web/host/DocumentGather.h"
#include "web/host/HostCommon.h"
#include "web/host/TakenKeys.h"

namespace {

// How long a place whose document went stays, waiting for the next
// document of a navigation.
constexpr int kVacantPlaceMs = 1500;
// How long a page save may take to begin: the engine begins none for a
// page it cannot save.
constexpr int kPageSaveStartMs = 15000;
// How long the engine's menu request waits for the frame script's report
// of the element under the click, and how old that report may be.
constexpr int kContextWaitMs = 300;
constexpr auto kContextReportAge = std::chrono::milliseconds(1000);

constexpr double kZoomFactors[] = {0.7, 0.85, 1.0, 1.15, 1.3};

// URLs leave the host in the engine's own encoding, as pages see them in
// location.href.
std::string UrlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// The engine shows a page it could not load as its own error page, under an
// address of its own; the user is shown the address that was tried.
bool IsEngineErrorPage(const QUrl& url) { return url.scheme() == QLatin1String("chrome-error"); }

IBrowserHostListener& NoListener() {
  static IBrowserHostListener none;
  return none;
}

// The program's command ids that the engine's own actions do.
struct TCommandAction {
  int Command;
  QWebEnginePage::WebAction Action;
};
constexpr TCommandAction kCommandActions[] = {
    {0, QWebEnginePage::Cut},           {1, QWebEnginePage::Copy},
    {2, QWebEnginePage::Paste},         {3, QWebEnginePage::Unselect},
    {4, QWebEnginePage::SelectAll},     {9, QWebEnginePage::SavePage},
    {13, QWebEnginePage::ViewSource},   {2282, QWebEnginePage::Back},
    {2283, QWebEnginePage::Forward},    {2300, QWebEnginePage::Reload},
    {2268, QWebEnginePage::DownloadLinkToDisk}, {2270, QWebEnginePage::DownloadImageToDisk},
};

const TCommandAction* ActionOf(int command) {
  for (const auto& entry : kCommandActions)
    if (entry.Command == command) return &entry;
  return nullptr;
}

}  // namespace

// Watches the view's widgets: keys the program takes, and focus.
class TWebHost::TKeyWatch : public QObject {
 public:
  explicit TKeyWatch(TWebHost& host) : fHost(host) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) fHost.WatchKeys(child);
        break;
      case QEvent::ShortcutOverride: {
        // A taken key is left to the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTakenKey(key->key(), key->modifiers())) {
          event->ignore();
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTakenKey(key->key(), key->modifiers())) {
          fHost.fListener->KeyTaken(fHost, key->key(), key->modifiers());
          return true;
        }
        break;
      }
      case QEvent::FocusIn:
        if (watched != fHost.fView) fHost.fListener->Focused(fHost);
        break;
      case QEvent::Paint:
        // The view that draws the page is the view's focus proxy.
        if (fHost.fAwaitingDrawing && watched == fHost.fView->focusProxy()) {
          fHost.fAwaitingDrawing = false;
          fHost.fEngine.TabDrawn(fHost.fView->size());
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TWebHost& fHost;
};

// ---------------------------------------------------------------------------
// The page

TWebPage::TWebPage(QWebEngineProfile* profile, TWebHost* host) : QWebEnginePage(profile), fHost(host) {}

void TWebPage::Orphan(QWebEngineView* view) {
  fHost = nullptr;
  if (fCalls == 0) {
    deleteLater();
    return;
  }
  // The view stays with the page until the call returns, hidden.
  if (view) {
    view->hide();
    view->setParent(nullptr);
    fOrphanView = view;
  }
}

void TWebPage::CallEnded() {
  if (--fCalls > 0 || fHost) return;
  if (fOrphanView) fOrphanView->deleteLater();
  deleteLater();
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
  // The source id proves nothing (a page can name any): only the token does.
  if (fHost) fHost->ConsoleLine(message);
}

bool TWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (!fHost) return false;
  ++fCalls;
  const bool accept = fHost->AcceptNavigation(url, isMainFrame);
  CallEnded();
  return accept && fHost;
}

bool TWebPage::Dialog(TScriptDialogKind kind, const QString& text, QString& value) {
  if (!fHost) return false;
  ++fCalls;
  const bool ok = fHost->RunScriptDialog(kind, text, value);
  const bool hostLeft = !fHost;
  CallEnded();
  return ok && !hostLeft;
}

void TWebPage::javaScriptAlert(const QUrl&, const QString& text) {
  QString value;
  Dialog(TScriptDialogKind::Alert, text, value);
}

bool TWebPage::javaScriptConfirm(const QUrl&, const QString& text) {
  QString value;
  return Dialog(TScriptDialogKind::Confirm, text, value);
}

bool TWebPage::javaScriptPrompt(const QUrl&, const QString& text, const QString& defaultValue, QString* result) {
  QString value = defaultValue;
  if (!Dialog(TScriptDialogKind::Prompt, text, value)) return false;
  if (result) *result = value;
  return true;
}

// ---------------------------------------------------------------------------
// The host

TWebHost::TWebHost(TWebEngine& engine, QWidget* parent, IBrowserHostListener* listener, TDisplayMode mode)
    : fEngine(engine),
      fListener(listener ? listener : &NoListener()),
      fMode(mode),
      fContext(std::make_unique<QObject>()),
      fTree(engine.Token()),
      fAlive(std::make_shared<bool>(true)) {
  if (mode == TDisplayMode::Tab && engine.TakeTabView(fView, fPage)) {
    fView->setParent(parent);
    fPage->Adopt(this);
  } else {
    fView = new QWebEngineView(parent);
    fPage = new TWebPage(engine.Profile(), this);
    engine.TrackPage(fPage);
    fView->setPage(fPage);
  }
  fView->setContextMenuPolicy(Qt::CustomContextMenu);
  if (mode == TDisplayMode::Display) {
    QWebEngineSettings* settings = fPage->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  }
  fKeyWatch = std::make_unique<TKeyWatch>(*this);
  WatchKeys(fView);
  fLoadTimer = new QTimer(fContext.get());
  fLoadTimer->setSingleShot(true);
  fContextTimer = new QTimer(fContext.get());
  fContextTimer->setSingleShot(true);
  fSaveTimer = new QTimer(fContext.get());
  fSaveTimer->setSingleShot(true);
  fFetches = std::make_unique<TWebFetches>();
  Connect();
  fState = CommandState();
}

TWebHost::~TWebHost() {
  fAlive.reset();
  // A page's dialog still open balances the modal count now: its end will
  // no longer reach anyone.
  if (fModal.Count() > 0) {
    if (TraceOn) DSA("TWebHost.Destroy fEnableModal=%d", fModal.Count());
    fListener->ModalState(*this, fModal.Change(-fModal.Count()));
  }
  fContext.reset();  // no signal reaches this host any more
  fFetches.reset();
  for (QWidget* watched : fView->findChildren<QWidget*>()) watched->removeEventFilter(fKeyWatch.get());
  fView->removeEventFilter(fKeyWatch.get());
  fPage->triggerAction(QWebEnginePage::Stop);
  if (fPage->InCall()) {
    fPage->Orphan(fView);
  } else {
    fView->setPage(nullptr);
    delete fView;
    fPage->Orphan(nullptr);
  }
}

void TWebHost::Connect() {
  QObject* context = fContext.get();
  QObject::connect(fPage, &QWebEnginePage::loadStarted, context, [this] { BeginLoad(); });
  QObject::connect(fPage, &QWebEnginePage::loadProgress, context,
                   [this](int percent) { fListener->LoadProgress(*this, percent); });
  QObject::connect(fPage, &QWebEnginePage::loadFinished, context, [this](bool ok) {
    // A zoom set while a page was on its way can be dropped by the engine
    // when the page commits: the chosen text size is set again.
    if (!qFuzzyCompare(fPage->zoomFactor(), fZoomFactor)) fPage->setZoomFactor(fZoomFactor);
    AwaitDrawing();
    EndLoad(ok);
  });
  QObject::connect(fLoadTimer, &QTimer::timeout, context, [this] { LoadTimedOut(); });
  QObject::connect(fPage, &QWebEnginePage::titleChanged, context, [this](const QString& title) {
    // The error page's own title names the engine's page: it goes by the address tried.
    fListener->TitleChanged(*this, ShowsErrorPage() ? URL() : title.toStdString());
  });
  QObject::connect(fPage, &QWebEnginePage::urlChanged, context, [this](const QUrl& url) {
    std::weak_ptr<bool> alive = fAlive;
    fListener->UrlChanged(*this, IsEngineErrorPage(url) ? URL() : UrlText(url));
    if (!alive.expired()) UpdateCommandState();
  });
  QObject::connect(fPage, &QWebEnginePage::linkHovered, context,
                   [this](const QString& url) { fListener->StatusText(*this, url.toStdString()); });
  QObject::connect(fPage, &QWebEnginePage::newWindowRequested, context,
                   [this](QWebEngineNewWindowRequest& request) { NewWindowRequested(request); });
  QObject::connect(fPage, &QWebEnginePage::windowCloseRequested, context, [this] { CloseRequested(); });
  QObject::connect(fView, &QWidget::customContextMenuRequested, context,
                   [this](const QPoint& pos) { ContextRequested(pos); });
  QObject::connect(fContextTimer, &QTimer::timeout, context, [this] { DeliverContext(); });
  QObject::connect(fSaveTimer, &QTimer::timeout, context, [this] {
    if (!fPendingSave) return;
    auto done = std::move(fPendingSave->Done);
    fPendingSave.reset();
    DSA("TWebHost: the engine began no save of %s", URL());
    if (done) done(false, "the page cannot be saved");
  });
  QObject::connect(fView, &QWebEngineView::printFinished, context, [this](bool ok) {
    std::function<void(bool)> done = std::move(fPrintDone);
    fPrintDone = nullptr;
    if (done) done(ok);
  });
}

void TWebHost::WatchKeys(QWidget* widget) {
  widget->installEventFilter(fKeyWatch.get());
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(fKeyWatch.get());
}

void TWebHost::ConsoleLine(const QString& line) {
  // The pieces of a large message come one after the other: one buffer
  // serves them all (a fresh one for each is memory the system hands out
  // and takes back every time). The tree is done with it before Dispatch.
  constexpr qsizetype kKeptBuffer = 4 * 1024 * 1024;
  fLineBuffer.resize(line.size() * 3);
  QStringEncoder encoder(QStringEncoder::Utf8);
  const qsizetype size = encoder.appendToBuffer(fLineBuffer.data(), line) - fLineBuffer.data();
  std::vector<TFrameEvent> events;
  if (const char* dropped = fTree.Feed(std::string_view(fLineBuffer.constData(), size_t(size)), events))
    DSA("TWebHost: %s dropped (%d bytes)", dropped, static_cast<int>(size));
  if (fLineBuffer.capacity() > kKeptBuffer) fLineBuffer = QByteArray();
  Dispatch(events);
}

bool TWebHost::ShowsErrorPage() const {
  if (IsEngineErrorPage(fPage->url())) return true;
  TFrameSnapshot top;
  return fTree.Frame(fTree.TopId(), top) && IsEngineErrorPage(QUrl(QString::fromStdString(top.URL)));
}

void TWebHost::ShowTriedAddress(TFrameSnapshot& frame) const {
  if (frame.ParentId != 0 || !IsEngineErrorPage(QUrl(QString::fromStdString(frame.URL)))) return;
  frame.URL = URL();
  frame.Title = frame.URL;
}

std::vector<TFrameSnapshot> TWebHost::Frames() const {
  std::vector<TFrameSnapshot> frames = fTree.Frames();
  for (TFrameSnapshot& frame : frames) ShowTriedAddress(frame);
  return frames;
}

bool TWebHost::Frame(int id, TFrameSnapshot& frame) const {
  if (!fTree.Frame(id, frame)) return false;
  ShowTriedAddress(frame);
  return true;
}

void TWebHost::AwaitDrawing() {
  if (fMode == TDisplayMode::Tab) fAwaitingDrawing = true;
}

void TWebHost::Dispatch(std::vector<TFrameEvent>& events) {
  for (TFrameEvent& event : events) {
    ShowTriedAddress(event.Frame);
    // The page's own document is there; it is drawn next (often before the
    // load ends).
    if (event.Kind == TFrameEvent::Created && event.Frame.ParentId == 0) AwaitDrawing();
  }
  DispatchFrameEvents(*this, *fListener, events, fAlive, [this](const TFrameEvent& event) {
    if (event.Kind == TFrameEvent::Vacated) {
      const int id = event.FrameId;
      const uint32_t serial = event.Serial;
      QTimer::singleShot(kVacantPlaceMs, fContext.get(), [this, id, serial] {
        std::vector<TFrameEvent> removed;
        fTree.RemoveIfVacant(id, serial, removed);
        Dispatch(removed);
      });
      return;
    }
    fContextReport = ContextInfoOf(event);
    fContextReportTime = std::chrono::steady_clock::now();
    if (fContextRequest) DeliverContext();
  });
}

// A load begins with the host's own request or with the engine's word,
// whichever comes first, and ends with the engine's word, the host's
// timeout or Stop, whichever comes first: the engine does not always report
// a second start while it still counts a load as running.
void TWebHost::BeginLoad() {
  if (fLoadTimeoutMs > 0) {
    fLoadTimeoutMark = LoadTimeoutMark();
    fLoadTimer->start(fLoadTimeoutMs);
  }
  if (fBusy) return;
  fBusy = true;
  std::weak_ptr<bool> alive = fAlive;
  fListener->LoadStarted(*this);
  if (!alive.expired()) UpdateCommandState();
}

void TWebHost::EndLoad(bool ok) {
  fLoadTimer->stop();
  if (!fBusy) return;
  fBusy = false;
  std::weak_ptr<bool> alive = fAlive;
  UpdateCommandState();
  if (!alive.expired()) fListener->LoadFinished(*this, ok);
}

uint8_t TWebHost::CommandState() const {
  return CommandStateOf(fBusy, fPage->history()->canGoBack(), fPage->history()->canGoForward());
}

void TWebHost::UpdateCommandState() {
  const uint8_t state = CommandState();
  if (state == fState) return;
  fState = state;
  fListener->CommandStateChanged(*this, state);
}

void TWebHost::LoadTimedOut() {
  if (!fBusy) return;
  // The user is or was being asked for what the load waits for: wait on.
  if (!LoadTimeoutExpires(fLoadTimeoutMark)) {
    fLoadTimer->start(fLoadTimeoutMs);
    return;
  }
  DSA("TWebHost: load of %s timed out after %d ms", URL(), fLoadTimeoutMs);
  // The engine stops too; the end it may report then finds the host idle.
  EndLoad(false);
  fPage->triggerAction(QWebEnginePage::Stop);
}

void TWebHost::ModalDelta(int delta) {
  if (const int edge = fModal.Change(delta)) fListener->ModalState(*this, edge);
}

bool TWebHost::AcceptNavigation(const QUrl& url, bool mainFrame) {
  return fListener->BeforeNavigate(*this, UrlText(url), mainFrame);
}

bool TWebHost::RunScriptDialog(TScriptDialogKind kind, const QString& text, QString& value) {
  std::weak_ptr<bool> alive = fAlive;
  ModalDelta(1);
  if (alive.expired()) return false;
  std::string answer = value.toStdString();
  IBrowserHostListener* listener = fListener;
  const bool ok = listener->ScriptDialog(*this, kind, text.toStdString(), answer);
  if (alive.expired()) return false;  // the host went during the dialog; its end balanced the count
  value = QString::fromStdString(answer);
  ModalDelta(-1);
  return ok;
}

void TWebHost::NewWindowRequested(QWebEngineNewWindowRequest& request) {
  TNewWindowRequest asked;
  asked.URL = UrlText(request.requestedUrl());
  asked.Popup = request.destination() == QWebEngineNewWindowRequest::InNewDialog;
  asked.UserInitiated = request.isUserInitiated();
  IBrowserHost* shown = fListener->NewWindow(*this, asked);
  auto* host = dynamic_cast<TWebHost*>(shown);
  if (!host) {
    DSA("TWebHost: new window for %s refused", asked.URL);
    return;
  }
  host->MarkOpenedByScript();
  request.openIn(host->Page());
}

void TWebHost::CloseRequested() {
  // The engine lets a page close only a window a script opened; the host
  // holds to that and ignores requests during a before-navigate step.
  if (!fOpenedByScript || fBeforeNavigateDepth > 0) {
    DSA("TWebHost: close request ignored (opened by script %s, before-navigate depth %d)",
        BoolText[fOpenedByScript], fBeforeNavigateDepth);
    return;
  }
  fListener->CloseRequested(*this);
}

void TWebHost::ContextRequested(const QPoint& pos) {
  TContextInfo info;
  if (QWebEngineContextMenuRequest* request = fView->lastContextMenuRequest()) {
    info.LinkHref = UrlText(request->linkUrl());
    info.LinkText = request->linkText().trimmed().toStdString();
    if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
      info.ImageSrc = UrlText(request->mediaUrl());
    info.Selection = request->selectedText().trimmed().toStdString();
  }
  info.X = pos.x();
  info.Y = pos.y();
  fContextRequest = info;
  if (fContextReport && std::chrono::steady_clock::now() - fContextReportTime < kContextReportAge)
    DeliverContext();
  else
    fContextTimer->start(kContextWaitMs);
}

void TWebHost::DeliverContext() {
  fContextTimer->stop();
  if (!fContextRequest) return;
  TContextInfo info = *fContextRequest;
  if (fContextReport) {
    // The frame script knows the frame, the map's image and the area's alt.
    info.FrameId = fContextReport->FrameId;
    info.Area = fContextReport->Area;
    if (!fContextReport->LinkHref.empty() || info.Area) {
      info.LinkHref = fContextReport->LinkHref;
      info.LinkText = fContextReport->LinkText;
    }
    if (!fContextReport->ImageSrc.empty()) info.ImageSrc = fContextReport->ImageSrc;
  } else {
    info.FrameId = fTree.TopId();
  }
  fContextRequest.reset();
  fContextReport.reset();
  fLastContextImage = info.ImageSrc;
  fListener->ContextMenu(*this, info);
}

QWidget* TWebHost::Widget() { return fView; }

void TWebHost::Navigate(const TNavigateRequest& request) {
  QWebEngineHttpRequest http(QUrl(QString::fromStdString(request.URL)));
  if (!request.PostData.empty()) {
    http.setMethod(QWebEngineHttpRequest::Post);
    http.setPostData(QByteArray::fromStdString(request.PostData));
  }
  for (const std::string& line : request.Headers) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    QByteArray value = QByteArray::fromStdString(line.substr(colon + 1)).trimmed();
    http.setHeader(QByteArray::fromStdString(line.substr(0, colon)).trimmed(), value);
  }
  BeginLoad();
  fPage->load(http);
}

void TWebHost::ShowHtml(const std::string& html, const std::string& url) {
  fEngine.AddDisplayPage(url, html);
  BeginLoad();
  fPage->load(QUrl(QString::fromStdString(url)));
}

void TWebHost::Stop() {
  fPage->triggerAction(QWebEnginePage::Stop);
  EndLoad(false);
}

void TWebHost::Reload(TReloadKind kind) {
  fPage->triggerAction(kind == TReloadKind::Complete ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
}

void TWebHost::Back() { fPage->triggerAction(QWebEnginePage::Back); }

void TWebHost::Forward() { fPage->triggerAction(QWebEnginePage::Forward); }

void TWebHost::SetZoomLevel(int level) {
  if (level < 0 || level > 4) return;
  fZoomFactor = kZoomFactors[level];
  fPage->setZoomFactor(fZoomFactor);
}

void TWebHost::SetEncoding(const std::string& name) {
  fPage->settings()->setDefaultTextEncoding(QString::fromStdString(name));
  fPage->triggerAction(QWebEnginePage::Reload);
}

std::string TWebHost::URL() const {
  const QUrl url = fPage->url();
  return UrlText(IsEngineErrorPage(url) ? fPage->requestedUrl() : url);
}

std::string TWebHost::Title() const {
  // The engine answers the URL while a page has no title; the cache knows better.
  TFrameSnapshot top;
  if (Frame(fTree.TopId(), top)) return top.Title;
  return std::string();
}

bool TWebHost::GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const {
  urls.clear();
  titles.clear();
  current = -1;
  QWebEngineHistory* history = fPage->history();
  const int currentIndex = history->currentItemIndex();
  const QList<QWebEngineHistoryItem> items = history->items();
  for (int i = 0; i < items.size(); ++i) {
    const QWebEngineHistoryItem& item = items[i];
    if (!item.isValid()) continue;
    urls.push_back(item.url().isEmpty() ? URL() : UrlText(IsEngineErrorPage(item.url()) ? item.originalUrl() : item.url()));
    titles.push_back(item.title().isEmpty() ? Title() : item.title().toStdString());
    if (i == currentIndex) current = static_cast<int>(urls.size()) - 1;
  }
  return !urls.empty();
}

bool TWebHost::TravelTo(int offset) {
  QWebEngineHistory* history = fPage->history();
  const int index = history->currentItemIndex() + offset;
  if (index < 0 || index >= history->count()) return false;
  history->goToItem(history->itemAt(index));
  return true;
}

void TWebHost::CallFrame(int frameId, const std::string& command, TFrameAnswer answer) {
  RunFrameCall(frameId, command, QString(), std::move(answer));
}

namespace {

// The payload enters the script text only as a JSON string literal.
QString PayloadLiteral(const std::string& payload) {
  const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(payload)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

void TWebHost::CallFrame(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer) {
  RunFrameCall(frameId, command, PayloadLiteral(payload), std::move(answer));
}

void TWebHost::CallFrameInParts(int frameId, const std::string& command, const std::string& payload,
                                TFrameAnswer part, TFrameAnswer answer) {
  RunFrameCall(frameId, command, PayloadLiteral(payload), std::move(answer), std::move(part));
}

void TWebHost::RunFrameCall(int frameId, const std::string& command, const QString& payloadLiteral,
                            TFrameAnswer answer, TFrameAnswer part) {
  // Commands are words of ours; nothing else goes into the script text.
  if (command.empty() || command.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return;
  const std::string requestId = fTree.Issue(frameId, std::move(answer), std::move(part));
  if (requestId.empty()) return;
  QString call = QStringLiteral("window.__corvallumenAgent && window.__corvallumenAgent.run(\"%1\", \"%2\"")
                     .arg(QString::fromStdString(command), QString::fromStdString(requestId));
  if (!payloadLiteral.isEmpty()) call += QStringLiteral(", ") + payloadLiteral;
  fPage->runJavaScript(call + QStringLiteral(")"), QWebEngineScript::ApplicationWorld);
}

void TWebHost::SaveDocuments(std::function<void(bool ok, const TSavedDocuments& documents)> done) {
  GatherDocuments(*this, std::move(done));
}

void TWebHost::SavePage(const std::string& path, TPageSaveFormat format,
                        std::function<void(bool ok, const std::string& why)> done) {
  if (fPendingSave) {
    QTimer::singleShot(0, fContext.get(), [done = std::move(done)] {
      if (done) done(false, "another save of the page is under way");
    });
    return;
  }
  fPendingSave = TPendingSave{path, format, std::move(done)};
  fSaveTimer->start(kPageSaveStartMs);
  fPage->triggerAction(QWebEnginePage::SavePage);
}

bool TWebHost::TakePageSave(QWebEngineDownloadRequest* request) {
  if (!fPendingSave) return false;
  fSaveTimer->stop();
  TPendingSave save = std::move(*fPendingSave);
  fPendingSave.reset();
  FollowPageSave(request, save.Path, save.Format, fContext.get(), std::move(save.Done));
  return true;
}

void TWebHost::FetchBytes(const std::string& url, TFetchAnswer done) {
  const QUrl address(QString::fromStdString(url));
  if (!address.isValid() || address.isRelative() || fEngine.Refuses(url)) {
    QTimer::singleShot(0, fContext.get(), [done = std::move(done)] {
      if (done) done(false, {});
    });
    return;
  }
  fFetches->Start(*fPage, address, std::move(done));
}

bool TWebHost::TakeFetch(QWebEngineDownloadRequest* request) { return fFetches->Take(request); }

void TWebHost::Print(QPrinter& printer, std::function<void(bool ok)> done) {
  if (fPrintDone) {
    DSA("TWebHost: print refused, another one is running");
    QTimer::singleShot(0, fContext.get(), [done = std::move(done)] {
      if (done) done(false);
    });
    return;
  }
  fPrintDone = done ? std::move(done) : [](bool) {};
  fView->print(&printer);
}

void TWebHost::FindText(const std::string& text, uint32_t flags, TFindAnswer done) {
  QWebEnginePage::FindFlags options;
  if (flags & kFindBackward) options |= QWebEnginePage::FindBackward;
  if (flags & kFindCaseSensitive) options |= QWebEnginePage::FindCaseSensitively;
  std::weak_ptr<bool> alive = fAlive;
  fPage->findText(QString::fromStdString(text), options, [alive, done](const QWebEngineFindTextResult& result) {
    if (!alive.expired() && done) done(result.numberOfMatches(), result.activeMatch());
  });
}

uint32_t TWebHost::CommandStatus(int command) const {
  const TCommandAction* entry = ActionOf(command);
  if (!entry) return command == 2269 ? (fLastContextImage.empty() ? 1u : 3u) : 0u;
  QAction* action = fPage->action(entry->Action);
  return 1u | (action && action->isEnabled() ? 2u : 0u);
}

bool TWebHost::ExecCommand(int command) {
  if (command == 2269) {
    // Show Picture: the picture under the last right click, in this host.
    if (fLastContextImage.empty()) return false;
    Navigate(TNavigateRequest{fLastContextImage, {}, {}});
    return true;
  }
  const TCommandAction* entry = ActionOf(command);
  if (!entry) return false;
  fPage->triggerAction(entry->Action);
  return true;
}
