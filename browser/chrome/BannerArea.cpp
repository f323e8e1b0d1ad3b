/*
 * Turns a handful of independent wishes into the one thing the banner rectangle shows. A setter
 * changes its flag or the bar's visibility and then arbitrates, which recomputes the mode and
 * pushes visibility, timers and rotation to the port. Comments take a longer path: a URL and
 * project are chosen, the bookmark is looked up afresh, and the result decides the comments wish
 * before the arbitration. A pinned URL keeps page changes from replacing a bookmark chosen in a
 * list.
 */
#include "browser/chrome/BannerArea.h"

#include "core/debug.h"
#include "core/records/EnumBookmarks.h"

// The order of the tests is the precedence. With HintShown and CommentsShown both set the result
// is Analyzer; once the hint is cleared, Comments comes back because its flag was never touched.
TBannerMode BannerAreaMode(const TBannerFlags& flags) {
  if (!flags.ProjectCommandsEnabled) return TBannerMode::Banner;
  if (flags.SnippetShown) return TBannerMode::Snippet;
  if (flags.HintShown) return TBannerMode::Analyzer;
  if (flags.SearchBarShown) return TBannerMode::SearchBar;
  if (flags.CommentsShown) return TBannerMode::Comments;
  if (flags.StatusGraphShown) return TBannerMode::ResearchGraph;
  return TBannerMode::Banner;
}

void TBannerArea::Arbitrate() {
  fMode = BannerAreaMode(fFlags);
  // The request stays set until RefreshComments clears it, so an arbitration in between asks for
  // the focus again.
  const bool focus =
      fCommentsRequested && (fMode == TBannerMode::Comments || fMode == TBannerMode::Snippet);
  fPort.ShowBannerArea(fMode, fControlBarVisible, focus);
  // Both timers stop first, so that a mode shown again restarts its timer.
  fPort.KillTimer(kHintTimer);
  fPort.KillTimer(kStatusTimer);
  // With the bar hidden no hint timer runs; the wish then waits, and the arbitration that shows
  // the bar starts the 700 ms.
  if (fControlBarVisible && fMode == TBannerMode::Analyzer) fPort.SetTimer(kHintTimer, kHintTimerMs);
  if (fControlBarVisible && fMode == TBannerMode::ResearchGraph) {
    fPort.SetTimer(kStatusTimer, kStatusTimerMs);
    fPort.DrawResearchStatus();
  }
  fPort.SetBannerRotation(fControlBarVisible && fMode == TBannerMode::Banner);
}

void TBannerArea::SetProjectCommandsEnabled(bool on) {
  fFlags.ProjectCommandsEnabled = on;
  Arbitrate();
}

void TBannerArea::SetControlBarVisible(bool visible) {
  fControlBarVisible = visible;
  // DisplayComments leaves the wish off while the bar is hidden, so showing the bar restores it
  // from the bookmark still held.
  if (visible && fCommentsBookmark) fFlags.CommentsShown = true;
  Arbitrate();
}

void TBannerArea::ShowKeywordAnalyzer() {
  fFlags.HintShown = true;
  Arbitrate();
}

void TBannerArea::HideKeywordAnalyzer() {
  fFlags.HintShown = false;
  Arbitrate();
}

void TBannerArea::SetSearchBarShown(bool shown) {
  fFlags.SearchBarShown = shown;
  if (shown) fControlBarVisible = true;
  Arbitrate();
}

void TBannerArea::SetStatusGraphShown(bool shown) {
  fFlags.StatusGraphShown = shown;
  Arbitrate();
}

void TBannerArea::TimerTick(uintptr_t id) {
  // Hiding arbitrates and so kills the hint timer; a status tick only redraws and leaves its timer
  // alone.
  if (id == kHintTimer) HideKeywordAnalyzer();
  if (id == kStatusTimer) fPort.DrawResearchStatus();
}

void TBannerArea::ResearchStatsChanged() {
  if (fControlBarVisible && fMode == TBannerMode::ResearchGraph) fPort.DrawResearchStatus();
}

// ---- comments --------------------------------------------------------------

void TBannerArea::HideSnippet() {
  if (!fFlags.SnippetShown) return;
  fPort.ShowSnippetPage(0);
  fFlags.SnippetShown = false;
  Arbitrate();
}

void TBannerArea::ShowCommentsFor(const std::string& url, int32_t projectId) {
  HideSnippet();
  // A repeated request for the same page stops here, before the save and the lookup; changes to
  // the bookmark itself arrive through BookmarksChanged.
  if (projectId == fCommentsProject && url == fCommentsUrl) return;
  if (!fPinnedUrl.empty() && fPinnedUrl != url) return;
  DSA("New bookmark url=\"%s\"", url);
  // Must come before the bookmark, URL and project are replaced, while the pending text still
  // belongs to them.
  fPort.SavePendingComment();
  fCommentsBookmark = nullptr;
  fCommentsUrl = url;
  fCommentsProject = projectId;
  DisplayComments();
}

void TBannerArea::DisplayComments() {
  fCommentsBookmark = nullptr;
  fCommentsBookmarkId = 0;
  const bool known = fCommentsProject != 0 &&
                     (fCommentsProject == fPort.OpenProjectId() || fCommentsProject == fPort.ScrapbookProjectId());
  if (known && !fCommentsUrl.empty()) {
    const TCommentsLookup found = fPort.FindBookmark(fCommentsProject, fCommentsUrl);
    const TEnumBookmark* bookmark = found.Bookmark;
    if (bookmark && (bookmark->Status & kBookmarked) && !(bookmark->Status & kBookmarkMarked)) {
      fCommentsBookmark = bookmark;
      fCommentsBookmarkId = bookmark->Id;
      const std::string comment = bookmark->Comments.empty() ? std::string() : bookmark->Comments.front().Text;
      DSA("Displaying bookmark comment id=%d url=\"%s\" comment=\"%s\" ", bookmark->Id, bookmark->Url, comment);
      fPort.CommentsSetBookmark(fCommentsProject, *bookmark, found.ProjectLocked);
      fPort.CommentsSetKeywords(bookmark->Keywords + "+" + bookmark->AutoKeywords);
    }
  }
  fFlags.CommentsShown = fCommentsBookmark && fControlBarVisible;
  Arbitrate();
}

void TBannerArea::ShowCurrentPageComments() {
  const std::optional<std::string> url = fPort.CurrentBrowserUrl();
  if (url)
    ShowCommentsFor(*url, fPort.OpenProjectId());
  else
    ShowCommentsFor({}, 0);
}

void TBannerArea::BookmarkSelected(const TEnumBookmark* bookmark) {
  // The old pin goes first, or ShowCommentsFor would refuse the new URL.
  fPinnedUrl.clear();
  if (bookmark) {
    fCommentsRequested = true;
    fPinnedUrl = bookmark->Url;
    ShowCommentsFor(bookmark->Url, fPort.OpenProjectId());
    fPort.CommentsSetExpanded(true);
  } else {
    ShowCurrentPageComments();
    fPort.CommentsSetExpanded(false);
  }
}

void TBannerArea::SnippetSelected(intptr_t snippet) {
  fPort.ShowSnippetPage(snippet);
  fFlags.SnippetShown = snippet != 0;
  Arbitrate();
  if (!snippet) {
    if (const std::optional<std::string> url = fPort.CurrentBrowserUrl()) ShowCommentsFor(*url, fPort.OpenProjectId());
  }
}

void TBannerArea::RefreshComments() {
  if (!fCommentsRequested) return;
  fCommentsRequested = false;
  fPinnedUrl.clear();
  fPort.CommentsSetExpanded(false);
  ShowCurrentPageComments();
}

void TBannerArea::BookmarksChanged(bool knownCollection, int32_t code, const TEnumBookmark* bookmark) {
  // The change kind is the second byte: 0x0100 gives 1 and passes, 0x0300 gives 3 and is ignored.
  const int32_t change = (code >> 8) & 0xFF;  // added, updated, deleted
  if (!knownCollection || !bookmark || change > 0x02) return;
  // The URL catches a bookmark just added for the page, when no id is held yet; the id catches one
  // whose URL was edited.
  const bool shown = (fCommentsBookmarkId != 0 && bookmark->Id == fCommentsBookmarkId) || bookmark->Url == fCommentsUrl;
  if (shown) DisplayComments();
}

void TBannerArea::CurrentPageChanged() { ShowCurrentPageComments(); }
