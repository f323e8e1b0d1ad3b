// TBrowserServer: to-do tasks, the link checker's bookmark marks, deleting
// entries of a project's link summary, and the statistics computed on
// request (personal time, focus quotient, a user's state in a project).
//
// Units: times are UTC date-times, spans are days; the statistics keep
// whole seconds. Everything runs on the server thread under the server lock,
// and trusts its caller for rights.
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "core/Streams.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/UserProjectBlob.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/NavigationStore.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerControl.h"
#include "server/TasksStats.h"

namespace {

// The status bits only the server sets: a link check never makes or unmakes
// a bookmark, nor marks one for deletion.
constexpr uint8_t kServerStatusBits = kBookmarked | kBookmarkMarked;
constexpr uint8_t kSessionOpen = 0x01;  // session flag: the visit has not ended; left out of the quotient

bool IsProjectNode(uint8_t kind) {
  return kind == fkProject || kind == fkSearchResults || kind == fkScrapbook || kind == fkCommunity;
}

// The marks of one request: each bookmark found is changed and written
// without a notice, then the records go out as received in one bulk notice.
// Nothing is announced when a write failed.
void StoreBookmarkMarks(TServerCore& server, int32_t userId, int32_t projectId, const uint8_t* records,
                        int32_t count, size_t size, int32_t code) {
  if (count <= 0 || !records) return;
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  const double now = server.Clock.Utc();
  {
    TTableHold links = server.Table(TServerTable::Bookmarks, projectId);
    if (!links) return;
    links->SetIndexFieldNames("BookmarkId");
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* rec = records + static_cast<size_t>(i) * size;
      int32_t id = 0;
      std::memcpy(&id, rec, sizeof id);
      TEnumBookmark bookmark;
      // A bookmark that is gone is skipped; its record is still announced.
      if (!links->FindKey({id}) || !server.BookmarkStore().ReadBookmarkRow(links.Get(), bookmark)) continue;
      bookmark.Status = static_cast<uint8_t>((rec[4] & ~kServerStatusBits) | (bookmark.Status & kServerStatusBits));
      if (size == kLinkCheckSize) {
        std::memcpy(&bookmark.FlagTime, rec + 5, sizeof bookmark.FlagTime);
        std::memcpy(&bookmark.FlagValue, rec + 13, sizeof bookmark.FlagValue);
      }
      bookmark.FlagUserId = userId;
      bookmark.ModifierId = userId;
      bookmark.LastModified = TServerClock::StampAfter(now, bookmark.LastModified);
      bool appended = false;
      if (!server.BookmarkStore().StoreBookmark(links.Get(), projectId, appended, false, bookmark)) return;
    }
  }
  TMemoryStream s;
  WriteU32(s, static_cast<uint32_t>(userId));
  WriteF64(s, now);
  WriteU32(s, static_cast<uint32_t>(count));
  WriteBuffer(s, records, static_cast<size_t>(count) * size);
  server.Broadcast(bkBookmarks, projectId, s.TakeData(), code);
}

// A user's stored state in a project; false when there is none.
bool LoadState(TServerCore& server, int32_t userId, int32_t projectId, TUserProjectBlob& state) {
  std::string text;
  return server.RecordRows().LoadUserProjectBlob(userId, projectId, text) && !text.empty() && LoadRecordText(text, state);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tasks

bool TTasksStats::StoreTask(int32_t userId, TToDoListItem& task) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  task.ModifiedBy = userId;
  if (!RecordRows().SaveTask(task, true)) return false;
  if (ToDoMonitor) ToDoMonitor->Update(task);
  ServerControl().ArmToDoTimer();
  return true;
}

bool TTasksStats::SetTaskState(int32_t userId, TToDoListItem& task, int mode) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const TToDoViewer viewer{userId, Memberships.get(), Clock.Utc()};
  switch (mode) {
    case 0:
      task.Undelete(viewer);
      return StoreTask(userId, task);
    case 1:
      task.MarkDeleted(viewer);
      return StoreTask(userId, task);
    case 2:
      if (!ContentStore().DeleteTaskRow(task.ProjectId, task.Id)) return false;
      if (ToDoMonitor) ToDoMonitor->Remove(task);
      ServerControl().RunToDoMonitor();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Bookmark marks of the link checker

void TTasksStats::StoreLinkChecks(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count) {
  StoreBookmarkMarks(*this, userId, projectId, records, count, kLinkCheckSize, ccNote1);
}

void TTasksStats::SetBookmarkFlags(int32_t userId, int32_t projectId, const uint8_t* records, int32_t count) {
  StoreBookmarkMarks(*this, userId, projectId, records, count, kFlagRecordSize, ccNote0);
}

// ---------------------------------------------------------------------------
// The link summary's entries

void TTasksStats::MarkUrlsDeletePending(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold links = Table(TServerTable::Bookmarks, projectId);
  if (!links) return;
  const double now = Clock.Utc();
  for (int32_t id : ids) {
    links->SetIndexFieldNames("BookmarkId");
    TEnumBookmark entry;
    if (!links->FindKey({id}) || !BookmarkStore().ReadBookmarkRow(links.Get(), entry) || (entry.Status & kBookmarked)) continue;
    entry.Status |= kBookmarkMarked;
    entry.ModifierId = userId;
    entry.LastModified = now;
    bool appended = false;
    if (!BookmarkStore().StoreBookmark(links.Get(), projectId, appended, true, entry)) return;
  }
}

void TTasksStats::PurgeUrls(TEnumProject& project, const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<int32_t> entries;  // the ids that are entries of the link summary
  for (int32_t id : ids) {
    TEnumBookmark entry;
    if (BookmarkStore().GetBookmark(project.Id, id, entry) && !(entry.Status & kBookmarked)) entries.push_back(id);
  }
  if (!entries.empty()) NavigationStore().DeletePendingUrls(project, entries);
}

void TTasksStats::DeleteOldEntries(int32_t projectId, double offset, double cutOff) {
  NavigationStore().DeleteLinksBefore(projectId, cutOff, offset);
}

// ---------------------------------------------------------------------------
// Statistics

void TTasksStats::CollectPersonalTime(int32_t userId, int32_t personalFolderId, TUserPersonalTime& time) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  time = TUserPersonalTime{};
  time.UserId = userId;
  // The nodes at and below the folder; a node met twice (a damaged tree) is
  // walked once.
  std::vector<int32_t> projects, pending{personalFolderId};
  std::set<int32_t> seen{personalFolderId};
  while (!pending.empty()) {
    const int32_t id = pending.back();
    pending.pop_back();
    TEnumFolder* folder = nullptr;
    if (!GetFolder(id, folder)) continue;
    if (IsProjectNode(folder->Kind)) projects.push_back(id);
    for (size_t i = 0; i < folder->Children.Count(); ++i) {
      const int32_t child = folder->Children[i];
      if (seen.insert(child).second) pending.push_back(child);
    }
    ReleaseFolder(folder);
  }
  for (int32_t projectId : projects) {
    // Each project's own state: a project without one adds no time.
    TUserProjectBlob state;
    if (LoadState(*this, userId, projectId, state)) {
      time.OwnTime += state.Timer1;
      if (state.Timer2 > 0) time.OwnTime += state.Timer2;
    }
    TProjectStats* stats = nullptr;
    GetProjectStats(projectId, stats);
    time.ProjectTime += stats->GetSummary()[ssEntrySeconds] / 86400.0;
    ReleaseProjectStats(stats);
  }
}

float TTasksStats::FocusQuotient(int32_t userId, double from, double to, double offset) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<TUserSession*> sessions;
  NavigationStore().CollectUserSessions(userId, sessions, from, to, offset);
  const double n = static_cast<double>(sessions.size());
  // Double precision throughout: the product of three session totals passes
  // 32 bits after a few busy weeks.
  double entries = 0, seconds = 0, personalSeconds = 0;
  std::set<int32_t> projects;
  std::map<int32_t, bool> personal;
  for (TUserSession* session : sessions) {
    if (!(session->SessionFlags & kSessionOpen)) {
      entries += session->EntryCount;
      seconds += session->EntrySeconds;
      projects.insert(session->ProjectId);
      auto known = personal.find(session->ProjectId);
      if (known == personal.end()) {
        TEnumFolder* folder = nullptr;
        const bool isPersonal = GetFolder(session->ProjectId, folder) && (folder->Flags & pfPersonal);
        if (folder) ReleaseFolder(folder);
        known = personal.emplace(session->ProjectId, isPersonal).first;
      }
      if (known->second) personalSeconds += session->EntrySeconds;
    }
    ReleaseUserSession(session);
  }
  if (n == 0) return 0;
  return static_cast<float>(entries * static_cast<double>(projects.size()) * (seconds - personalSeconds) /
                            (n * n * n * n));
}

void TTasksStats::UserProjectSummary(int32_t userId, int32_t projectId, TUserProjectStatsBlob& summary) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TUserProjectBlob state;
  if (!LoadState(*this, userId, projectId, state)) state = TUserProjectBlob{};
  summary = TUserProjectStatsBlob{};
  summary.Timer1 = state.Timer1;
  summary.Timer2 = state.Timer2;
  summary.UserId = static_cast<uint32_t>(userId);
  summary.ProjectId = static_cast<uint32_t>(projectId);
  summary.Timer3 = state.Timer3;
}

bool TTasksStats::RepairUserProjectTimes(int32_t userId, int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TUserProjectBlob state;
  if (!LoadState(*this, userId, projectId, state)) return false;
  bool changed = false;
  for (double* value : {&state.Timer1, &state.Timer3, &state.Time6}) {
    if (*value > 0 || *value == 0) continue;  // negative or not a number
    *value = 0;
    changed = true;
  }
  return !changed || RecordRows().SaveUserProjectBlob(userId, projectId, RecordText(state));
}
