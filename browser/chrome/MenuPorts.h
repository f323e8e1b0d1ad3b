// What the menu bar, its open rules and the browser commands need of the
// view frame and of the main window. The window answers with a snapshot of
// the state when a menu opens and carries out the calls; tests give a
// scripted state and record the calls.
#pragma once

#include <cstdint>
#include <string>

#include "ui/forms/FindOptions.h"

class QMenu;
class QWidget;
class TRVFindHelper;

// The view frame's current page, as its notifications and menus see it.
enum class TFrameTabKind { None = 0, Browser = 1, FirstPage = 2, Document = 3 };

// Bits of the frame's enabled (A) and supported (S) command masks.
namespace framecmd {
inline constexpr uint32_t kCut = 1u << 0, kCopy = 1u << 1, kPaste = 1u << 2, kSelectAll = 1u << 4;
inline constexpr uint32_t kPrint = 1u << 5, kPrintPreview = 1u << 6, kPageSetup = 1u << 7;
inline constexpr uint32_t kSaveAs = 1u << 9, kNewWindow = 1u << 11;
}  // namespace framecmd

// The tab's navigation flags (bit 0 forward, 1 back, 2 stop, 3 home, 4 refresh).
namespace navflag {
inline constexpr uint8_t kForward = 1, kBack = 2, kStop = 4, kHome = 8, kRefresh = 16;
}

// QueryCommandStatus's answer bit that enables a command item.
inline constexpr uint32_t kCommandStatusEnabled = 2;

struct TMenuFrameState {
  uint32_t EnabledCommands = 0;    // A
  uint32_t SupportedCommands = 0;  // S, which includes A
  TFrameTabKind TabKind = TFrameTabKind::None;
  int BrowserTabCount = 0;
  int FrameCount = 0;  // frame entries of the current browser tab's page
  bool SnippetsTabCurrent = false;
  bool SnippetsFramesetShown = false;
  bool Offline = false;
  int FontStep = 2;  // 0 smallest .. 4 largest
  bool ExplorerBarVisible = false;
  // Answers of QueryCommandStatus for the top document (0 without a browser tab).
  uint32_t EncodingStatus = 0, ViewSourceStatus = 0, PropertiesStatus = 0;
  // The current tab (0: none), its navigation flags, status text and URL.
  intptr_t CurrentTab = 0;
  uint8_t NavFlags = 0;
  std::string StatusText;
  std::string Url;
  int Section = 0;  // the first page's section showing
  // The tab strip: the current tab's index (0 is the first page) and count.
  int TabIndex = 0;
  int TabCount = 1;
  bool TabStripFocused = false;
};

// The find dialog's text and options.
struct TFindRequest {
  std::string Text;
  TFindOptions Options = foDown;
};

// A secondary window that may not exist yet.
enum class TWindowPresence { Missing, Hidden, Visible };

struct TMenuWindowState {
  bool ProjectCommandsEnabled = false;
  int32_t CurrentProjectId = 0;
  bool ProjectPagesOpen = false;
  TWindowPresence HistoryWindow = TWindowPresence::Missing;
  TWindowPresence SiteItemsWindow = TWindowPresence::Missing;
  bool StickyNotesShown = false;
  int ProtocolVersion = 0;  // 0 while not connected
  bool Administrator = false;
  bool ClientApi = false;
  // The Project Organizer: its Explorer-bar page (1 research .. 6), whether
  // the research pages show "Link Summary", and the find dialog's text.
  int ExplorerPage = 0;
  bool LinkSummaryShowing = false;
  bool FindTextPresent = false;
  bool MainWindowActive = true;
  // Something runs project exports ("Export Project..." is greyed without).
  bool ExportJobs = false;
};

// The view frame's commands the menus run.
struct IMenuFramePort {
  virtual ~IMenuFramePort() = default;
  virtual TMenuFrameState FrameState() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual void NormalRefresh() = 0;
  virtual void CompleteRefresh() = 0;
  virtual void GoIEHome(int mode) = 0;
  virtual void GoHome(int mode) = 0;
  virtual void GoUrl(const std::string& url, int mode, int siteType) = 0;
  virtual void NewWindow() = 0;
  virtual void CloseWindow() = 0;
  // On the current browser tab's page; `onWindow` runs it with no tab.
  virtual void ExecuteCommand(int command, bool onWindow) = 0;
  virtual void BuildEncodingMenu(QMenu* menu) = 0;
  virtual void SetWorkOffline(bool offline) = 0;
  virtual void ShowCorehallSection(int section) = 0;
  virtual void ShowOrganizerPane(int pane) = 0;
  virtual void ShowBrowserPage() = 0;
  virtual void SetNavButtons(uint8_t flags) = 0;
  virtual void FrameResize() = 0;
  virtual void ShowDocumentFind() = 0;  // the current document tab's find
  virtual void ActivateTab(int index) = 0;
  virtual void FocusTabStrip() = 0;
  // The first page's look-out bar steps to its next (1) or previous (-1) section.
  virtual void StepSection(int step) = 0;
  // True for the hosted browser control of a tab.
  virtual bool IsBrowserControl(const QWidget* widget) const = 0;
  // The word-processing control of a document tab, and its selection.
  virtual bool IsDocumentControl(const QWidget* widget) const = 0;
  virtual bool DocumentHasSelection() const = 0;
  // The address box (its edit part counts too).
  virtual bool IsAddressBox(const QWidget* widget) const = 0;
};

// The main window's calls the menus run.
struct IMenuWindowPort {
  virtual ~IMenuWindowPort() = default;
  virtual TMenuWindowState WindowState() const = 0;
  virtual void PostLogonCommand() = 0;  // 0x81A3 into the connection machine
  virtual void CloseMainWindow() = 0;
  virtual void BeginModalWait() = 0;
  virtual void EndModalWait() = 0;
  virtual void SetPageFontSize(int step) = 0;
  virtual void SetHideMode(bool hide) = 0;
  virtual bool HideMode() const = 0;
  virtual void AddBookmarkForPage(bool project) = 0;
  virtual void ToggleSiteItemsWindow() = 0;  // Domainsift
  // The user's security settings for the page engine, in their dialog.
  virtual void ShowSecuritySettings() = 0;
  virtual void SetExplorerBarItemVisible(int item, bool visible) = 0;
  virtual void FillToursMenu(QMenu* menu) = 0;  // the open project's tours
  virtual void ShowFindDialog() = 0;
  virtual TFindRequest FindDialogOptions() const = 0;
  // The find helper of the pane showing, null when there is none.
  virtual TRVFindHelper* PaneFindHelper() = 0;
  virtual std::string AddressText() const = 0;
  virtual std::string HomeSiteBase() const = 0;
  virtual std::string ProgramFolder() const = 0;
  virtual std::string DataFolder() const = 0;
  virtual void OpenFolder(const std::string& path) = 0;  // in the file manager
  virtual void RunMailClient(bool news) = 0;
  virtual void ShowHelpTopics() = 0;
  virtual void ShowHelpContext() = 0;
  // The start-up check asked for news, reporting also "nothing new".
  virtual void RequestLatestUpdates() = 0;
  virtual bool AutoUpdate() const = 0;
  virtual void SetAutoUpdate(bool on) = 0;
  // The status-bar text and repaint, and the hub (always last of a notification).
  virtual void SetStatusSecondaryText(const std::string& text) = 0;
  virtual void RepaintStatusBar() = 0;
  virtual void ShowCommentsFor(const std::string& url, bool project) = 0;
  virtual void RefreshPane() = 0;
  // Re-arbitrates the banner area; `clearSearchBar` first lets the web-search bar give way.
  virtual void ArbitrateBannerArea(bool clearSearchBar) = 0;
  virtual void KeywordWindowNotify(int code) = 0;
  virtual void TempHideSecondaryWindows(bool hide) = 0;
  virtual void FireHub(int code, intptr_t tab, const std::string& text) = 0;
};
