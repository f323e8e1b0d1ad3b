// The main window's calls into windows and services that come later. Each
// is one named placeholder that does nothing yet but say it was reached (to
// a recorder tests install); the window calling it needs no change when the
// real window fills it in. The comment above each group names who fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/SeamRecorder.h"

struct TStartupInfoEvents;
class TBrowserTabSheet;
struct TEnumSnippet;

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
inline void RefreshResearchStats() { Reached("RefreshResearchStats"); }

// ---- the banner area's panels that come with later windows ------------------------
// The keyword-analyzer picture and the web-search bar ("Keyword highlighting
// and find"); the banner image stays in their place until then.
inline void ShowAnalyzerPanel(bool shown) { Reached(shown ? "ShowAnalyzerPanel" : "HideAnalyzerPanel"); }
inline void ShowSearchBarPanel(bool shown) { Reached(shown ? "ShowSearchBarPanel" : "HideSearchBarPanel"); }

// ---- the Explorer bar of a browser tab -------------------------------------------
inline void ToggleExplorerBar(TBrowserTabSheet* tab) {
  Reached("ToggleExplorerBar");
  (void)tab;
}

// ---- the toolbar's Keywords and project-search buttons ------------------------
// The keyword finder window (shown and told the current tab changed).
inline void ShowKeywordWindow() { Reached("ShowKeywordWindow"); }

// ---- menus, options ------------------------------------------------------------
// The Explorer bar's items (3: resources).
inline void SetExplorerBarItemVisible(int item, bool visible) {
  Reached("SetExplorerBarItemVisible");
  (void)item, (void)visible;
}
// The keyword window follows the current tab (codes 193 to 195).
inline void KeywordWindowNotify(int code) {
  Reached("KeywordWindowNotify");
  (void)code;
}
// The keyword window ("Keyword highlighting and find") gives way while no
// browser tab is current, and comes back only when it was visible.
inline void TempHideKeywordWindow(bool hide) { Reached(hide ? "TempHideKeywordWindow" : "TempShowKeywordWindow"); }
// The main window's steps 18-20 of its deferred start-up.
inline void CreateAlarmSettings() { Reached("CreateAlarmSettings"); }
inline void RegisterDropTargets() { Reached("RegisterDropTargets"); }
inline void ShowTipOfDay() { Reached("ShowTipOfDay"); }
inline void ShowConfigSetupPage() { Reached("ShowConfigSetupPage"); }
// Whether the resource manager still downloads (a job in state 1).
inline bool ResourceDownloadInProgress() { return false; }

}  // namespace seam
