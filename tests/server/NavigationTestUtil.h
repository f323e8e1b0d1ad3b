// Helpers of the navigation-history tests: a started server with one work
// project, its owner logged on with the project's visit open, a journal that
// keeps the ids the server notes, a recorder of broadcasts, navigation lists
// as a client sends them, and the rows and counters read back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "SearchFixture.h"
#include "core/records/EnumURLs.h"
#include "core/records/ServerConfig.h"
#include "server/KeylessList.h"

namespace servertest {

// The counters one statistics record keeps about pages and bookmarks.
struct TCounts {
  // The order of the fields is fixed by the brace lists in the tests: {2, 15, 0, 0} means two
  // entries, 15 seconds, nothing flagged and no bookmarks. Fields left out are 0, so TCounts{} is
  // the value for nothing counted.
  int32_t Entries = 0, Seconds = 0, Flagged = 0, Bookmarks = 0;
  bool operator==(const TCounts&) const = default;
};
// The test library finds this operator when a comparison fails and prints the counters by name
// instead of as raw bytes.
inline std::ostream& operator<<(std::ostream& os, const TCounts& c) {
  return os << "{entries " << c.Entries << ", seconds " << c.Seconds << ", flagged " << c.Flagged << ", bookmarks "
            << c.Bookmarks << "}";
}

// Title, keywords and first measure are fixed, so tests can look for them in the link row that the
// server makes from the visit. The id is not set here, as the server gives it out.
inline TEnumUrl Visit(const std::string& url, int32_t seconds, double time = 46000.5) {
  TEnumUrl entry;
  entry.Url = url;
  entry.Title = "Page " + url;
  entry.Seconds = seconds;
  entry.Time = time;
  entry.AutoKeywords = "lens";
  entry.Measures[0] = 3;
  return entry;
}

// A navigation list (record type 11) as a client sends it: entries without ids.
inline std::string UrlList(const std::vector<TEnumUrl>& entries) {
  TEnumURLs list;
  for (const TEnumUrl& entry : entries) list.AddNew()->Assign(entry);
  return ChunkText(list);
}

// A bookmark block as the server announced it, new links without ids included.
inline std::unique_ptr<TEnumBookmarks> AnnouncedBookmarks(const std::string& text) {
  // The keyless list does the loading, so entries with id 0 can be read. Callers get it as a plain
  // bookmark list.
  auto list = std::make_unique<TKeylessList<TEnumBookmarks, TEnumBookmark>>();
  TMemoryStream s(text);
  EXPECT_TRUE(list->LoadFromStream(s)) << LastErr().Text;
  return list;
}

// Ids are written one after another with no count in front, so an empty list gives an empty
// string.
inline std::string PackedIds(const std::vector<int32_t>& ids) {
  TMemoryStream s;
  for (int32_t id : ids) WriteI32(s, id);
  return s.TakeData();
}

// Server state is reached through OnServer, and records fetched from the server are copied and
// released within the same call, so no test holds on to one. An ASSERT inside such a lambda leaves
// only the lambda: the failure is reported, but the helper goes on and returns what it has.
class NavigationTest : public SearchTest {
 protected:
  static constexpr uint32_t kRecorder = 9200;

  // The order matters: the project needs its owner, and the session needs both. The ids noted
  // while these are set up are dropped at the end, so each test starts with an empty list.
  void SetUp() override {
    SearchTest::SetUp();
    // The journal writes through a pointer to the fixture's own vector, so clearing that vector is
    // enough to start afresh.
    OnServer([&] { Server->Journal = std::make_unique<TNotingJournal>(&Noted); });
    Owner = NewUser("navigator");
    Project = NewProject("Trail", Owner);
    Browser = Searcher(Owner, Project, BrowserLog);
    AddRecorder(kRecorder);
    Noted.clear();
  }
  void TearDown() override {
    // The cap on table growth is lifted before the base class shuts down, so a test that stopped
    // halfway cannot pass it on to the next one.
    TIOFaultPlan::SetBlockLimit(0);
    SearchTest::TearDown();
  }

  // Visits go to the fixture's project, from the given session or, with none given, from the
  // owner's. To post to another project, call the session's own AddUrls.
  void AddUrls(const std::vector<TEnumUrl>& entries, TRecordedSession* session = nullptr) {
    const std::string text = UrlList(entries);
    OnServer([&] { (session ? session : Browser)->AddUrls(Project, text); });
  }
  void SetNavLimit(uint32_t limit) {
    OnServer([&] {
      // The limit has an effect only while limits are switched on, so both settings are changed
      // together.
      Server->Config->Limits.LimitsOn = 1;
      Server->Config->Limits.NavHistoryLimit = limit;
    });
  }
  // Changes only the counter kept in the project record and adds no history rows, so a nearly full
  // history can be imitated without filling one.
  void SetNavCount(uint32_t count) {
    OnServer([&] {
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(Project, project));
      project->LimitsStatus.NavEntryCount = count;
      ASSERT_TRUE(Server->SaveProject(*project, false));
      Server->ReleaseProject(project);
    });
  }
  // Returns the counter that the server keeps, not the number of rows. Tests compare it with
  // NavRows to show that the two stay in step.
  uint32_t NavCount() {
    uint32_t count = 0;
    OnServer([&] {
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(Project, project));
      count = project->LimitsStatus.NavEntryCount;
      Server->ReleaseProject(project);
    });
    return count;
  }
  // A link-summary row written through the server; its id.
  int32_t StoreLink(const std::string& url, uint8_t status, double lastModified = 46000.0) {
    TEnumBookmark bookmark;
    bookmark.Url = url;
    bookmark.Status = status;
    bookmark.Description = url;
    bookmark.CreatorId = Owner;
    bookmark.LastModified = lastModified;
    // A successful save puts the id of the new row into the bookmark, which is how it can be
    // returned below.
    OnServer([&] { ASSERT_TRUE(Server->SaveBookmark(Project, bookmark, false)) << LastErr().Text; });
    return bookmark.Id;
  }

  std::vector<TEnumUrl> NavRows() {
    std::vector<TEnumUrl> rows;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Nav, Project);
      ASSERT_TRUE(t);
      // Ordering by id gives the rows in the order they were added, which the tests rely on when
      // they index into the result.
      t->SetIndexFieldNames("Id");
      // Record numbers start at 1. If a move to a row fails, the loop ends and the result is
      // shorter than the table.
      for (int32_t row = 1; row <= t->RecordCount() && t->SetRecNo(row); ++row) {
        rows.emplace_back();
        EXPECT_TRUE(Server->ReadNavRow(t.Get(), rows.back()));
      }
    });
    return rows;
  }
  // Works like NavRows, but ordered by the bookmark id, so links stored first come first.
  std::vector<TEnumBookmark> LinkRows() {
    std::vector<TEnumBookmark> rows;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Bookmarks, Project);
      ASSERT_TRUE(t);
      t->SetIndexFieldNames("BookmarkId");
      for (int32_t row = 1; row <= t->RecordCount() && t->SetRecNo(row); ++row) {
        rows.emplace_back();
        EXPECT_TRUE(Server->ReadBookmarkRow(t.Get(), rows.back()));
      }
    });
    return rows;
  }
  static std::vector<int32_t> IdsOf(const std::vector<TEnumUrl>& rows) {
    std::vector<int32_t> ids;
    for (const TEnumUrl& row : rows) ids.push_back(row.Id);
    return ids;
  }

  TCounts ProjectCounts() {
    TCounts c;
    OnServer([&] {
      TProjectStats* p = nullptr;
      Server->GetProjectStats(Project, p);
      // The project record keeps its flagged count inside the summary array, unlike the user and
      // session records, which have a field for it.
      c = {p->EntryCount2, p->EntrySeconds2, p->GetSummary()[ssFlaggedCount], p->BookmarkCount};
      Server->ReleaseProjectStats(p);
    });
    return c;
  }
  TCounts InProjectCounts(int32_t userId) {
    TCounts c;
    OnServer([&] {
      TUserProjectStats* u = nullptr;
      Server->GetProjectUserStats(userId, Project, u);
      c = {u->EntryCount, u->EntrySeconds, u->FlaggedCount, u->BookmarkCount};
      Server->ReleaseProjectUserStats(u);
    });
    return c;
  }
  TCounts OverallCounts(int32_t userId) {
    TCounts c;
    OnServer([&] {
      TUserStats* t = nullptr;
      Server->GetUserStats(userId, t);
      c = {t->EntryCount, t->EntrySeconds, t->FlaggedCount, t->BookmarkCount};
      Server->ReleaseUserStats(t);
    });
    return c;
  }
  TCounts VisitCounts(TRecordedSession* session = nullptr) {
    TCounts c;
    OnServer([&] {
      // This reads the record the session itself holds, so there is nothing to fetch or release.
      const TUserSession& s = *(session ? session : Browser)->UserSession;
      c = {s.EntryCount, s.EntrySeconds, s.FlaggedCount, s.BookmarkCount};
    });
    return c;
  }

  // Broadcasts heard since the last Forget.
  std::vector<TNotice> Heard(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  void Forget() {
    {
      // The recorder's lists are emptied under its lock, and the inner scope gives the lock back
      // before the other logs are cleared. Only the owner's message log is covered here.
      std::lock_guard<std::mutex> guard(Log->Lock);
      Log->Notices.clear();
      Log->Messages.clear();
    }
    Noted.clear();
    BrowserLog->Clear();
  }
  // Codes of the errors a session's client received, in order.
  static std::vector<uint16_t> ErrorCodes(const TMessageLog& log, std::vector<std::string>* texts = nullptr) {
    std::vector<uint16_t> codes;
    for (const TMessage& m : log.OnChannel(chError)) {
      TDoErrorRec rec;
      EXPECT_TRUE(StrToErrorRec(m.Text, rec));
      codes.push_back(rec.Code);
      // Texts are appended without clearing the vector first, so the errors of several logs can be
      // gathered in one.
      if (texts) texts->push_back(rec.Text);
    }
    return codes;
  }

  int32_t Owner = 0;
  int32_t Project = 0;
  TRecordedSession* Browser = nullptr;
  std::shared_ptr<TMessageLog> BrowserLog;
  std::vector<TNotedId> Noted;
};

}  // namespace servertest
