// TBrowserServer: marking, restoring and removing bookmarks and resources,
// and deleting single rows by id.
//
// A mark (bookmark status 0x40, resource flag 0x02) takes the item out of
// its category's counter and, for bookmarks, out of the statistics; the
// counters move only when the item's state really changes, so marking or
// removing an item twice never counts it twice.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/printf.h>
#include <mutex>

#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/StatsInputs.h"
#include "server/BookmarkStore.h"
#include "server/CategoryCounts.h"
#include "server/ContentStore.h"
#include "server/NavigationStats.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"

namespace {


// The separator goes in front of a name once the text is no longer empty, so {"a", "b"} gives "a,
// b" and an empty list gives an empty text.
std::string CommaList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The bookmark counted into (or out of) P, U, T and the author's visit.
void CountBookmark(TServerCore& server, int32_t projectId, bool shared, TUserSession* callerSession,
                   const TEnumBookmark& counting, bool add) {
  // A zero BookmarkedBy falls back to the creator, so the counters of one definite user move.
  const int32_t author = counting.BookmarkedBy != 0 ? counting.BookmarkedBy : counting.CreatorId;
  const TStatsBookmark counted = StatsBookmarkOf(counting);
  THeldProjectStats projectStats(server, projectId);
  THeldUserCounters counters(server, author, projectId);
  if (add) {
    projectStats->AddBookmark(counted);
    counters.InProject->AddBookmark(counted);
    if (shared) counters.Overall->AddBookmark(counted);
  } else {
    projectStats->RemoveBookmark(counted);
    counters.InProject->RemoveBookmark(counted);
    if (shared) counters.Overall->RemoveBookmark(counted);
  }
  // The visit's own count moves only when the caller is the author and the session is in this
  // project; removing somebody else's bookmark leaves it alone. A null session skips the step.
  if (callerSession && callerSession->UserId == static_cast<uint16_t>(author) &&
      callerSession->ProjectId == static_cast<uint16_t>(projectId)) {
    add ? callerSession->AddBookmark() : callerSession->RemoveBookmark();
    server.SaveUserSession(*callerSession);
  }
}

}  // namespace

// Mode 0 restores, 1 marks and 2 takes rows out of the bookmark list through UnbookmarkRow;
// another mode changes no row. Each id stands alone: a missing row or a failed save skips that id,
// its counters included, and the loop goes on.
void TBookmarkStore::SetBookmarksDeletePending(int32_t userId, int32_t projectId, TUserSession* callerSession,
                                               int mode, const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  if (!project) return;
  const bool shared = IsWorkProject(*project);
  // One stamp serves the batch: it is written to rows marked or restored, is the lower bound for
  // UnbookmarkRow, and goes out in the broadcast.
  const double now = ChangeStamp(projectId, ids);
  {
    TCategoryCounts tally(*this, &*project, ckBookmark);
    for (int32_t id : ids) {
      TEnumBookmark bookmark;
      if (!GetBookmark(projectId, id, bookmark)) continue;
      const bool wasMarked = (bookmark.Status & kBookmarkMarked) != 0;
      TEnumBookmark counting = bookmark;  // as the statistics knew it while it counted
      // The mark is cleared in this copy because the row's own status is about to change: removal
      // must subtract the same record that adding put in.
      counting.Status = static_cast<uint8_t>((counting.Status | kBookmarked) & ~kBookmarkMarked);
      bool counts = false;
      if (mode == 0 || mode == 1) {
        // Skips rows already in the wanted state: mode 1 on a marked row compares true with true,
        // mode 0 on an unmarked one false with false. The XOR below relies on this, since it would
        // otherwise flip the row the wrong way.
        if (wasMarked == (mode == 1)) continue;
        bookmark.Status ^= kBookmarkMarked;
        bookmark.ModifierId = userId;
        bookmark.LastModified = now;
        if (!SaveBookmark(projectId, bookmark, false)) continue;
        counts = (bookmark.Status & kBookmarked) != 0;
      } else if (mode == 2) {
        // A row already out of the bookmark list is not counted out twice.
        counts = !wasMarked && (bookmark.Status & kBookmarked) != 0;
        // UnbookmarkRow reads and saves its own copy of the row, so counts is worked out
        // beforehand from the old status, and the local copy still supplies the category below.
        if (!UnbookmarkRow(projectId, id, now)) continue;
      } else {
        continue;
      }
      if (!counts) continue;
      tally.Count(bookmark.CategoryId, mode == 0 ? +1 : -1);
      CountBookmark(*this, projectId, shared, callerSession, counting, mode == 0);
    }
    if (tally.Changed()) SaveProject(*project, false);
  }
  const uint8_t markedFlag = mode != 0 ? 1 : 0;
  if (!ids.empty()) Broadcast(bkBookmarks, projectId, BulkIdsText(ids, &markedFlag, nullptr, &userId, &now), ccNote3);
}

// Handles each id on its own and returns false if any was refused, although the others have been
// changed. Locked items arise only in mode 1 and undeleted files only in mode 2, so one call
// reports at most one of the two errors. A project that cannot be held counts as success.
bool TResourceStore::SetResourcesDeletePending(int32_t, int32_t projectId, int mode,
                                               const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  if (!project) return true;
  std::vector<std::string> locked, failed;
  std::vector<int32_t> done;
  bool deleted = false, totalChanged = false;
  {
    TCategoryCounts tally(*this, &*project, ckResource);
    for (int32_t id : ids) {
      TEnumResource resource;
      if (!FindResource(projectId, id, resource)) continue;
      const bool wasMarked = (resource.Flags & rfMarked) != 0;
      bool counts = false;
      if (mode == 0 || mode == 1) {
        // An item already in the wanted state still joins done, so clients are told its state
        // again, but no counter moves.
        if (wasMarked == (mode == 1)) {
          done.push_back(id);
          continue;
        }
        if (mode == 1 && (resource.Flags & rfLocked) != 0) {
          locked.push_back(resource.Description);
          continue;
        }
        resource.Flags ^= rfMarked;
        if (!SaveResource(nullptr, projectId, false, resource)) continue;
        counts = true;
      } else if (mode == 2) {
        std::string path;
        const std::string& stored = StoredFileName(resource);
        // A resource without a stored file name leaves path empty and goes straight on to the
        // deletion of its row.
        if (!stored.empty() && !StoredResourcePath(*this, projectId, stored, path)) {
          failed.push_back(resource.Description);  // no trusted path: the row stays
          continue;
        }
        // The file goes before the row, so a file that cannot be removed keeps the row that names
        // it. ENOENT passes, which lets a repeated call finish when the file is already gone.
        if (!path.empty() && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
          failed.push_back(resource.Description);
          continue;
        }
        // The subtraction is signed and 64 bits wide so that it can go below zero and be clamped:
        // 1000 bytes less a size of 1500 gives -500 and is stored as 0, where unsigned 32-bit
        // arithmetic would wrap to 4294966796. A negative size counts as 0.
        const int64_t left = static_cast<int64_t>(project->LimitsStatus.ResourceBytes) - std::max(resource.Size, 0);
        project->LimitsStatus.ResourceBytes = static_cast<uint32_t>(std::max<int64_t>(left, 0));
        totalChanged = true;
        if (!DeleteResourceRow(projectId, id)) continue;
        deleted = true;
        // A marked resource left its category's count when it was marked, so only an unmarked one
        // is counted out here.
        counts = !wasMarked;
      } else {
        continue;
      }
      done.push_back(id);
      if (counts && (resource.Flags & rfUncounted) == 0)
        tally.Count(resource.CategoryId, mode == 0 ? +1 : -1);
    }
    if (tally.Changed() || totalChanged) SaveProject(*project, false);
  }
  // Runs once after the loop, and only if at least one row was really deleted.
  if (deleted) ContentStore().CleanProjectTours(projectId);
  // Clients hear of every change made, also when some items were refused.
  const uint8_t markedFlag = mode != 0 ? 1 : 0;
  if (!done.empty()) Broadcast(bkResources, projectId, BulkIdsText(done, &markedFlag, nullptr, nullptr, nullptr), ccNote0);
  if (!failed.empty()) {
    SetLastErr(srverr::kResourceFilesNotDeleted, 0, fmt::sprintf(srverr::kResourceFilesNotDeletedText, CommaList(failed)));
    return false;
  }
  if (!locked.empty()) {
    const char* text = locked.size() == 1 ? srverr::kResourceLockedText : srverr::kResourcesLockedText;
    SetLastErr(srverr::kResourcesLocked, 0, fmt::sprintf(text, CommaList(locked)));
    return false;
  }
  return true;
}

// Clears both status bits but keeps the row. Returns false when the row is not found or not saved.
// The lock is recursive because SetBookmarksDeletePending calls this while holding it.
bool TBookmarkStore::UnbookmarkRow(int32_t projectId, int32_t bookmarkId, double notBefore) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumBookmark bookmark;
  if (!GetBookmark(projectId, bookmarkId, bookmark)) return false;
  bookmark.Status &= static_cast<uint8_t>(~(kBookmarked | kBookmarkMarked));
  // Replicas take only a newer copy: an unstamped change would never reach them.
  bookmark.LastModified = std::max(notBefore, Clock.UtcAfter(bookmark.LastModified));
  return SaveBookmark(projectId, bookmark, true);
}
