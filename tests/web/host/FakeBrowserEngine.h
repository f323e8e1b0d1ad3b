// A scripted browser engine for tests: hosts that show pages described as
// data (TFakeFrame) without any web engine. The fake speaks the frame
// script's protocol to itself: every frame of a page becomes the console
// lines the real frame script would write, read by the same parser and frame
// bookkeeping as the real host, so tests of windows above the host see the
// same events in the same order.
//
// Later windows' tests link this library (cv_fakebrowserhost) and drive the
// fake with the Simulate* calls of TFakeHost.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "FakeDownloads.h"
#include "web/host/BrowserHost.h"
#include "web/host/FrameTree.h"
#include "web/host/HostCommon.h"

// A document as tests describe it. The real host's contract tests render
// the same description as HTML.
struct TFakeFrame {
  std::string URL;           // where a child frame's document comes from (the world fills it in)
  std::string Title;
  std::string Text;          // a paragraph of text
  // A program page's own HTML, as the program's scheme handler served it:
  // the snippet pages' commands work on it (FakeSnippetPages.h).
  std::string Html;
  std::string Selected;      // a paragraph selected once loaded
  bool SelectImage = false;  // an image selected once loaded (no text)
  std::vector<std::pair<std::string, std::string>> Meta;
  std::string LastModified;  // the Last-Modified header, as sent
  bool Frameset = false;     // children as FRAMEs of a FRAMESET, else IFRAMEs
  bool OtherOrigin = false;  // served from the second origin
  std::string Name;          // a child's FRAME or IFRAME name (window.name)
  std::string Background;    // the BODY's background attribute
  std::string LinkHref, LinkText;  // a link at the frame's top left
  std::string AreaHref, AreaAlt;   // or an image map's area there
  std::vector<TFakeFrame> Children;
  bool NeverEnds = false;    // the top page never finishes loading

  // What the page's own script does once loaded (nothing while page scripts
  // are off).
  std::string ScriptTitle;    // sets this title
  bool KeysToTitle = false;   // a key the page gets sets the title "key:<letter>"
  bool HasDialog = false;
  TScriptDialogKind Dialog = TScriptDialogKind::Alert;
  std::string DialogText;
  std::string OpenUrl;        // window.open of this URL
  bool OpenPopup = false;     // ... with window features
  bool CloseSelf = false;     // window.close()
  std::vector<std::string> ConsoleLines;  // logged as they are, from a faked source id
  bool EchoRelay = false;     // the page sends every relayed call to its frame once more
  std::string NextUrl;        // this frame goes on to that page
  bool FailsCalls = false;    // the document answers every call with a failure
  // Set by the engine: the frame's program page was refused, and the
  // engine's own error page stands in its place, under an address of its
  // own (as the web engine shows it), where no snippet command works.
  bool EngineError = false;
  // The page's listeners (here and at every level above, on the way of a
  // relayed call) set the title "seen" when a message holding this text
  // reaches them.
  std::string WatchMessagesFor;
};

// The picture used by SelectImage and image maps: the same in every world.
inline constexpr const char* kFakeImage =
    "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

class TFakeHost;

// A scheme request as the fake engine hands it to a starter: it records
// the answer, and a test drops it as the engine would when the tab closes.
class TFakeSchemeRequest final : public ISchemeRequest {
 public:
  TFakeSchemeRequest(std::string url, std::string initiator)
      : fUrl(std::move(url)), fInitiator(std::move(initiator)) {}
  const std::string& URL() const override { return fUrl; }
  const std::string& Initiator() const override { return fInitiator; }
  void Reply(const std::string& mimeType) override {
    if (!Over() && !Replied) {
      Replied = true;
      MimeType = mimeType;
    }
  }
  void Write(const std::string& bytes) override {
    if (!Over() && Replied) {
      Body += bytes;
      ++Writes;
    }
  }
  void End() override {
    if (Over()) return;
    Replied = true;
    Ended = true;
    TellOver();
  }
  void Fail(TFailure why) override {
    if (Over()) return;
    Failed = true;
    Failure = why;
    TellOver();
  }
  void Redirect(const std::string& url) override {
    if (Over() || Replied) return;
    RedirectedTo = url;
    TellOver();
  }
  bool Dropped() const override { return fDropped; }
  void OnDropped(std::function<void()> dropped) override { fOnDropped = std::move(dropped); }
  // The engine lets the request go before its answer ended.
  void Drop() {
    if (Over() || fDropped) return;
    fDropped = true;
    if (auto dropped = std::move(fOnDropped)) dropped();
  }
  bool Over() const { return Ended || Failed || !RedirectedTo.empty() || fDropped; }
  // Called once the answer ended, failed or redirected (a host's load).
  std::function<void()> OnOver;

  std::string MimeType, Body, RedirectedTo;
  bool Replied = false, Ended = false, Failed = false;
  int Writes = 0;
  TFailure Failure = TFailure::Failed;

 private:
  void TellOver() {
    if (auto over = std::move(OnOver)) over();
  }
  std::string fUrl, fInitiator;
  bool fDropped = false;
  std::function<void()> fOnDropped;
};

class TFakeEngine final : public IBrowserEngine {
 public:
  TFakeEngine();
  ~TFakeEngine() override;

  // The pages the fake knows; others load as an empty page titled "".
  void AddPage(const std::string& url, const TFakeFrame& page) { fPages[url] = page; }
  const TFakeFrame* PageAt(const std::string& url) const;
  // A page that shows the request that loaded it, as the HTTP peer's /echo
  // does: JSON of "method", "content_type", "content_length", "body" and
  // "agent" (the session's user agent, which every request carries).
  void AddEchoPage(const std::string& url) { fEchoPages.insert(url); }
  bool IsEchoPage(const std::string& url) const { return fEchoPages.count(url) > 0; }
  // A file the engine downloads instead of showing it.
  void AddDownload(const std::string& url, const TFakeDownload& file) { fDownloads[url] = file; }
  const TFakeDownload* DownloadAt(const std::string& url) const;
  // Hands a download to the handler as the engine does: undecided is refused.
  void StartDownload(const std::string& url, const TFakeDownload& file, bool pageSave, const std::string& title = {});
  void SetDownloadHandler(TDownloadHandler handler) override { fDownloadHandler = std::move(handler); }

  void SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) override;
  void SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) override;
  // Hands a request of a program scheme to its starter; null when the
  // scheme has none (the engine fails such a request).
  std::shared_ptr<TFakeSchemeRequest> StartSchemeRequest(const std::string& url, const std::string& initiator = {});
  bool HasStarter(const std::string& url) const;
  void SetRequestFilter(TRequestFilter filter) override { fFilter = std::move(filter); }
  void SetOffline(bool offline) override { fOffline = offline; }
  bool Offline() const override { return fOffline; }
  bool Refuses(const std::string& url) const override;
  void SetScriptsEnabled(bool enabled) override { fScripts = enabled; }
  std::unique_ptr<IBrowserHost> CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                           TDisplayMode mode) override;

  bool ScriptsEnabled() const { return fScripts; }
  // Frame calls the hosts were given, by command.
  int CallsSeen(const std::string& command) const {
    auto it = fCalls.find(command);
    return it == fCalls.end() ? 0 : it->second;
  }
  void CountCall(const std::string& command) { ++fCalls[command]; }
  // Every call and command seen, with its count ("exec 15: 2; select: 1").
  std::string CallsText() const {
    std::string text;
    for (const auto& [command, count] : fCalls) text += command + ": " + std::to_string(count) + "; ";
    return text;
  }
  const std::string& Token() const { return fToken; }
  // False when the filter, the offline switch or a missing scheme handler
  // refuses the URL.
  bool Admits(const std::string& url) const;
  void AddDisplayPage(const std::string& url, const std::string& html) { fDisplayPages[url] = html; }
  // The HTML the program's scheme handler serves for the URL; false when
  // none serves it.
  bool ServedHtml(const std::string& url, std::string& html) const;

 private:
  std::string fToken;
  std::map<std::string, TFakeFrame> fPages;
  std::map<std::string, int> fCalls;
  std::set<std::string> fEchoPages;
  std::map<std::string, TFakeDownload> fDownloads;
  TDownloadHandler fDownloadHandler;
  std::map<std::string, TSchemeHandler> fHandlers;
  std::map<std::string, TSchemeStarter> fStarters;
  std::map<std::string, std::string> fDisplayPages;
  TRequestFilter fFilter;
  bool fOffline = false;
  bool fScripts = true;
};

class TFakeHost final : public IBrowserHost {
 public:
  TFakeHost(TFakeEngine& engine, QWidget* parent, IBrowserHostListener* listener, TDisplayMode mode);
  ~TFakeHost() override;

  // What a user or the page does.
  void SimulateKey(int key, int modifiers);
  void SimulateRightClick(int frameId);
  // A left click on the frame's link: the frame follows it unless the
  // listener cancels.
  void SimulateLinkClick(int frameId);
  // The user's click on the command picture of that id in a snippet page:
  // reported as the frame script reports it, when the frame shows a page
  // under "corvallumen://snippets/" holding such a picture.
  void SimulateClick(int frameId, const std::string& pictureId);
  // A console line as a page (or anyone) could write it.
  void SimulateConsoleLine(const std::string& line);
  void MarkOpenedByScript() { fOpenedByScript = true; }

  QWidget* Widget() override { return fWidget; }
  void Navigate(const TNavigateRequest& request) override;
  void ShowHtml(const std::string& html, const std::string& url) override;
  void Stop() override;
  void Reload(TReloadKind kind) override;
  void Back() override { TravelTo(-1); }
  void Forward() override { TravelTo(1); }
  void SetZoomLevel(int level) override { if (level >= 0 && level <= 4) fZoomLevel = level; }
  void SetEncoding(const std::string& name) override { fEncoding = name; Reload(TReloadKind::Normal); }
  void SetLoadTimeout(int milliseconds) override { fLoadTimeoutMs = milliseconds; }
  std::string URL() const override;
  std::string Title() const override;
  bool Busy() const override { return fBusy; }
  uint8_t CommandState() const override;
  std::vector<TFrameSnapshot> Frames() const override { return fTree.Frames(); }
  bool Frame(int id, TFrameSnapshot& frame) const override { return fTree.Frame(id, frame); }
  int ActiveFrame() const override { return fTree.ActiveFrame(); }
  std::string SelectedText() const override { return fTree.SelectedText(); }
  bool GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const override;
  bool TravelTo(int offset) override;
  bool OpenedByScript() const override { return fOpenedByScript; }
  void CallFrame(int frameId, const std::string& command, TFrameAnswer answer) override;
  void CallFrame(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer) override;
  void CallFrameInParts(int frameId, const std::string& command, const std::string& payload, TFrameAnswer part,
                        TFrameAnswer answer) override;
  void SaveDocuments(std::function<void(bool ok, const TSavedDocuments& documents)> done) override;
  void SavePage(const std::string& path, TPageSaveFormat format,
                std::function<void(bool ok, const std::string& why)> done) override;
  // A file published for download, as the engine fetches it.
  void FetchBytes(const std::string& url, TFetchAnswer done) override;
  // Paints the frames' titles and texts on one page; finds in the frames'
  // texts, as the engine marks matches.
  void Print(QPrinter& printer, std::function<void(bool ok)> done) override;
  void FindText(const std::string& text, uint32_t flags, TFindAnswer done) override;
  uint32_t CommandStatus(int command) const override;
  bool ExecCommand(int command) override;
  void EnterBeforeNavigate() override { ++fBeforeNavigateDepth; }
  void LeaveBeforeNavigate() override { if (fBeforeNavigateDepth > 0) --fBeforeNavigateDepth; }

  int ZoomLevel() const { return fZoomLevel; }
  const std::string& Encoding() const { return fEncoding; }

 private:
  struct TDocument {
    TFakeFrame Described;
    std::string URL;
    std::string ParentKey;
    int Index = -1;
    std::string Holder;
    // What the keyword calls did: the BODY's HTML put in, the marks the
    // last "hits" kept and the one shown as current.
    bool BodySet = false;
    std::string Body;
    int Hits = 0;
    int CurrentHit = -1;
  };
  bool Change(TDocument& document, const std::string& command, const std::string& payload, std::string& text);
  // "findwords" as the frame script does it, its answer in pieces of two
  // marks each (the last one the answer); false with `text` the reason.
  bool FindWords(TDocument& document, const std::string& payload, std::vector<std::string>& pieces, std::string& text);
  void RunCall(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer,
               TFrameAnswer part);
  // The description of a page the program serves, with its frames.
  TFakeFrame ServedPage(const std::string& url, const std::string& html, int depth) const;
  // What a frame shows at `url`: a published page, a program page served,
  // the engine's error page for a program page refused, else an empty page.
  TFakeFrame FramePage(const std::string& url, int depth) const;
  // A frame goes on to another page in its place.
  void NavigateFrame(const std::string& key, const std::string& url);
  void StartLoad(const std::string& url, bool addEntry, const TNavigateRequest* request = nullptr);
  void Commit(const std::string& url, int load);
  void Finish(int load, bool ok);
  std::string ShowDocument(const TFakeFrame& described, const std::string& url, const std::string& parentKey, int index,
                           const std::string& holder);
  void RunPageScript(const std::string& key);
  void Send(const std::string& kind, const std::string& id, const std::string& payload);
  void Feed(const std::string& line);
  void Dispatch(std::vector<TFrameEvent>& events);
  void ReportFacts(const std::string& key, bool complete);
  std::string DocumentReferrer(const TDocument& document) const;
  void SetTitle(const std::string& key, const std::string& title);
  void UpdateCommandState();
  void ModalDelta(int delta);

  TFakeEngine& fEngine;
  IBrowserHostListener* fListener;
  QPointer<QWidget> fWidget;
  TFrameTree fTree;
  std::shared_ptr<bool> fAlive;
  // The program scheme's request of the running load, answered later.
  std::shared_ptr<TFakeSchemeRequest> fSchemeRequest;
  void ArmLoadTimeout(int load, uint64_t mark);
  std::map<std::string, TDocument> fDocuments;  // by frame key
  std::string fTopKey;
  std::vector<std::pair<std::string, std::string>> fEntries;  // URL, title
  int fCurrent = -1;
  std::string fLoadingUrl;
  std::map<std::string, TFakeFrame> fEchoes;  // what echo pages showed, by URL
  int fLoad = 0;  // counts loads, so a late step of an older one does nothing
  bool fBusy = false;
  uint8_t fState = 0;
  TModalCount fModal;
  int fBeforeNavigateDepth = 0;
  bool fOpenedByScript = false;
  int fLoadTimeoutMs = 60000;
  int fZoomLevel = 2;
  std::string fEncoding;
  int fMessages = 0;
  bool fDisplay = false;  // a display browser: page scripts always off
  bool fPrinting = false;
  // The page saves this host runs itself (SavePage).
  std::vector<std::shared_ptr<TFakeDownloadRun>> fPageSaves;
  // The link and picture under the last right click (Save Target, Save Picture).
  std::string fContextLink, fContextImage;
  std::string fFindText;  // the last search, its case rule and marked match
  bool fFindCase = false;
  int fFindActive = 0;
};
