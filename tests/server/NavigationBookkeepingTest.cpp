// Removing history and link-summary rows, bookmark blocks, and rebuilding
// and summing the statistics.
#include <algorithm>

#include "NavigationTestUtil.h"
#include "server/ServerErrors.h"

namespace servertest {
namespace {

constexpr double kT1 = 46100.25, kT2 = 46100.5, kT3 = 46100.75;

TEST_F(NavigationTest, DeleteUrlsByAgeDeletesExactlyTheEntriesOlderThanTheDate) {
  struct TCase {
    double Offset;
    std::vector<double> Left;  // times of the entries that stay
  };
  const TCase cases[] = {
      {0.0, {kT2, kT3}},   // the entry at the date itself stays
      {-0.25, {kT3}},      // the offset moves every time before the comparison
      {0.5, {kT1, kT2, kT3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Offset);
    AddUrls({Visit("http://a.example/", 1, kT1), Visit("http://b.example/", 1, kT2), Visit("http://c.example/", 1, kT3)});
    const std::vector<TEnumUrl> before = NavRows();
    const uint32_t countBefore = NavCount();
    const TCounts statsBefore = ProjectCounts();
    Forget();

    OnServer([&] { Browser->DeleteUrls(Project, kT2, c.Offset, {}); });

    std::vector<double> left;
    std::vector<int32_t> gone;
    const std::vector<TEnumUrl> after = NavRows();
    const std::vector<int32_t> kept = IdsOf(after);
    for (const TEnumUrl& row : after) left.push_back(row.Time);
    for (const TEnumUrl& row : before)
      if (std::find(kept.begin(), kept.end(), row.Id) == kept.end()) gone.push_back(row.Id);
    EXPECT_EQ(left, c.Left);
    EXPECT_EQ(NavCount(), countBefore - gone.size());
    EXPECT_EQ(ProjectCounts(), statsBefore);  // the statistics describe what was browsed
    std::vector<TNotice> notices = Heard(bkURLs, ccNote0);
    if (gone.empty()) {
      EXPECT_TRUE(notices.empty());
      EXPECT_TRUE(Heard(bkProjects, ccNote3).empty());
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].Context, Project);
      EXPECT_EQ(Int32s(notices[0].Data), gone);
      EXPECT_EQ(Heard(bkProjects, ccNote3).size(), 1u);
    }
    // Clean up for the next case.
    OnServer([&] { Browser->DeleteUrls(Project, 0, 0, PackedIds(IdsOf(after))); });
    ASSERT_TRUE(NavRows().empty());
  }
}

TEST_F(NavigationTest, DeleteUrlsByIdSkipsUnknownIds) {
  AddUrls({Visit("http://a.example/", 1), Visit("http://b.example/", 1), Visit("http://c.example/", 1)});
  const std::vector<int32_t> ids = IdsOf(NavRows());
  Forget();
  OnServer([&] { Browser->DeleteUrls(Project, 0, 0, PackedIds({ids[0], 999999, ids[2]})); });
  EXPECT_EQ(IdsOf(NavRows()), std::vector<int32_t>{ids[1]});
  ASSERT_EQ(Heard(bkURLs, ccNote0).size(), 1u);
  EXPECT_EQ(Int32s(Heard(bkURLs, ccNote0)[0].Data), (std::vector<int32_t>{ids[0], ids[2]}));
  EXPECT_EQ(NavCount(), 1u);

  // The limits status as SaveProjectLimits announces it.
  std::vector<TNotice> limits = Heard(bkProjects, ccNote3);
  ASSERT_EQ(limits.size(), 1u);
  TMemoryStream s(limits[0].Data);
  EXPECT_EQ(ReadI32(s), Project);

  Forget();
  OnServer([&] { Browser->DeleteUrls(Project, 0, 0, {}); });  // nothing named: nothing happens
  EXPECT_EQ(NavRows().size(), 1u);
  EXPECT_TRUE(Heard(bkURLs).empty());
  EXPECT_TRUE(Heard(bkProjects).empty());
}

TEST_F(NavigationTest, DeleteLinksBeforeNeverRemovesABookmark) {
  const int32_t oldBookmark = StoreLink("http://old-kept.example/", 0x01, 100.0);
  const int32_t oldHidden = StoreLink("http://old-hidden.example/", 0x41, 100.0);
  const int32_t oldLink = StoreLink("http://old-link.example/", 0x00, 100.0);
  const int32_t newLink = StoreLink("http://new-link.example/", 0x80, 200.0);
  const int32_t edgeLink = StoreLink("http://edge-link.example/", 0x00, 150.0);
  Forget();

  OnServer([&] { Server->DeleteLinksBefore(Project, 150.0, 0); });

  std::vector<int32_t> left;
  for (const TEnumBookmark& row : LinkRows()) left.push_back(row.Id);
  EXPECT_EQ(left, (std::vector<int32_t>{oldBookmark, oldHidden, newLink, edgeLink}));
  std::vector<TNotice> notices = Heard(bkBookmarks, ccDelete);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Context, Project);
  EXPECT_EQ(Int32s(notices[0].Data), std::vector<int32_t>{oldLink});

  // With an offset the comparison moves: 150 + 60 is after 200.
  Forget();
  OnServer([&] { Server->DeleteLinksBefore(Project, 200.0, 60.0); });
  EXPECT_EQ(LinkRows().size(), 4u);
  OnServer([&] { Server->DeleteLinksBefore(Project, 300.0, 60.0); });
  EXPECT_EQ(LinkRows().size(), 2u);  // only the two bookmarks
}

TEST_F(NavigationTest, DeletePendingUrlsRemovesThePagesVisitsAndUncountsThem) {
  AddUrls({Visit("http://gone.example/", 10), Visit("http://stay.example/", 20), Visit("http://gone.example/", 5)});
  const std::vector<TEnumUrl> history = NavRows();
  int32_t goneId = 0;
  for (const TEnumBookmark& row : LinkRows())
    if (row.Url == "http://gone.example/") goneId = row.Id;
  ASSERT_NE(goneId, 0);
  Forget();

  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Project, project));
    Server->DeletePendingUrls(*project, {goneId, 424242});
    Server->ReleaseProject(project);
  });

  std::vector<TEnumUrl> left = NavRows();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Url, "http://stay.example/");
  ASSERT_EQ(LinkRows().size(), 1u);
  const TCounts remaining{1, 20, 0, 0};
  EXPECT_EQ(ProjectCounts(), remaining);
  EXPECT_EQ(InProjectCounts(Owner), remaining);
  EXPECT_EQ(OverallCounts(Owner), remaining);
  EXPECT_EQ(VisitCounts(), remaining);  // the cached visit is the session's own record
  EXPECT_EQ(NavCount(), 1u);
  ASSERT_EQ(Heard(bkURLs, ccNote0).size(), 1u);
  EXPECT_EQ(Int32s(Heard(bkURLs, ccNote0)[0].Data), (std::vector<int32_t>{history[0].Id, history[2].Id}));
  ASSERT_EQ(Heard(bkBookmarks, ccDelete).size(), 1u);
  EXPECT_EQ(Int32s(Heard(bkBookmarks, ccDelete)[0].Data), (std::vector<int32_t>{goneId, 424242}));
  EXPECT_EQ(Heard(bkProjects, ccNote3).size(), 1u);
}

TEST_F(NavigationTest, BookmarkBlockStoresAndCountsOnlyRealBookmarks) {
  TEnumBookmarks block;
  auto add = [&](const char* url, uint8_t status) {
    TEnumBookmark* b = block.AddNew();
    b->Url = url;
    b->Status = status;
    b->Description = url;
  };
  add("http://real.example/", 0x01);
  add("http://link.example/", 0x00);
  add("http://hidden.example/", 0x41);
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Project, project));
    Server->AddBookmarkBlock(*project, Owner, Browser->UserSession, block);
    Server->ReleaseProject(project);
  });

  std::vector<TEnumBookmark> rows = LinkRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Url, "http://real.example/");
  EXPECT_EQ(rows[0].BookmarkedBy, Owner);
  EXPECT_EQ(rows[0].CreatorId, Owner);
  EXPECT_GT(rows[0].LastModified, 0);
  const TCounts one{0, 0, 0, 1};
  EXPECT_EQ(ProjectCounts(), one);
  EXPECT_EQ(InProjectCounts(Owner), one);
  EXPECT_EQ(OverallCounts(Owner), one);
  EXPECT_EQ(VisitCounts(), one);
  ASSERT_EQ(Heard(bkBookmarks, ccBlockAdded).size(), 1u);
  auto sent = AnnouncedBookmarks(Heard(bkBookmarks, ccBlockAdded)[0].Data);
  EXPECT_EQ(sent->Count(), 3);  // the whole block, as given
  EXPECT_EQ(Noted, (std::vector<TNotedId>{{jkBookmark, Project, 0, rows[0].Id}}));
}

TEST_F(NavigationTest, RecalcLeavesOutDeletedUsersAndRepairsNegativeSeconds) {
  const int32_t gone = NewUser("departed");
  OnServer([&] {
    TTableHold history = Server->Table(TServerTable::Nav, Project);
    ASSERT_TRUE(history);
    auto append = [&](int32_t user, int32_t seconds, const char* url) {
      TEnumUrl entry = Visit(url, seconds);
      entry.UserId = static_cast<uint16_t>(user);
      entry.SessionNo = 1;
      ASSERT_TRUE(Server->AppendNavEntry(history.Get(), entry));
    };
    append(Owner, 30, "http://kept.example/");
    append(Owner, -5, "http://broken.example/");
    append(gone, 40, "http://kept.example/");
    TEnumUser* departed = nullptr;
    ASSERT_TRUE(Server->GetUser(gone, departed));
    departed->Flags |= ufDeleted;
    ASSERT_TRUE(Server->SaveUser(*departed, false));
    Server->ReleaseUser(departed);
    // Counters that no longer match the rows.
    TProjectStats* p = nullptr;
    Server->GetProjectStats(Project, p);
    p->EntryCount2 = 99;
    p->EntrySeconds2 = 9999;
    p->AddContributor(Owner);
    Server->ReleaseProjectStats(p);
    TUserProjectStats* u = nullptr;
    Server->GetProjectUserStats(Owner, Project, u);
    u->EntryCount = 77;
    Server->ReleaseProjectUserStats(u);
  });
  TEnumBookmark bookmark;
  bookmark.Url = "http://kept.example/";
  bookmark.Status = 0x01;
  bookmark.BookmarkedBy = Owner;
  bookmark.Rating = 80;
  OnServer([&] { ASSERT_TRUE(Server->SaveBookmark(Project, bookmark, false)); });

  OnServer([&] { Server->RecalcProjectStats(Project); });

  EXPECT_EQ(ProjectCounts(), (TCounts{3, 30, 0, 1}));  // the departed user's 40 s are left out
  EXPECT_EQ(InProjectCounts(Owner), (TCounts{2, 30, 0, 1}));
  EXPECT_EQ(InProjectCounts(gone).Entries, 1);
  std::vector<TEnumUrl> rows = NavRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Seconds, 0);  // repaired in the row itself
  EXPECT_EQ(rows[1].Url, "http://broken.example/");
  OnServer([&] {
    TProjectStats* p = nullptr;
    Server->GetProjectStats(Project, p);
    EXPECT_TRUE(p->Counting);  // the switch is the import's, not the rebuild's
    EXPECT_EQ(p->RatedCount, 2);  // both visits of the rated page carry its rating
    Server->ReleaseProjectStats(p);
  });

  // The rebuild is repeatable: a second one gives the same counters.
  OnServer([&] { Server->RecalcProjectStats(Project); });
  EXPECT_EQ(ProjectCounts(), (TCounts{3, 30, 0, 1}));
  EXPECT_EQ(InProjectCounts(Owner), (TCounts{2, 30, 0, 1}));
}

TEST_F(NavigationTest, SessionStatisticsSumTheSessionsOfTheWindow) {
  const int32_t diary = NewProject("Diary", Owner, fkProject, pfPersonal);
  const int32_t stranger = NewUser("stranger");
  // Sessions of the owner: {project, start, last change, entries, still open}.
  struct TSession {
    int32_t ProjectId;
    double Start, LastChange;
    int32_t Entries;
    bool Open;
  };
  const TSession sessions[] = {
      {Project, 10.0, 10.5, 3, false},  // in the window, work project
      {Project, 20.0, 20.5, 4, false},  // in the window, work project
      {diary, 12.0, 12.5, 7, false},    // personal: only a session line
      {diary, 13.0, 13.5, 9, true},     // personal and open: nothing
      {Project, 40.0, 40.5, 5, false},  // starts after the window
      {Project, 1.0, 2.0, 6, false},    // ended before the window
  };
  OnServer([&] {
    Server->CloseUserSession(Browser->UserSession);  // the visit of the set-up is not part of this
    for (const TSession& s : sessions) {
      TUserSession* session = Server->OpenUserSession(Owner, s.ProjectId);
      ASSERT_TRUE(session);
      session->StartTime = s.Start;
      session->LastChange = s.LastChange;
      session->EntryCount = s.Entries;
      if (!s.Open) session->SessionFlags &= static_cast<uint8_t>(~0x01);
      Server->CloseUserSession(session);
    }
    TUserSession* foreign = Server->OpenUserSession(stranger, Project);
    foreign->StartTime = 15.0;
    foreign->LastChange = 15.0;
    foreign->EntryCount = 100;
    Server->CloseUserSession(foreign);
  });

  std::vector<double> starts;
  std::unique_ptr<TUserStats> stats;
  OnServer([&] {
    std::vector<TUserSession*> list;
    Server->CollectUserSessions(Owner, list, 5.0, 30.0, 0);
    for (TUserSession*& s : list) {
      starts.push_back(s->StartTime);
      Server->ReleaseUserSession(s);
    }
    Server->GetUserSessionStats(Owner, stats, 5.0, 30.0, 0);
  });
  EXPECT_EQ(starts, (std::vector<double>{10.0, 20.0, 12.0, 13.0}));
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->OwnerId, Owner);
  EXPECT_EQ(stats->EntryCount, 7);         // 3 + 4 from the work project
  EXPECT_EQ(stats->Sessions.size(), 3u);   // two work sessions and the closed diary one
  EXPECT_DOUBLE_EQ(stats->LatestActivity, 20.5);

  // The offset moves the session times into the caller's zone: +25 puts
  // every start at or after the end of the window but the earliest.
  OnServer([&] { Server->GetUserSessionStats(Owner, stats, 0, 30.0, 25.0); });
  EXPECT_EQ(stats->EntryCount, 6);  // only the session that started at 1.0
}

}  // namespace
}  // namespace servertest
