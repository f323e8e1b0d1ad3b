// The main window's calls into windows and services that come later. Each
// is one named placeholder that does nothing yet but say it was reached (to
// a recorder tests install); the window calling it needs no change when the
// real window fills it in. The comment above each group names who fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/SeamRecorder.h"

class QMenu;
class TRVFindHelper;
struct TStartupInfoEvents;
class TBrowserTabSheet;
struct TEnumSnippet;
struct TEnumResource;

namespace seam {

// ---- wizards, projects, import, site items ---------------------------------
inline void CreateSecondaryWindows() { Reached("CreateSecondaryWindows"); }  // collab, download status, clip pad
// The windows of a logon that later issues build, each freed at close.
inline void FreeFindWindows() { Reached("FreeFindWindows"); }
inline void FreeTodoWindow() { Reached("FreeTodoWindow"); }

// ---- snippet box, snippets, briefcase ---------------------------------------
// The snippet properties dialog ("Snippets"): true on OK, never yet.
inline bool EditSnippetProperties(const TEnumSnippet& snippet) {
  Reached("EditSnippetProperties");
  (void)snippet;
  return false;
}
inline void CreateSnippetManager(const std::string& folder) {
  Reached("CreateSnippetManager");
  (void)folder;
}
// The snippet box shows a snippet, and adds one from text dropped on the
// Explorer bar ("Snippets").
inline void ShowSnippetInBox(const TEnumSnippet& snippet) {
  Reached("ShowSnippetInBox");
  (void)snippet;
}
inline void AddSnippetContent(int32_t projectId, int32_t categoryId) {
  Reached("AddSnippetContent");
  (void)projectId, (void)categoryId;
}
inline void SnippetBoxEvent(int32_t code, intptr_t data) {
  Reached("SnippetBoxEvent");
  (void)code, (void)data;
}
inline void FreeBriefcaseWindow() { Reached("FreeBriefcaseWindow"); }

// ---- start-up check, banners, link checker, search proxy -------------------
// The check gets the window's answers to its events.
inline void CreateStartupInfoCheck(const TStartupInfoEvents& events) {
  Reached("CreateStartupInfoCheck");
  (void)events;
}
inline void CreateBannerManager(const std::string& cacheFile, const std::string& folder) {
  Reached("CreateBannerManager");
  (void)cacheFile, (void)folder;
}
inline void StartBannerManager() { Reached("StartBannerManager"); }
inline void BannerListUrl(const std::string& url) {
  Reached("BannerListUrl");
  (void)url;
}
inline void BannerEnable(int value) {
  Reached("BannerEnable");
  (void)value;
}
// Whether the banner area shows the banner (rotation runs) or another page.
inline void SetBannerRotation(bool rotate) { Reached(rotate ? "BannerRotationOn" : "BannerRotationOff"); }
inline void CreateLinkChecker() { Reached("CreateLinkChecker"); }
inline void SearchSettingsChanged() { Reached("SearchSettingsChanged"); }
// The download progress window of the update; true when it ended with OK
// (never, until the window exists: the download stops).
inline bool ShowDownloadProgress() {
  Reached("ShowDownloadProgress");
  return false;
}
inline void CloseDownloadProgress() { Reached("CloseDownloadProgress"); }
inline void DownloadProgress(int64_t done, int64_t total) {
  Reached("DownloadProgress");
  (void)done, (void)total;
}
inline void DownloadStatusText(const std::string& text) {
  Reached("DownloadStatusText");
  (void)text;
}

// ---- mail, sticky notes, collaboration -------------------------------------
inline void CreateStickyManager() { Reached("CreateStickyManager"); }
inline void ShowStickyNotes(bool show) { Reached(show ? "ShowStickyNotes" : "HideStickyNotes"); }
// The collaboration window's count of waiting items.
inline int CollabWaitingItems() {
  Reached("CollabWaitingItems");
  return 0;
}

// The daily request of the start-up check (quiet: no "no updates" message).
inline void RequestStartupInfo(const std::string& statusUrl) {
  Reached("RequestStartupInfo");
  (void)statusUrl;
}

// ---- the project panes ---------------------------------------------------------
// Yes to a project limit question: the pane whose old entries may go.
inline void ShowDeleteOldEntries(int32_t code) {
  Reached(code == 2202 ? "ShowNavHistoryDeleteUrls" : "ShowResearchDeleteOldEntries");
}
inline void RefreshResearchStats() { Reached("RefreshResearchStats"); }
// The resources view selects the first resource of a category.
inline void SelectResourceCategory(int32_t categoryId) {
  Reached("SelectResourceCategory");
  (void)categoryId;
}

// ---- the banner area's panels that come with later windows ------------------------
// The keyword-analyzer picture and the web-search bar ("Keyword highlighting
// and find"); the banner image stays in their place until then.
inline void ShowAnalyzerPanel(bool shown) { Reached(shown ? "ShowAnalyzerPanel" : "HideAnalyzerPanel"); }
inline void ShowSearchBarPanel(bool shown) { Reached(shown ? "ShowSearchBarPanel" : "HideSearchBarPanel"); }

// ---- the resource manager ("Project export and import jobs") ------------------------
// A resource downloaded and opened (mode 1: read-only).
inline void DownloadAndView(int32_t projectId, const TEnumResource& resource, int mode, int flags) {
  Reached("DownloadAndView");
  (void)projectId, (void)resource, (void)mode, (void)flags;
}

// ---- the Explorer bar's tree menus ------------------------------------------------
// The menu of a branch of the Explorer bar's trees (0 project bookmarks,
// 1 project snippets, 2 project resources, 3 tours, 4 navigation history,
// 5 scrapbook bookmarks): copies of the pane menus, which come next. No menu yet.
inline QMenu* ExplorerTreeMenu(int kind) {
  static const char* const kNames[] = {"ExplorerBookmarksMenu", "ExplorerSnippetsMenu", "ExplorerResourcesMenu",
                                       "ExplorerToursMenu",     "ExplorerNavigationMenu", "ExplorerScrapbookMenu"};
  if (kind >= 0 && kind < 6) Reached(kNames[kind]);
  return nullptr;
}

// ---- the toolbar's Keywords and project-search buttons ------------------------
// The keyword finder window (shown and told the current tab changed).
inline void ShowKeywordWindow() { Reached("ShowKeywordWindow"); }

// ---- menus, options ------------------------------------------------------------
// The Project menu's "Add to Tour" fills with the open project's tours.
inline void FillToursMenu(QMenu* menu) {
  Reached("FillToursMenu");
  (void)menu;
}
// The Project Organizer's find dialog and the find helper of the pane showing.
inline void ShowFindDialog() { Reached("ShowFindDialog"); }
inline TRVFindHelper* PaneFindHelper() {
  Reached("PaneFindHelper");
  return nullptr;
}
// The keyword window follows the current tab (codes 193 to 195).
inline void KeywordWindowNotify(int code) {
  Reached("KeywordWindowNotify");
  (void)code;
}
// The keyword window ("Keyword highlighting and find") gives way while no
// browser tab is current, and comes back only when it was visible.
inline void TempHideKeywordWindow(bool hide) { Reached(hide ? "TempHideKeywordWindow" : "TempShowKeywordWindow"); }
// The pane showing on the first page refreshes (its section).
inline void RefreshPane(int section) {
  Reached("RefreshPane");
  (void)section;
}
// The main window's steps 18-20 of its deferred start-up.
inline void CreateAlarmSettings() { Reached("CreateAlarmSettings"); }
inline void RegisterDropTargets() { Reached("RegisterDropTargets"); }
inline void ShowTipOfDay() { Reached("ShowTipOfDay"); }
inline void ShowConfigSetupPage() { Reached("ShowConfigSetupPage"); }
// Whether the resource manager still downloads (a job in state 1).
inline bool ResourceDownloadInProgress() { return false; }

}  // namespace seam
