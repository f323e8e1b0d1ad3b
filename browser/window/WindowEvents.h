// The main window's answers to the hub's tab, user, user-GUI and
// resource-job events (the remote pointer's own sums live beside its panel), apart from the Windows menu (whose numbering
// belongs to the chrome's menu routine).
#pragma once

#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>

#include "browser/chrome/MenuPorts.h"

// Trimmed, with every "&" doubled; "(Empty)" when nothing is left.
std::string MenuCaptionOf(const std::string& text);

// The window caption for the current tab: the page title (the URL when
// the title is empty) of a browser tab, the document's title, none for the
// first page; nullopt (no change) for any other tab.
struct TTabCaptionSource {
  TFrameTabKind Kind = TFrameTabKind::None;
  bool Current = false;
  std::string Title, Url;
};
std::optional<std::string> WindowCaptionFor(const TTabCaptionSource& tab);
// The tab's text in the Windows menu: title (or URL), document title, or "(Untitled)".
std::string WindowsItemTextFor(const TTabCaptionSource& tab);

// The status bar's secure-page icon: 16 pixels for an "https:" address of
// the current browser tab (any case), else 0.
int SecureIconWidth(TFrameTabKind kind, const std::string& url);

// The newly current tab, as the active-tab event sees it.
struct TActiveTab {
  intptr_t Tab = 0;
  TFrameTabKind Kind = TFrameTabKind::None;
  std::string Title, Url;
  bool Busy = false;
  int FrameCount = 0;
  bool HasOwnMenu = false;  // a document tab with a menu of its own
};

// What the user, GUI and job events need of the window.
struct IWindowEventPort {
  virtual ~IWindowEventPort() = default;
  virtual int32_t LoggedOnUserId() const = 0;
  virtual int ProtocolVersion() const = 0;
  virtual void ShowLastModified() = 0;
  virtual void AssignUserRecord(intptr_t user) = 0;  // into the client's record
  virtual void ShowUserName() = 0;
  virtual void ApplyInactivityTimeout() = 0;
  virtual void ApplyTabFont() = 0;
  virtual void SetStickyNotesEnabled(bool on) = 0;
  virtual bool StickyOptionOn(intptr_t user) const = 0;
  virtual void FireHub(int code, intptr_t data) = 0;
  // The GUI record: loaded mark, assignment, column layouts, view flags,
  // security settings, status bar and page font size of every browser tab.
  virtual void SetUserGuiLoaded() = 0;
  virtual void AssignGuiRecord(intptr_t record) = 0;
  virtual void LoadColumnProps(int view, int text) = 0;
  virtual void ApplyViewFlag(int flag) = 0;
  virtual void LoadSecuritySettings() = 0;
  virtual void RepaintStatusBar() = 0;
  virtual void ApplyPageFontSizeToTabs() = 0;
  // Resource jobs: only jobs the resource manager still has, with a resource.
  virtual bool JobAlive(intptr_t job) const = 0;
  virtual bool JobForOutsideProgram(intptr_t job) const = 0;
  virtual void EditDocPage(intptr_t job) = 0;
  virtual void ResourceJobOpened(intptr_t job, int kind) = 0;
  virtual void ActivateResourceTab(intptr_t job) = 0;
  virtual void ResourceJobReopen(intptr_t job) = 0;
  // The active tab's surroundings.
  virtual void AttachSnippetBox(intptr_t browserTab) = 0;  // 0 detaches
  virtual void ArbitrateBannerArea(bool clearSearchBar) = 0;
  virtual void CloseFindDialog() = 0;
  virtual void SetUrlButtonEnabled(bool enabled) = 0;
  virtual void SetTrailButtonDown(bool down) = 0;
  virtual bool HistoryWindowVisible() const = 0;
  virtual void SetPageItemsEnabled(bool enabled) = 0;  // Encoding, View Source, Properties
  virtual void ShowUrlImage(const std::string& url) = 0;
  virtual void SetStatusGraphShown(bool shown) = 0;
  virtual bool ClientAndProjectOpen() const = 0;
  virtual void SiteItemsFrame(intptr_t tab) = 0;  // 0: no frame
  virtual void FindSiteItems(const std::string& url) = 0;
  // true when the bar changed (it is replaced only when it differs).
  virtual bool UseMainMenuOf(intptr_t documentTab) = 0;  // 0: the window's own
  virtual void SetCaption(const std::string& title) = 0;
  virtual void ShowSecureIcon(int width) = 0;
  virtual void CheckWindowsItem(intptr_t tab) = 0;
  // The tab's Windows-menu item gets "&<its number> <text>".
  virtual void SetWindowsItemText(intptr_t tab, const std::string& text) = 0;
  // The document tabs that show a project page.
  virtual void SetProjectPage(intptr_t documentTab, bool isProjectPage) = 0;
  // Resources: the start-page setting, the project's documents, the pane.
  virtual int StartPageSetting() const = 0;
  virtual void OpenProjectDocuments(int mode) = 0;
  virtual void ShowResourcesPane(bool on) = 0;
};

// The views whose column layouts the GUI record holds, in the order its texts are applied.
enum TLayoutView { lvProjectBookmarks, lvLinkSummary, lvNavHistory, lvScrapbook, lvResources, lvWhatsNew, lvSnippets };

class TWindowEvents {
 public:
  explicit TWindowEvents(IWindowEventPort& port) : fPort(port) {}
  void UsersEvent(int subCode, intptr_t user, int32_t userId);
  void UserGuiEvent(int subCode, intptr_t record);
  void ResourceEditEvent(int subCode, intptr_t job, int kind);
  void ActiveTabEvent(const TActiveTab& tab);
  // A tab's caption or URL changed; `current` when it is the current tab.
  void TabCaptionEvent(const TActiveTab& tab, bool current, bool projectPage);
  // The open project's resources are complete (sub-code 0x0F of its collection).
  void ResourcesEvent(bool fromOpenProject, int subCode);

 private:
  IWindowEventPort& fPort;
};
