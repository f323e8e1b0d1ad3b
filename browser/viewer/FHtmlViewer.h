// The browser view frame: the main window's central widget, holding every
// page the user looks at. Its tab strip (at the bottom) carries the first
// page (index 0, never closed), at most ten browser tabs and any number of
// document tabs. The frame opens URLs and documents, switches and closes
// tabs, routes the browser tabs' events, runs the page commands and the
// page context menu, and announces every tab change through OnNotify.
//
// Files: FHtmlViewer.cpp (opening, switching, navigation, notifications,
// the URL box), FHtmlViewerClose.cpp (closing), FHtmlViewerTabs.cpp (the
// tab list and the strip's questions), FHtmlViewerEvents.cpp (the browsers'
// events, mailto, the keyword button), FHtmlViewerCommands.cpp (commands,
// masks, zoom, encoding, offline, shortcuts), FHtmlViewerPages.cpp (page
// analysis and its indexer, bookmarking's view of the pages, security,
// namespaces, open tabs, drag-hover); the page context menu is
// TPageContextMenu (PageContextMenu.h). GUI thread only.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/viewer/PageBookmarkPort.h"
#include "browser/viewer/SecurityManager.h"
#include "web/tab/PageAnalysisPort.h"
#include "web/tab/ViewerFramePort.h"
#include "ui/forms/HelpContexts.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class TEzRgnBtn;
class TViewerToolbar;
class TBrowserComboBox;
class TEnumProject;
class IOpenTabsPort;
class TFirstPage;
class TOpenTabs;
class THostPrinting;
class TPageContextMenu;
class TPageIndexer;
class TURLFrame;
class TSnippetPageDriver;
class TUrlNamespaces;
struct TNavigationEntry;

// What the frame shows: nothing, a browser tab, the first page, a document tab.
enum class TViewerKind : int32_t { None = 0, Browser = 1, FirstPage = 2, Document = 3 };

// GoUrl's modes (bits 0-2) and its reuse bit.
enum : uint8_t { kGoCurrent = 0, kGoNewTab = 1, kGoBackground = 2, kGoReuse = 0x10 };
// GoUrl's site-type bit of a snippet-category link.
constexpr uint8_t kSiteSnippetCategory = 0x20;
// The help context of the snippet tab.
constexpr THelpContext kSnippetTabHelpContext = kHelpSnippetTab;

// Notification codes of the frame (the main window re-fires them on the hub).
enum : int {
  kNotifyStatistics = 131,
  kNotifyFrameChanged = 170,
  kNotifyExplorerBar = 184,
  kNotifyActivated = 193,
  kNotifyAnalysed = 194,
  kNotifyKeywords = 195,
  kNotifyStatus = 196,
  kNotifyProgress = 197,
  kNotifyLoaded = 199,
  kNotifyAdded = 201,
  kNotifyRemoved = 713,
};

// A tab caption as the strip shows it: at most 64 characters, never cut
// inside a UTF-8 sequence.
std::string CutTabCaption(const std::string& text);

// The deferred document-complete message, with the browser as parameter.
inline constexpr uint32_t kMsgDocumentComplete = 0x0812;
// The open tabs' next page is opened.
inline constexpr uint32_t kMsgLoadNextUrl = 0x081D;
// A drag held this long over a tab makes it current.
inline constexpr int kHoverTabMs = 500;

class THtmlViewerFrame final : public QWidget,
                               public IViewerFramePort,
                               public IBrowserHostListener,
                               public IPageAnalysisPort,
                               public IPageBookmarkPort,
                               private ITabStripTabs {
 public:
  static constexpr int kMaxBrowserTabs = 10;

  // The engine may be null (no browser tab can then be made); the hub is the
  // main window's. The first page's caption is the first tab's caption.
  THtmlViewerFrame(IBrowserEngine* engine, THooks& hub, const std::string& firstPageCaption,
                   QWidget* parent = nullptr);
  ~THtmlViewerFrame() override;

  // ---- events (each fired only when assigned)
  std::function<void(int code, QWidget* tab, const std::string& text)> OnNotify;
  std::function<void(TBrowserTabSheet* tab, const std::string& url, uint8_t& allow)> OnBeforeNavigate;
  std::function<void(const std::string& url)> OnUrlEntered;
  std::function<void(int section)> OnSectionChange;
  // A page is about to be left (a copy of its entry); the window may keep it.
  std::function<void(TBrowserTabSheet& tab, const TNavigationEntry& entry, bool& cancel)> OnLeavePage;
  std::function<void(TBrowserTabSheet& tab, const std::vector<const TURLFrame*>& frames)> OnFramesClosed;
  // A drag hovers over a tab that is neither current nor hovered already:
  // the window (re)starts its hover timer with this interval.
  std::function<void(int ms)> StartHoverTimer;
  std::function<void(const std::string& url, const std::string& title)> OnSaveAsResource;
  std::function<void()> OnBookmarkProperties;
  // The main window's items of the page context menu ("Add bookmark to
  // &Project...", "Block this URL...", ...) by item name, with the context's
  // URL and title.
  std::function<void(const std::string& item, const std::string& url, const std::string& title)> OnContextCommand;
  // Just before the page context menu shows; the link, when the click was on one.
  std::function<void(const TContextInfo* link)> OnContextMenu;
  // The Explorer bar needs the popup menu of one of its tree branches
  // (TExplorerMenuKind); null: none.
  std::function<void(int kind, QMenu*& menu)> OnGetExplorerMenu;
  // A link dropped on a bookmark folder of the Explorer bar (URL as title too).
  std::function<void(const std::string& url, const std::string& title, int32_t projectId, int32_t categoryId)>
      OnExplorerAddBookmark;
  // Files dropped on a resource folder of the Explorer bar.
  std::function<void(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId)>
      OnExplorerUploadFiles;
  // The frame's snippet box adds a snippet (content kind 1 HTML, 2 text).
  struct TSnippetContent {
    int32_t ProjectId = 0, CategoryId = 0;
    int ContentKind = 2;
    std::string Html, Text, SourceUrl, Title, Note;
  };
  std::function<void(const TSnippetContent& content)> AddSnippetContent;
  // What the Explorer bar asks of the window besides the events above (its
  // lists, opening records, resource drops); the frame fills in the rest.
  TExplorerBarPorts ExplorerPorts;

  // ---- what the frame asks of the main window (each optional)
  // The open project (its start page, keywords, logbook), nullptr for none.
  std::function<const TEnumProject*()> OpenProject;
  // A client exists, its user has an id and AutoUpdate is on.
  std::function<bool()> StartupRequestAllowed;
  // Asks the start-up check, quietly, for news.
  std::function<void()> RequestStartupInfo;
  // The user's option "Use built-in email client for mailto links".
  std::function<bool()> BuiltInMailto;
  // Whether an address is a web-search engine's result page (marks its entries).
  std::function<bool(const std::string& url)> IsSearchPageAddress;
  std::function<void(uint32_t message)> PostToMain;
  std::function<void(int key, int modifiers)> OnKeyTaken;
  std::function<void()> OnBeep;
  // Page analysis: every page of a tab again with new keywords, a tab's
  // keyword status text, whether it found keywords; unassigned, the tab's
  // own analysis answers.
  std::function<void(TBrowserTabSheet& tab, const std::string& keywords)> AnalyseAllFrames;
  std::function<std::string(TBrowserTabSheet& tab)> KeywordStatusText;
  std::function<bool(TBrowserTabSheet& tab)> KeywordsFound;
  // Makes document tabs; unassigned: "Document Editor is not properly installed".
  TDocTabFactory DocumentTabFactory;
  // Shows a menu at a global point and returns the choice (tests answer).
  std::function<QAction*(QMenu& menu, const QPoint& globalPos)> PopupMenu;
  // Runs a page's prompt: true for OK, with the value (tests answer).
  std::function<bool(const std::string& text, std::string& value)> PromptDialog;

  // ---- life
  void InitFrame();
  void DoneFrame();

  // ---- opening pages
  TBrowserTabSheet* GoUrl(const std::string& url, uint8_t mode, uint8_t siteType = 0,
                          const std::string& postData = {}, const std::string& contentType = {});
  TBrowserTabSheet* GoHome(uint8_t mode);
  TBrowserTabSheet* GoIEHome(uint8_t mode);
  std::string HomeURL() const;
  bool NewWindow();
  // A new tab (or, at the limit, an old one the user lets go), not shown yet;
  // a new one goes by `address` from the start when that is where it is
  // about to be sent.
  TBrowserTabSheet* NewBrowserTab(const std::string& address = {});
  void SetWebHomeURL(const std::string& url);
  void SetLocalStartPage(const std::string& path);
  const std::string& WebHomeURL() const { return fWebHomeURL; }
  const std::string& LocalStartURL() const { return fLocalStartURL; }
  // The logoff step: the next GoHome asks for start-up information again.
  void ResetStartupRequestTime() { fLastStartupRequest = QDateTime(); }

  // ---- documents
  TDocTabSheet* EditDocPage(const std::string& fileName, uint8_t mode, bool readOnly,
                            const TEnumResource* resource, TEditResource* editJob);
  TDocTabSheet* NewDocWindow(bool readOnly);
  bool DocumentEditorAvailable() const;

  // ---- switching
  bool ActivateTab(QWidget* tab);
  void ShowBrowserTab();
  void SetBrowsersActive(bool active);
  void ShowCorehallSection(int section);

  // ---- navigation of the current browser
  void GoBack();
  void GoForward();
  void Stop();
  void Refresh();
  void NormalRefresh();
  void CompleteRefresh();
  void StopAllBrowsers();

  // ---- closing
  void CloseWindow2(QWidget* tab, bool always);
  // The user's close of the current tab (Ctrl+F4, the menus): at once, as
  // CloseWindow2 without force (a document still asks about its changes).
  void CloseWindow();
  // The close box on a tab: "Close tab "…"?" first, then CloseWindow2 on the
  // tab if it is still there after the question.
  void CloseTabAsked(QWidget* tab);
  bool CanCloseTab(QWidget* tab);
  int CloseEditTabs(bool& closed, bool allowCancel);
  // Browser and document tabs go, but for documents kept after a lost
  // connection (DocumentsLoseSession): their text has nowhere else to be.
  void CloseBrowsers();
  void CloseDocuments();
  // The session or the project is gone under the document tabs
  // (TDocTabSheet::LoseSession): every editor with unsaved changes keeps its
  // tab, and none asks about a lock as it closes.
  void DocumentsLoseSession(bool locksGone);

  // ---- labels, notifications
  void SetProjectName(const std::string& name);
  void SetServerName(const std::string& name);
  void Notify(int code, QWidget* tab, const std::string& text);
  // A tab's page statistics changed: the strip is repainted and 131 sent.
  void TabFramesChanged(TBrowserTabSheet* tab);

  // ---- events of the browsers (FHtmlViewerEvents.cpp)
  void SendMailtoUrl(const std::string& url);
  void ReindexTabs(const std::string& keywords);
  void UpdateKeywordButton();
  int KeywordButtonState() const { return fKeywordState; }

  // ---- commands (FHtmlViewerCommands.cpp)
  void ExecuteCommand(TURLFrame* frame, uint8_t command, bool useLastBrowser);
  uint16_t GetSupportedCommands() const;
  uint16_t GetEnabledCommands() const;
  void SetNavButtons(uint8_t flags);
  void SetTextSize(uint8_t size);
  uint8_t TextSize() const { return fTextSize; }
  bool IsOffline() const;
  void SetOffline(bool on);
  // The View menu's "Encoding" submenu and the context menu's.
  void BuildEncodingMenu(QMenu& menu);
  // The Encoding entries' command: "Auto Detect" goes back to the page's
  // own encoding; a character set reloads the page read in it.
  void SelectEncoding(int commandId);
  // Print, preview, page setup and find on a browser tab's page, with the
  // frame's dialogs; the layout page setup takes stays for later prints.
  void PageDialogCommand(TBrowserTabSheet* tab, uint8_t command);
  // The page's properties box (title, URL, type, age).
  void ShowProperties(const std::string& url, const std::string& title);
  // A link to the URL on the desktop, and an Internet shortcut in the
  // Favorites folder; false (and the user told) when it cannot be written.
  // The shortcut's name is asked first, offering the page's title (or the
  // last part of its address): false when the user cancels.
  bool CreateDesktopLink(const std::string& url, const std::string& title);
  bool AddToFavorites(const std::string& url, const std::string& title);
  // "Internet options": the security settings; needs no current tab.
  std::function<void()> ShowSecuritySettings;
  // The last SetNavButtons: back, forward, stop, refresh, go.
  struct TNavButtons { bool Back = false, Forward = false, Stop = false, Refresh = false, Go = false; };
  const TNavButtons& NavButtons() const { return fNavButtons; }
  // The Favorites folder ".url" files and desktop links go to.
  std::string FavoritesFolder;
  std::string DesktopFolder;

  // ---- the URL box
  std::vector<std::string> UrlHistory() const;
  void SetUrlHistory(const std::vector<std::string>& list);
  void SetUrlText(const std::string& text);
  // The toolbar's "&URL" button (a browser tab is current).
  void EnableUrlButton(bool on);
  TBrowserComboBox& UrlBox() const { return *fUrlBox; }
  // The browser toolbar with its buttons; the window binds the ones whose
  // commands are its own.
  TViewerToolbar& Toolbar() const { return *fToolbar; }
  THtmlTabStrip& Strip() const { return *fStrip; }
  TFirstPage& FirstPage() const { return *fFirstPage; }
  void SetTabFontSize(TTabFontSize size) { fStrip->SetTabFontSize(size); }

  // ---- the Explorer bar
  // A browser tab is current and its Explorer bar is shown.
  bool ExplorerBarVisible() const;
  void ShowExplorerBar(bool on);
  // While no project is open the toolbar's picture panels, the Explorer bar,
  // the first page's section pages and its project-properties button take
  // no input.
  void EnableProjectControls(bool on);
  // Text dropped on a snippet folder of the Explorer bar becomes a snippet
  // of that project and category through the snippet box.
  void ExplorerSnippetDrop(int32_t projectId, int32_t categoryId, const std::string& note, const std::string& title,
                           const std::string& html, const std::string& sourceUrl, const std::string& text);
  // The container of the pages and the bar; null before InitFrame.
  TDocumentsSheet* Documents() const { return fDocuments; }

  // ---- state
  QWidget* CurrentTab() const { return fCurrentTab; }
  QWidget* PreviousTab() const { return fPreviousTab; }
  TBrowserTabSheet* CurrentBrowserTab() const { return fCurrentBrowserTab; }
  TBrowserTabSheet* LastBrowserTabSheet() const { return fLastBrowserTab; }
  TDocTabSheet* CurrentDocTab() const { return fCurrentDocTab; }
  TZTWWebBrowser* CurrentBrowser() const;
  TViewerKind CurrentKind() const { return fKind; }
  int BrowserTabCount() const { return fBrowserTabCount; }
  int TabCount() const { return static_cast<int>(fTabs.size()); }
  QWidget* TabAtIndex(int index) const;
  int IndexOfTab(const QWidget* tab) const;
  QWidget* FirstPageTab() const;
  bool Viewed(const TBrowserTabSheet* tab) const;
  int DownloadCount(const TBrowserTabSheet* tab) const;
  const std::string& StatusTextOf(const TBrowserTabSheet* tab) const;
  TBrowserTabSheet* SnippetTab = nullptr;
  // The window's snippet pages: category links open through them (null: none).
  TSnippetPageDriver* SnippetPages = nullptr;
  // The snippet tab: when there is none, a new background tab showing the
  // snippet pages becomes it (help 1140). Null when no tab can be made.
  TBrowserTabSheet* OpenSnippetTab();
  // The snippet tab shows the snippet frameset (not a page it went on to).
  bool SnippetsPage() const;
  // The frame has no snippet tab any more (it went, or left the pages).
  void ForgetSnippetTab();
  bool EventsEnabled() const { return fEventsEnabled; }
  bool Initialised() const { return fDocuments != nullptr; }
  IBrowserEngine* EngineOrNull() const { return fEngine; }
  // While the page context menu is open: its tab; else nullptr.
  TBrowserTabSheet* ContextTab() const { return fContextTab; }
  QMenu& ContextMenuWidget() const;
  // The right click the page context menu shows for (empty while it is closed).
  const TContextInfo& ContextMenuClick() const;
  // The browser event handler's deferred step ran for this many documents.
  int DocumentsCompleted() const { return fDocumentsCompleted; }

  // ---- security, namespaces, open tabs, drag-hover (FHtmlViewerPages.cpp)
  TSecurityManager& Security() { return fSecurity; }
  const TSecurityManager& Security() const { return fSecurity; }
  // Null without an engine.
  TUrlNamespaces* Namespaces() const { return fNamespaces.get(); }
  TOpenTabs& OpenTabs() const { return *fOpenTabs; }
  IOpenTabsPort& OpenTabsPort() const { return *fOpenTabsPort; }
  // Posts kMsgLoadNextUrl: the open tabs open their next page.
  void PostLoadNextUrl();
  void FrameMessage(uint32_t message);
  TViewerKind KindAt(int index) const;
  // The tab a drag hovered over last, taken and forgotten.
  QWidget* TakeHoverTab();
  // The indexer while the frame runs; null before InitFrame and after DoneFrame.
  TPageIndexer* Indexer() override { return fIndexer.get(); }

  // ---- IPageAnalysisPort
  bool ProjectOpen() const override;
  std::string ProjectKeywordText() const override { return ProjectKeywords(); }
  void LeavePage(TBrowserTabSheet& tab, const TNavigationEntry& entry, bool& cancel) override;
  void FramesClosed(TBrowserTabSheet& tab, const std::vector<const TURLFrame*>& frames) override;
  void RefreshTabStrip(TBrowserTabSheet& tab) override { TabFramesChanged(&tab); }

  // ---- IPageBookmarkPort: the current browser tab's frames, 0 the top page
  bool HasCurrentTab() const override { return fCurrentBrowserTab != nullptr; }
  std::string SelectedText() const override;
  TEnumUrl CurrentEntry() const override;
  int CurrentFrame() const override;
  int FrameCount() const override;
  TEnumUrl FrameEntry(int frame) const override;
  bool FrameHasSubFrames(int frame) const override;
  std::string MetaText(int frame, const std::string& name) const override;

  // ---- IViewerFramePort
  IBrowserEngine& Engine() override { return *fEngine; }
  THooks& Hub() override { return fHub; }
  IBrowserHostListener* TabEvents() override { return this; }
  void Notify(int code, TBrowserTabSheet* tab, const std::string& text) override;
  void PostCloseTab(TBrowserTabSheet* tab) override;
  void PostToMainWindow(uint32_t message) override;
  void ShowContextMenu(TZTWWebBrowser& browser, const TContextInfo& info) override;
  void KeyTaken(int key, int modifiers) override;
  bool BlockPopups() const override;
  void Beep() override;
  TZTWWebBrowser* NewWindow(TZTWWebBrowser& from, const TNewWindowRequest& request) override;
  IPageAnalysisPort* PageAnalysis() override { return this; }
  bool IsSearchPage(const std::string& url) override { return IsSearchPageAddress && IsSearchPageAddress(url); }

  // ---- IBrowserHostListener: the connected tabs' browser events
  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override;
  void FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) override;
  void PictureClicked(IBrowserHost& host, int frameId, const std::string& pictureId) override;
  // A document of the snippet tab is complete: the snippet pages' driver works on.
  void SnippetDocumentComplete(IBrowserHost& host, const TFrameSnapshot& frame);
  void LoadStarted(IBrowserHost& host) override;
  void LoadProgress(IBrowserHost& host, int percent) override;
  void LoadFinished(IBrowserHost& host, bool ok) override;
  void StatusText(IBrowserHost& host, const std::string& text) override;
  bool ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text,
                    std::string& value) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TViewerTab {
    TViewerKind Kind = TViewerKind::None;
    QWidget* Page = nullptr;
    TBrowserTabSheet* Browser = nullptr;
    TDocTabSheet* Document = nullptr;
    bool Viewed = false;
    int Downloads = 0;
    std::string Status;
    int Progress = 0, ProgressMax = 0;
    QPointer<QDialog> OpenDialog;  // the page's dialog while it shows
  };

  static bool KeptDocument(const TViewerTab& entry);

  // ITabStripTabs
  TStripTab TabAt(int index) const override;
  int LastBrowserTab() const override;
  void ActivateTab(int index) override;
  void CloseTab(int index) override;
  bool TabHistory(int index, std::vector<std::string>& urls, std::vector<std::string>& titles,
                  int& current) const override;
  void TravelTo(int index, int offset) override;

  TViewerTab* EntryOf(const QWidget* tab);
  const TViewerTab* EntryOf(const QWidget* tab) const;
  TViewerTab* EntryOfHost(const IBrowserHost& host);
  TBrowserTabSheet* TabOfBrowser(const IBrowserHost& host);
  void Navigate(TBrowserTabSheet& tab, const TNavigateRequest& request);
  TBrowserTabSheet* ReplaceCandidate();
  TBrowserTabSheet* MakeBrowserTab(const std::string& address);
  void AppendTab(const TViewerTab& entry, const QString& caption);
  void ShowCurrentUrl();
  void LeaveCurrentTab();
  void EnterTab(TViewerTab& entry);
  void PlaceToolbar(const TViewerTab& entry);
  void PlaceDocuments(const TViewerTab* entry);
  void RemoveTab(QWidget* tab);
  void Repaint();
  void SetStripCaption(QWidget* tab, const std::string& caption);
  void NavigateComplete(IBrowserHost& host, const TFrameSnapshot& frame);
  void UMDocumentComplete(QPointer<TBrowserTabSheet> tab);
  void UMCloseTab(QPointer<TBrowserTabSheet> tab);
  void UpdateKeywordHint(TBrowserTabSheet* tab);
  void CurrentNavigation(const char* name, int errorCode, const char* errorText,
                         const std::function<void(TZTWWebBrowser&)>& call);
  void UrlEntered();
  std::string ProjectKeywords() const;
  const TURLFrame* FrameAt(int frame) const;
  void DragHover(int index);
  void MakePageServices();
  void BindExplorerPorts();
  void LatchExplorerButton();
  void StartPageServices();
  void StopPageServices();

  IBrowserEngine* fEngine;
  THooks& fHub;
  std::vector<TViewerTab> fTabs;
  THtmlTabStrip* fStrip = nullptr;
  bool fProjectControlsEnabled = true;
  TViewerToolbar* fToolbar = nullptr;  // pnlBrowserControls
  TBrowserComboBox* fUrlBox = nullptr;
  QLabel* fProjectLabel = nullptr;
  QLabel* fServerLabel = nullptr;
  TEzRgnBtn* fKeywordButton = nullptr;
  QWidget* fArea = nullptr;  // the pages' area above the strip
  TFirstPage* fFirstPage = nullptr;
  TDocumentsSheet* fDocuments = nullptr;  // made by InitFrame
  std::unique_ptr<TPageContextMenu> fContextMenu;
  QTimer fKeywordTimer;
  std::unique_ptr<TPageIndexer> fIndexer;  // InitFrame to DoneFrame
  TSecurityManager fSecurity;
  std::unique_ptr<TUrlNamespaces> fNamespaces;
  std::unique_ptr<IOpenTabsPort> fOpenTabsPort;
  std::unique_ptr<TOpenTabs> fOpenTabs;
  QPointer<QWidget> fHoverTab;

  QWidget* fCurrentTab = nullptr;
  QWidget* fPreviousTab = nullptr;
  TBrowserTabSheet* fCurrentBrowserTab = nullptr;
  TBrowserTabSheet* fLastBrowserTab = nullptr;
  TDocTabSheet* fCurrentDocTab = nullptr;
  TDocTabSheet* fLastDocTab = nullptr;
  bool fFirstPageShown = false;
  TViewerKind fKind = TViewerKind::None;
  int fBrowserTabCount = 0;
  int fBrowserTabSerial = 0;
  int fDocTabSerial = 0;
  bool fClosingAll = false;
  bool fReplacePrompt = false;
  bool fCloseGuard = false;
  bool fBrowsersActive = false;
  bool fSelecting = false;  // the frame itself moves the strip's selection
  std::string fWebHomeURL;
  std::string fLocalStartFile;
  std::string fLocalStartURL;
  uint8_t fTextSize = 2;
  QDateTime fLastStartupRequest;
  bool fEventsEnabled = false;
  int fKeywordState = 3;
  TBrowserTabSheet* fContextTab = nullptr;
  int fDocumentsCompleted = 0;
  TNavButtons fNavButtons;
  std::shared_ptr<THostPrinting> fPrinting;  // made on the first print command

  friend class TPageContextMenu;
};
