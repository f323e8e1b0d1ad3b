// TBrowserServer: removing rows of a project's navigation history and link
// summary.
//
// Every navigation row deleted lowers the project's navigation-entry count
// (its limits status, never below 0); the ids of the deleted rows reach the
// project's navigation streams as one array of u32 (key 4, 0x8000) and the
// new limits status is saved and announced (SaveProjectLimits). Deleting by
// age or by id leaves the statistics as they are: they describe what was
// browsed, not what is kept. Deleting the pages of removed bookmarks
// (DeletePendingUrls) takes their visits out of the statistics as well.
//
// Rows whose record cannot be read are kept: there is no telling how old or
// whose they are. Everything runs on the server thread under the server lock.
#include <mutex>
#include <optional>

#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/StatsInputs.h"
#include "server/BookmarkStore.h"
#include "server/NavigationStats.h"
#include "server/NavigationStore.h"
#include "server/ProjectTree.h"

namespace {


std::string IdArrayText(const std::vector<int32_t>& ids) {
  TMemoryStream s;
  for (int32_t id : ids) WriteI32(s, id);
  return s.TakeData();
}

// One navigation row fewer in the project's count.
void LowerNavCount(TEnumProject& project, size_t deleted) {
  uint32_t& count = project.LimitsStatus.NavEntryCount;
  count = deleted >= count ? 0 : count - static_cast<uint32_t>(deleted);
}

// After navigation rows went: the limits status saved and announced, the ids
// to the navigation streams. False when nothing was deleted.
bool AnnounceUrlsDeleted(TServerCore& server, TEnumProject& project, const std::vector<int32_t>& ids) {
  if (ids.empty()) return false;
  LowerNavCount(project, ids.size());
  server.ProjectTree().SaveProjectLimits(project);
  server.Broadcast(bkURLs, project.Id, IdArrayText(ids), ccNote0);
  return true;
}

}  // namespace

bool TNavigationStore::DeleteUrlsBefore(TEnumProject& project, double before, double offset) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<int32_t> deleted;
  {
    TTableHold history = Table(TServerTable::Nav, project.Id);
    if (!history) return false;
    history->SetIndexFieldNames("Id");
    int32_t row = 1;
    while (row <= history->RecordCount() && history->SetRecNo(row)) {
      TEnumUrl entry;
      // A deleted row's place is taken by the row that follows it.
      if (BookmarkStore().ReadNavRow(history.Get(), entry) && entry.Time + offset < before && history->Delete()) {
        deleted.push_back(entry.Id);
        continue;
      }
      ++row;
    }
  }
  return AnnounceUrlsDeleted(*this, project, deleted);
}

bool TNavigationStore::DeleteUrlsById(TEnumProject& project, const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<int32_t> deleted;
  {
    TTableHold history = Table(TServerTable::Nav, project.Id);
    if (!history) return false;
    history->SetIndexFieldNames("Id");
    for (int32_t id : ids)
      if (history->FindKey({id}) && history->Delete()) deleted.push_back(id);
  }
  return AnnounceUrlsDeleted(*this, project, deleted);
}

void TNavigationStore::DeletePendingUrls(TEnumProject& project, const std::vector<int32_t>& bookmarkIds) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TEnumBookmarks removed;  // the bookmark rows deleted, for their URLs
  {
    TTableHold links = Table(TServerTable::Bookmarks, project.Id);
    if (!links) return;
    links->SetIndexFieldNames("BookmarkId");
    for (int32_t id : bookmarkIds) {
      if (!links->FindKey({id})) continue;
      TEnumBookmark bookmark;
      BookmarkStore().ReadBookmarkRow(links.Get(), bookmark);
      if (links->Delete()) removed.AddCopy(bookmark);
    }
  }

  std::vector<int32_t> deleted;
  {
    const bool workProject = IsWorkProject(project);
    THeldProjectStats projectStats(*this, project.Id);
    // The counters of the user (and of the session) of the entries met last:
    // entries of one user and session usually follow one another.
    std::optional<THeldUserCounters> counters;
    std::optional<THeldVisit> visit;
    TTableHold history = Table(TServerTable::Nav, project.Id);
    if (history) {
      history->SetIndexFieldNames("Id");
      int32_t row = 1;
      while (row <= history->RecordCount() && history->SetRecNo(row)) {
        TEnumUrl entry;
        const int page = BookmarkStore().ReadNavRow(history.Get(), entry) ? removed.IndexOfURL(entry.Url) : -1;
        if (page < 0 || !history->Delete()) {
          ++row;
          continue;
        }
        deleted.push_back(entry.Id);
        if (!counters || counters->UserId != entry.UserId) {
          counters.reset();
          counters.emplace(*this, entry.UserId, project.Id);
        }
        if (!visit || (*visit)->UserId != entry.UserId || (*visit)->SessionNo != entry.SessionNo) {
          visit.reset();
          visit.emplace(*this, entry.UserId, entry.SessionNo);
        }
        const TStatsEntry counted = StatsEntryOf(entry);
        const TStatsBookmark bookmark = StatsBookmarkOf(*removed.GetItem(page));
        (*visit)->RemoveUrl(entry);
        projectStats->RemoveUrl(counted, &bookmark);
        counters->InProject->RemoveUrl(counted);
        if (workProject) counters->Overall->RemoveUrl(counted);
      }
    }
  }
  if (!deleted.empty()) Broadcast(bkURLs, project.Id, IdArrayText(deleted), ccNote0);
  if (!bookmarkIds.empty()) Broadcast(bkBookmarks, project.Id, IdArrayText(bookmarkIds), ccDelete);
  if (!deleted.empty()) {
    LowerNavCount(project, deleted.size());
    ProjectTree().SaveProjectLimits(project);
  }
}

void TNavigationStore::DeleteLinksBefore(int32_t projectId, double before, double offset) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<int32_t> deleted;
  {
    TTableHold links = Table(TServerTable::Bookmarks, projectId);
    if (!links) return;
    links->SetIndexFieldNames("BookmarkId");
    int32_t row = 1;
    while (row <= links->RecordCount() && links->SetRecNo(row)) {
      TEnumBookmark bookmark;
      const bool old = BookmarkStore().ReadBookmarkRow(links.Get(), bookmark) && !(bookmark.Status & kBookmarked) &&
                       bookmark.LastModified + offset < before;
      if (old && links->Delete()) {
        deleted.push_back(bookmark.Id);
        continue;
      }
      ++row;
    }
  }
  if (!deleted.empty()) Broadcast(bkBookmarks, projectId, IdArrayText(deleted), ccDelete);
}
