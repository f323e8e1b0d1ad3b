/*
 * Turns links, page bookmarks and drops into calls on the callbacks in fDeps: the editor for a
 * single bookmark, the import and upload callbacks for files. Lookups by URL go through
 * OpenProjectBookmark, which reads the client's bookmarks of the current project. EditPageBookmark
 * works on the URL that SetPageBookmarkUrl stored, so that call has to come first.
 */
#include "browser/services/BookmarkServices.h"

#include "core/TextUtils.h"
#include "rpc/BrowserClient.h"
#include "ui/dragdrop/DropTarget.h"

TBookmarkServices::TBookmarkServices(TDeps deps) : fDeps(std::move(deps)) {}

bool TBookmarkServices::AddBookmarkFromFrame(int32_t projectId, const std::string& url, const std::string& title,
                                             int32_t categoryId) {
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = title;
  bookmark.CategoryId = categoryId;
  bookmark.RatingUnknown = 1;
  return fDeps.Editor(projectId, bookmark, true, false, kCurrentProjectCaption, nullptr);
}

// Gives null when the client has no list for the project, the URL is empty or no entry matches.
// The row belongs to the client's list, so a caller must not hold it across anything that may
// change that list.
const TEnumBookmark* TBookmarkServices::OpenProjectBookmark(const std::string& url) const {
  const TEnumBookmarks2* bookmarks = fDeps.Client.Bookmarks.Peek(fDeps.Client.CurrentProjectId);
  if (!bookmarks || url.empty()) return nullptr;
  const int at = bookmarks->IndexOfURL(url);
  return at < 0 ? nullptr : bookmarks->GetItem(at);
}

const TEnumBookmark* TBookmarkServices::CommentedBookmark(const std::string& url) const {
  const TEnumBookmark* bookmark = OpenProjectBookmark(url);
  // Both status bits count: kBookmarked must be set and kBookmarkMarked clear, so a row with both
  // is refused.
  if (!bookmark || !(bookmark->Status & kBookmarked) || (bookmark->Status & kBookmarkMarked)) return nullptr;
  return bookmark;
}

bool TBookmarkServices::EditPageBookmark() {
  if (fPageBookmarkUrl.empty()) return false;
  const TEnumBookmark* bookmark = OpenProjectBookmark(fPageBookmarkUrl);
  if (!bookmark) return false;
  // The dialog may outlive the row (a replica change while it shows).
  const TEnumBookmark copy = *bookmark;
  return fDeps.Editor(fDeps.Client.CurrentProjectId, copy, false, false, kCurrentProjectCaption, nullptr);
}

std::string TBookmarkServices::BookmarkCommentsHint(const std::string& url) const {
  const TEnumBookmark* bookmark = OpenProjectBookmark(url);
  if (!bookmark) return {};
  // Trimmed before the test, so that comments of nothing but blanks give no hint.
  const std::string comments = Trim(bookmark->GetCommentsText());
  return comments.empty() ? std::string() : "Bookmark Comments: " + comments;
}

void TBookmarkServices::DropDelivered(std::unique_ptr<TDropTargetData> drop) {
  if (!drop) return;
  const uint8_t pane = drop->TargetKind;
  const bool onBookmarks = pane == kDropOnProjectBookmarks || pane == kDropOnScrapbook;
  // Text wins over files on the two bookmark panes; on any other pane text is ignored and files
  // are still looked at.
  if (onBookmarks && !drop->Text.empty()) {
    TEnumBookmark bookmark;
    bookmark.Url = drop->Text;
    bookmark.Description = drop->Text;
    bookmark.CategoryId = drop->CategoryId;
    bookmark.RatingUnknown = 1;
    const bool scrapbook = pane == kDropOnScrapbook;
    int32_t chosen = drop->TargetId;
    fDeps.Editor(drop->TargetId, bookmark, true, scrapbook, scrapbook ? kScrapbookCaption : kCurrentProjectCaption,
                 scrapbook ? &chosen : nullptr);
  } else if (!drop->Files.empty()) {
    if (onBookmarks && fDeps.ImportBookmarkFiles)
      fDeps.ImportBookmarkFiles(drop->Files, pane, drop->TargetId, drop->CategoryId);
    else if (pane == kDropOnResources && fDeps.UploadDroppedFiles)
      fDeps.UploadDroppedFiles(drop->Files, drop->TargetId, drop->CategoryId);
  }
}
