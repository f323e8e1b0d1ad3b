// The main window's bookmark services for the view frame, the panes and
// drops: a bookmark made from a link of a frame, the commented bookmark of
// the page under the context menu, and what a drop on a pane delivers
// (message 0x0817): a URL becomes a new bookmark through the bookmark
// properties dialog, files are imported as bookmarks or uploaded as
// resources. GUI thread only; the client outlives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/viewer/PageBookmarks.h"

class TBrowserClient;
struct TDropTargetData;

constexpr const char* kCurrentProjectCaption = "Current Project";
constexpr const char* kScrapbookCaption = "Scrapbook/Other Project";

// The Explorer-bar pages a drop can land on.
enum : uint8_t { kDropOnProjectBookmarks = 2, kDropOnResources = 4, kDropOnScrapbook = 6 };

class TBookmarkServices {
 public:
  struct TDeps {
    TBrowserClient& Client;
    // The bookmark properties dialog (as TPageBookmarks::TEditor).
    TPageBookmarks::TEditor Editor;
    // Dropped files: imported as bookmarks into a pane's project (into the
    // category dropped on, -1: none), or uploaded as resources of the project.
    std::function<void(const std::vector<std::string>& files, uint8_t pane, int32_t projectId, int32_t categoryId)>
        ImportBookmarkFiles;
    std::function<void(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId)>
        UploadDroppedFiles;
  };

  explicit TBookmarkServices(TDeps deps);

  // A new bookmark (URL, title, category) edited as new for the project.
  bool AddBookmarkFromFrame(int32_t projectId, const std::string& url, const std::string& title, int32_t categoryId);

  // The page context menu remembers the commented bookmark of its page;
  // EditPageBookmark edits it in the open project.
  void SetPageBookmarkUrl(const std::string& url) { fPageBookmarkUrl = url; }
  const std::string& PageBookmarkUrl() const { return fPageBookmarkUrl; }
  bool EditPageBookmark();
  // The bookmark of the open project with this URL that carries comments
  // and is not marked for deletion; null when none.
  const TEnumBookmark* CommentedBookmark(const std::string& url) const;
  // "Bookmark Comments: " and the trimmed comments of the open project's
  // bookmark with exactly this URL; empty without one or without comments.
  std::string BookmarkCommentsHint(const std::string& url) const;

  // Message 0x0817: the drop record is freed in every case.
  void DropDelivered(std::unique_ptr<TDropTargetData> drop);

 private:
  const TEnumBookmark* OpenProjectBookmark(const std::string& url) const;

  TDeps fDeps;
  std::string fPageBookmarkUrl;
};
