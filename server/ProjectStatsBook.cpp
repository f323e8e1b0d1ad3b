// TBrowserServer: rebuilding a project's statistics from its rows, and a
// user's statistics over a time window from the user's session records.
//
// The rebuild counts every navigation row and every bookmark row of the
// project again into the project's statistics (P) and each user's
// statistics in the project (U). Seconds spent by users who are unknown or
// marked deleted are left out of P's time totals (P's counting switch), and
// negative seconds, which no visit can have, are repaired to 0 in the row.
//
// Times: session start and last-activity times are UTC; `offset` (days) moves
// them into the caller's time zone before they are compared with the window.
// Everything runs on the server thread under the server lock.
#include <algorithm>
#include <map>
#include <mutex>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/StatsInputs.h"
#include "server/BookmarkStore.h"
#include "server/NavigationStats.h"
#include "server/NavigationStore.h"
#include "server/RecordBlobs.h"

namespace {

constexpr uint8_t kVisitOpen = 0x01;  // session flag: the visit has not ended

// Whose rows count in the project's time totals: existing users not marked
// deleted. Asked once per user.
class TCountedUsers {
 public:
  explicit TCountedUsers(TServerCore& server) : fServer(server) {}
  bool Counts(int32_t userId) {
    auto known = fCounts.find(userId);
    if (known != fCounts.end()) return known->second;
    TEnumUser* user = nullptr;
    const bool counts = userId > 0 && fServer.GetUser(userId, user) && !user->IsDeleted();
    if (user) fServer.ReleaseUser(user);
    fCounts.emplace(userId, counts);
    return counts;
  }

 private:
  TServerCore& fServer;
  std::map<int32_t, bool> fCounts;
};

// Runs `count` on U of the user in the project, then saves it.
template <class Count>
void CountForUser(TServerCore& server, int32_t userId, int32_t projectId, Count count) {
  if (userId <= 0) return;  // no user: nobody's statistics to keep
  TUserProjectStats* stats = nullptr;
  server.GetProjectUserStats(userId, projectId, stats);
  count(*stats);
  server.SaveProjectUserStats(*stats);
  server.ReleaseProjectUserStats(stats);
}

}  // namespace

void TNavigationStore::RecalcProjectStats(int32_t projectId) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  THeldProjectStats projectStats(*this, projectId);
  for (int32_t contributor : projectStats->Contributors)
    CountForUser(*this, contributor, projectId, [](TUserProjectStats& stats) { stats.Clear(); });
  projectStats->Clear();
  // The switch belongs to the project import; the rebuild only borrows it.
  const bool counting = projectStats->Counting;
  TCountedUsers users(*this);

  TTableHold history = Table(TServerTable::Nav, projectId);
  TTableHold links = Table(TServerTable::Bookmarks, projectId);
  if (history && links) {
    history->SetIndexFieldNames("Id");
    links->SetIndexFieldNames("URL");
    for (int32_t row = 1; row <= history->RecordCount() && history->SetRecNo(row); ++row) {
      TEnumUrl entry;
      if (!BookmarkStore().ReadNavRow(history.Get(), entry)) continue;
      if (entry.Seconds < 0) {
        entry.Seconds = 0;
        history->Edit();
        history->SetFieldValue("Blob", TableBlobOf(entry));
        PostRecord(history.Get());
      }
      TEnumBookmark page;
      TStatsBookmark pageStats;
      const bool hasPage = links->FindKey({entry.Url}) && BookmarkStore().ReadBookmarkRow(links.Get(), page);
      if (hasPage) pageStats = StatsBookmarkOf(page);
      const TStatsBookmark* bookmark = hasPage ? &pageStats : nullptr;
      const TStatsEntry counted = StatsEntryOf(entry);
      projectStats->Counting = users.Counts(entry.UserId);
      projectStats->AddUrl(counted, bookmark);
      CountForUser(*this, entry.UserId, projectId, [&](TUserProjectStats& stats) { stats.AddUrl(counted, bookmark); });
    }
    links->SetIndexFieldNames("BookmarkId");
    for (int32_t row = 1; row <= links->RecordCount() && links->SetRecNo(row); ++row) {
      TEnumBookmark bookmark;
      if (!BookmarkStore().ReadBookmarkRow(links.Get(), bookmark)) continue;
      const int32_t userId = bookmark.BookmarkedBy != 0 ? bookmark.BookmarkedBy : bookmark.CreatorId;
      const TStatsBookmark counted = StatsBookmarkOf(bookmark);
      projectStats->Counting = users.Counts(userId);
      projectStats->AddBookmark(counted);
      CountForUser(*this, userId, projectId, [&](TUserProjectStats& stats) { stats.AddBookmark(counted); });
    }
  }
  projectStats->Counting = counting;
}

void TNavigationStore::CollectUserSessions(int32_t userId, std::vector<TUserSession*>& list, double from, double to,
                                         double offset) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::UserSessions);
  if (!t) return;
  t->SetIndexFieldNames("UserId;SessionId");
  t->FindKey({userId, 0});  // stands on the user's first row, whatever its session number
  for (int32_t row = t->RecNo(); row >= 1 && row <= t->RecordCount() && t->SetRecNo(row); ++row) {
    if (t->GetFieldValue("UserId").AsInteger() != userId) break;
    TUserSession* session = ReadUserSessionRow(t.Get());
    if (!session) continue;
    const bool startsLater = to != 0 && session->StartTime + offset >= to;
    const bool endedBefore = from != 0 && session->LastChange + offset <= from;
    if (startsLater || endedBefore)
      ReleaseUserSession(session);
    else
      list.push_back(session);
  }
}

void TNavigationStore::GetUserSessionStats(int32_t userId, std::unique_ptr<TUserStats>& stats, double from, double to,
                                         double offset) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::vector<TUserSession*> sessions;
  CollectUserSessions(userId, sessions, from, to, offset);
  stats = std::make_unique<TUserStats>();
  stats->OwnerId = userId;
  for (TUserSession* session : sessions) {
    TEnumFolder* folder = nullptr;
    const bool workProject = GetFolder(session->ProjectId, folder) && IsWorkProject(folder->Kind, folder->Flags);
    if (folder) ReleaseFolder(folder);
    if (workProject) {
      stats->AddUserProjectStats(StatsSessionOf(*session));
    } else if (!(session->SessionFlags & kVisitOpen)) {
      stats->AddSession(session->SessionNo);
      stats->LatestActivity = std::max(stats->LatestActivity, session->LastChange);
    }
    ReleaseUserSession(session);
  }
}
