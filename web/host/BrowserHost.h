// The browser-host layer: what the windows know of the web engine.
//
// Windows never call the engine directly. One IBrowserEngine per process
// holds the profile, the request filter, the program's URL scheme handlers
// and the frame script; it makes one IBrowserHost per tab or display browser.
// A host answers the questions of menus and status bars synchronously from
// its own cache (URL, title, busy, command state, frame tree, selection,
// travel log) and reaches into a frame's document only asynchronously,
// through the frame script. It tells its IBrowserHostListener (the tab page)
// what happened. Two implementations: Qt WebEngine (web/engine) and
// a scripted fake for tests (tests/web/host); one contract suite checks
// both.
//
// Everything here runs on the GUI thread. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

// The program's own URL schemes, registered before the application object
// exists ("corvallumen" serves program pages from memory).
inline constexpr const char* kProgramSchemes[] = {"corvallumen", "qdlshare", "qdlhttp", "qdlfile"};

// Command-state bits of a host, as the tab page keeps them: back and forward
// possible, busy (Stop enabled), and three bits set while not busy (Home and
// Start Page, Refresh, one without reader).
enum : uint8_t {
  kCmdForward = 0x01,
  kCmdBack = 0x02,
  kCmdBusy = 0x04,
  kCmdHome = 0x08,
  kCmdRefresh = 0x10,
  kCmdIdleSpare = 0x20,
  kCmdIdle = kCmdHome | kCmdRefresh | kCmdIdleSpare,
};

// One document shown in a host: the top page, a frame or an inline frame.
// The id belongs to the frame's place (its parent's id and its position
// there) and survives navigations inside it; the serial counts the documents
// the place has shown, so an answer for an older document can be told apart.
struct TFrameSnapshot {
  int Id = 0;
  int ParentId = 0;   // 0 for the top page
  int Depth = 0;      // 0 for the top page, parent's depth + 1 below
  std::string URL;
  std::string Title;
  bool Frameset = false;  // the document's root is a FRAMESET, not a BODY
  // Id of the parent when this frame is a FRAME of the parent's FRAMESET;
  // 0 for inline frames and the top page.
  int FramesetId = 0;
  std::vector<std::pair<std::string, std::string>> Meta;  // META name (or http-equiv), content
  std::string LastModified;  // document.lastModified as the engine gives it
  std::string Referrer;      // document.referrer
  std::string Name;          // window.name: the FRAME's or IFRAME's name, "" for the top page
  std::string Background;    // the BODY's background attribute as written ("" without one)
  uint32_t DocumentSerial = 0;
  bool Ready = false;     // the document is parsed (DOMContentLoaded has fired)
  bool Complete = false;  // the document has finished loading
};

// The page element under a right click.
struct TContextInfo {
  int FrameId = 0;
  std::string LinkHref;   // A with a non-empty href, or the AREA's href
  std::string LinkText;   // the link's inner text, or the AREA's alt
  std::string ImageSrc;   // the IMG under the click, or the one using the AREA's MAP
  bool Area = false;
  std::string Selection;  // selected text, trimmed
  int X = 0, Y = 0;       // in the host widget's coordinates
};

// What a page asks of a new window.
struct TNewWindowRequest {
  std::string URL;
  bool Popup = false;          // window.open with window features
  bool UserInitiated = false;  // follows a click
};

enum class TScriptDialogKind { Alert, Confirm, Prompt };

enum class TReloadKind { Normal, Complete };

// A request the host sends on navigation: POST body and extra header lines
// ("Name: value").
// How FindText looks: towards the start of the page, and telling case.
enum : uint32_t { kFindBackward = 0x01, kFindCaseSensitive = 0x02 };

struct TNavigateRequest {
  std::string URL;
  std::string PostData;  // empty: GET
  std::vector<std::string> Headers;
};

class IBrowserHost;

// How a page is saved: the document alone, the document with the files it
// shows in a folder beside it ("<name>_files"), or one web archive (MHTML).
enum class TPageSaveFormat { HtmlOnly, Complete, WebArchive };

enum class TDownloadState { Requested, Running, Completed, Cancelled, Failed };

// One download the engine was asked for: a link or picture to save, the
// page itself (its save-as command), or a navigation the engine turned into
// a download (a file it does not show). The engine hands it to the download
// handler and waits for the answer: the handler decides before it returns,
// with Accept or Cancel (neither is Cancel). Then the download runs on its
// own and OnChange tells of its progress and its end. Nothing downloaded is
// ever opened or run by the engine. GUI thread only.
class IDownload {
 public:
  virtual ~IDownload() = default;
  virtual std::string URL() const = 0;
  // The file name the server or the address proposes, as it came: the
  // caller makes it safe before it uses it.
  virtual std::string SuggestedName() const = 0;
  virtual std::string MimeType() const = 0;
  // The page itself is to be saved (its save-as command).
  virtual bool PageSave() const = 0;
  virtual TDownloadState State() const = 0;
  virtual int64_t ReceivedBytes() const = 0;
  virtual int64_t TotalBytes() const = 0;  // -1: not known
  // Why it failed, in words; empty unless it failed.
  virtual std::string FailureText() const = 0;
  // The file the bytes go into (its folder exists; a file there is
  // replaced); a page save also takes its format. Only while the handler
  // decides.
  virtual void Accept(const std::string& path, TPageSaveFormat format = TPageSaveFormat::HtmlOnly) = 0;
  // Refuses a requested download or stops a running one: nothing more is
  // written, and what was written stays where it was accepted to go.
  virtual void Cancel() = 0;
  // Called after changes of state and progress (as often as the engine
  // says), never from inside Accept or Cancel.
  virtual void OnChange(std::function<void()> changed) = 0;
};

using TDownloadHandler = std::function<void(const std::shared_ptr<IDownload>& download)>;

// The tab page's side. The host calls it on the GUI thread, never while it
// holds a state it could not leave (a listener may destroy the host from any
// of these calls except BeforeNavigate and ScriptDialog, which the host
// guards).
class IBrowserHostListener {
 public:
  virtual ~IBrowserHostListener() = default;

  // Before a navigation of the top page or a frame; false cancels it. May run
  // a nested loop (a menu).
  virtual bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) { return true; }
  virtual void FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) {}
  virtual void FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) {}
  virtual void FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) {}
  virtual void FrameRemoved(IBrowserHost& host, int frameId) {}
  virtual void TitleChanged(IBrowserHost& host, const std::string& title) {}
  virtual void UrlChanged(IBrowserHost& host, const std::string& url) {}
  virtual void LoadStarted(IBrowserHost& host) {}
  virtual void LoadProgress(IBrowserHost& host, int percent) {}
  virtual void LoadFinished(IBrowserHost& host, bool ok) {}
  virtual void StatusText(IBrowserHost& host, const std::string& text) {}
  virtual void CommandStateChanged(IBrowserHost& host, uint8_t state) {}
  // A page asks for a new window: the listener answers with the host that
  // shows it (made by the engine for this purpose) or nullptr to refuse.
  virtual IBrowserHost* NewWindow(IBrowserHost& host, const TNewWindowRequest& request) { return nullptr; }
  // window.close() in a page the engine lets close (one a script opened).
  virtual void CloseRequested(IBrowserHost& host) {}
  // The modal depth changed between 0 and not 0 (+1: a page's dialog opened;
  // -1: it closed, or the host went while it was open).
  virtual void ModalState(IBrowserHost& host, int delta) {}
  // Runs a page's alert, confirm or prompt; true for OK. The host brackets
  // it with ModalState.
  virtual bool ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text,
                            std::string& value) { return false; }
  virtual void ContextMenu(IBrowserHost& host, const TContextInfo& info) {}
  // A key the program takes from the page (a menu shortcut): Qt key code and
  // modifiers as Qt gives them.
  virtual void KeyTaken(IBrowserHost& host, int key, int modifiers) {}
  virtual void Focused(IBrowserHost& host) {}
  virtual void ActiveFrameChanged(IBrowserHost& host, int frameId) {}
  virtual void SelectionChanged(IBrowserHost& host) {}
  // The user clicked a command picture of a snippet page (an element with
  // NAME "snippetid" in a frame under "corvallumen://snippets/"): its ID.
  // Only the user's own clicks are told, never a page script's.
  virtual void PictureClicked(IBrowserHost& host, int frameId, const std::string& pictureId) {}
};

// One tab's or display browser's web view.
class IBrowserHost {
 public:
  virtual ~IBrowserHost() = default;

  virtual QWidget* Widget() = 0;

  // Navigation.
  virtual void Navigate(const TNavigateRequest& request) = 0;
  // Shows program HTML under the given "corvallumen" URL, served from memory.
  virtual void ShowHtml(const std::string& html, const std::string& url) = 0;
  virtual void Stop() = 0;
  virtual void Reload(TReloadKind kind) = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  virtual void SetZoomLevel(int level) = 0;  // 0..4, 2 is 100%
  virtual void SetEncoding(const std::string& name) = 0;  // "" back to the page's own
  // The host's own end of a load that never finishes (0: none).
  virtual void SetLoadTimeout(int milliseconds) = 0;

  // Answered from the host's cache.
  virtual std::string URL() const = 0;
  virtual std::string Title() const = 0;
  virtual bool Busy() const = 0;
  virtual uint8_t CommandState() const = 0;
  virtual std::vector<TFrameSnapshot> Frames() const = 0;  // top page first, parents before children
  virtual bool Frame(int id, TFrameSnapshot& frame) const = 0;
  virtual int ActiveFrame() const = 0;  // the frame holding the focus, else the top page; 0 without one
  virtual std::string SelectedText() const = 0;
  // The travel log: URLs and titles, oldest first, and the current index;
  // false when it is empty.
  virtual bool GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const = 0;
  virtual bool TravelTo(int offset) = 0;
  // True while the page is a window a script opened (window.open).
  virtual bool OpenedByScript() const = 0;

  // Asynchronous calls into a frame's document. The callback runs once with
  // ok and the text, or never when the frame's document changed first.
  // Commands: "body" (the BODY's or FRAMESET's HTML), "html" (the whole
  // document), "text" (the body's text), "selection" (the selected range's
  // HTML and text, read with ParseSelectionAnswer; both empty without one).
  using TFrameAnswer = std::function<void(bool ok, const std::string& text)>;
  virtual void CallFrame(int frameId, const std::string& command, TFrameAnswer answer) = 0;
  // The calls that carry a payload, which only the named frame's script
  // sees (the page's own scripts of no frame on the way get it):
  // "setbody" makes the payload the BODY's HTML (fails in a FRAMESET page);
  // "hits" keeps the FONT elements with id "highlight" in document order and
  // answers their "name" attributes as a JSON array of strings (read with
  // ParseHitNames); "markhit" with a decimal index of those shows that one
  // on red, scrolled to the top, and sets the one shown before back to navy
  // (-1: only that), answering its name; an index out of range fails.
  // The snippet pages' commands act only in frames under
  // "corvallumen://snippets/" and fail elsewhere:
  // "snipcategory" answers the BODY's id ("" without one; fails in a
  // FRAMESET page); "snipmark" gives every TD the background "#C0FFC0" when
  // its id is the payload, else "#FFFFFF"; "snipscroll" scrolls the snippet
  // of the payload's id (a SPAN of class "snippet") to the top;
  // "snipremove" takes that SPAN out of the page; "snipupdate" sets the
  // cells of the snippet {"id"} from a JSON payload: in the cell of class
  // "snippetLink" the text of its first element becomes {"title"}, or
  // without an element the cell's HTML becomes {"link"}; the cells
  // "snippetInfo" and "snippetNote" get the HTML {"info"} and {"note"}; it
  // fails unless all three were found; "snipgo" navigates the frame to the
  // payload, another address under the same base; "sniprect" answers the
  // rectangle of the element whose id is the payload as JSON {"x","y","w",
  // "h"} in the host widget's coordinates.
  virtual void CallFrame(int frameId, const std::string& command, const std::string& payload,
                         TFrameAnswer answer) = 0;
  // A call whose answer comes in pieces as the frame's script works through
  // its document in slices: `part` runs with each piece in order, then
  // `answer` once with the last one (or the failure), as above.
  // "findwords" finds the user's words in the BODY's text and marks them as
  // the keyword highlighting does (FONT elements with id "highlight", navy),
  // from a JSON payload {"t": [terms], "c": 1 to match case, "w": 1 for
  // whole words}; a term in quotes is a whole word, and a hit that is part
  // of a longer word marks the whole word. Each piece is a JSON object {"f":
  // the found texts new in it, "n": the names of its hits in document
  // order}, a name being the index of the hit's found text among all the
  // call found; the answer also names every mark made, "m" (the marks come
  // with the answer: a hit in text the page changed meanwhile gets none),
  // which are the ones "hits" keeps. It fails in a FRAMESET page, and when
  // another "findwords" or an "unmark" comes first. "unmark" takes every
  // mark out again, leaving the text as it was (a payload-less call).
  virtual void CallFrameInParts(int frameId, const std::string& command, const std::string& payload,
                                TFrameAnswer part, TFrameAnswer answer) = 0;
  // Every frame's whole document, top page first, as (URL, HTML) pairs.
  using TSavedDocuments = std::vector<std::pair<std::string, std::string>>;
  virtual void SaveDocuments(std::function<void(bool ok, const TSavedDocuments& documents)> done) = 0;
  // Saves the page into the file as the engine saves pages (the format's
  // folder beside it for a complete page) and calls `done` once with the
  // outcome and, on failure, why; never after the host went. The download
  // handler does not hear of it.
  virtual void SavePage(const std::string& path, TPageSaveFormat format,
                        std::function<void(bool ok, const std::string& why)> done) = 0;

  // Fetches the address as the engine loads what its pages show (its
  // cookies and cache, the request filter, the offline switch) and calls
  // `done` once with the bytes, or with false when they cannot be had;
  // never after the host went. Nothing is shown, and the download handler
  // does not hear of it (the page menu copies a background picture so).
  using TFetchAnswer = std::function<void(bool ok, const std::string& bytes)>;
  virtual void FetchBytes(const std::string& url, TFetchAnswer done) = 0;

  // Lays the page out on the printer (its page layout, its output) and calls
  // `done` once with the outcome, never after the host went. One print at a
  // time: another one while it runs fails.
  virtual void Print(QPrinter& printer, std::function<void(bool ok)> done) = 0;
  // Looks for the text in every frame and marks the next match (with
  // kFindBackward the one before it; the same text again moves on, past the
  // last to the first). `done` gets the number of matches and the marked
  // one's position from 1, both 0 when nothing matches. An empty text ends
  // the search and takes the marks away.
  using TFindAnswer = std::function<void(int matches, int active)>;
  virtual void FindText(const std::string& text, uint32_t flags, TFindAnswer done) = 0;

  // The program's browser commands (cut, copy, back, view source, save as
  // (9: a download of the page), save the link's target (2268) or the
  // picture (2270) under the last right click, ...): bit 0
  // supported, bit 1 enabled, bit 2 latched; unknown ids 0.
  virtual uint32_t CommandStatus(int command) const = 0;
  virtual bool ExecCommand(int command) = 0;

  // Marks the host as inside the listener's before-navigate step (window
  // close requests are ignored meanwhile); the tab page raises and lowers it.
  virtual void EnterBeforeNavigate() = 0;
  virtual void LeaveBeforeNavigate() = 0;
};

// How a host shows its pages: a tab, or a display browser of program HTML
// (page scripts, plugins and file access off).
enum class TDisplayMode { Tab, Display };

// Serves one of the program's schemes: the body and its MIME type for a URL;
// false fails the request.
using TSchemeHandler = std::function<bool(const std::string& url, std::string& mimeType, std::string& body)>;

// A request of one of the program's schemes that is answered as its data
// arrives (a server's chunks, an inner download). The handler keeps it and
// calls Reply once, then Write any number of times and End; or Fail, or
// Redirect, instead of Reply. Once the engine dropped the request (the tab
// closed, the load stopped) the callback given to OnDropped runs once and
// every further call does nothing. All on the GUI thread.
class ISchemeRequest {
 public:
  enum class TFailure { NotFound, Failed, Denied };
  virtual ~ISchemeRequest() = default;
  virtual const std::string& URL() const = 0;  // fully encoded
  // The origin of the page that asked ("http://127.0.0.1:8080"); empty when
  // the user typed or chose the URL.
  virtual const std::string& Initiator() const = 0;
  virtual void Reply(const std::string& mimeType) = 0;
  virtual void Write(const std::string& bytes) = 0;
  virtual void End() = 0;
  virtual void Fail(TFailure why) = 0;
  virtual void Redirect(const std::string& url) = 0;
  virtual bool Dropped() const = 0;
  virtual void OnDropped(std::function<void()> dropped) = 0;
};

// While the program asks the user something a load waits for (the password
// of an encrypted page), no host ends a load for taking too long; each
// asking raises the count and lowers it afterwards.
void HoldLoadTimeouts(int delta);
bool LoadTimeoutsHeld();
// The time the user took to answer does not count against a load either: a
// host takes a mark when it starts counting, and when its time is up the
// load ends only if no question was open meanwhile (else the mark moves on
// and the host counts again, a whole timeout from then).
uint64_t LoadTimeoutMark();
bool LoadTimeoutExpires(uint64_t& mark);

// Takes a request of one of the program's schemes to answer later.
using TSchemeStarter = std::function<void(std::shared_ptr<ISchemeRequest> request)>;

// Decides on every request: true blocks it.
using TRequestFilter = std::function<bool(const std::string& url)>;

class IBrowserEngine {
 public:
  virtual ~IBrowserEngine() = default;

  // Registers the program's schemes with the engine and sets the shared
  // GL context attribute; main() calls it before the application object
  // exists. Defined by the engine implementation the program links.
  static void RegisterSchemes();

  // A handler for one of kProgramSchemes; an empty one makes its requests fail.
  virtual void SetSchemeHandler(const std::string& scheme, TSchemeHandler handler) = 0;
  // The asynchronous form; it takes the place of a handler set for the
  // scheme, and an empty one makes its requests fail.
  virtual void SetSchemeStarter(const std::string& scheme, TSchemeStarter starter) = 0;
  virtual void SetRequestFilter(TRequestFilter filter) = 0;
  // Offline: requests of http, https, ftp, ws and wss are refused.
  virtual void SetOffline(bool offline) = 0;
  virtual bool Offline() const = 0;
  // Whether the filter or the offline switch refuses the URL: the program's
  // own fetches for a page ask it too.
  virtual bool Refuses(const std::string& url) const = 0;
  // Page scripts of every host (the frame script runs regardless).
  virtual void SetScriptsEnabled(bool enabled) = 0;
  // Every download the engine is asked for goes to the handler; without
  // one every download is refused.
  virtual void SetDownloadHandler(TDownloadHandler handler) = 0;

  virtual std::unique_ptr<IBrowserHost> CreateHost(QWidget* parent, IBrowserHostListener* listener,
                                                   TDisplayMode mode) = 0;
  // While kept, the engine may make the next tab's view ahead, when idle
  // after a tab's page was drawn; the next tab host takes it. Not kept,
  // what waits is dropped (a window closing, a session ending).
  virtual void KeepTabReady(bool) {}
};
