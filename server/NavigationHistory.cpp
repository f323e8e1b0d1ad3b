// TBrowserServer: merging visited pages and bookmark blocks into a project.
//
// A visited page (navigation entry) is appended to the project's history
// (Nav.dat) and merged into its link summary (BM.dat): the bookmark row of
// its URL, or a new unbookmarked row, takes the visit's flags, measures and
// keywords and counts one more visit and its seconds. New link-summary rows
// stop at the navigation-history limit of the configuration; the history
// itself is never cut short here (AddUrls checks the history's own limit
// before it calls in).
//
// Every entry that reached Nav.dat is counted in four places: the project's
// statistics (P), the user's statistics in the project (U), the user's overall
// statistics (T; entries of work projects only, the session line always) and
// the session record of the visit (S).
//
// Everything runs on the server thread under the server lock.
#include <fmt/printf.h>

#include <mutex>

#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/StatsInputs.h"
#include "core/records/StatsTotal.h"
#include "server/AsyncStreamSteps.h"
#include "server/BookmarkStore.h"
#include "server/NavigationStats.h"
#include "server/NavigationStore.h"
#include "server/OBrowserSClient.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

constexpr uint8_t kBookmarkUnvisited = 0x80; // bookmark status: cleared by every visit
constexpr uint8_t kEntryOfBookmark = 0x40;   // entry flag: the page was a bookmarked page

bool CountsAsBookmark(const TEnumBookmark& b) { return (b.Status & kBookmarked) && !(b.Status & kBookmarkMarked); }

// The link-summary bookmark of the entry's URL: the one already in
// `summary`, else its BM.dat row (the table's index is "URL"), else a new
// unbookmarked one. Added to `summary` when it was not there.
TEnumBookmark& SummaryBookmarkOf(TServerCore& server, TDWDataSet* links, TEnumBookmarks& summary,
                                 const TEnumUrl& entry, double now) {
  const int index = summary.IndexOfURL(entry.Url);
  if (index >= 0) return *summary.GetItem(index);
  TEnumBookmark& bookmark = *summary.AddNew();
  if (links->FindKey({entry.Url})) {
    server.BookmarkStore().ReadBookmarkRow(links, bookmark);
    return bookmark;
  }
  bookmark.Description = entry.Title;
  bookmark.Url = entry.Url;
  bookmark.CreatorId = bookmark.ModifierId = entry.UserId;
  bookmark.LastModified = bookmark.CreatedTime = now;
  bookmark.RatingUnknown = 1;
  return bookmark;
}

// One visit of the bookmark's page.
void NoteVisit(TEnumBookmark& bookmark, TEnumUrl& entry, double now) {
  if (CountsAsBookmark(bookmark)) entry.Flags |= kEntryOfBookmark;
  bookmark.Status &= static_cast<uint8_t>(~kBookmarkUnvisited);
  bookmark.PageFlags = entry.Flags;
  bookmark.Measures = entry.Measures;
  bookmark.AutoKeywords = entry.AutoKeywords;
  ++bookmark.Visits;
  AddToTotal(bookmark.Seconds, entry.Seconds);
  bookmark.LastModified = TServerClock::StampAfter(now, bookmark.LastModified);
  bookmark.ModifierId = entry.UserId;
}

// Rows of the link summary that count against the navigation-history limit:
// every row but the bookmarks filed in the user's own categories.
int64_t LinkSummaryRows(TServerCore& server, TDWDataSet* links, int32_t projectId) {
  int64_t rows = links->RecordCount();
  TEnumProject* project = nullptr;
  if (!server.GetProject(projectId, project)) return rows;
  for (const auto& category : project->Categories.Items())
    if (category->Id >= 2) rows -= category->BookmarkCount;
  server.ReleaseProject(project);
  return rows;
}

bool IsWorkProjectId(TServerCore& server, int32_t projectId) {
  TEnumProject* project = nullptr;
  if (!server.GetProject(projectId, project)) return false;
  const bool work = IsWorkProject(*project);
  server.ReleaseProject(project);
  return work;
}

}  // namespace

int TNavigationStore::AddSessionUrls(TBrowserSClient* session, int32_t projectId, TUserSession& visit,
                                   TEnumURLs& entries) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const int32_t userId = visit.UserId;
  const double now = Clock.Utc();
  THeldUserCounters counters(*this, userId, projectId);
  THeldProjectStats projectStats(*this, projectId);
  TEnumBookmarks summary;  // the link-summary bookmarks the entries touch, in the order first touched

  // The link summary.
  {
    TTableHold links = Table(TServerTable::Bookmarks, projectId);
    if (!links) return 0;
    links->SetIndexFieldNames("URL");
    for (const auto& entry : entries.Items()) {
      entry->UserId = visit.UserId;
      entry->SessionNo = visit.SessionNo;
      NoteVisit(SummaryBookmarkOf(*this, links.Get(), summary, *entry, now), *entry, now);
    }
    const int64_t limit = Config ? Config->NavHistoryLimit() : TServerConfig::DefaultNavHistoryLimit;
    int64_t rows = LinkSummaryRows(*this, links.Get(), projectId);
    bool exceeded = false;
    links->SetIndexFieldNames("BookmarkId");
    for (const auto& bookmark : summary.Items()) {
      const bool newRow = bookmark->Id == 0;
      bool appended = false;
      if (!newRow || rows < limit)
        BookmarkStore().StoreBookmark(links.Get(), projectId, appended, false, *bookmark);
      else
        exceeded = true;
      if (newRow) ++rows;  // a row it holds already is counted in `rows`
    }
    if (exceeded && session)
      session->SendError(srverr::kLinkSummaryFull, 0,
                         fmt::sprintf(srverr::kLinkSummaryFullText, static_cast<int>(limit)));
  }

  // The history and the statistics.
  const bool workProject = IsWorkProjectId(*this, projectId);
  TEnumURLs appended;  // the entries that reached Nav.dat
  {
    TTableHold history = Table(TServerTable::Nav, projectId);
    if (!history) return 0;
    for (const auto& entry : entries.Items()) {
      if (!BookmarkStore().AppendNavEntry(history.Get(), *entry)) continue;  // reported; neither counted nor announced
      appended.AddCopy(*entry);
      const TStatsEntry counted = StatsEntryOf(*entry);
      TStatsBookmark page;
      const int index = summary.IndexOfURL(entry->Url);
      if (index >= 0) page = StatsBookmarkOf(*summary.GetItem(index));
      const TStatsBookmark* bookmark = index >= 0 ? &page : nullptr;
      counters.InProject->AddUrl(counted, bookmark);
      projectStats->AddUrl(counted, bookmark);
      counters.Overall->LatestActivity = entry->Time;
      counters.Overall->AddSession(entry->SessionNo);
      if (workProject) counters.Overall->AddUrl(counted, bookmark);
      if (visit.ProjectId == static_cast<uint16_t>(projectId)) {
        visit.AddUrl(*entry);
      } else if (TUserSession* other = UserStore().OpenUserSession(userId, projectId)) {
        other->AddUrl(*entry);
        UserStore().CloseUserSession(other);
      }
    }
  }
  SaveUserSession(visit);

  summary.MaxCount = summary.Count();
  Broadcast(bkBookmarks, projectId, ChunkText(summary), ccBlockAdded);
  if (appended.Count() > 0) Broadcast(bkURLs, projectId, ChunkText(appended), ccBlockAdded);
  return appended.Count();
}

void TNavigationStore::AddBookmarkBlock(TEnumProject& project, int32_t userId, TUserSession* visit,
                                      TEnumBookmarks& bookmarks) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const double now = Clock.Utc();
  {
    TTableHold links = Table(TServerTable::Bookmarks, project.Id);
    if (!links) return;
    links->SetIndexFieldNames("BookmarkId");
    THeldUserCounters counters(*this, userId, project.Id);
    THeldProjectStats projectStats(*this, project.Id);
    const bool workProject = IsWorkProject(project);
    for (const auto& bookmark : bookmarks.Items()) {
      if (!CountsAsBookmark(*bookmark)) continue;
      if (bookmark->CreatorId == 0) bookmark->CreatorId = userId;
      if (bookmark->LastModified == 0) bookmark->LastModified = now;
      bookmark->BookmarkedBy = userId;
      bool appended = false;
      if (!BookmarkStore().StoreBookmark(links.Get(), project.Id, appended, false, *bookmark)) continue;  // not stored: not counted
      const TStatsBookmark counted = StatsBookmarkOf(*bookmark);
      projectStats->AddBookmark(counted);
      counters.InProject->AddBookmark(counted);
      if (workProject) counters.Overall->AddBookmark(counted);
      if (visit && visit->ProjectId == static_cast<uint16_t>(project.Id)) {
        visit->AddBookmark();
        SaveUserSession(*visit);
      } else if (TUserSession* other = UserStore().OpenUserSession(bookmark->BookmarkedBy, project.Id)) {
        other->AddBookmark();
        UserStore().CloseUserSession(other);
      }
    }
  }
  Broadcast(bkBookmarks, project.Id, ChunkText(bookmarks), ccBlockAdded);
  SaveProject(project, false);
}
