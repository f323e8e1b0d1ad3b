// TBrowserServer: bookmarks, resources and snippets moved between the
// categories of a project, copied or moved to another project, and the
// snippet writers that keep the category counters and the snippet bytes.
//
// Counters: an item counts in its category only while it is live (a
// bookmark in the list and not marked, a resource not marked and not kept
// out of the counts, a snippet not deleted-pending), so moving a dead item
// moves no count. Each category whose count changed is announced once, when
// the operation ends.
//
// Transfers to another project never lose an item: a moved item leaves its
// source only after its copy is stored in the target.
#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>

#include "core/ErrorRec.h"
#include "core/OKeywordStat.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/StatsInputs.h"
#include "server/AsyncStreamSteps.h"
#include "server/AuthorLock.h"
#include "server/BookmarkStore.h"
#include "server/CategoryCounts.h"
#include "server/CategoryTransfers.h"
#include "server/ContentStore.h"
#include "server/KeylessList.h"
#include "server/NavigationStats.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"
#include "server/ResourceStore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"
#include "core/TextUtils.h"

namespace {


// Both bits decide: a row can exist with kBookmarked clear, or with it set and kBookmarkMarked set
// as well, and neither case is in the counter. Callers test the row as it was before their change,
// to know whether there is a count to take away.
bool BookmarkCounts(const TEnumBookmark& b) {
  return (b.Status & kBookmarked) != 0 && (b.Status & kBookmarkMarked) == 0;
}
bool SnippetCounts(const TEnumSnippet& s) { return (s.Flags & sfDeletedPending) == 0; }

// Both ends of a transfer must exist; the error names the one that does not.
bool TransferEndsKnown(bool source, bool target, int32_t sourceId, int32_t targetId) {
  // The source is checked first, so when both projects are missing the error names the source.
  if (!source) {
    SetLastErr(srverr::kTransferSourceNotFound, 0, fmt::sprintf(srverr::kTransferSourceNotFoundText, sourceId));
    return false;
  }
  if (!target) {
    SetLastErr(srverr::kTransferTargetNotFound, 0, fmt::sprintf(srverr::kTransferTargetNotFoundText, targetId));
    return false;
  }
  return true;
}


// The text must have one place for the limit in MB. The hint added after it depends on whether
// this user is an administrator.
void SetLimitError(TServerCore& server, uint16_t code, const char* text, int32_t userId, uint32_t limit) {
  SetLastErr(code, 0,
             fmt::sprintf(text, RoundedMB(limit)) +
                 (server.IsAdministrator(userId) ? srverr::kLimitAdminHint : srverr::kLimitUserHint));
}

// The category an item takes in the target: the named one (found or made),
// else the given id when above 0, else the category of the old one's name.
int32_t TargetCategory(TServerCore& server, int32_t targetId, const std::string& name, int32_t categoryId,
                       const TEnumProject* source, int32_t oldCategory) {
  // A name that cannot be found or made is no failure: the choice falls through to the next rule.
  // The -1 lets a call that reports success without setting an id be told from a real one, as 0 is
  // accepted.
  int32_t id = -1;
  if (!name.empty() && server.BookmarkStore().FindOrAddCategory(targetId, name, id) && id >= 0) return id;
  if (categoryId > 0) return categoryId;
  // Category ids belong to one project, so the old id can stay only when source and target are the
  // same. Otherwise the old category's name is looked up in the target: category 7 named "Maps"
  // here may become 3 there. Id 0 passes through as 0, and 1 is the answer when there is no name
  // or it cannot be made.
  if (source && source->Id == targetId) return oldCategory;
  const std::string oldName = source ? source->Categories.NameOf(oldCategory) : std::string();
  if (oldCategory == 0) return 0;
  if (!oldName.empty() && server.BookmarkStore().FindOrAddCategory(targetId, oldName, id) && id >= 0) return id;
  return 1;
}

// The five ratings and the found keywords of a snippet against a project's keywords.
void RateSnippet(TEnumSnippet& snippet, const std::string& keywords) {
  // The keywords are loaded before the scan, since the text is measured against them. Ratings
  // below 0 are stored as 0.
  TKeywordStats stats;
  stats.AddKeywordsText(keywords);
  stats.ClearResults();
  stats.ScanText(snippet.Content, 1);
  snippet.AutoKeywords = stats.GetFoundSummary(false);
  for (int i = 0; i < 5; ++i) snippet.Measures[i] = static_cast<int16_t>(std::max(stats.GetStatistic(i), 0));
}

// The bookmark taken out of (or put into) the statistics of its project, its
// author in the project and overall, and a visit of the author there.
void UncountBookmark(TServerCore& server, const TEnumProject& project, TUserSession* statsSession,
                     const TEnumBookmark& bookmark) {
  // The statistics belong to whoever put the bookmark in the list; the creator stands in when that
  // id is 0. TransferBookmarks picks the owner for the author lock in the same way.
  const int32_t author = bookmark.BookmarkedBy != 0 ? bookmark.BookmarkedBy : bookmark.CreatorId;
  const TStatsBookmark counted = StatsBookmarkOf(bookmark);
  {
    // The held statistics and counters go out of scope at the end of this block, before a user
    // session is changed. The overall counters change only for a work project.
    THeldProjectStats projectStats(server, project.Id);
    THeldUserCounters counters(server, author, project.Id);
    projectStats->RemoveBookmark(counted);
    counters.InProject->RemoveBookmark(counted);
    if (IsWorkProject(project)) counters.Overall->RemoveBookmark(counted);
  }
  // When the caller's session is the author's own in this project, that object is changed and
  // saved directly. Opening another one for the same author and project would leave the caller's
  // copy with the old numbers. For another author a session is opened from the store and closed
  // again, and when none opens nothing is changed.
  if (statsSession && statsSession->ProjectId == static_cast<uint16_t>(project.Id) &&
      statsSession->UserId == static_cast<uint16_t>(author)) {
    statsSession->RemoveBookmark();
    server.SaveUserSession(*statsSession);
  } else if (TUserSession* other = server.UserStore().OpenUserSession(author, project.Id)) {
    other->RemoveBookmark();
    server.UserStore().CloseUserSession(other);
  }
}

// Stores a snippet list; `stored[i]` tells which were written. The limit, when
// checked, stops the list at the first snippet that would pass it.
int StoreSnippets(TServerCore& server, TEnumProject& project, bool checkLimit, bool countInCategories,
                  TEnumSnippets& list, std::vector<bool>& stored) {
  const uint32_t limit = server.Config ? server.Config->SnippetsLimit() : TServerConfig::DefaultSnippetsLimit;
  TEnumSnippets added;
  int count = 0;
  bool bytesChanged = false;
  // One flag for each list entry, at the same index. It stays false for a snippet that was
  // skipped, failed to save or came after the limit stopped the loop, so callers can tell which
  // originals may be removed.
  stored.assign(list.Count(), false);
  {
    // The tally ends with this block, after SaveProject, so the category counters are announced
    // once the project is saved and before the snippets themselves are broadcast.
    TCategoryCounts tally(server, &project, ckSnippet);
    for (int i = 0; i < list.Count(); ++i) {
      TEnumSnippet& snippet = *list.GetItem(i);
      if (!SnippetCounts(snippet)) continue;
      // A snippet already in the project replaces its own text in the total.
      TEnumSnippet old;
      const bool existing = snippet.Id != 0 && server.ContentStore().FindSnippet(project.Id, snippet.Id, old);
      // Only the difference in size goes into the total. With a limit of 1000 and 900 used,
      // replacing 300 bytes by 350 gives a delta of 50 and a total of 950, which is stored;
      // replacing them by 450 gives 1050 and stops the list. A snippet that shrinks or keeps its
      // size passes even when the project is already above the limit.
      const int64_t delta =
          static_cast<int64_t>(snippet.Content.size()) - (existing ? static_cast<int64_t>(old.Content.size()) : 0);
      const int64_t total = static_cast<int64_t>(project.LimitsStatus.SnippetBytes) + delta;
      if (checkLimit && delta > 0 && total > static_cast<int64_t>(limit)) break;
      // An id the project does not know is dropped, so the snippet is saved as a new one.
      if (!existing) snippet.Id = 0;
      snippet.ProjectId = project.Id;
      if (!server.ContentStore().SaveSnippet(nullptr, project.Id, false, snippet)) continue;
      stored[i] = true;
      ++count;
      // Written back at once, because the next round reads the total from the project and must see
      // the bytes just stored. The clamp keeps a total that drifted below 0 from wrapping into a
      // huge unsigned number.
      project.LimitsStatus.SnippetBytes = static_cast<uint32_t>(std::clamp<int64_t>(total, 0, UINT32_MAX));
      bytesChanged = bytesChanged || delta != 0;
      if (countInCategories) {
        // A snippet that was live here already has a count, which moves along with it. A new one,
        // or one that was deleted-pending until now, had none and adds one.
        if (existing && SnippetCounts(old))
          tally.Move(old.CategoryId, snippet.CategoryId);
        else
          tally.Count(snippet.CategoryId, +1);
      }
      added.AddNew()->Assign(snippet);
    }
    if (count > 0 || tally.Changed() || bytesChanged) server.SaveProject(project, false);
  }
  if (count > 0) server.Broadcast(bkSnippets, project.Id, ChunkText(added), ccBlockAdded);
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Category changes

void TCategoryTransfers::ChangeResourceCategory(int32_t projectId, int32_t categoryId, int32_t userId,
                                            const std::vector<int32_t>& ids) {
  // The lock is recursive, so a thread that already holds it can enter here.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  TEnumResources changed;
  {
    // Without a project the tally gets null and ignores what it is told, while the rows are still
    // refiled. It is declared after the held project and so ends before it, which its announcement
    // needs, as it reads the project's categories.
    TCategoryCounts tally(*this, project ? &*project : nullptr, ckResource);
    for (int32_t id : ids) {
      TEnumResource resource;
      if (!ResourceStore().FindResource(projectId, id, resource)) continue;
      const bool counted = ResourceCounts(resource);
      const int32_t oldCategory = resource.CategoryId;
      resource.CategoryId = categoryId;
      resource.ModifierId = userId;
      if (!ResourceStore().SaveResource(nullptr, projectId, false, resource)) continue;
      if (counted) tally.Move(oldCategory, categoryId);  // only what was stored moves
      changed.AddNew()->Assign(resource);
    }
    if (project && tally.Changed()) SaveProject(*project, false);
  }
  // Sent after the tally's block has closed, so clients get the new counters first and then the
  // resources. Only rows that were stored are in it.
  if (changed.Count() > 0) Broadcast(bkResources, projectId, ChunkText(changed), ccBlockAdded);
}

void TCategoryTransfers::ChangeBookmarkCategory(int32_t projectId, int32_t categoryId, int32_t userId,
                                            const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  // One stamp, taken from the bookmark store for these ids, serves for the whole change. It goes
  // into each row and into the broadcast, so clients can put the same time on their copies.
  const double now = BookmarkStore().ChangeStamp(projectId, ids);
  std::vector<int32_t> changed;
  {
    TCategoryCounts tally(*this, project ? &*project : nullptr, ckBookmark);
    for (int32_t id : ids) {
      TEnumBookmark bookmark;
      if (!BookmarkStore().GetBookmark(projectId, id, bookmark)) continue;
      const bool counted = BookmarkCounts(bookmark);
      const int32_t oldCategory = bookmark.CategoryId;
      bookmark.CategoryId = categoryId;
      bookmark.ModifierId = userId;
      bookmark.LastModified = now;
      if (!BookmarkStore().SaveBookmark(projectId, bookmark, false)) continue;
      if (counted) tally.Move(oldCategory, categoryId);  // only what was stored moves
      changed.push_back(id);
    }
    if (project && tally.Changed()) SaveProject(*project, false);
  }
  // No flag is given, so the text holds category, user, time, number of ids and the ids. Three ids
  // make 4 + 4 + 8 + 4 + 12 = 32 bytes. A reader must know from the message kind which of the
  // optional fields are there.
  if (!changed.empty()) Broadcast(bkBookmarks, projectId, BulkIdsText(changed, nullptr, &categoryId, &userId, &now), ccNote2);
}

void TCategoryTransfers::ChangeSnippetCategory(int32_t projectId, int32_t categoryId, int32_t userId,
                                           const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  // Read once before the loop, so the rows and the broadcast carry the same time.
  const double now = Clock.Utc();
  std::vector<int32_t> changed;
  {
    TCategoryCounts tally(*this, project ? &*project : nullptr, ckSnippet);
    for (int32_t id : ids) {
      TEnumSnippet snippet;
      if (!ContentStore().FindSnippet(projectId, id, snippet)) continue;
      const bool counted = SnippetCounts(snippet);
      const int32_t oldCategory = snippet.CategoryId;
      snippet.CategoryId = categoryId;
      snippet.ModifierId = userId;
      snippet.Modified = now;
      if (!ContentStore().SaveSnippet(nullptr, projectId, false, snippet)) continue;
      if (counted) tally.Move(oldCategory, categoryId);  // only what was stored moves
      changed.push_back(id);
    }
    if (project && tally.Changed()) SaveProject(*project, false);
  }
  if (!changed.empty()) Broadcast(bkSnippets, projectId, BulkIdsText(changed, nullptr, &categoryId, &userId, &now), ccNote1);
}

// ---------------------------------------------------------------------------
// Transfers

bool TCategoryTransfers::TransferResources(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                                       const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId) {
  // Works in one of three ways for each id: a move inside one project only changes the row's
  // category, a copy stores the file again as a new resource, and a move to another project does
  // the same and then removes the original. A false result does not undo the resources already
  // transferred.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject source(*this, sourceId);
  THeldProject target(*this, targetId);
  if (!TransferEndsKnown(bool(source), bool(target), sourceId, targetId)) return false;
  const bool between = sourceId != targetId;
  const uint32_t limit = Config ? Config->ResourcesLimit() : TServerConfig::DefaultResourcesLimit;
  const double now = Clock.Utc();
  int lockBlocked = 0, authorBlocked = 0;
  bool overLimit = false, deleted = false;
  {
    // A move inside one project is counted through the source tally alone. The target tally counts
    // only newly stored copies.
    TCategoryCounts sourceTally(*this, &*source, ckResource);
    TCategoryCounts targetTally(*this, &*target, ckResource);
    for (int32_t id : ids) {
      std::unique_ptr<TFileStream> file;
      TEnumResource resource;
      // A resource that cannot be opened is reported and passed over; it does not make the result
      // false.
      if (!ResourceStore().OpenResourceFile(sourceId, id, file, resource)) {
        ReportError(LastErr());
        continue;
      }
      // Locks keep a resource only from leaving its project. Copying it, or refiling it in the
      // same project, goes on regardless. A resource with both kinds of lock is counted once,
      // under the first test, so the sum given in the error is a number of resources.
      if (move && between) {
        if ((resource.Flags & rfLocked) != 0) {
          ++lockBlocked;
          continue;
        }
        if (AuthorLockKeeps(*source, userId, resource.CreatorId)) {
          ++authorBlocked;
          continue;
        }
      }
      const int64_t size = std::max(resource.Size, 0);
      // A move inside one project adds nothing to its total.
      if ((between || !move) && static_cast<int64_t>(target->LimitsStatus.ResourceBytes) + size > limit) {
        overLimit = true;
        break;
      }
      const int32_t newCategory =
          TargetCategory(*this, targetId, categoryName, categoryId, &*source, resource.CategoryId);
      const bool counted = ResourceCounts(resource);
      if (move && !between) {
        // The same row, filed elsewhere; its lock stays with its holder.
        const int32_t oldCategory = resource.CategoryId;
        resource.CategoryId = newCategory;
        resource.ModifierId = userId;
        if (!ResourceStore().SaveResource(nullptr, sourceId, true, resource)) continue;
        if (counted) sourceTally.Move(oldCategory, newCategory);
        continue;
      }
      // The copy starts as a new, live resource: no id, no deletion mark and no lock, whatever the
      // original had. The original stays untouched in `resource`, which the removal below still
      // needs.
      TEnumResource copy = resource;
      copy.Id = 0;
      copy.Flags &= static_cast<uint8_t>(~(rfMarked | rfLocked));
      copy.LockedBy = 0;
      copy.Modified = now;
      copy.ModifierId = userId;
      copy.CategoryId = newCategory;
      SetSource(copy, sourceId, id);
      if (!ResourceStore().StoreResourceFile(*target, userId, *file, TResourceStore::kStoreKeepCounters, {}, copy)) {
        ReportError(LastErr());
        continue;
      }
      // The source file is closed before a move unlinks it.
      file.reset();
      // The mark was cleared above, so rfUncounted alone can keep the copy out of the counter.
      if ((copy.Flags & rfUncounted) == 0) targetTally.Count(newCategory, +1);
      if (!move) continue;
      // Moved to another project: the original goes once its copy is stored.
      std::string path;
      const std::string& stored = StoredFileName(resource);
      // The file goes before the row. When unlink fails, the row, its count and its bytes stay, so
      // the original remains complete beside its copy. A file that is already gone (ENOENT) counts
      // as removed.
      if (!stored.empty() && StoredResourcePath(*this, sourceId, stored, path) && ::unlink(path.c_str()) != 0 &&
          errno != ENOENT) {
        SetLastErr(srverr::kResourceFilesNotDeleted, 0,
                   fmt::sprintf(srverr::kResourceFilesNotDeletedText, resource.Description));
        ReportError(LastErr());
        continue;
      }
      if (counted) sourceTally.Count(resource.CategoryId, -1);
      // The difference is made signed and held at 0: taking 30 from a stored total of 20 leaves 0,
      // where unsigned arithmetic would wrap.
      const int64_t left = static_cast<int64_t>(source->LimitsStatus.ResourceBytes) - size;
      source->LimitsStatus.ResourceBytes = static_cast<uint32_t>(std::max<int64_t>(left, 0));
      if (ResourceStore().DeleteResourceRow(sourceId, id)) deleted = true;  // announces the id (0x200)
    }
    SaveProject(*source, false);
    if (between) SaveProject(*target, false);
  }
  // Checked once after the loop, as several resources may have gone from the same tours.
  if (deleted) ContentStore().CheckProjectTours(sourceId);
  // The limit error comes before the lock error, so a transfer that met both reports the limit.
  if (overLimit) {
    SetLimitError(*this, srverr::kResourcesOverLimit, srverr::kResourcesOverLimitText, userId, limit);
    return false;
  }
  if (lockBlocked + authorBlocked > 0) {
    // The text follows which locks were met: 2 locked and 0 held by the author lock gives the lock
    // text with 2; 1 and 2 gives the text for both with 3.
    const char* text = authorBlocked == 0 ? srverr::kResourcesLockBlockedText
                       : lockBlocked == 0 ? srverr::kResourcesAuthorLockedText
                                          : srverr::kResourcesBothBlockedText;
    SetLastErr(srverr::kResourcesNotMoved, 0, fmt::sprintf(text, lockBlocked + authorBlocked));
    return false;
  }
  return true;
}

bool TCategoryTransfers::TransferBookmarks(TBrowserSClient& session, int32_t userId, TUserSession* statsSession, bool move,
                                       const std::string& categoryName, const std::vector<int32_t>& ids,
                                       int32_t categoryId, int32_t targetId, int32_t sourceId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject source(*this, sourceId);
  // The target is held only for this test. The add-block further down is given the project's id
  // and works on the target by itself.
  const bool targetKnown = bool(THeldProject(*this, targetId));
  if (!TransferEndsKnown(bool(source), targetKnown, sourceId, targetId)) return false;
  const bool between = sourceId != targetId;
  const double now = Clock.Utc();
  int blocked = 0;
  TEnumBookmarks copies;
  std::vector<TEnumBookmark> moving;  // the originals that leave the source's list
  for (int32_t id : ids) {
    TEnumBookmark bookmark;
    if (!BookmarkStore().GetBookmark(sourceId, id, bookmark)) continue;
    const int32_t owner = bookmark.BookmarkedBy != 0 ? bookmark.BookmarkedBy : bookmark.CreatorId;
    if (move && between && AuthorLockKeeps(*source, userId, owner)) {
      ++blocked;
      continue;
    }
    const int32_t newCategory =
        TargetCategory(*this, targetId, categoryName, categoryId, &*source, bookmark.CategoryId);
    // Only a live bookmark is noted as leaving. A marked or unlisted one is still copied, but its
    // original stays as it is, since it has no count or statistics to take out.
    if (move && between && BookmarkCounts(bookmark)) moving.push_back(bookmark);
    TEnumBookmark& copy = *copies.AddNew();
    copy.Assign(bookmark);
    // The copy is live even if the original was marked, and belongs to the user who makes the
    // transfer.
    copy.Status = static_cast<uint8_t>((copy.Status | kBookmarked) & ~kBookmarkMarked);
    copy.CategoryId = newCategory;
    copy.CreatorId = userId;
    copy.ModifierId = userId;
    copy.BookmarkedBy = userId;
    copy.LastModified = now;
    copy.CreatedTime = now;
    if (between) {
      // The ratings and found keywords were made against the source's keywords.
      copy.AutoKeywords.clear();
      copy.Text1.clear();
      copy.Rating = 0;
      copy.RatingUnknown = 1;
      copy.Measures = {};
      if (move) copy.Visits = copy.Seconds = 0;
    }
  }
  // Inside one project the add-block finds each row by its URL and does the
  // category and statistics bookkeeping of the move itself.
  if (copies.Count() > 0) session.BookmarkAddBlock(targetId, ChunkText(copies), std::string(), 0);
  if (!moving.empty()) {
    // Only what arrived in the target leaves the source's list.
    TCategoryCounts tally(*this, &*source, ckBookmark);
    for (const TEnumBookmark& original : moving) {
      TEnumBookmark arrived;
      // The add-block's outcome is read back from the target. The search goes by URL because the
      // copy has an id of its own there. A live bookmark with this URL that was in the target
      // before also counts as arrived.
      if (!BookmarkStore().GetBookmarkByUrl(targetId, original.Url, arrived) || !BookmarkCounts(arrived)) continue;
      tally.Count(original.CategoryId, -1);
      // Works from the values read before the transfer, so what is taken out of the statistics is
      // the bookmark as it was counted, not the changed copy.
      UncountBookmark(*this, *source, statsSession, original);
      BookmarkStore().UnbookmarkRow(sourceId, original.Id);
    }
    if (tally.Changed()) SaveProject(*source, false);
  }
  // The blocked bookmarks stayed in the source, while the others have been transferred; false here
  // does not mean that nothing moved.
  if (blocked > 0) {
    SetLastErr(srverr::kBookmarksAuthorLocked, 0, fmt::sprintf(srverr::kBookmarksAuthorLockedText, blocked));
    return false;
  }
  return true;
}

bool TCategoryTransfers::TransferSnippets(int32_t userId, int32_t sourceId, bool move, const std::string& categoryName,
                                      const std::vector<int32_t>& ids, int32_t categoryId, int32_t targetId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject source(*this, sourceId);
  THeldProject target(*this, targetId);
  if (!TransferEndsKnown(bool(source), bool(target), sourceId, targetId)) return false;
  const bool between = sourceId != targetId;
  const double now = Clock.Utc();
  int blocked = 0;
  TEnumSnippets copies;
  // Runs parallel to `copies`: entry i of both, and later stored[i], are the same snippet. A
  // snippet must be added to both or to neither.
  std::vector<TEnumSnippet> originals;
  for (int32_t id : ids) {
    TEnumSnippet snippet;
    if (!ContentStore().FindSnippet(sourceId, id, snippet)) continue;
    if (move && between && AuthorLockKeeps(*source, userId, snippet.CreatorId)) {
      ++blocked;
      continue;
    }
    TEnumSnippet& copy = *copies.AddNew();
    copy.Assign(snippet);
    copy.CategoryId = TargetCategory(*this, targetId, categoryName, categoryId, &*source, snippet.CategoryId);
    // StoreSnippets passes over deleted-pending snippets, so the flag has to go first; the copy
    // becomes live.
    copy.Flags &= static_cast<uint8_t>(~sfDeletedPending);
    copy.Modified = now;
    copy.ModifierId = userId;
    copy.ProjectId = targetId;
    // Ratings and found keywords depend on the project's keywords, so they are made anew for
    // another project and kept inside the same one.
    if (between) RateSnippet(copy, target->Keywords);
    // Only a move inside one project keeps the id, which makes StoreSnippets replace the row. In
    // the other cases the original stays beside the copy, at least until the copy is stored.
    if (!move || between) copy.Id = 0;
    originals.push_back(snippet);
  }
  std::vector<bool> stored;
  const int collected = copies.Count();
  // The limit is not checked for a move inside one project, which adds no bytes. When nothing was
  // collected `stored` stays empty, but so does `originals`, and the loop below does not index it.
  const int count = collected > 0 ? StoreSnippets(*this, *target, !(move && !between), true, copies, stored) : 0;
  if (move) {
    // Only what reached the target leaves the source.
    bool deleted = false, totalChanged = false;
    {
      TCategoryCounts tally(*this, &*source, ckSnippet);
      for (size_t i = 0; i < originals.size(); ++i) {
        if (!stored[i]) continue;
        const TEnumSnippet& original = originals[i];
        if (!between) {
          // The same row, stored again in its new category: StoreSnippets
          // counted it in the new category already.
          continue;
        }
        if (SnippetCounts(original)) tally.Count(original.CategoryId, -1);
        // The bytes come off even for a deleted-pending original, which had no category count.
        // SetSnippetsDeleted treats them alike: marking leaves the byte total alone, and only
        // removing the row lowers it.
        const int64_t left =
            static_cast<int64_t>(source->LimitsStatus.SnippetBytes) - static_cast<int64_t>(original.Content.size());
        source->LimitsStatus.SnippetBytes = static_cast<uint32_t>(std::max<int64_t>(left, 0));
        totalChanged = true;
        if (ContentStore().DeleteSnippetRow(sourceId, original.Id)) deleted = true;  // announces the id (0x200)
      }
      if (tally.Changed() || totalChanged) SaveProject(*source, false);
    }
    if (deleted) ContentStore().CheckProjectTours(sourceId);
  }
  if (count < collected) {
    const uint32_t limit = Config ? Config->SnippetsLimit() : TServerConfig::DefaultSnippetsLimit;
    SetLimitError(*this, srverr::kSnippetsOverLimit, srverr::kSnippetsOverLimitText, userId, limit);
    return false;
  }
  // Reached only when all collected copies were stored; a short count is reported first.
  if (blocked > 0) {
    SetLastErr(srverr::kSnippetsAuthorLocked, 0, fmt::sprintf(srverr::kSnippetsAuthorLockedText, blocked));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Snippet writers

int TCategoryTransfers::AddSnippetBlock(int32_t projectId, int32_t, bool checkLimit, bool countInCategories,
                                    TEnumSnippets& list) {
  // Stores the caller's list through StoreSnippets and returns how many were written, which may be
  // fewer than the list holds. The list itself is changed: snippets get this project's id, and ids
  // the project does not know become 0 before the save.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  if (!project) return 0;
  std::vector<bool> stored;
  return StoreSnippets(*this, *project, checkLimit, countInCategories, list, stored);
}

void TCategoryTransfers::SetSnippetsDeleted(int32_t userId, int32_t projectId, int mode, const std::vector<int32_t>& ids) {
  // Mode 0 restores deleted-pending snippets, 1 marks them so and 2 removes the rows for good. Any
  // other mode changes nothing.
  if (mode < 0 || mode > 2) return;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProject project(*this, projectId);
  const double now = Clock.Utc();
  std::vector<int32_t> changed;
  {
    TCategoryCounts tally(*this, project ? &*project : nullptr, ckSnippet);
    bool totalChanged = false;
    for (int32_t id : ids) {
      TEnumSnippet snippet;
      if (!ContentStore().FindSnippet(projectId, id, snippet)) continue;
      const bool wasCounted = SnippetCounts(snippet);
      if (mode == 2) {
        if (!ContentStore().DeleteSnippetRow(projectId, id)) continue;
        if (project) {
          const int64_t left =
              static_cast<int64_t>(project->LimitsStatus.SnippetBytes) - static_cast<int64_t>(snippet.Content.size());
          project->LimitsStatus.SnippetBytes = static_cast<uint32_t>(std::max<int64_t>(left, 0));
          totalChanged = true;
        }
        if (wasCounted) tally.Count(snippet.CategoryId, -1);
      } else {
        // A live snippet under mode 0 gives true == true, a marked one under mode 1 gives false ==
        // false, and both are skipped. What is left has the flag in the wrong state, so the xor
        // below sets it right, and no counter is changed twice for a repeated id.
        if (wasCounted == (mode == 0)) continue;  // already as asked
        snippet.Flags ^= sfDeletedPending;
        snippet.Modified = now;
        snippet.ModifierId = userId;
        if (!ContentStore().SaveSnippet(nullptr, projectId, false, snippet)) continue;
        tally.Count(snippet.CategoryId, mode == 0 ? +1 : -1);
      }
      changed.push_back(id);
    }
    if (project && (tally.Changed() || totalChanged)) SaveProject(*project, false);
  }
  if (!changed.empty()) {
    // Marking and removing both send 1, restoring sends 0. The ids are those really changed; when
    // there are none, no message goes out.
    const uint8_t flag = mode == 0 ? 0 : 1;
    Broadcast(bkSnippets, projectId, BulkIdsText(changed, &flag, nullptr, &userId, &now), ccNote0);
  }
}

bool TCategoryTransfers::UpdateSnippet(int32_t userId, int32_t projectId, const std::string& categoryName,
                                   TEnumSnippet& snippet) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  // A negative category asks for the one of the given name, made if needed. When that fails, the
  // snippet keeps its negative id and is still saved.
  if (snippet.CategoryId < 0) {
    int32_t id = -1;
    if (BookmarkStore().FindOrAddCategory(projectId, categoryName, id) && id >= 0) snippet.CategoryId = id;
  }
  THeldProject project(*this, projectId);
  TEnumSnippet stored;
  // The old version is read before the save overwrites it, since its category and flag are needed
  // for the counters. An unknown id becomes 0, and the snippet is then saved as new.
  const bool existing = snippet.Id != 0 && ContentStore().FindSnippet(projectId, snippet.Id, stored);
  if (!existing) snippet.Id = 0;
  snippet.ModifierId = userId;
  snippet.Modified = Clock.Utc();
  if (!ContentStore().SaveSnippet(nullptr, projectId, true, snippet)) return false;
  // Without a project there are no counters to keep, yet the snippet is stored and the result is
  // true.
  if (project) {
    TCategoryCounts tally(*this, &*project, ckSnippet);
    const bool counts = SnippetCounts(snippet);
    // Live before and after moves the count between the categories; live to deleted-pending takes
    // one from the old category; the reverse adds one to the new. Deleted-pending on both sides
    // changes nothing.
    if (existing) {
      const bool counted = SnippetCounts(stored);
      if (counted && counts)
        tally.Move(stored.CategoryId, snippet.CategoryId);
      else if (counted)
        tally.Count(stored.CategoryId, -1);
      else if (counts)
        tally.Count(snippet.CategoryId, +1);
    } else if (counts) {
      tally.Count(snippet.CategoryId, +1);
    }
    if (tally.Changed()) SaveProject(*project, false);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tours

bool TCategoryTransfers::CopyTours(int32_t sourceId, int32_t targetId) {
  // The tours are read into memory first and the source table is let go before the first one is
  // saved. With source and target the same project, the new rows therefore cannot join the walk
  // and be copied again.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<std::unique_ptr<TEnumTour>> tours;
  {
    TTableHold t = Table(TServerTable::Tours, sourceId);
    // A source table that cannot be opened ends the copy before anything is written.
    if (!t) return false;
    t->SetIndexFieldNames("TourId");
    for (t->First(); !t->Eof(); t->Next()) {
      auto tour = std::make_unique<TEnumTour>();
      // Deleted tours and rows that cannot be read are left out, without making the result false.
      if (ContentStore().ReadTourRow(t.Get(), *tour) && !tour->IsDeleted()) tours.push_back(std::move(tour));
    }
  }
  bool ok = true;
  for (auto& tour : tours) {
    // Id 0 has the tour saved as a new one, not over a tour in the target with the same number. A
    // failed save does not stop the rest: of three tours with the second failing, the first and
    // third are in the target and the result is false.
    tour->Id = 0;
    if (!ContentStore().SaveTour(nullptr, targetId, true, *tour)) ok = false;
  }
  return ok;
}
