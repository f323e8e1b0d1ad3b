/*
 * Acts out a web engine for tests without rendering: pages are plain records, and loads, scripts,
 * downloads and prints are steps on the Qt event loop. The engine class holds the pages, scheme
 * handlers, starters and downloads. A host turns an address into a tree of documents and reports
 * them as text lines; its frame tree parses those lines into events, which go on to the listener.
 * A load runs through StartLoad, Commit, ShowDocument, Finish and the page scripts, and a newer
 * load makes the older one's posted steps stale by its number. Listener calls can destroy the
 * host, so methods hold a weak copy of fAlive and test it before going on.
 */
#include "FakeBrowserEngine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "FakeSnippetPages.h"
#include "core/OKeywordStat.h"
#include "core/debug.h"
#include "platform/UrlSession.h"
#include "web/host/BodyHtml.h"
#include "web/host/DocumentGather.h"
#include "web/host/HostCommon.h"
#include "web/host/TakenKeys.h"

namespace {

// The snippet pages' base: their commands and click reports work only there.
constexpr const char* kSnippetPages = "corvallumen://snippets/";
// The address the web engine gives a frame's document when it shows its own
// error page there.
constexpr const char* kEngineErrorPage = "chrome-error://chromewebdata/";

// Each word becomes eight zero-padded digits, so the length is fixed: 4 words make the 32
// characters of the engine's token, 3 words the 24 of a document key. The buffer holds eight
// digits and the terminator.
std::string RandomHex(int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", QRandomGenerator::global()->generate());
    text += part;
  }
  return text;
}

// A host created without a listener gets this one, so the constructor does not store a null
// pointer and the calls need no test.
IBrowserHostListener& SilentListener() {
  static IBrowserHostListener none;
  return none;
}

// The compact form has no line breaks, and JSON escapes those inside strings, so the result fits
// in a single line for Send.
std::string Json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Text and Selected go in unescaped, one paragraph each and only when not empty, so markup in them
// stays markup.
std::string BodyHtml(const TFakeFrame& described) {
  std::string body = described.Frameset ? "<frameset>" : "<body>";
  if (!described.Text.empty()) body += "<p>" + described.Text + "</p>";
  if (!described.Selected.empty()) body += "<p>" + described.Selected + "</p>";
  body += described.Frameset ? "</frameset>" : "</body>";
  return body;
}

// The commands the fake's frames answer, as the frame script does.
bool Answer(const TFakeFrame& described, const std::string& command, std::string& text) {
  // Tested before the command, so such a frame fails even the commands that are not known here.
  if (described.FailsCalls) {
    text = "document unavailable";
    return false;
  }
  // A program page's own HTML stands for its body and its whole document.
  if ((command == "body" || command == "html") && !described.Html.empty()) text = described.Html;
  else if (command == "body") text = BodyHtml(described);
  else if (command == "html") text = "<html><head><title>" + described.Title + "</title></head>" + BodyHtml(described) + "</html>";
  else if (command == "text") text = described.Text;
  else if (command == "selection") {
    // A selected paragraph's contents, as the frame script clones them.
    QString html = Q(described.Selected).toHtmlEscaped();
    // toHtmlEscaped also turns quotes into entities, while HTML that a browser writes out for text
    // keeps them as plain quotes, so they are put back.
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text = Json(QJsonObject{{"h", html}, {"t", Q(described.Selected)}});
  }
  else return false;
  return true;
}

// document.lastModified as the engine gives it: "MM/DD/YYYY hh:mm:ss" in
// local time, from the Last-Modified header, or the current time without one.
std::string DocumentLastModified(const std::string& header) {
  QDateTime when = QLocale::c().toDateTime(Q(header).trimmed(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
  if (when.isValid()) {
    // The pattern takes GMT as literal letters, so the parsed value counts as local time. Setting
    // the zone keeps the digits and changes only their meaning; toLocalTime then shifts them. A
    // header of 10:00:00 GMT reads 11:00:00 where local time is one hour ahead.
    when.setTimeZone(QTimeZone::utc());
  } else {
    // An empty or unreadable header ends here, so two reports of the same document can carry
    // different times.
    when = QDateTime::currentDateTimeUtc();
  }
  return when.toLocalTime().toString("MM/dd/yyyy hh:mm:ss").toStdString();
}

// What the HTTP peer's /echo answers.
std::string EchoText(const TNavigateRequest& request) {
  // The method follows from the body alone: a request with a content type but no post data is
  // still echoed as GET.
  const bool post = !request.PostData.empty();
  // Both start as JSON null and stay so when there is no such header or no body. A length, when
  // there is one, is sent as a string and not as a number.
  QJsonValue type, length;
  // Lines without a colon are passed over, names are compared without regard to case or outer
  // spaces, and the last matching header wins.
  for (const std::string& line : request.Headers) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && QString::fromStdString(line.substr(0, colon)).trimmed().toLower() == "content-type")
      type = QString::fromStdString(line.substr(colon + 1)).trimmed();
  }
  if (post) length = QString::number(request.PostData.size());
  return Json(QJsonObject{{"method", post ? "POST" : "GET"},
                          {"content_type", type},
                          {"content_length", length},
                          {"body", QString::fromLatin1(request.PostData.data(), qsizetype(request.PostData.size()))},
                          {"agent", QString::fromStdString(UrlSessionUserAgent())}});
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine

TFakeEngine::TFakeEngine() : fToken(RandomHex(4)) {}

TFakeEngine::~TFakeEngine() = default;

const TFakeFrame* TFakeEngine::PageAt(const std::string& url) const {
  auto it = fPages.find(url);
  return it == fPages.end() ? nullptr : &it->second;
}

// Replaces an earlier handler of the same scheme. The lookups below lower-case the scheme of the
// URL, so the name has to be registered in lower case to be found.
void TFakeEngine::SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) {
  fHandlers[scheme] = std::move(handler);
}

void TFakeEngine::SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) {
  fStarters[scheme] = std::move(starter);
}

// Gives null when the scheme has no starter. The starter runs inside this call and may answer
// before it returns, so the caller has to test Over() and not just wait for OnOver.
std::shared_ptr<TFakeSchemeRequest> TFakeEngine::StartSchemeRequest(const std::string& url,
                                                                    const std::string& initiator) {
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  auto starter = fStarters.find(scheme);
  if (starter == fStarters.end() || !starter->second) return nullptr;
  auto request = std::make_shared<TFakeSchemeRequest>(url, initiator);
  starter->second(request);
  return request;
}

// Being offline cuts off the network schemes only; program schemes still pass on to the filter.
// Without a filter nothing else is refused.
bool TFakeEngine::Refuses(const std::string& url) const {
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  if (fOffline && (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" || scheme == "wss"))
    return true;
  return fFilter && fFilter(url);
}

// An address put up as a display page does not count, so its own HTML is shown and the starter is
// not asked for it.
bool TFakeEngine::HasStarter(const std::string& url) const {
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  auto starter = fStarters.find(scheme);
  return starter != fStarters.end() && starter->second && !fDisplayPages.count(url);
}

// Refusal comes first, for each scheme. A program scheme then needs a display page, a starter or a
// handler that really answers; other schemes are admitted even when no page is registered, and
// such a load shows an empty document.
bool TFakeEngine::Admits(const std::string& url) const {
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  if (Refuses(url)) return false;
  for (const char* own : kProgramSchemes) {
    if (scheme != own) continue;
    if (fDisplayPages.count(url)) return true;
    // A starter answers later; the request reaches it.
    if (auto starter = fStarters.find(scheme); starter != fStarters.end() && starter->second) return true;
    auto handler = fHandlers.find(scheme);
    // The handler is really called and its answer thrown away. Commit may call it again through
    // ServedHtml, so one load can run a handler more than once.
    std::string mime, body;
    return handler != fHandlers.end() && handler->second && handler->second(url, mime, body);
  }
  return true;
}

// The type the handler names is ignored: whatever it serves is taken as HTML. Use html only when
// the result is true.
bool TFakeEngine::ServedHtml(const std::string& url, std::string& html) const {
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  auto handler = fHandlers.find(scheme);
  std::string mime;
  html.clear();
  return !Refuses(url) && handler != fHandlers.end() && handler->second && handler->second(url, mime, html);
}

const TFakeDownload* TFakeEngine::DownloadAt(const std::string& url) const {
  auto it = fDownloads.find(url);
  return it == fDownloads.end() ? nullptr : &it->second;
}

void TFakeEngine::StartDownload(const std::string& url, const TFakeDownload& file, bool pageSave,
                                const std::string& title) {
  auto download = std::make_shared<TFakeDownloadRun>(url, file, pageSave);
  download->PageTitle = title;
  // A refused address ends here, before the download handler hears of it.
  if (!Admits(url)) return;
  if (fDownloadHandler) fDownloadHandler(download);
  // The handler has to decide during its call. A run it leaves undecided, or one that no handler
  // has seen, is cancelled.
  if (!download->Decided()) download->Cancel();
}

std::unique_ptr<IBrowserHost> TFakeEngine::CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                                      TDisplayMode mode) {
  return std::make_unique<TFakeHost>(*this, parent, listener, mode);
}

// ---------------------------------------------------------------------------
// The host

TFakeHost::TFakeHost(TFakeEngine& engine, QWidget* parent, IBrowserHostListener* listener, TDisplayMode mode)
    : fEngine(engine),
      fListener(listener ? listener : &SilentListener()),
      fWidget(new QWidget(parent)),
      fTree(engine.Token()),
      fAlive(std::make_shared<bool>(true)),
      fDisplay(mode == TDisplayMode::Display) {
  // Stored without telling the listener, so the first CommandStateChanged reports a real change
  // from this starting point.
  fState = CommandState();
}

// The alive token goes first: Drop and ModalState below can run foreign code, and whatever tests a
// weak copy must already find the host gone.
TFakeHost::~TFakeHost() {
  fAlive.reset();
  if (auto request = std::move(fSchemeRequest)) request->Drop();
  // A host destroyed inside ScriptDialog does not reach its ModalDelta(-1). Taking the whole count
  // back here lets the listener see the modal state end.
  if (fModal.Count() > 0) fListener->ModalState(*this, fModal.Change(-fModal.Count()));
  // The posted steps use the widget as their timer context, so deleting it also cancels those
  // still waiting.
  delete fWidget.data();
}

void TFakeHost::Navigate(const TNavigateRequest& request) {
  // Asked before anything changes, so a refusal leaves the page, the history and a running load as
  // they are.
  if (!fListener->BeforeNavigate(*this, request.URL, true)) return;
  // A file the engine does not show: downloaded, the page stays.
  if (const TFakeDownload* file = fEngine.DownloadAt(request.URL)) {
    fEngine.StartDownload(request.URL, *file, false);
    return;
  }
  StartLoad(request.URL, true, &request);
}

void TFakeHost::ShowHtml(const std::string& html, const std::string& url) {
  // The address is registered twice: as a display page, which Admits lets through and HasStarter
  // leaves out, and below as a page record, which Commit shows. BeforeNavigate is not asked for
  // it.
  fEngine.AddDisplayPage(url, html);
  // The fake reads no HTML but its title.
  TFakeFrame page;
  // The search is case-sensitive, and 7 is the length of the opening tag. With that tag at 0 and
  // the closing one at 9, the title is 9 - 0 - 7 = 2 characters long.
  const size_t open = html.find("<title>");
  const size_t close = html.find("</title>");
  if (open != std::string::npos && close != std::string::npos && close > open)
    page.Title = html.substr(open + 7, close - open - 7);
  page.Text = html;
  // ... and the first link, for clicks (attribute names in either case).
  const size_t href = QString::fromStdString(html).toLower().toStdString().find("href=\"");
  // The position comes from the lower-cased copy, but the value is cut from the original text, so
  // the address keeps its case. 6 is the length of the attribute name, equals sign and quote:
  // found at 3 with the closing quote at 14, the address has 14 - 3 - 6 = 5 characters.
  const size_t hrefEnd = href == std::string::npos ? href : html.find('"', href + 6);
  if (hrefEnd != std::string::npos) page.LinkHref = html.substr(href + 6, hrefEnd - href - 6);
  fEngine.AddPage(url, page);
  StartLoad(url, true);
}

// The start is reported before this returns; admission, history and the page follow from the event
// loop. Travelling and reloading pass false for addEntry, so they keep the list as it is. Only
// Navigate passes a request, which the echo page then shows.
void TFakeHost::StartLoad(const std::string& url, bool addEntry, const TNavigateRequest* request) {
  const int load = ++fLoad;
  // A new load lets the previous one's scheme request go.
  if (auto previous = std::move(fSchemeRequest)) previous->Drop();
  if (fEngine.IsEchoPage(url)) {
    // Travelling back shows what the first request showed.
    if (request || !fEchoes.count(url)) fEchoes[url].Text = EchoText(request ? *request : TNavigateRequest{url, {}, {}});
  }
  fLoadingUrl = url;
  // Set before LoadStarted, so a listener that asks for the command state there already sees a
  // running load.
  fBusy = true;
  std::weak_ptr<bool> alive = fAlive;
  fListener->LoadStarted(*this);
  if (alive.expired()) return;
  UpdateCommandState();
  if (alive.expired()) return;
  if (fLoadTimeoutMs > 0) ArmLoadTimeout(load, LoadTimeoutMark());
  QTimer::singleShot(0, fWidget, [this, url, load, addEntry, alive] {
    // Another StartLoad may have raised fLoad since this was posted; then the step belongs to an
    // abandoned load and must not touch the history.
    if (alive.expired() || load != fLoad) return;
    // Refusal is found only here, so the listener sees a started load that finishes with false. No
    // entry has been added by then.
    if (!fEngine.Admits(url)) {
      Finish(load, false);
      return;
    }
    auto commit = [this, url, load, addEntry] {
      if (addEntry) {
        // Cuts off the entries after the current one, as a new page ends the way forward. With
        // three entries and fCurrent 0 the list shrinks to one, the new page is appended and
        // fCurrent becomes 1. At -1 it starts from an empty list.
        fEntries.resize(static_cast<size_t>(fCurrent + 1));
        fEntries.emplace_back(url, std::string());
        fCurrent = static_cast<int>(fEntries.size()) - 1;
      }
      Commit(url, load);
    };
    if (!fEngine.HasStarter(url)) {
      commit();
      return;
    }
    // A program scheme answered later: the page is what the answer holds
    // (the fake reads its title), once it has ended.
    fSchemeRequest = fEngine.StartSchemeRequest(url);
    if (!fSchemeRequest) return;
    // The callback is stored in the request itself, so a strong pointer in it would make the
    // request keep itself alive.
    std::weak_ptr<TFakeSchemeRequest> weak = fSchemeRequest;
    auto over = [this, url, load, alive, weak, commit] {
      auto answer = weak.lock();
      if (alive.expired() || load != fLoad || !answer) return;
      // Let go before Finish or commit calls the listener: a load started from there would
      // otherwise drop this request although it is over. The local pointer keeps the answer
      // readable.
      fSchemeRequest.reset();
      // A request that is over without having ended has failed, so the load finishes with false
      // and the page and history stay.
      if (!answer->Ended) {
        Finish(load, false);
        return;
      }
      TFakeFrame page;
      const size_t open = answer->Body.find("<title>");
      const size_t close = answer->Body.find("</title>");
      if (open != std::string::npos && close != std::string::npos && close > open)
        page.Title = answer->Body.substr(open + 7, close - open - 7);
      page.Text = answer->Body;
      fEngine.AddPage(url, page);
      commit();
    };
    // A starter that answered at once is over before OnOver could be set, so that case is posted
    // directly. Both ways run the step from the event loop and not inside the starter's call.
    if (fSchemeRequest->Over()) QTimer::singleShot(0, fWidget, over);
    else fSchemeRequest->OnOver = [this, over] { QTimer::singleShot(0, fWidget, over); };
  });
}

// The timer works only for the load that armed it and only while that load is busy. When the wait
// goes on, it is armed again for the full time with the same mark, not for a remainder.
void TFakeHost::ArmLoadTimeout(int load, uint64_t mark) {
  std::weak_ptr<bool> alive = fAlive;
  QTimer::singleShot(fLoadTimeoutMs, fWidget, [this, load, alive, mark]() mutable {
    if (alive.expired() || load != fLoad || !fBusy) return;
    // The user is or was being asked for what the load waits for: wait on.
    if (!LoadTimeoutExpires(mark)) ArmLoadTimeout(load, mark);
    else Finish(load, false);
  });
}

void TFakeHost::Commit(const std::string& url, int load) {
  std::weak_ptr<bool> alive = fAlive;
  fListener->UrlChanged(*this, url);
  if (alive.expired()) return;
  auto echo = fEchoes.find(url);
  // An echo answer goes before a registered page, that before a scheme handler's HTML, and an
  // empty frame is the last resort. The chosen record is copied, because the listener calls below
  // can change the tables it comes from.
  const TFakeFrame* known = echo != fEchoes.end() ? &echo->second : fEngine.PageAt(url);
  std::string served;
  const TFakeFrame page = known                              ? *known
                          : fEngine.ServedHtml(url, served) ? ServedPage(url, served, 0)
                                                             : TFakeFrame();
  // The old top document is reported gone while its records still exist; only then are they
  // cleared and the new tree built.
  if (!fTopKey.empty()) Send("gone", fTopKey, "");
  if (alive.expired()) return;
  fDocuments.clear();
  fTopKey = ShowDocument(page, url, "", -1, "");
  if (alive.expired() || load != fLoad) return;
  if (fCurrent >= 0) fEntries[static_cast<size_t>(fCurrent)].second = page.Title;
  fListener->TitleChanged(*this, page.Title);
  if (alive.expired()) return;
  // The page's scripts run once everything is loaded, frames first.
  std::vector<std::string> keys;
  // The keys are copied because a script can replace its document and so change fDocuments during
  // the walk. Keys that have gone are skipped by RunPageScript, and documents added meanwhile do
  // not run their scripts in this round.
  for (const auto& [key, document] : fDocuments) keys.push_back(key);
  for (const std::string& key : keys) {
    if (alive.expired() || load != fLoad) return;
    if (key != fTopKey) RunPageScript(key);
  }
  if (alive.expired() || load != fLoad) return;
  // A page that does not end leaves the host busy until Stop, the timeout or another load. Its top
  // script still runs below.
  if (!page.NeverEnds) Finish(load, true);
  // Tested again because LoadFinished may have destroyed the host or started the next load.
  if (!alive.expired() && load == fLoad) RunPageScript(fTopKey);
}

// Takes effect once per load: a stale number or a load that is no longer busy is ignored, so Stop
// and the timeout can both call it. The busy flag falls before the listener is told, which lets it
// start a new load from there.
void TFakeHost::Finish(int load, bool ok) {
  if (load != fLoad || !fBusy) return;
  fBusy = false;
  std::weak_ptr<bool> alive = fAlive;
  UpdateCommandState();
  if (!alive.expired()) fListener->LoadFinished(*this, ok);
}

std::string TFakeHost::ShowDocument(const TFakeFrame& described, const std::string& url, const std::string& parentKey,
                                    int index, const std::string& holder) {
  const std::string key = RandomHex(3);
  // The record is stored and reported before the children, because their facts name its key and
  // their referrer is looked up through it. The second report, marked complete, follows once all
  // of them are shown.
  fDocuments[key] = TDocument{described, described.EngineError ? kEngineErrorPage : url, parentKey, index, holder};
  ReportFacts(key, false);
  std::weak_ptr<bool> alive = fAlive;
  for (size_t i = 0; i < described.Children.size() && !alive.expired(); ++i) {
    const TFakeFrame& child = described.Children[i];
    const std::string childUrl = child.URL.empty() ? "about:blank" : child.URL;
    // A refused frame keeps no document the frame script could report.
    if (!fListener->BeforeNavigate(*this, childUrl, false) || alive.expired()) continue;
    // The index is the place among the described children, and refused ones keep theirs: of three
    // frames with the middle one refused, 0 and 2 are reported.
    ShowDocument(child, childUrl, key, static_cast<int>(i), described.Frameset ? "FRAME" : "IFRAME");
  }
  if (alive.expired()) return key;
  if (fDocuments.count(key)) ReportFacts(key, true);
  return key;
}

// document.referrer: a frame's is its parent's address (only the origin when
// the frame comes from another origin); a top page's is empty.
std::string TFakeHost::DocumentReferrer(const TDocument& document) const {
  if (document.ParentKey.empty()) return {};
  auto parent = fDocuments.find(document.ParentKey);
  if (parent == fDocuments.end()) return {};
  if (!document.Described.OtherOrigin) return parent->second.URL;
  // Cuts the parent's address down to scheme and host with its port; the slash added below stands
  // for the empty path.
  const QUrl origin = QUrl(Q(parent->second.URL))
                          .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  return origin.toString().toStdString() + "/";
}

// Sends the full set of facts each time, so a changed title repeats all the others too. The text
// is built before Send, as the listener reached through it may remove the document.
void TFakeHost::ReportFacts(const std::string& key, bool complete) {
  auto it = fDocuments.find(key);
  if (it == fDocuments.end()) return;
  const TDocument& document = it->second;
  QJsonArray meta;
  for (const auto& [name, content] : document.Described.Meta) meta.append(QJsonArray{Q(name), Q(content)});
  QJsonObject facts{{"p", Q(document.ParentKey)},
                    {"i", document.Index},
                    {"u", Q(document.URL)},
                    {"t", Q(document.Described.Title)},
                    {"fs", document.Described.Frameset ? 1 : 0},
                    {"h", Q(document.Holder)},
                    {"m", meta},
                    {"lm", Q(DocumentLastModified(document.Described.LastModified))},
                    {"r", Q(DocumentReferrer(document))},
                    {"n", Q(document.ParentKey.empty() ? std::string() : document.Described.Name)},
                    {"bg", Q(document.Described.Background)},
                    {"d", complete ? 1 : 0},
                    {"c", complete ? 1 : 0}};
  Send("frame", key, Json(facts));
}

void TFakeHost::RunPageScript(const std::string& key) {
  auto it = fDocuments.find(key);
  if (it == fDocuments.end()) return;
  // A copy, since the listener calls below can erase the document or replace the whole tree while
  // its script is still being acted out.
  const TFakeFrame described = it->second.Described;
  std::weak_ptr<bool> alive = fAlive;
  // The frame script works with page scripts off; the page's own does not.
  const bool scripts = fEngine.ScriptsEnabled() && !fDisplay;
  if (!described.Selected.empty() && scripts) Send("sel", key, described.Selected);
  if (described.SelectImage && scripts) Send("sel", key, "");
  if (alive.expired() || !scripts) return;
  if (!described.ScriptTitle.empty()) SetTitle(key, described.ScriptTitle);
  for (const std::string& line : described.ConsoleLines) {
    if (alive.expired()) return;
    Feed(line);
  }
  if (alive.expired()) return;
  if (described.HasDialog) {
    // The count is raised around the dialog so that the listener knows the host is modal while
    // ScriptDialog runs. If the host is destroyed in there, the destructor takes the count back.
    ModalDelta(1);
    if (alive.expired()) return;
    std::string value;
    fListener->ScriptDialog(*this, described.Dialog, described.DialogText, value);
    if (alive.expired()) return;
    ModalDelta(-1);
    if (alive.expired()) return;
  }
  if (!described.OpenUrl.empty()) {
    TNewWindowRequest request{described.OpenUrl, described.OpenPopup, false};
    // The listener may answer with null or with a host of another class; both count as a refused
    // window.
    if (auto* opened = dynamic_cast<TFakeHost*>(fListener->NewWindow(*this, request))) {
      // Marked before its load starts, because CloseSelf in the opened page works only in a window
      // that a script has opened.
      opened->MarkOpenedByScript();
      opened->StartLoad(described.OpenUrl, true);
    } else {
      DSA("TFakeHost: new window for %s refused", described.OpenUrl);
    }
    if (alive.expired()) return;
  }
  if (described.CloseSelf && fOpenedByScript && fBeforeNavigateDepth == 0) fListener->CloseRequested(*this);
  if (alive.expired()) return;
  if (!described.NextUrl.empty() && key != fTopKey) {
    // The frame goes on: its document goes and the next one takes its place.
    const TDocument leaving = fDocuments[key];
    if (!fListener->BeforeNavigate(*this, described.NextUrl, false) || alive.expired()) return;
    Send("gone", key, "");
    fDocuments.erase(key);
    const TFakeFrame* next = fEngine.PageAt(described.NextUrl);
    // The next document gets a new key but the parent, index and holder of the one that left, so
    // it stands in the same place. Only registered pages are looked up here; another address gives
    // an empty document.
    ShowDocument(next ? *next : TFakeFrame(), described.NextUrl, leaving.ParentKey, leaving.Index, leaving.Holder);
  }
}

// Changes the stored record and reports it again. The history entry and TitleChanged follow only
// for the top document, as a frame's title does not name the page.
void TFakeHost::SetTitle(const std::string& key, const std::string& title) {
  auto it = fDocuments.find(key);
  if (it == fDocuments.end()) return;
  it->second.Described.Title = title;
  std::weak_ptr<bool> alive = fAlive;
  ReportFacts(key, true);
  if (alive.expired() || key != fTopKey) return;
  if (fCurrent >= 0) fEntries[static_cast<size_t>(fCurrent)].second = title;
  fListener->TitleChanged(*this, title);
}

// As the frame script: one line, or pieces of at most 256 KiB. The pieces
// are cut from the one body into one line buffer, as a large answer must not
// cost the GUI thread a copy per piece.
void TFakeHost::Send(const std::string& kind, const std::string& id, const std::string& payload) {
  // The 2 counts the bars after kind and id. Token and chunk header are not included, so the limit
  // applies to the body alone.
  const size_t bodySize = kind.size() + id.size() + 2 + payload.size();
  if (bodySize <= kFrameChunkSize) {
    Feed(fEngine.Token() + "|" + kind + "|" + id + "|" + payload);
    return;
  }
  const std::string head = kind + "|" + id + "|";
  // The running number keeps the pieces of two long messages with the same id apart.
  const std::string messageId = id + "-" + std::to_string(++fMessages);
  const size_t count = (bodySize + kFrameChunkSize - 1) / kFrameChunkSize;
  std::weak_ptr<bool> alive = fAlive;
  std::string line;
  for (size_t n = 0; n < count && !alive.expired(); ++n) {
    line.assign(fEngine.Token()).append("|chunk|").append(messageId).append("|");
    line.append(std::to_string(n)).append("/").append(std::to_string(count)).append("|");
    // Piece n of head + payload.
    const size_t begin = n * kFrameChunkSize, end = std::min(begin + kFrameChunkSize, bodySize);
    if (begin < head.size()) line.append(head, begin, std::min(end, head.size()) - begin);
    // The payload part of a piece starts after the head. With a chunk size of 10, a head of 4 and
    // a payload of 13 bytes there are two pieces: the first holds the head and payload bytes 0 to
    // 5, the second begins at 10 - 4 = 6 and holds the remaining 7.
    if (end > head.size()) {
      const size_t from = std::max(begin, head.size()) - head.size();
      line.append(payload, from, end - head.size() - from);
    }
    Feed(line);
  }
}

// Everything the fake reports goes through here as text, so the tree's parser is exercised as
// well. The events are kept in a local list, which outlives the host if a listener destroys it
// while they are dispatched.
void TFakeHost::Feed(const std::string& line) {
  std::vector<TFrameEvent> events;
  if (const char* dropped = fTree.Feed(line, events))
    DSA("TFakeHost: %s dropped (%d bytes)", dropped, static_cast<int>(line.size()));
  Dispatch(events);
}

void TFakeHost::SimulateConsoleLine(const std::string& line) { Feed(line); }

void TFakeHost::Dispatch(std::vector<TFrameEvent>& events) {
  std::weak_ptr<bool> alive = fAlive;
  DispatchFrameEvents(*this, *fListener, events, alive, [this, alive](const TFrameEvent& event) {
    if (event.Kind == TFrameEvent::Vacated) {
      // The fake's next document always reports at once: a place still
      // vacant after this turn of the loop stays empty.
      const int id = event.FrameId;
      // Copied out because the event belongs to the caller's list, which is gone when the timer
      // fires. The removal can yield events of its own, and these go through Dispatch again.
      const uint32_t serial = event.Serial;
      QTimer::singleShot(0, fWidget, [this, id, serial, alive] {
        if (alive.expired()) return;
        std::vector<TFrameEvent> removed;
        fTree.RemoveIfVacant(id, serial, removed);
        Dispatch(removed);
      });
      return;
    }
    // The fake's menu needs no engine request: it shows at once.
    TContextInfo info = ContextInfoOf(event);
    info.Selection = fTree.SelectedText();
    fListener->ContextMenu(*this, info);
  });
}

void TFakeHost::SimulateKey(int key, int modifiers) {
  // Keys the program takes for itself go to the listener and do not reach the page.
  if (IsTakenKey(key, modifiers)) {
    fListener->KeyTaken(*this, key, modifiers);
    return;
  }
  auto top = fDocuments.find(fTopKey);
  if (top == fDocuments.end() || !top->second.Described.KeysToTitle || !fEngine.ScriptsEnabled()) return;
  // The key code serves as the character, so 65 with the needed page flag gives the title "key:a".
  const QString letter = QString(QChar(key)).toLower();
  SetTitle(fTopKey, "key:" + letter.toStdString());
}

void TFakeHost::SimulateLinkClick(int frameId) {
  const std::string key = fTree.KeyOf(frameId);
  auto document = fDocuments.find(key);
  if (document == fDocuments.end() || document->second.Described.LinkHref.empty()) return;
  // Copied, as BeforeNavigate may lead to the document being removed.
  const std::string href = document->second.Described.LinkHref;
  const bool top = key == fTopKey;
  // For a link in a frame the listener is only asked; the click is followed in the top document
  // alone.
  if (!fListener->BeforeNavigate(*this, href, top) || !top) return;
  if (const TFakeDownload* file = fEngine.DownloadAt(href)) {
    fEngine.StartDownload(href, *file, false);
    return;
  }
  StartLoad(href, true);
}

void TFakeHost::SimulateClick(int frameId, const std::string& pictureId) {
  const std::string key = fTree.KeyOf(frameId);
  auto document = fDocuments.find(key);
  if (document == fDocuments.end()) return;
  if (!QString::fromStdString(document->second.URL).startsWith(QLatin1String(kSnippetPages), Qt::CaseInsensitive))
    return;
  if (!fake_pages::HasCommandPicture(document->second.Described.Html, pictureId)) return;
  Send("pick", key, pictureId);
}

// Works hand in hand with FramePage, each going one level deeper. The top page has depth 0; pages
// at depth 3 still get their frames, while those at depth 4 are shown without, so a page that
// frames itself comes to an end.
TFakeFrame TFakeHost::ServedPage(const std::string& url, const std::string& html, int depth) const {
  TFakeFrame page;
  page.Title = fake_pages::TitleOf(html);
  page.Html = html;
  page.Frameset = fake_pages::IsFrameset(html);
  // Frames of frames, as deep as the program's own pages go.
  if (depth > 3) return page;
  const QUrl base(Q(url));
  for (const auto& [name, source] : fake_pages::FramesOf(html)) {
    // A frame's source is relative to the page that names it, so it is resolved against that
    // page's address.
    const std::string childUrl = base.resolved(QUrl(Q(source))).toString().toStdString();
    TFakeFrame child = FramePage(childUrl, depth + 1);
    // Set afterwards because a served page carries no address of its own, and ShowDocument would
    // take an empty one for about:blank.
    child.URL = childUrl;
    child.Name = name;
    page.Children.push_back(std::move(child));
  }
  return page;
}

TFakeFrame TFakeHost::FramePage(const std::string& url, int depth) const {
  if (const TFakeFrame* known = fEngine.PageAt(url)) return *known;
  std::string served;
  if (fEngine.ServedHtml(url, served)) return ServedPage(url, served, depth);
  // Nothing known and nothing served: the frame stays empty. Only a program scheme that is not
  // admitted also turns it into the engine's error page.
  TFakeFrame empty;
  const std::string scheme = QUrl(Q(url)).scheme().toLower().toStdString();
  for (const char* own : kProgramSchemes)
    if (scheme == own) empty.EngineError = !fEngine.Admits(url);
  return empty;
}

void TFakeHost::NavigateFrame(const std::string& key, const std::string& url) {
  auto it = fDocuments.find(key);
  if (it == fDocuments.end() || key == fTopKey) return;
  // A copy, because the record is erased below while its parent, index, holder and name are still
  // needed.
  const TDocument leaving = it->second;
  std::weak_ptr<bool> alive = fAlive;
  if (!fListener->BeforeNavigate(*this, url, false) || alive.expired()) return;
  TFakeFrame next = FramePage(url, 1);
  // The name belongs to the frame and not to the document in it, so it stays when the address
  // changes.
  next.Name = leaving.Described.Name;
  Send("gone", key, "");
  if (alive.expired()) return;
  fDocuments.erase(key);
  ShowDocument(next, url, leaving.ParentKey, leaving.Index, leaving.Holder);
}

void TFakeHost::SimulateRightClick(int frameId) {
  const std::string key = fTree.KeyOf(frameId);
  auto document = fDocuments.find(key);
  if (document == fDocuments.end()) return;
  const TFakeFrame& described = document->second.Described;
  QJsonObject facts{{"href", ""}, {"text", ""}, {"img", ""}, {"alt", ""}, {"area", 0}};
  // ExecCommand later saves what these two hold, so an earlier click's target must not remain. A
  // plain link leaves the image empty, and command 2270 then returns false.
  fContextLink.clear();
  fContextImage.clear();
  // An image map area wins over an ordinary link and is reported with a picture as well.
  if (!described.AreaHref.empty()) {
    facts = QJsonObject{{"href", Q(described.AreaHref)}, {"text", Q(described.AreaAlt)}, {"img", kFakeImage},
                        {"alt", Q(described.AreaAlt)}, {"area", 1}};
    fContextLink = described.AreaHref;
    fContextImage = kFakeImage;
  } else if (!described.LinkHref.empty()) {
    facts["href"] = Q(described.LinkHref);
    facts["text"] = Q(described.LinkText);
    fContextLink = described.LinkHref;
  }
  Send("ctx", key, Json(facts));
}

void TFakeHost::Stop() {
  if (fBusy) Finish(fLoad, false);
}

void TFakeHost::Reload(TReloadKind) {
  if (fCurrent >= 0) StartLoad(fEntries[static_cast<size_t>(fCurrent)].first, false);
}

// A committed page keeps its address while the next one loads. The loading address shows only
// until the first page is committed.
std::string TFakeHost::URL() const {
  if (fCurrent >= 0) return fEntries[static_cast<size_t>(fCurrent)].first;
  return fBusy ? fLoadingUrl : std::string();
}

// Read from the tree, so it is what the reported lines have said and not what the page record
// holds.
std::string TFakeHost::Title() const {
  TFrameSnapshot top;
  return fTree.Frame(fTree.TopId(), top) ? top.Title : std::string();
}

uint8_t TFakeHost::CommandState() const {
  return CommandStateOf(fBusy, fCurrent > 0, fCurrent >= 0 && fCurrent + 1 < static_cast<int>(fEntries.size()));
}

void TFakeHost::UpdateCommandState() {
  const uint8_t state = CommandState();
  // Repeated states are swallowed. The new state is stored before the call, so a listener that
  // sets off another update compares with the current value.
  if (state == fState) return;
  fState = state;
  fListener->CommandStateChanged(*this, state);
}

void TFakeHost::ModalDelta(int delta) {
  if (const int edge = fModal.Change(delta)) fListener->ModalState(*this, edge);
}

bool TFakeHost::GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const {
  urls.clear();
  titles.clear();
  for (const auto& [url, title] : fEntries) {
    urls.push_back(url);
    titles.push_back(title);
  }
  current = fCurrent;
  return !urls.empty();
}

bool TFakeHost::TravelTo(int offset) {
  const int index = fCurrent + offset;
  if (index < 0 || index >= static_cast<int>(fEntries.size())) return false;
  // Moves at once and not on commit, so URL() names the target as soon as this returns. An offset
  // of 0 loads the current entry again.
  fCurrent = index;
  StartLoad(fEntries[static_cast<size_t>(index)].first, false);
  return true;
}

void TFakeHost::CallFrame(int frameId, const std::string& command, TFrameAnswer answer) {
  CallFrame(frameId, command, std::string(), std::move(answer));
}

void TFakeHost::CallFrame(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer) {
  RunCall(frameId, command, payload, std::move(answer), {});
}

void TFakeHost::CallFrameInParts(int frameId, const std::string& command, const std::string& payload,
                                 TFrameAnswer part, TFrameAnswer answer) {
  RunCall(frameId, command, payload, std::move(answer), std::move(part));
}

void TFakeHost::RunCall(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer,
                        TFrameAnswer part) {
  fEngine.CountCall(command);
  // The tree keeps both callbacks under the id. The result returns as an "answer" or "fail" line
  // through Send, so callers get it by the same path as the other reports.
  const std::string requestId = fTree.Issue(frameId, std::move(answer), std::move(part));
  if (requestId.empty()) return;
  std::weak_ptr<bool> alive = fAlive;
  QTimer::singleShot(0, fWidget, [this, requestId, command, payload, alive] {
    if (alive.expired()) return;
    // The id names the document that was asked. If that has left its frame before this step runs,
    // its successor is not asked instead.
    const std::string key(RequestFrameKey(requestId));
    auto it = fDocuments.find(key);
    if (it == fDocuments.end()) return;
    TDocument& document = it->second;
    std::string text;
    bool ok;
    bool navigate = false;
    if (command.rfind("snip", 0) == 0) {
      // As the frame script: only in the snippet pages, on their own HTML.
      ok = !document.Described.FailsCalls &&
           QString::fromStdString(document.URL).startsWith(QLatin1String(kSnippetPages), Qt::CaseInsensitive);
      if (ok && command == "snipgo")
        ok = navigate = QString::fromStdString(payload).startsWith(QLatin1String(kSnippetPages), Qt::CaseInsensitive);
      else if (ok)
        ok = fake_pages::SnippetCommand(document.Described.Html, command, payload, text);
      if (!ok) text = "not possible in this document";
    } else if (command == "findwords") {
      std::vector<std::string> pieces;
      ok = !document.Described.FailsCalls && FindWords(document, payload, pieces, text);
      // All pieces but the last go ahead as parts, and the last one is the answer: three pieces
      // make two parts and one answer. FindWords gives at least one piece when it succeeds, so
      // back() has something to return.
      for (size_t i = 0; ok && i + 1 < pieces.size(); ++i) Send("part", requestId, key + "|" + pieces[i]);
      if (ok) text = pieces.back();
    } else if (command == "setbody" || command == "hits" || command == "markhit" || command == "unmark")
      ok = !document.Described.FailsCalls && Change(document, command, payload, text);
    else if (command == "body" && document.BodySet && !document.Described.FailsCalls)
      ok = true, text = "<body>" + document.Body + "</body>";
    else
      ok = Answer(document.Described, command, text);
    // Read before the answer is sent, since the callback may remove the document or destroy the
    // host.
    const bool echo = document.Described.EchoRelay && fEngine.ScriptsEnabled();
    if (!ok && text.empty()) text = "unknown command";
    Send(ok ? "answer" : "fail", requestId, key + "|" + text);
    if (echo && !alive.expired()) Send("answer", requestId, key + "|" + text);
    // The frame's document goes once the script has answered.
    if (navigate && !alive.expired()) NavigateFrame(key, payload);
  });
}

namespace {

// The opening tags of the keyword marks in a body's HTML, in order.
std::vector<QRegularExpressionMatch> MarkTags(const QString& body) {
  // The matches carry offsets into the string passed in, so they hold only for that text and not
  // after a mark in it has been rewritten.
  static const QRegularExpression tag(QStringLiteral("<font\\b[^>]*\\bid=\"highlight\"[^>]*>"),
                                      QRegularExpression::CaseInsensitiveOption);
  std::vector<QRegularExpressionMatch> marks;
  for (auto it = tag.globalMatch(body); it.hasNext();) marks.push_back(it.next());
  return marks;
}

// The mark's tag with its inline style as the engine writes a set colour.
QString Recoloured(QString tag, const char* rgb) {
  static const QRegularExpression style(QStringLiteral("\\s*style=\"[^\"]*\""), QRegularExpression::CaseInsensitiveOption);
  // The old style goes first, so a mark coloured several times still has a single style attribute.
  // The new one is inserted just before the tag's closing bracket.
  tag.remove(style);
  tag.insert(tag.size() - 1, QStringLiteral(" style=\"background-color: %1;\"").arg(QLatin1String(rgb)));
  return tag;
}

}  // namespace

// The user's words marked as the frame script marks them: here by the
// program's own scanner on the body's HTML text, so the marks are the ones
// the old highlighted copy had.
bool TFakeHost::FindWords(TDocument& document, const std::string& payload, std::vector<std::string>& pieces,
                          std::string& text) {
  // A payload that is not a JSON object reads as an empty one and fails the test for the list "t"
  // below.
  const QJsonObject options = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
  if (document.Described.Frameset || !options.value("t").isArray()) {
    text = "not possible in this document";
    return false;
  }
  std::string unmarked;
  // Marks of an earlier search are taken out first, or the scanner would run over them and add new
  // marks on top.
  Change(document, "unmark", std::string(), unmarked);
  TKeywordStats stats;
  stats.MatchCase = options.value("c").toInt() == 1 ? 1 : 0;
  stats.WholeWords = options.value("w").toInt() == 1 ? 1 : 0;
  std::vector<std::string> terms;
  for (const QJsonValue& term : options.value("t").toArray()) terms.push_back(term.toString().toStdString());
  stats.AddKeywordList(terms);
  std::string inner;
  if (document.BodySet) {
    inner = document.Body;
  } else if (Answer(document.Described, "body", inner) && IsBodyElement(inner)) {
    inner = InnerHtmlOfBody(inner);
  } else {
    text = "not possible in this document";
    return false;
  }
  // An empty list of words skips the scan, so such a call merely clears the old marks.
  if (!terms.empty()) stats.ScanText(inner, 1);
  document.BodySet = true;
  document.Body = stats.HighlightInserted ? stats.HighlightedText : inner;
  document.Hits = 0;
  document.CurrentHit = -1;
  std::string names;
  // Counts the marks in the new body and sets document.Hits, which a later "markhit" is checked
  // against.
  Change(document, "hits", std::string(), names);
  QJsonArray found;
  for (const auto& entry : stats.Found) found.append(Q(entry->Text));
  const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(names)).array();
  // Names travel two to a piece: five of them give pieces of 2, 2 and 1. The found words are in
  // the first piece and the full list in the last. With no marks the second condition still makes
  // one piece, which serves as the answer.
  for (qsizetype at = 0; at < all.size() || pieces.empty(); at += 2) {
    QJsonArray two;
    for (qsizetype i = at; i < std::min(at + 2, all.size()); ++i) two.append(all[i]);
    QJsonObject piece{{"f", pieces.empty() ? found : QJsonArray()}, {"n", two}};
    if (at + 2 >= all.size()) piece.insert("m", all);  // the answer names every mark
    pieces.push_back(Json(piece));
  }
  return true;
}

// The keyword calls as the frame script does them, on the body's HTML text.
bool TFakeHost::Change(TDocument& document, const std::string& command, const std::string& payload,
                       std::string& text) {
  text.clear();
  if (command == "unmark") {
    // A body that has not been replaced comes straight from the page record and holds no marks of
    // this code.
    if (!document.BodySet) return true;
    static const QRegularExpression mark(QStringLiteral("<font\\b[^>]*\\bid=\"highlight\"[^>]*>(.*?)</font>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    document.Body = Q(document.Body).replace(mark, QStringLiteral("\\1")).toStdString();
    document.Hits = 0;
    document.CurrentHit = -1;
    return true;
  }
  if (command == "setbody") {
    if (document.Described.Frameset) return false;
    document.BodySet = true;
    document.Body = payload;
    document.Hits = 0;
    document.CurrentHit = -1;
    return true;
  }
  const QString body = QString::fromStdString(document.BodySet ? document.Body : BodyHtml(document.Described));
  const auto marks = MarkTags(body);
  if (command == "hits") {
    static const QRegularExpression name(QStringLiteral("\\bname=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    QJsonArray names;
    for (const auto& mark : marks) names.append(name.match(mark.captured()).captured(1));
    document.Hits = static_cast<int>(marks.size());
    document.CurrentHit = -1;
    text = QJsonDocument(names).toJson(QJsonDocument::Compact).toStdString();
    return true;
  }
  // -2 lies outside the accepted range, so an empty, overlong or non-numeric payload is turned
  // down by the test below. -1 is valid and means no current mark.
  int at = -2;
  if (!payload.empty() && payload.find_first_not_of("-0123456789") == std::string::npos && payload.size() < 9)
    at = std::stoi(payload);
  // Needs a "hits" or "findwords" call before it, and the body must still hold as many marks as
  // were counted then. With three marks, -1 to 2 are accepted.
  if (at < -1 || at >= document.Hits || document.Hits != static_cast<int>(marks.size())) return false;
  QString changed = body;
  auto recolour = [&](int index, const char* rgb) {
    const auto& mark = marks[static_cast<size_t>(index)];
    changed.replace(mark.capturedStart(), mark.capturedLength(), Recoloured(mark.captured(), rgb));
  };
  // Later marks first, so the earlier one's offsets hold.
  const int previous = document.CurrentHit;
  if (at > previous) {
    if (at >= 0) recolour(at, "rgb(255, 0, 0)");
    if (previous >= 0) recolour(previous, "rgb(0, 0, 128)");
  } else {
    // When the current mark is chosen again it is only painted red: a second replacement would use
    // the offsets and length of a tag that has already changed.
    if (previous >= 0 && previous != at) recolour(previous, "rgb(0, 0, 128)");
    if (at >= 0) recolour(at, "rgb(255, 0, 0)");
  }
  document.BodySet = true;
  document.Body = changed.toStdString();
  document.CurrentHit = at;
  if (at >= 0) {
    static const QRegularExpression name(QStringLiteral("\\bname=\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    text = name.match(marks[static_cast<size_t>(at)].captured()).captured(1).toStdString();
  }
  return true;
}

void TFakeHost::SaveDocuments(std::function<void(bool ok, const TSavedDocuments& documents)> done) {
  GatherDocuments(*this, std::move(done));
}

void TFakeHost::SavePage(const std::string& path, TPageSaveFormat format,
                         std::function<void(bool ok, const std::string& why)> done) {
  std::weak_ptr<bool> alive = fAlive;
  auto top = fDocuments.find(fTopKey);
  std::string html;
  if (top == fDocuments.end() || !Answer(top->second.Described, "html", html)) {
    // The refusal goes through the event loop too, so the caller does not get its answer before
    // SavePage has returned.
    QTimer::singleShot(0, fWidget, [alive, done = std::move(done)] {
      if (!alive.expired() && done) done(false, "the page cannot be saved");
    });
    return;
  }
  TFakeDownload page;
  page.Bytes = html;
  page.MimeType = "text/html";
  auto run = std::make_shared<TFakeDownloadRun>(URL(), page, true);
  // Set before Accept, so that a run ending at once is still reported. It holds only the weak
  // token, so a save outliving the host ends in silence.
  run->OnEnded = [alive, done = std::move(done)](bool ok, const std::string& why) {
    if (!alive.expired() && done) done(ok, why);
  };
  // The host keeps the run, since the local pointer ends with this call while the save may go on.
  fPageSaves.push_back(run);
  run->Accept(path, format);
}

void TFakeHost::FetchBytes(const std::string& url, TFetchAnswer done) {
  fEngine.CountCall("fetch");
  const TFakeDownload* file = fEngine.Refuses(url) ? nullptr : fEngine.DownloadAt(url);
  // Whether it works is settled now and told later. A refused or unknown address and a file cut
  // short or without end all give false and no bytes.
  const bool ok = file && !file->CutHalfWay && !file->Endless;
  std::string bytes = ok ? file->Bytes : std::string();
  std::weak_ptr<bool> alive = fAlive;
  QTimer::singleShot(0, fWidget, [alive, ok, bytes = std::move(bytes), done = std::move(done)] {
    if (!alive.expired() && done) done(ok, bytes);
  });
}

uint32_t TFakeHost::CommandStatus(int command) const {
  switch (command) {
    // The value 1 stands for a known command, and 2 is added when TravelTo(-1) has an entry to go
    // to: at the first entry the result is 1, at the second it is 3. Command 2283 does the same
    // for the way forward.
    case 2282: return 1u | (fCurrent > 0 ? 2u : 0u);
    case 2283: return 1u | (fCurrent + 1 < static_cast<int>(fEntries.size()) ? 2u : 0u);
    case 0: case 1: case 2: case 3: case 4: case 9: case 13: case 2268: case 2269: case 2270: case 2300:
      return 3;
    default:
      return 0;
  }
}

bool TFakeHost::ExecCommand(int command) {
  fEngine.CountCall("exec " + std::to_string(command));
  if (command == 13 && !URL().empty()) {
    // As the engine does: the page's source in a new window.
    const std::string source = "view-source:" + URL();
    if (auto* opened = dynamic_cast<TFakeHost*>(fListener->NewWindow(*this, TNewWindowRequest{source, false, false})))
      opened->StartLoad(source, true);
    return true;
  }
  if (command == 2282) return TravelTo(-1);
  if (command == 2283) return TravelTo(1);
  if (command == 9) {
    // Save As: the page as a download the handler places.
    auto top = fDocuments.find(fTopKey);
    std::string html;
    if (top == fDocuments.end() || !Answer(top->second.Described, "html", html)) return false;
    TFakeDownload page;
    page.Bytes = html;
    page.MimeType = "text/html";
    fEngine.StartDownload(URL(), page, true, top->second.Described.Title);
    return true;
  }
  if (command == 2268 || command == 2270) {
    const std::string target = command == 2268 ? fContextLink : fContextImage;
    if (target.empty()) return false;
    const TFakeDownload* file = fEngine.DownloadAt(target);
    // A link to a page saves the page's HTML, as the engine fetches it.
    TFakeDownload fetched;
    if (!file) {
      const TFakeFrame* page = fEngine.PageAt(target);
      if (page) Answer(*page, "html", fetched.Bytes);
      fetched.MimeType = page ? "text/html" : "image/gif";
    }
    // A target that is neither a download nor a page is still offered, as an image with no bytes.
    fEngine.StartDownload(target, file ? *file : fetched, false);
    return true;
  }
  if (command == 2300) {
    Reload(TReloadKind::Normal);
    return true;
  }
  // The other known commands report success without doing anything, as does 13 while there is no
  // address. An unknown number gives false.
  return CommandStatus(command) != 0;
}

void TFakeHost::Print(QPrinter& printer, std::function<void(bool ok)> done) {
  std::weak_ptr<bool> alive = fAlive;
  if (fPrinting) {
    DSA("TFakeHost: print refused, another one is running");
    QTimer::singleShot(0, fWidget, [alive, done = std::move(done)] {
      if (!alive.expired() && done) done(false);
    });
    return;
  }
  // The pages are painted at once; the print ends, as the engine's, later.
  fPrinting = true;
  QPainter painter;
  bool ok = painter.begin(&printer);
  if (ok) {
    // Frames are printed one below the other: each text reports the space it used, and the area's
    // top moves just past it. At most 4096 bytes of a frame's text are drawn.
    QRect area = painter.viewport();
    for (const TFrameSnapshot& frame : fTree.Frames()) {
      auto document = fDocuments.find(fTree.KeyOf(frame.Id));
      const std::string text = document == fDocuments.end() ? std::string() : document->second.Described.Text;
      QRect used;
      painter.drawText(area, Qt::TextWordWrap, Q(frame.Title + "\n" + text.substr(0, 4096)), &used);
      area.setTop(used.bottom() + 1);
    }
    ok = painter.end();
  }
  // A print that could not begin comes here too, so fPrinting is cleared in either case. That
  // happens before done runs, which lets it start the next print.
  QTimer::singleShot(0, fWidget, [this, alive, done = std::move(done), ok] {
    if (alive.expired()) return;
    fPrinting = false;
    if (done) done(ok);
  });
}

void TFakeHost::FindText(const std::string& text, uint32_t flags, TFindAnswer done) {
  const bool matchCase = flags & kFindCaseSensitive;
  int matches = 0;
  if (!text.empty()) {
    const QString needle = Q(text);
    for (const TFrameSnapshot& frame : fTree.Frames()) {
      auto document = fDocuments.find(fTree.KeyOf(frame.Id));
      if (document == fDocuments.end()) continue;
      const TFakeFrame& described = document->second.Described;
      for (const std::string* shown : {&described.Text, &described.Selected, &described.LinkText})
        matches += int(Q(*shown).count(needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive));
    }
  }
  // The same search again moves the mark on, round the ends; a new one
  // starts at the first match from the top, or the last going back.
  const bool again = matches > 0 && fFindActive > 0 && text == fFindText && matchCase == fFindCase;
  const bool backward = flags & kFindBackward;
  // With three matches, going on from 3 gives 3 % 3 + 1 = 1, and going back from 1 gives (1 + 3 -
  // 2) % 3 + 1 = 3. The remainder also brings a position back into range when the page now has
  // fewer matches.
  if (matches == 0) fFindActive = 0;
  else if (!again) fFindActive = backward ? matches : 1;
  else fFindActive = backward ? (fFindActive + matches - 2) % matches + 1 : fFindActive % matches + 1;
  fFindText = text;
  fFindCase = matchCase;
  // A copy for the posted answer, as another search may move fFindActive before it is delivered.
  const int active = fFindActive;
  std::weak_ptr<bool> alive = fAlive;
  QTimer::singleShot(0, fWidget, [alive, done = std::move(done), matches, active] {
    if (!alive.expired() && done) done(matches, active);
  });
}
