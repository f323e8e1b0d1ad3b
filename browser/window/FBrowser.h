// The main window. While it exists it owns the main event hub (events 1 to
// 225), the program's settings, the in-process project server, the client
// and the route by which errors reported on any thread reach the user: the
// global error handler serialises the record and fires it as event 157
// (hkShowError); the hub runs the handler on the GUI thread, which shows the
// record in a message box.
//
// Error boxes are opened non-modally, so an error never stops the event
// loop, and belong to the window that is to own dialogs (DialogOwner); the
// last one shown is recorded for tests and diagnostics. Texts are shown as
// plain text: "&" needs no doubling and "<" starts no markup.
//
// Life: the constructor (FBrowser.cpp) builds what must exist before the
// first message and posts 0x0801; its handler (FBrowserStartup.cpp) makes
// the server, the client and the hub subscriptions and starts the
// connection; messages, timers and hub events are FBrowserMessages.cpp;
// closing takes two passes through the close request and the destructor
// frees everything in a fixed order (FBrowserClose.cpp). The menu bar, its
// commands, the view frame's callbacks and the tab events are bound in
// FBrowserMenus.cpp. The session logic
// (connection, logon, projects, inactivity, access times) lives in classes
// of its own that the window reaches through TWindowLogic; the connection
// and the session steps are TWindowSession (browser/window/WindowSession.h).
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/OStartupInfo.h"
#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "browser/startup/StartupFiles.h"
#include "browser/startup/StartupInfoEvents.h"
#include "core/ErrorRec.h"
#include "snippets/SnippetPageCommands.h"
#include "snippets/SnippetPageDriver.h"
#include "ui/forms/WindowHelpers.h"

class THooks;
class TZTWSnippetBox;
struct TContextInfo;
struct TEnumSnippet;
class TExchangeWindowsPort;
class TProjectsWindowPort;
class TLinkCheckerPort;
class TBannerManager;
class TSiteItemsWindowPort;
class TCollabWindowPort;
class TKeywordWindowPort;
class TServerConsolePort;
class TMsgTarget;
class TSettings;
class TSplashForm;
class TBrowserServer;
class TBrowserClient;
class TRPC;
class TBeeper;
class TWindowTimers;
class TManualTimerClock;
class TActivityFilter;
class TSleepBus;
class TSleepGuard;
class TWallClockWatch;
class IBrowserEngine;
class THtmlViewerFrame;
class TWindowViewer;
class TWindowChrome;
class IPageBookmarkPort;
class TPageBookmarks;
class TEnumBookmark;
class TWindowShell;
class TWindowServices;
class TWindowTransfers;
class TWindowResearchStats;
class TWindowPageCommands;
class TSmallWindowCommands;
class TWindowProjects;
class TMainMenu;
class TBrowserCommands;
class TFrameCallbacks;
class TWindowMenuPorts;
class TWindowEvents;
class TWindowEventPorts;
class TEnumURLs;
class TFolderMenu;
struct TFolderItemPorts;
class TRemotePointerPanel;
class TSnapshotCommands;
enum class TCountedPane;
struct TShellMacro;
struct TNavigationEntry;

// Asks whether to wait again for a thread that did not end ("Thread
// shutdown", Retry or Cancel); the window's answer while it exists.
bool AskRetryThreadWait(const std::string& name, int seconds);

class TBrowserForm : public QMainWindow, public IMainWindow {
  Q_OBJECT

 public:
  // Timer ids.
  static constexpr uintptr_t kTimerProjectTime = 1, kTimerAccessWarning = 4, kTimerAccessExpiry = 5,
                             kTimerDefaultBrowser = 6, kTimerInactivity = 7, kTimerSiteItems = 8,
                             kTimerHoverTab = 10;

  enum class TBoxKind { None, Information, Question, Error };
  struct TShownBox {
    TBoxKind Kind = TBoxKind::None;
    std::string Caption;
    std::string Text;
  };

  // What a test or the program's entry may choose.
  struct TOptions {
    bool StartServer = true;             // the in-process project server
    TManualTimerClock* Clock = nullptr;  // null: the window's timers run on Qt timers
    TSleepBus* SleepBus = nullptr;       // null: logind on the system bus
    int RemoteUsersWaitMs = 10000;       // the close request's wait for the server's answer
    std::unique_ptr<TWindowLogic> Logic; // null: the window's own connection and session
    // Tests only: runs on the in-process server before it starts.
    std::function<void(TBrowserServer&)> BeforeServerStart;
    // Called before each step of the constructor ("Create", 1..32) and of the
    // deferred start-up ("Startup", 1..32); a step that throws ends the build.
    std::function<void(const char* stage, int step)> StepProbe;
    // The web engine the browser tabs run on (not owned; it outlives the
    // window); null: no browser tab can be made.
    IBrowserEngine* Engine = nullptr;
    // Tests only: the steady clock (ms) that stamps the user's input and
    // that the inactivity watcher reads; null: the steady clock.
    std::function<int64_t()> InputClock;
  };

  explicit TBrowserForm(QWidget* parent = nullptr);
  explicit TBrowserForm(TOptions options, QWidget* parent = nullptr);
  ~TBrowserForm() override;

  THooks& Hooks() const override { return *fHooks; }
  TSettings& Settings() const override { return *fSettings; }
  TBrowserServer* Server() const { return fServer.get(); }
  TBrowserClient* Client() const override { return fClient.get(); }
  TRPC* Connection() const { return fConnection.get(); }
  TWindowLogic& Logic() const override { return *fLogic; }
  TWindowTimers& Timers() const { return *fTimers; }
  TActivityFilter* Activity() const { return fActivity.get(); }
  // The browser view frame (the central widget) and the window's side of it.
  THtmlViewerFrame* Viewer() const override { return fViewer; }
  TZTWSnippetBox* SnippetBox() const;
  // "S&nippets Options...", the box's and the Explorer bar's "&Snippets
  // Options...": the logged-on user's snippet settings, stored on the server.
  void EditSnippetOptions() override;
  TWindowViewer* ViewerSide() const { return fViewerSide.get(); }
  // The control bar, status bar, panes dock, clip pad and reminders.
  TWindowChrome* Chrome() const { return fChrome.get(); }
  // The statistics summary, the live counters and the banner area's graphs.
  TWindowResearchStats* ResearchStats() const { return fResearchStats.get(); }
  TBeeper* Beeper() const { return fBeeper.get(); }
  // The tests' manual clock of the window timers; null on Qt timers.
  TManualTimerClock* TimerClock() const { return fOptions.Clock; }

  // Building failed (the constructor or the deferred start-up): the text
  // the user was shown; empty while all is well. A window whose constructor
  // failed posts no start-up and must be freed at once.
  const std::string& BuildFailure() const { return fBuildFailure; }
  // Called when the deferred start-up failed (the program's entry ends).
  std::function<void()> OnStartupFailed;
  // Called once the close has passed its log-off and the window goes: the
  // program's entry ends then, whatever other window is still up (the
  // transfer window keeps itself on screen while it lists transfers).
  std::function<void()> OnClosed;

  // Takes over the splash window; it closes when start-up continues.
  void TakeSplash(TSplashForm* splash);
  // Restores, raises and activates the window (another copy asked for it).
  void ComeForward();
  // SIGTERM: closes like the user would, but the log-off asks nothing.
  void TerminateRequested();
  // A request another start of the program forwarded (browser/startup/ShellRequests.h).
  void ShellRequest(const TShellMacro& macro);
  // The shell requests and the default-browser check (made on first use).
  TWindowShell& Shell();
  // The services for pages, bookmarks, resources and categories (browser/window/WindowServices.h).
  TWindowServices& Services();
  // The transfer window, the engine's downloads and the wait for transfers
  // (browser/window/WindowTransfers.h).
  TWindowTransfers& Transfers();
  // The Project Manager of the logon (browser/ports/ProjectsWindowPort.h).
  TProjectsWindowPort& ProjectsWindow();
  // Domainsift's window (made hidden during start-up).
  TSiteItemsWindowPort& SiteItemsWindow();
  TCollabWindowPort& CollabWindow();
  TKeywordWindowPort& KeywordWindow();
  // The server console ("Server Status"; browser/ports/ServerConsolePort.h).
  TServerConsolePort& ServerConsole();
  // Project export and the briefcase window (browser/ports/ExchangeWindowsPort.h).
  TExchangeWindowsPort& ExchangeWindows();
  bool Closing() const override { return fClosing; }

  const TShownBox& LastShownBox() const { return fLastBox; }
  // The box last opened, while it is still open.
  QMessageBox* LastBoxWidget() const { return fLastBoxWidget.data(); }
  bool StartupContinued() const { return fStartupContinued; }

  // Message handling as the window's message target delivers it.
  void HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  void TimerTick(uintptr_t id);
  // 0x0809 and 0x080A are direct calls.
  void CloseProject(int32_t nextProjectId);
  void OpenProject(int32_t projectId);
  // Asks the server to open a project (hub event 14, sub-code 0x82); its
  // answer carries the project's record and switches the window to it.
  void AskToOpenProject(int32_t projectId) override;
  void ConnectionStep(int32_t code, intptr_t data, const std::string& text);

  // Session state the window keeps for the session logic.
  int32_t CurrentProjectId() const override { return fCurrentProjectId; }
  void SetCurrentProjectId(int32_t id) { fCurrentProjectId = id; }
  int ModalDepth() const { return fModalDepth; }
  bool Suspended() const { return fSuspended; }
  int StatusPanel5Width() const { return fStatusPanel5Width; }
  int CollabIcon() const { return fCollabIcon; }
  const std::string& UserTitle() const { return fUserTitle; }
  const std::vector<QPointer<QWidget>>& ExtraWindows() const { return fExtraWindows; }
  TCommandLineFiles& CommandLineFiles() { return fCommandLineFiles; }
  bool JustInstalled() const { return fJustInstalled; }
  // The hub events subscribed, in order (plain and sender kinds).
  const std::vector<int32_t>& SubscriptionOrder() const { return fSubscriptionOrder; }

  // The start-up check's events as the window answers them.
  TStartupInfoEvents StartupInfoHandlers();
  void CreateBannerManager();
  // The start-up information check: quiet from home visits (no "no
  // updates" message), not quiet from the Help command.
  void RequestStartupInfo(bool quiet);
  // The installation count, once per run (after a project was opened).
  void CountInstallation();
  TStartupInfoCheck* StartupCheck() const { return fStartupCheck.get(); }
  const std::string& BannerFeed() const { return fBannerFeed; }
  // The control bar's rotating banner; null before the start-up made it.
  TBannerManager* Banners() const { return fBanners.get(); }

  // The wall clock jumped (the system time was changed).
  void WallClockChanged();
  // The window is hidden with its owner (minimised) or shown again.
  void ParentShowing(bool opening);
  // Recomputes whether remote users keep the computer awake.
  void UpdateSleepInhibitor();
  // The first pass asks and starts the log-off; true when the window may close.
  bool FormCloseQuery();

  // Bookmarking the current tab's page (browser/viewer/PageBookmarks.h, in
  // FBrowserBookmarks.cpp). The view frame gives the port on its page
  // frames; without one, or before the client exists, the commands do
  // nothing.
  void SetPageBookmarkPort(IPageBookmarkPort* port);
  void AddBookmarkForPage(bool toCurrentProject);
  // The page menu's link or page to the Scrapbook or another project.
  void AddUrlToOtherProject(const std::string& url, const std::string& title);
  // Made at the first command that can run; null before.
  TPageBookmarks* PageBookmarks() const { return fPageBookmarks.get(); }
  // The bookmark properties dialog: true on OK; with a selectable project
  // the project finally chosen goes to `chosenProject`, also after Cancel.
  bool EditBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool lookup, bool projectSelectable,
                    const std::string& captionName, int32_t* chosenProject = nullptr) override;
  // Logoff forgets the scrapbook command's last project.
  void ForgetOtherProject();
  // The project last chosen for "Scrapbook/Other Project" bookmarks, shared
  // by the page and the pane commands (0 until first used).
  int32_t OtherProject() override;
  void SetOtherProject(int32_t projectId) override;

  // The page and pane commands (WindowPageCommands.cpp): the project status
  // block's "Hide" switch (browser/chrome/HideMode.h), and the commands run by
  // their menu handler names ("miHideClick", "miViewExplorerBarClick",
  // "miProjectEmailLinkClick", "miProjectEmailPageClick", the panes'
  // "Copy Link", the two "Add To-Do Task" items); false for another name.
  void SetHideMode(bool hide);
  bool HideMode() const;
  bool PageCommand(const std::string& handler);
  // The task editor for a new task linked to the URL with the description,
  // for the current project or the community project (when above 0).
  void AddUrlTask(const std::string& url, const std::string& description, bool community);
  // The menu bar and its commands (FBrowserMenus.cpp).
  TMainMenu& MainMenu() const { return *fMainMenu; }
  TBrowserCommands& Commands() const { return *fCommands; }
  TFrameCallbacks& FrameCallbacks() const { return *fFrameCallbacks; }
  TFrameCallbacks* FrameCallbacksIfMade() const { return fFrameCallbacks.get(); }
  TWindowEvents& Events() const { return *fEvents; }
  // A menu command the window's own commands do not carry out (the
  // services of later windows bind here).
  void OtherCommand(const std::string& name);
  // Shows the snippet pages: opens the snippet tab with the frameset (help
  // 1140) when the view frame has none, and makes it the current tab.
  void ShowSnippetsPage() override;
  TSnippetPageDriver& SnippetPages() { return *fSnippetPages; }
  // The snippet box: shows a snippet's category; a typed note snippet; text
  // dropped on the Explorer bar; "Save Snippets" of the page menu with the
  // click it was opened for (a category id, -1 new, -2 other projects).
  void ShowSnippetInBox(const TEnumSnippet& snippet) override;
  void AddNoteSnippet() override;
  void AddSnippetFromExplorer(int32_t projectId, int32_t categoryId, int contentKind, const std::string& html,
                              const std::string& text, const std::string& sourceUrl, const std::string& title) override;
  void SaveSnippetFromPage(int32_t tag, const TContextInfo& click);
  TSnippetPageCommands& SnippetCommands() override { return *fSnippetCommands; }
  // The window's snippet manager: the snippet box's, null while it has none.
  TSnippetManager* SnippetManager() const;
  // The page font size (0 smallest .. 4 largest) of the user's GUI record;
  // event 24 (0x80) applies it to every browser tab.
  void SetPageFontSize(int step);
  // Visited URLs not yet reported: kept, then sent for the open project.
  void AddPendingUrl(const TNavigationEntry& entry);
  void FlushPendingUrls();
  const TEnumURLs* PendingUrls() const { return fPendingUrls.get(); }
  // The snapshots of the open tabs and the resume point (made by start-up).
  TSnapshotCommands* SnapshotCommands() const;
  // A project opened or closed: the snapshot items follow.
  void SnapshotsFollowProject(bool open);
  // The project side of the session (null before logon or with other logic).
  TWindowProjects* Projects() const;
  // A pane's adapter reported a change: its label shows its name and rows.
  void UpdatePaneCaption(TCountedPane pane, int rows);

  // ---- the main window's interface: what only a part of the window holds
  // (FBrowserInterface.cpp)
  QMainWindow& Widget() override { return *this; }
  TControlBarFrame* ControlBar() const override;
  const TProjectLists* OpenProjectLists() const override;
  TPaneMenus* PaneMenus() const override;
  IPaneOperations* PaneOperations() const override;
  IHistoryWindowPort* HistoryPort() const override;
  THistoryForm* HistoryForm() const override;
  void RefreshStatsSummary() override;
  void RefreshSiteItems() override;
  IResourceDialogs& ResourceDialogs() override;
  IResourceManager& ResourceManager() override;
  TResourceServices* Resources() override;
  TBookmarkServices* Bookmarks() override;
  void UploadDroppedFiles(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId) override;
  void SaveAsResource(const std::string& url, const std::string& title, bool fromSaveAsResourceItem) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The window's connection and session steps act on the window itself.
  friend class TWindowSession;
  struct TErrorRoute;
  static void RouteError(const std::shared_ptr<TErrorRoute>& route, const TDoErrorRec& rec);

  // FBrowser.cpp
  void FormCreate();
  void Step(const char* stage, int step);
  void ShowBox(TBoxKind kind, const std::string& text);
  // From here on errors are only logged.
  void CloseErrorRoute();
  // FBrowserStartup.cpp
  void WMStartup();
  void StartServer();
  void SubscribeHubEvents();
  // The snippet box on the view frame's toolbar with its popup menu; its
  // manager of the view folder (once the client exists) and the program's
  // pages that serve that folder.
  void CreateSnippetBox();
  void CreateSnippetManager();
  void CreateStartupInfoCheck();
  // The capture's dialogs, rights, questions and server call.
  void BindSnippetCapture();
  // The snippet tab's driver and its picture commands (WindowSnippetTab.cpp);
  // the manager's page reactions reach the driver once there is a manager.
  void CreateSnippetPages();
  void BindSnippetPages();
  // The snippet folder and its frameset are there to be shown; else the
  // user is told which is missing.
  bool SnippetFramesetReady();
  void WMWizardAfterLogon();
  // FBrowserMenus.cpp
  void CreateMenus();
  void BindMenuChrome();
  // What a chosen file of the folder menus reaches: the view frame and the desktop.
  TFolderItemPorts FolderItemPorts();
  void BindFrameCallbacks();
  void BindControlBar();
  void BindSnapshots();
  void TabListChanged(int32_t code, intptr_t tab);
  // Nothing reaches the menus' classes any more (the window is going).
  void UnbindMenus();
  // FBrowserClose.cpp
  void FormDestroy();
  void UnsubscribeHubEvents(std::initializer_list<int32_t> numbers);
  int RemoteUsers(std::vector<std::string>* lines, int timeoutMs);

  // FBrowserMessages.cpp: message helpers.
  void WMExtraWindow(bool add, QWidget* window);
  void WMImportCommandLineFile();

  // Hub handlers, in subscription order (FBrowserMessages.cpp).
  void ShowErrorEvent(int32_t code, intptr_t data, const std::string& text);
  void ServerErrorEvent(int32_t code, intptr_t data, const std::string& text);
  void ModalStateEvent(int32_t code, intptr_t data, const std::string& text);
  void UserBusyEvent(int32_t code, intptr_t data, const std::string& text);
  void ConnectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ServerConfigEvent(int32_t code, intptr_t data, const std::string& text);
  void ServerInfoEvent(int32_t code, intptr_t data, const std::string& text);
  void LogonEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectOpenEvent(int32_t code, intptr_t data, const std::string& text);
  void UserProjectStateEvent(int32_t code, intptr_t data, const std::string& text);
  void PointerEvent(int32_t code, intptr_t data, const std::string& text);
  void FolioBillingEvent(int32_t code, intptr_t data, const std::string& text);
  void UserGuiEvent(int32_t code, intptr_t data, const std::string& text);
  void SearchSettingsEvent(int32_t code, intptr_t data, const std::string& text);
  void AccessTimesEvent(int32_t code, intptr_t data, const std::string& text);
  void BackupConfigEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectStatsEvent(int32_t code, intptr_t data, const std::string& text);
  void OpenUrlEvent(int32_t code, intptr_t data, const std::string& text);
  void SnippetBoxEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectKeywordsEvent(int32_t code, intptr_t data, const std::string& text);
  void TaskOverdueEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectsEvent(int32_t code, intptr_t data, const std::string& text);
  void TabListEvent(int32_t code, intptr_t data, const std::string& text);
  void ActiveTabEvent(int32_t code, intptr_t data, const std::string& text);
  void TabCaptionEvent(int32_t code, intptr_t data, const std::string& text);
  void UsersEvent(int32_t code, intptr_t data, const std::string& text);
  void ResourceEditEvent(int32_t code, intptr_t data, const std::string& text);
  void AppMinimizeEvent(int32_t code, intptr_t data, const std::string& text);
  void FeaturesChangedEvent(int32_t code, intptr_t data, const std::string& text);
  void DecryptPasswordEvent(int32_t code, intptr_t data, const std::string& text);
  void ResourcesEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void KeywordStatusEvent(int32_t code, intptr_t data, const std::string& text);
  void BookmarksEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void TasksEvent(int32_t code, intptr_t data, const std::string& text);
  void MembershipsEvent(int32_t code, intptr_t data, const std::string& text);
  void FoldersEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ListEndEvent(int32_t code, intptr_t data, const std::string& text);
  void ResearchStatsEvent(int32_t code, intptr_t data, const std::string& text);
  void ShowResourceEvent(int32_t code, intptr_t data, const std::string& text);
  void MessageDlgEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void BookmarkSelectedEvent(int32_t code, intptr_t data, const std::string& text);
  void SnippetSelectedEvent(int32_t code, intptr_t data, const std::string& text);
  void TipOfDayEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ConnectionsEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ServerInfoReceivedEvent(int32_t code, intptr_t data, const std::string& text);
  void SendEmailEvent(int32_t code, intptr_t data, const std::string& text);

  using TPlainHandler = void (TBrowserForm::*)(int32_t, intptr_t, const std::string&);
  using TSenderHandler = void (TBrowserForm::*)(void*, int32_t, intptr_t, const std::string&);
  void Subscribe(int32_t number, TPlainHandler method);
  void Subscribe2(int32_t number, TSenderHandler method);

  TOptions fOptions;
  std::unique_ptr<THooks> fHooks;
  std::unique_ptr<TSettings> fSettings;
  std::unique_ptr<TMsgTarget> fMessages;  // the window's own messages
  std::shared_ptr<TErrorRoute> fErrorRoute;
  std::unique_ptr<TWindowLogic> fLogic;
  std::unique_ptr<TWindowTimers> fTimers;
  std::unique_ptr<TBeeper> fBeeper;
  std::unique_ptr<TBrowserServer> fServer;
  std::unique_ptr<TBrowserClient> fClient;
  std::unique_ptr<TRPC> fConnection;
  std::unique_ptr<TActivityFilter> fActivity;
  std::unique_ptr<TSleepBus> fOwnSleepBus;
  std::unique_ptr<TSleepGuard> fSleepGuard;
  std::unique_ptr<TWallClockWatch> fWallClock;
  THtmlViewerFrame* fViewer = nullptr;  // a child: freed with the window
  std::unique_ptr<TSnippetPageDriver> fSnippetPages;
  std::unique_ptr<TSnippetPageCommands> fSnippetCommands;
  QPointer<TZTWSnippetBox> fSnippetBox;  // on the view frame's toolbar, freed with it
  std::unique_ptr<TWindowViewer> fViewerSide;
  std::unique_ptr<TWindowChrome> fChrome;
  std::unique_ptr<TWindowResearchStats> fResearchStats;
  IPageBookmarkPort* fPagePort = nullptr;
  std::unique_ptr<TPageBookmarks> fPageBookmarks;
  TPageBookmarks* PageCommands();
  std::unique_ptr<TWindowShell> fShell;
  std::shared_ptr<TWindowPageCommands> fPageCommands;  // made at first use
  TWindowPageCommands& PageCommandSide();
  std::unique_ptr<TWindowServices> fServices;
  std::unique_ptr<TWindowTransfers> fTransfers;
  std::unique_ptr<TProjectsWindowPort> fProjectsWindow;
  std::unique_ptr<TLinkCheckerPort> fLinkChecker;
  std::unique_ptr<TBannerManager> fBanners;
  std::unique_ptr<TStartupInfoCheck> fStartupCheck;
  std::unique_ptr<TSiteItemsWindowPort> fSiteItemsWindow;
  std::unique_ptr<TCollabWindowPort> fCollabWindow;
  std::unique_ptr<TKeywordWindowPort> fKeywordWindow;
  std::unique_ptr<TServerConsolePort> fServerConsole;
  std::unique_ptr<TExchangeWindowsPort> fExchangeWindows;
  std::unique_ptr<TSmallWindowCommands> fSmallWindows;  // made at first use
  std::unique_ptr<TWindowMenuPorts> fMenuPorts;
  std::unique_ptr<TMainMenu> fMainMenu;
  std::unique_ptr<TBrowserCommands> fCommands;
  std::unique_ptr<TFrameCallbacks> fFrameCallbacks;
  std::unique_ptr<TWindowEventPorts> fEventPorts;
  std::unique_ptr<TWindowEvents> fEvents;
  std::unique_ptr<TEnumURLs> fPendingUrls;
  std::vector<std::unique_ptr<TFolderMenu>> fFolderMenus;
  TRemotePointerPanel* fPointer = nullptr;  // a child of the view frame
  QPointer<TSplashForm> fSplash;
  TShownBox fLastBox;
  QPointer<QMessageBox> fLastBoxWidget;
  QPointer<QMessageBox> fLimitBox;  // the project limit question while it shows
  QPointer<QMessageBox> fPaceBox;   // the refusal of posts sent too fast while it shows
  TModalState fModalState;
  TStartupFolders fFolders;
  TCommandLineFiles fCommandLineFiles;
  std::vector<QPointer<QWidget>> fExtraWindows;
  std::vector<int32_t> fSubscriptionOrder;
  std::string fBuildFailure;
  std::string fUserTitle;
  std::string fBannerFeed;
  int32_t fCurrentProjectId = 0;
  int fModalDepth = 0;
  int fStatusPanel5Width = 0;
  int fCollabIcon = 28;
  int fClipPadIcon = 34;
  int fSiteItemsGlyph = -1;
  bool fControlBarVisible = false;
  bool fJustInstalled = false;
  bool fSuspended = false;
  bool fClosing = false;
  bool fStartupContinued = false;
  bool fFindDialogHidden = false;
};
