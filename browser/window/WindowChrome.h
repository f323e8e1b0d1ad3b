// The main window's chrome, bound into the window: the control bar along
// the top (project, user, banner area, trail buttons, to-do button, clocks,
// charge and meter), the project panes in a dock on the left, the status
// bar with its seven panels at the bottom, the clip pad, the to-do counter
// and reminders, and the Windows menu's numbering. The view frame owns the
// central widget; nothing here touches it.
//
// The window owns one, made while the window is built; ClientReady binds
// what needs the client (clip pad, task list, reminders) once start-up has
// made it. Every later window the chrome would open goes through the
// window's placeholders.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "browser/chrome/BannerArea.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/window/ToDoPorts.h"
#include "core/records/UserSettings.h"

class QMenu;
class QTabWidget;
class QWidget;
class QToolBar;
class TAlarmSettings;
class TBookmarkComments;
class TBrowserForm;
class TBrowserClient;
class TCaptionPageControl;
class TSearchProxy;
class TControlBarFrame;
class TSnippetPreview;
class TStickyManager;
class TTextPadForm;
class TToDoReminders;
class TWebStatusBar;
class TWindowsMenu;

class TWindowChrome : public IStatusPanelsHost,
                      public IToDoPort,
                      public IToDoWindowFactory,
                      public IBannerAreaPort {
 public:
  explicit TWindowChrome(TBrowserForm& window);
  ~TWindowChrome() override;
  TWindowChrome(const TWindowChrome&) = delete;
  TWindowChrome& operator=(const TWindowChrome&) = delete;

  // Start-up made the client: the clip pad, the task list and reminders.
  void ClientReady();
  // A user logged on: his tasks are followed (counter, reminders).
  void SessionStarted();

  TControlBarFrame& ControlBar() const { return *fControlBar; }
  QToolBar& ControlBarArea() const { return *fControlBarArea; }
  TWebStatusBar& StatusBar() const { return *fStatusBar; }
  TBrowserStatusPanels& Panels() const { return *fPanels; }
  TTextPadForm* ClipPad() const;
  TToDoReminders* Reminders() const { return fReminders.get(); }
  TBannerArea& Banner() { return fBanner; }
  TWindowsMenu& WindowsMenu() const { return *fWindowsMenu; }
  QMenu& WindowsMenuWidget() const { return *fWindowsMenuWidget; }
  const TAlarmSettingsDB& AlarmSettings() const { return fAlarms; }
  // The snippet preview panel of the banner area; null until a snippet was
  // shown on a window with a web engine.
  TSnippetPreview* SnippetPreview() const { return fSnippetPreview; }
  // The banner area has the preview panel up (also while the control bar,
  // and so the panel, is hidden).
  bool SnippetPreviewVisible() const;
  // The bookmark comments frame over the banner's place; null until the
  // client exists.
  TBookmarkComments* Comments() const { return fComments; }

  // ---- the window's calls ----
  void SetUserTitle(const std::string& title);
  void EnableUserTitle(bool enabled);
  void SetUserName(const std::string& fullName);
  void SetCostTitle(const std::string& currency);
  // The wall clock jumped: the clocks stop until the session is active again.
  void StopClocks();
  // The window is minimised (false) or shown again: the clip pad follows.
  void ShowClipPad(bool show);
  void SaveClipPadIfChanged();
  // The collaboration icon and server build may have changed.
  void RepaintStatusBar();
  void FreeChromeWindows();
  void ResetControlBar();
  void ClearSessionMarks();
  void RefreshTodoCounter();
  // The user's alarm settings live on the window timers (start-up step
  // 18); logon loads them, log-off clears them.
  void CreateAlarmSettings();
  TAlarmSettings* Alarms() const { return fAlarmSettings.get(); }
  void LoadAlarmSettings(const TAlarmSettingsDB& alarms);
  void ResetAlarmSettings();
  // "Alarm Settings for %s" (the control bar's clock, "&Alarm Settings..."):
  // a change is stored on the server.
  void EditAlarmSettings();
  // "My To-Do Tasks" on the page last shown.
  void ViewToDoList();
  // The sticky notes (start-up step 11): their start point is the banner's
  // screen corner the first time, then what the settings keep.
  void CreateStickyManager();
  void PlaceStickyStart();
  TStickyManager* StickyNotes() const { return fStickyNotes.get(); }
  // Hidden with the window when it is minimised, shown when it comes back.
  void ShowStickyNotes(bool show);
  // The user's option (hub 143) switches the notes on or off.
  void EnableStickyNotes(bool on);
  // "Sticky Notes": switches them and stores the option with the user's
  // record on servers that keep it.
  void ToggleStickyNotes();
  // Log-off: the next note goes to the start point again.
  void ResetStickyNotePlacement();
  // Log-off: an open "My To-Do Tasks" ends as its Cancel ends it.
  void CancelToDoList();
  // Message 0x080E: the corner and stretching panels' widths.
  void UpdateStatusPanelWidths();
  // Timers the chrome runs on the window timers (the banner area's).
  bool TimerTick(uintptr_t id);
  // Hub events the chrome answers.
  void TasksEvent(int32_t code, intptr_t data, const std::string& text);
  void TaskOverdueEvent(int32_t code, intptr_t data, const std::string& text);
  void BookmarksEvent(void* sender, int32_t code, intptr_t data);
  // The window's caption ("%s - %s", or the product alone).
  void SetCaption(const std::string& text);

  // ---- the project switch's calls ----
  void ResetProjectClock();
  void ClockTotals(double& totalActive, double& totalPaused, double& visitActive) const;
  void SetClockCounters(double totalPaused, double totalActive);
  void ShowProjectTitle(const std::string& name, const std::string& path, int folderKind);
  void ResetProjectChrome();
  void EnableProjectCommands(bool on);
  // The controls that act on the open project and take no input without
  // one: the view frame's picture panels, Explorer bar, section pages and
  // project-properties button, the snippet box and the control bar's
  // project title (also switched off as the window is made).
  void EnableProjectControls(bool on);
  void SetStatusText(const std::string& text);
  // The current browser tab's status text under the application hint (panel 2).
  void SetStatusSecondaryText(const std::string& text);
  void ActivityChanged(bool active);
  void SetSecondHandColour(uint32_t bgr);
  // What timer 1 uploads: this visit's active time and the paused time (days).
  double ClockActiveTime() const;
  double ClockPausedTime() const;
  void UpdateToDoCounter();
  void ShowPendingOutstandingTasks();

  // ---- IStatusPanelsHost ----
  // The view frame's settings (the user's record).
  bool UsesEngineSecurityDefaults() const override;
  QString CurrentPageAge() const override { return {}; }

  // ---- IToDoPort ----
  IBrowserClient* Client() override;
  TEnumUser* LoggedOnUser() override;
  TEnumTasks2* Tasks() override;
  const TEnumUsers* Users() override;
  const TPermUserGroups* Memberships() override;
  int32_t OpenProjectId() override;
  int32_t ToDoListProjectId() override;
  void BeginModalWait() override;
  void EndModalWait() override;
  void SetToDoCaption(const std::string& caption) override;
  void SetToDoFontColor(const QColor& color) override;
  void SetToDoGlyph(int image) override;
  TBeeper* Beeper() override;
  IToDoWindowFactory& ToDoWindows() override { return *this; }
  std::unique_ptr<IToDoListWindow> CreateToDoList(int32_t projectId) override;
  std::unique_ptr<ILateTasksWindow> CreateLateTasks() override;

  // ---- IBannerAreaPort ----
  int32_t OpenProjectId() const override;
  // The logged-on user's Scrapbook project; 0 logged off.
  int32_t ScrapbookProjectId() const override;
  TCommentsLookup FindBookmark(int32_t projectId, const std::string& url) override;
  std::optional<std::string> CurrentBrowserUrl() const override;
  void ShowBannerArea(TBannerMode mode, bool controlBarVisible, bool focus) override;
  void DrawResearchStatus() override;
  void SetBannerRotation(bool rotate) override;
  void SetTimer(uintptr_t id, int intervalMs) override;
  void KillTimer(uintptr_t id) override;
  void SavePendingComment() override;
  void CommentsSetBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool locked) override;
  void CommentsSetKeywords(const std::string& keywords) override;
  void CommentsSetExpanded(bool expanded) override;
  void ShowSnippetPage(intptr_t snippet) override;

  // The clip pad, for servers that keep one ("ClipPad..." and its panel).
  void OpenClipPad();

  // The web-search bar in the banner area (made hidden at window creation);
  // its searches open in the view frame. Null before it is made.
  void CreateSearchBar();
  TSearchProxy* SearchBar() const { return fSearchProxy; }
  TCaptionPageControl* SearchPages() const { return fSearchPages; }
  // The WebSearch command: the bar shows or gives way; a hidden control bar shows.
  void ToggleWebSearch();

 private:
  void BuildControlBar();
  void BuildStatusBar();
  void StatusBarClicked(Qt::MouseButton button, QPoint pos);
  void UpdateCost();
  void BuildComments(TBrowserClient& client);
  // The comments frame lies over the banner's place, at the control bar's
  // top, as wide as the banner; its height is its own (it expands downwards
  // over the page).
  void PlaceComments();
  void ReserveBannerRoom(bool comments);

  TBrowserForm& fWindow;
  QToolBar* fControlBarArea = nullptr;
  TControlBarFrame* fControlBar = nullptr;
  TWebStatusBar* fStatusBar = nullptr;
  std::unique_ptr<TBrowserStatusPanels> fPanels;
  QPointer<TTextPadForm> fClipPad;
  bool fClipPadWasVisible = false;
  std::unique_ptr<TToDoReminders> fReminders;
  std::unique_ptr<TAlarmSettings> fAlarmSettings;
  std::unique_ptr<TStickyManager> fStickyNotes;
  TBannerArea fBanner{*this};
  TSnippetPreview* fSnippetPreview = nullptr;
  TCaptionPageControl* fSearchPages = nullptr;
  TSearchProxy* fSearchProxy = nullptr;  // owned by its page control
  TBookmarkComments* fComments = nullptr;
  std::unique_ptr<QObject> fCommentsPlacer;
  bool fReservingRoom = false;
  int fRoomForBarWidth = -1;  // the bar's width the banner's room was measured for; -1 none
  QMenu* fWindowsMenuWidget = nullptr;
  std::unique_ptr<TWindowsMenu> fWindowsMenu;
  TAlarmSettingsDB fAlarms;
  bool fProjectOpen = false;
};
