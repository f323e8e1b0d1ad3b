// IPaneOperations: what the Project Organizer's panes (and later the
// Explorer bar's trees) do to the items a user selected: open, delete,
// transfer, lock, properties, tasks. A caller passes a pane's selection or
// current line as records it keeps owning; the operations never know which
// pane or tree the records came from. Every operation checks its own
// preconditions (no record, empty list, rights, author lock, the server's
// protocol version) and answers a refusal with a message box, so a menu
// handler only picks the records and calls.
//
// Records are read during the call only. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/adapters/ProjectItem.h"

class TEnumBookmark;
class TEnumProject;
class TProjectCategories;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;

using TBookmarkList = std::vector<const TEnumBookmark*>;
using TResourceList = std::vector<const TEnumResource*>;
using TSnippetList = std::vector<const TEnumSnippet*>;
using TUrlList = std::vector<const TEnumUrl*>;

// The category entry that asks for a (possibly new) category first.
constexpr int32_t kAskForCategory = -1;

class IPaneOperations {
 public:
  virtual ~IPaneOperations() = default;

  // ---- what the callers pass ----------------------------------------------
  // The open project's record (null when none), the Scrapbook's record (null
  // before logon), the open project's categories, and the project that
  // receives "Any User/Workgroup" tasks (the server configuration's
  // community project).
  virtual const TEnumProject* CurrentProject() const = 0;
  virtual const TEnumProject* ScrapbookProject() const = 0;
  virtual const TProjectCategories* CurrentCategories() const = 0;
  virtual int32_t CommunityProjectId() const = 0;

  // ---- opening ------------------------------------------------------------
  // mode 0 current tab, 1 new tab, 2 send to a new tab; other modes do nothing.
  virtual void OpenUrlInMode(int mode, const std::string& url, uint8_t siteType) = 0;
  // Null: "A bookmark must be selected first".
  virtual void OpenBookmark(int mode, const TEnumBookmark* bookmark) = 0;

  // ---- bookmarks ----------------------------------------------------------
  // Rights, administrator/personal question, author lock, then the delete.
  virtual void DeleteBookmarks(const TEnumProject* project, const TBookmarkList& list) = 0;
  // The Scrapbook pane's delete: one question, every selected id, no checks.
  virtual void DeleteScrapbookBookmarks(int32_t projectId, const TBookmarkList& list) = 0;
  // The open project's unbookmarked entries older than a number of days
  // (Bookmarks' "Delete old bookmarks...", Link Summary's "Delete old entries...").
  virtual void DeleteOldBookmarks() = 0;
  // Null bookmark: the project's categories dialog; else the bookmark
  // dialog with "Edit bookmark for <caption>". projectId may change.
  virtual void EditBookmarkProperties(int32_t& projectId, const std::string& caption,
                                      const TEnumBookmark* bookmark) = 0;
  // A to-do task in projectId linked to the bookmark.
  virtual void AddBookmarkTask(int32_t projectId, const TEnumBookmark* bookmark) = 0;
  // categoryId kAskForCategory asks for one (a new name may be typed).
  virtual void TransferBookmarksToCategory(int32_t categoryId, int32_t projectId, const TBookmarkList& list,
                                           const TProjectCategories* categories) = 0;
  virtual void TransferBookmarksToProject(const TEnumProject* project, const TBookmarkList& list) = 0;

  // ---- the Link Summary's entries (visited pages of the open project) -----
  // Each does nothing for a null entry unless it says otherwise.
  virtual void AddLinkToProject(const TEnumBookmark* entry) = 0;
  // To the Scrapbook or the project last chosen for it (remembered).
  virtual void AddLinkToOtherProject(const TEnumBookmark* entry) = 0;
  // Null: "A link must be selected first".
  virtual void SendLinkToNewWindow(const TEnumBookmark* entry) = 0;
  virtual void AddLinkTask(int32_t projectId, const TEnumBookmark* entry) = 0;
  virtual void BlockLink(const TEnumBookmark* entry) = 0;

  // ---- resources ----------------------------------------------------------
  virtual void ViewResource(const TEnumResource* resource) = 0;
  virtual void EditResource(const TEnumResource* resource) = 0;
  virtual void DeleteResources(const TResourceList& list) = 0;
  // Null resource: the open project's categories dialog.
  virtual void EditResourceProperties(const TEnumResource* resource) = 0;
  virtual void TransferResourcesToCategory(int32_t categoryId, const TResourceList& list) = 0;
  virtual void LockResource(const TEnumResource* resource) = 0;
  virtual void UnlockResource(const TEnumResource* resource) = 0;
  virtual void SaveResourceAs(const TEnumResource* resource) = 0;
  // Downloads it and asks which of the desktop's applications opens it.
  virtual void OpenResourceWith(const TEnumResource* resource) = 0;
  virtual void EmailResource(const TEnumResource* resource) = 0;
  virtual void TransferResourcesToProject(const TEnumProject* project, const TResourceList& list) = 0;

  // ---- snippets -----------------------------------------------------------
  virtual void DeleteSnippets(const TEnumProject* project, const TSnippetList& list) = 0;
  virtual void TransferSnippetsToCategory(int32_t categoryId, int32_t projectId, const TSnippetList& list,
                                          const TProjectCategories* categories) = 0;
  virtual void AddSnippetTask(int32_t projectId, const TEnumSnippet* snippet) = 0;
  // Null snippet: the open project's categories dialog.
  virtual void EditSnippetProperties(const TEnumProject* project, const TEnumSnippet* snippet) = 0;
  virtual void TransferSnippetsToProject(const TEnumProject* project, const TSnippetList& list) = 0;
  // Null: "A snippet must be selected first".
  virtual void OpenSnippet(const TEnumSnippet* snippet) = 0;
  virtual void AddNoteSnippet() = 0;

  // ---- navigation history -------------------------------------------------
  virtual void BookmarkUrlToProject(const TEnumUrl* entry) = 0;
  // To the Scrapbook (another project may be chosen; not remembered).
  virtual void BookmarkUrlToOtherProject(const TEnumUrl* entry) = 0;
  // Null: "A link must be selected first".
  virtual void OpenNavigationEntry(int mode, const TEnumUrl* entry) = 0;
  virtual void AddNavigationTask(int32_t projectId, const TEnumUrl* entry) = 0;
  virtual void BlockNavigationUrl(const TEnumUrl* entry) = 0;
  virtual void SavePageAsResource(const TEnumUrl* entry) = 0;
  // Asks even for an empty list; Yes sends only when there are entries.
  virtual void DeleteSelectedUrls(const TUrlList& list) = 0;
  virtual void DeleteOldUrls() = 0;

  // ---- New Since (a line is a bookmark, snippet or resource) --------------
  // "Open" and the double click: nothing selected says "No item is selected".
  virtual void OpenNewSinceItem(const TProjectRecord& line) = 0;
  // "Open in New Window" (mode 1), "Send to New Window" (mode 2): bookmarks only.
  virtual void OpenNewSinceInNewWindow(int mode, const TProjectRecord& line) = 0;

  // ---- Statistics Summary -------------------------------------------------
  // "Re&calculate...": asks, Yes recalculates the open project's statistics.
  virtual void RecalculateStatistics() = 0;
  // "&Refresh": the placeholder, then the open project's latest statistics.
  virtual void RefreshStatistics() = 0;
};
