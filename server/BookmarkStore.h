// TBookmarkStore: bookmark rows of a project's BM.dat (bookmarks and the
// navigation entries beside them), bookmark operations and project categories.
#pragma once

#include <string>
#include <vector>

#include "server/ServerCore.h"

class TBookmarkStore : public virtual TServerCore {
 public:
  // ---- NavigationRows.cpp: bookmark and navigation rows ----
  // Row readers and writers on a table the caller holds (NavigationRows.cpp).
  // The writers return false, with the thread's error set, when the post
  // failed; nothing is then noted or broadcast.
  bool ReadBookmarkRow(TDWDataSet* table, class TEnumBookmark& bookmark);
  bool ReadNavRow(TDWDataSet* table, struct TEnumUrl& entry);
  bool AppendNavEntry(TDWDataSet* table, TEnumUrl& entry);
  // Bookmark rows of a project's BM.dat (same file). StoreBookmark
  // appends a bookmark with id 0 or an unknown id, else edits its row; a
  // null table means the project's own BM.dat.
  bool GetBookmark(int32_t projectId, int32_t bookmarkId, TEnumBookmark& bookmark);
  bool GetBookmarkByUrl(int32_t projectId, const std::string& url, TEnumBookmark& bookmark);
  bool StoreBookmark(TDWDataSet* table, int32_t projectId, bool& appended, bool broadcast, TEnumBookmark& bookmark);
  bool SaveBookmark(int32_t projectId, TEnumBookmark& bookmark, bool broadcast);
  // The one stamp of a change to these bookmarks (their bulk broadcast
  // carries one time): the clock, but after the stamp of every row named.
  double ChangeStamp(int32_t projectId, const std::vector<int32_t>& ids);
  // Writes `bookmark` at the table's current row (or appends it), then notes
  // and broadcasts it as StoreBookmark does; the lookup is the caller's
  // (StoreBookmark, TBookmarkRowEdit).
  bool PostBookmarkRow(TDWDataSet* table, int32_t projectId, bool append, bool broadcast, TEnumBookmark& bookmark);

  // ---- ItemDeletion.cpp: bookmark list changes ----
  // Mode 0 restore, 1 mark, 2 remove from the bookmark list.
  void SetBookmarksDeletePending(int32_t userId, int32_t projectId, TUserSession* callerSession, int mode,
                                 const std::vector<int32_t>& ids);
  // Takes a bookmark out of the bookmark list; the row stays as a navigation
  // entry. Its new stamp is no earlier than `notBefore`: the time of a mark
  // broadcast after it, which replicas then leave aside.
  bool UnbookmarkRow(int32_t projectId, int32_t bookmarkId, double notBefore = 0);

  // ---- BookmarkOps.cpp: bookmark operations ----
  // One step of a bookmark stream: BM.dat by id from the stream's cursor,
  // rows the client holds unchanged passed over, with the stream's filter
  // only the deleted-pending ones (status 0x40). False when BM.dat cannot be read.
  bool FillBookmarks(class TAsyncEnumBookmarks& stream);
  // Merges a submission's comments into a stored bookmark: flag 4 appends
  // (the new id is the new count, noted in the journal), flag 2 replaces the
  // comment of that id (1 to count; others are ignored), both taking the
  // acting user as author. Under the project's author lock a differing text
  // of another user's comment is refused unless the user is the project's
  // author: false, with 2238 as the thread's last error; the rest is merged.
  bool MergeBookmarkComments(const TEnumProject& project, int32_t userId, class TEnumBookmark& stored,
                             const class TEnumBookmark& submitted);
  // The statistics of one bookmark just saved by `userId`: an already active
  // one notes its time, a newly active one is counted (P, U, T in a shared
  // project only, and the visit: `visit` when it is of this project, else
  // the user's latest visit when that is); with `asSession` the user's
  // overall statistics also take its time as their latest and count `visit`.
  void CountSavedBookmark(const TEnumProject& project, int32_t userId, TUserSession* visit, bool wasActive,
                          const class TEnumBookmark& row, bool asSession);


  // ---- ProjectCategories.cpp: categories of a project ----
  // Files an item under a category given by name (trimmed): the id of the
  // category with that name, or of a new one (next free id) which is noted
  // in the journal (kind 4), announced to the project's category streams
  // (key 13, ccAdd, the category as record type 60) and stored with the
  // project without a project notice. -1 for an empty name. False when the
  // project is unknown or could not be written. (ProjectCategories.cpp)
  bool FindOrAddCategory(int32_t projectId, const std::string& name, int32_t& categoryId);
  // One category change of a project (ProjectCategories.cpp): id 0 adds (or
  // finds) by name and sets `category` to the stored entry; a known id with
  // a name renames; a known id without a name deletes, moving its counters
  // to "Unknown" (category 0 is never deleted). The project is stored without
  // a project notice. False when the project is unknown or not written.
  bool UpdateCategory(int32_t projectId, TProjectCategoryRec& category);
};
