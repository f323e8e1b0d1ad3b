// TBrowserServer: the bookmark stream's fill routine, the merge of a
// bookmark's comments and the statistics of a saved bookmark.
//
// Everything runs on the server thread under the server lock.
#include <mutex>

#include "core/records/EnumBookmarks.h"
#include "core/records/StatsInputs.h"
#include "server/AsyncStreams.h"
#include "server/BookmarkStore.h"
#include "server/NavigationStats.h"
#include "server/ServerErrors.h"

namespace {

}  // namespace

bool TBookmarkStore::FillBookmarks(TAsyncEnumBookmarks& stream) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::Bookmarks, stream.ObjectId);
  if (!t) return false;
  // The walk below runs on the same field as this index; the two have to agree for the stream's
  // cursor to resume by id.
  t->SetIndexFieldNames("BookmarkId");
  stream.Batch->MaxCount = t->RecordCount();  // the download's expected total, for progress
  const bool markedOnly = stream.Cache.OnlyFlagged != 0;
  // The callback answers true just for a row it has put into the batch; an unreadable or filtered
  // row gives false.
  stream.WalkRows(*t.Get(), "BookmarkId", [&](int32_t) {
    TEnumBookmark bookmark;
    if (!ReadBookmarkRow(t.Get(), bookmark)) return false;
    if (markedOnly && (bookmark.Status & kBookmarkMarked) == 0) return false;
    stream.Batch->AddCopy(bookmark);
    return true;
  });
  return true;
}

// Comment ids are 1-based positions in the stored list: with three comments stored, a new one gets
// id 4 and lands at index 3. The merge edits `stored` in memory and leaves saving to the caller.
bool TBookmarkStore::MergeBookmarkComments(const TEnumProject& project, int32_t userId, TEnumBookmark& stored,
                                           const TEnumBookmark& submitted) {
  const bool locked = (project.Flags & pfAuthorLock) != 0 && userId != ProjectAuthor(project);
  int refused = 0;
  for (const TBookmarkCommentRec& comment : submitted.Comments) {
    if (comment.Flags & bcfNew) {
      TBookmarkCommentRec added = comment;
      added.Id = static_cast<uint16_t>(stored.Comments.size() + 1);
      added.Flags = 0;
      // The author is the acting user, whatever the submission claims.
      added.UserId = static_cast<uint32_t>(userId);
      stored.Comments.push_back(added);
      if (Journal) Journal->NoteId(jkComment, project.Id, stored.Id, added.Id);
    } else if (comment.Flags & bcfChanged) {
      uint16_t id = comment.Id;
      // In a replay the submitted id comes from the briefcase copy, so it is translated under this
      // bookmark before it is used as a position. Outside a replay the call leaves it unchanged.
      if (Journal) Journal->MapIds16(jkComment, stored.Id, &id, 1);
      if (id < 1 || id > stored.Comments.size()) continue;
      TBookmarkCommentRec& target = stored.Comments[id - 1];
      if (locked && target.UserId != static_cast<uint32_t>(userId)) {
        // A refused comment whose text is the same as the stored one is passed over silently, so
        // sending back another user's comment unedited raises no error.
        if (target.Text != comment.Text) ++refused;
        continue;
      }
      target.Text = comment.Text;
      target.UserId = static_cast<uint32_t>(userId);
      target.Time = comment.Time;
      target.Flags = 0;
    }
  }
  // The error is set after the loop, so `stored` already holds the permitted changes even when the
  // result is false.
  if (refused == 0) return true;
  SetLastErr(srverr::kBookmarkCommentsLocked, 0, srverr::kBookmarkCommentsLockedText);
  return false;
}

void TBookmarkStore::CountSavedBookmark(const TEnumProject& project, int32_t userId, TUserSession* visit,
                                        bool wasActive, const TEnumBookmark& row, bool asSession) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const TStatsBookmark counted = StatsBookmarkOf(row);
  const bool shared = IsWorkProject(project);
  THeldUserCounters counters(*this, userId, project.Id);
  THeldProjectStats projectStats(*this, project.Id);
  // This comes before the Counts() test, so the activity time and the visit are noted even for a
  // bookmark that is not counted.
  if (asSession) {
    counters.Overall->LatestActivity = row.LastModified;
    if (visit) counters.Overall->AddSession(visit->SessionNo);
  }
  if (!counted.Counts()) return;
  // An already active bookmark was counted earlier: its time is noted, but no counter or visit is
  // raised a second time.
  if (wasActive) {
    if (shared) counters.Overall->NoteBookmarkTime(counted);
    counters.InProject->NoteBookmarkTime(counted);
    projectStats->NoteBookmark(counted);
    return;
  }
  if (shared) counters.Overall->AddBookmark(counted);
  counters.InProject->AddBookmark(counted);
  projectStats->AddBookmark(counted);
  // Visits keep the project id in 16 bits, so the project's id is narrowed the same way before the
  // comparison.
  if (visit && visit->ProjectId == static_cast<uint16_t>(project.Id)) {
    visit->AddBookmark();
    SaveUserSession(*visit);
    return;
  }
  // The user's latest visit, when it is one of this project.
  TEnumUser* user = nullptr;
  if (!GetUser(userId, user)) return;
  // The logon count serves as the number of the latest visit, and is copied before the user record
  // is released; 0 means there is no visit to credit.
  const int32_t latest = static_cast<int32_t>(user->LogonCount);
  ReleaseUser(user);
  if (latest <= 0) return;
  TUserSession* last = GetUserSession(userId, latest);
  if (last->ProjectId == static_cast<uint16_t>(project.Id) && last->StartTime != 0) {
    last->AddBookmark();
    SaveUserSession(*last);
  }
  ReleaseUserSession(last);
}
