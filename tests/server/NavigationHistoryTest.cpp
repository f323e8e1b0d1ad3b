// Recording visited pages (AddUrls, AddSessionUrls): the link summary, the
// history, the four statistics records, the two limits and the rights.
#include <fmt/printf.h>

#include "NavigationTestUtil.h"
#include "server/ServerErrors.h"

namespace servertest {
namespace {

// The tests post visits through a session and then check that the places which record them agree:
// history rows, link rows, the project's entry counter, statistics records and broadcasts. Rows
// are read back in id order, so they can be matched by position with the visits or links that were
// posted. What the fixture has heard and noted piles up until Forget, so tests call it, or clear
// the logs directly, before a request whose effects must be seen alone. Refused and failed
// requests are checked from the other side, by showing that the same places did not move.
TEST_F(NavigationTest, SameUrlTwiceIsTwoVisitsOfOneLinkRowAndTwoHistoryRows) {
  AddUrls({Visit("http://optics.example/lens", 10), Visit("http://optics.example/lens", 5)});

  std::vector<TEnumUrl> history = NavRows();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_NE(history[0].Id, 0);
  EXPECT_GT(history[1].Id, history[0].Id);
  uint16_t visitNo = 0;
  // Both rows must carry the number of the visit that is open now, since that number ties a
  // history row to its session record.
  OnServer([&] { visitNo = Browser->UserSession->SessionNo; });
  for (const TEnumUrl& row : history) {
    EXPECT_EQ(row.UserId, Owner);
    EXPECT_EQ(row.SessionNo, visitNo);
    // Bit 0x40 marks an entry whose page is a counted bookmark. This page was unknown before the
    // request, so the bit stays clear.
    EXPECT_EQ(row.Flags & 0x40, 0);
  }

  std::vector<TEnumBookmark> links = LinkRows();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].Url, "http://optics.example/lens");
  EXPECT_EQ(links[0].Status, 0);
  EXPECT_EQ(links[0].Visits, 2);
  EXPECT_EQ(links[0].Seconds, 15);
  // The visit's title becomes the description of the new link. The keywords and the first measure
  // checked below are the ones Visit fills in.
  EXPECT_EQ(links[0].Description, "Page http://optics.example/lens");
  EXPECT_EQ(links[0].CreatorId, Owner);
  EXPECT_EQ(links[0].ModifierId, Owner);
  EXPECT_EQ(links[0].RatingUnknown, 1);
  EXPECT_EQ(links[0].AutoKeywords, "lens");
  EXPECT_EQ(links[0].Measures[0], 3);
  EXPECT_GT(links[0].CreatedTime, 0);
  // Two visits change one link row, so its id is noted once, not once per visit.
  EXPECT_EQ(Noted, (std::vector<TNotedId>{{jkBookmark, Project, 0, links[0].Id}}));

  // One block of entries (with their ids) and one of link-summary bookmarks,
  // then the project's new limits status.
  std::vector<TNotice> entries = Heard(bkURLs, ccBlockAdded);
  // The size is asserted, not just expected, because the next lines index into the vector and
  // would read past its end.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Context, Project);
  auto sent = ListOf<TEnumURLs>(entries[0].Data);
  ASSERT_EQ(sent->Count(), 2);
  EXPECT_EQ(sent->GetItem(0)->Id, history[0].Id);
  EXPECT_EQ(sent->GetItem(1)->Id, history[1].Id);
  std::vector<TNotice> bookmarks = Heard(bkBookmarks, ccBlockAdded);
  ASSERT_EQ(bookmarks.size(), 1u);
  auto summary = ListOf<TEnumBookmarks>(bookmarks[0].Data);
  ASSERT_EQ(summary->Count(), 1);
  EXPECT_EQ(summary->GetItem(0)->Id, links[0].Id);
  EXPECT_EQ(summary->GetItem(0)->Visits, 2);
  EXPECT_EQ(Heard(bkProjects, ccNote3).size(), 1u);
  EXPECT_EQ(NavCount(), 2u);

  // Two entries and 10 + 5 = 15 seconds. Nothing is flagged because the link has status 0, and
  // visiting a page does not add a bookmark.
  const TCounts both{2, 15, 0, 0};
  EXPECT_EQ(ProjectCounts(), both);
  EXPECT_EQ(InProjectCounts(Owner), both);
  EXPECT_EQ(OverallCounts(Owner), both);
  EXPECT_EQ(VisitCounts(), both);
  EXPECT_TRUE(ErrorCodes(*BrowserLog).empty());
}

TEST_F(NavigationTest, CountsSurviveTheCachesAsStoredRows) {
  AddUrls({Visit("http://a.example/", 12)});
  // Emptying the caches first means the reads below depend on what was stored, so a counter
  // changed only in memory would show up as a failure.
  OnServer([&] { Server->PurgeCaches(0); });
  EXPECT_EQ(ProjectCounts(), (TCounts{1, 12, 0, 0}));
  EXPECT_EQ(InProjectCounts(Owner), (TCounts{1, 12, 0, 0}));
  EXPECT_EQ(OverallCounts(Owner), (TCounts{1, 12, 0, 0}));
}

TEST_F(NavigationTest, OnlyWorkProjectsCountInTheUsersOverallStatistics) {
  // The project is flagged as personal. Its visit still counts in the session record, but not in
  // the user's overall entries and seconds.
  const int32_t diary = NewProject("Diary", Owner, fkProject, pfPersonal);
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* writer = Searcher(Owner, diary, log);
  const std::string text = UrlList({Visit("http://diary.example/", 30)});
  OnServer([&] { writer->AddUrls(diary, text); });

  EXPECT_EQ(VisitCounts(writer), (TCounts{1, 30, 0, 0}));
  TUserStats overall;
  OnServer([&] {
    TUserStats* t = nullptr;
    Server->GetUserStats(Owner, t);
    // The record is copied out and released inside the same server call, so the checks below work
    // on the test's own copy. OverallCounts would not do here, as the session list and the latest
    // activity are needed too.
    overall.Assign(*t);
    Server->ReleaseUserStats(t);
  });
  EXPECT_EQ(overall.EntryCount, 0);  // a personal project's pages are not work
  EXPECT_EQ(overall.EntrySeconds, 0);
  ASSERT_EQ(overall.Sessions.size(), 1u);  // but the session is still the user's
  EXPECT_GT(overall.LatestActivity, 0);
}

TEST_F(NavigationTest, EntryOfABookmarkedPageIsFlaggedAndCountedAsSuch) {
  struct TCase {
    const char* Url;
    uint8_t Status;
    bool Flagged;
  };
  // An entry is flagged when bit 0x01 is set and bit 0x40 is clear in the link's status. So 0x01
  // and 0x81 flag it, while 0x00 lacks the first bit and 0x41 has both. Bit 0x80 has no say in
  // this.
  const TCase cases[] = {
      {"http://plain.example/", 0x00, false},    // only a link
      {"http://kept.example/", 0x01, true},      // a bookmark
      {"http://hidden.example/", 0x41, false},   // a bookmark that does not count
      {"http://unseen.example/", 0x81, true},    // not visited since it was filed
  };
  // Links are stored and visits posted in the order of the table, which is what lets the loop
  // below use one index for cases, history and links.
  for (const TCase& c : cases) StoreLink(c.Url, c.Status);
  std::vector<TEnumUrl> visits;
  for (const TCase& c : cases) visits.push_back(Visit(c.Url, 4));
  AddUrls(visits);

  std::vector<TEnumUrl> history = NavRows();
  std::vector<TEnumBookmark> links = LinkRows();
  ASSERT_EQ(history.size(), std::size(cases));
  ASSERT_EQ(links.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Url);
    EXPECT_EQ((history[i].Flags & 0x40) != 0, cases[i].Flagged);
    // The link row takes over the flags worked out for the history entry, so the two must be equal
    // and not merely agree on bit 0x40.
    EXPECT_EQ(links[i].PageFlags, history[i].Flags);
    EXPECT_EQ(links[i].Status & 0x80, 0);  // every visit clears the mark
    EXPECT_EQ(links[i].Visits, 1);
  }
  // Four visits of 4 seconds make 16, and two of them, kept and unseen, are flagged. The bookmark
  // count stays 0 because links written by StoreLink do not raise it.
  const TCounts counted{4, 16, 2, 0};
  EXPECT_EQ(ProjectCounts(), counted);
  EXPECT_EQ(InProjectCounts(Owner), counted);
  EXPECT_EQ(VisitCounts(), counted);
}

// The limit applies to the total after the request: 2 recorded + 2 new = 4 is over 3, so neither
// entry is written, although one would have fitted. Later 2 + 1 = 3 is accepted, which shows that
// reaching the limit is allowed and only passing it is refused.
TEST_F(NavigationTest, OneEntryOverTheHistoryLimitRefusesTheWholeRequest) {
  SetNavLimit(3);
  AddUrls({Visit("http://one.example/", 1), Visit("http://two.example/", 1)});
  ASSERT_EQ(NavCount(), 2u);
  Forget();

  AddUrls({Visit("http://three.example/", 1), Visit("http://four.example/", 1)});
  std::vector<std::string> texts;
  EXPECT_EQ(ErrorCodes(*BrowserLog, &texts), (std::vector<uint16_t>{2202}));
  EXPECT_EQ(texts[0], "Navigation history exceeds limit setting (3)\r\n\r\nReview Navigation History now?");
  EXPECT_EQ(NavRows().size(), 2u);
  EXPECT_EQ(LinkRows().size(), 2u);
  EXPECT_EQ(NavCount(), 2u);
  EXPECT_TRUE(Heard(bkURLs).empty());
  // The statistics must stand still as well, otherwise a refused request would be counted without
  // having any rows.
  EXPECT_EQ(ProjectCounts().Entries, 2);

  AddUrls({Visit("http://three.example/", 1)});  // exactly at the limit
  EXPECT_EQ(NavRows().size(), 3u);
  EXPECT_EQ(NavCount(), 3u);
}

// The same limit of 3 also caps the link rows, and the three stored links use it up. Unlike a full
// history, a full link summary does not refuse the request: the visits are recorded, only the new
// link row is left out, and the visitor gets error 2257.
TEST_F(NavigationTest, FullLinkSummaryStillRecordsTheVisitAndTellsTheVisitor) {
  SetNavLimit(3);
  for (const char* url : {"http://x1.example/", "http://x2.example/", "http://x3.example/"}) StoreLink(url, 0);
  Noted.clear();

  // The page without room comes first, so the test also proves that leaving out its link does not
  // stop the known page after it from being updated.
  AddUrls({Visit("http://new.example/", 8), Visit("http://x1.example/", 2)});

  std::vector<std::string> texts;
  EXPECT_EQ(ErrorCodes(*BrowserLog, &texts), (std::vector<uint16_t>{2257}));
  EXPECT_EQ(texts[0],
            "Link summary navigation history exceeds limit setting (3)\r\n\r\nReview Unbookmarked Navigation List now?");
  std::vector<TEnumUrl> history = NavRows();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].Url, "http://new.example/");
  std::vector<TEnumBookmark> links = LinkRows();
  ASSERT_EQ(links.size(), 3u);  // no row for the new page
  EXPECT_EQ(links[0].Visits, 1);  // the known page is still updated
  // Only the row of x1 was written, so only one id is noted. The link that found no room has no
  // row and nothing to note.
  EXPECT_EQ(Noted.size(), 1u);
  // The broadcast still carries the new page's link, without an id.
  auto summary = AnnouncedBookmarks(Heard(bkBookmarks, ccBlockAdded).at(0).Data);
  ASSERT_EQ(summary->Count(), 2);
  EXPECT_EQ(summary->GetItem(0)->Id, 0);
  // Both visits count in the statistics and in the history counter, whether or not a link row
  // could be made for them.
  EXPECT_EQ(ProjectCounts().Entries, 2);
  EXPECT_EQ(NavCount(), 2u);

  // Bookmarks filed in the user's own categories do not count against the limit.
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(Project, project));
    ASSERT_TRUE(project->Categories.AddWithId("Mine", 2));
    // With one of the three rows counted as filed in category 2, two are left against the limit,
    // and one new link brings that to 3, which is allowed. The history also has room for exactly
    // one more entry, 2 + 1 = 3, so it does not get in the way.
    project->Categories.FindById(2)->BookmarkCount = 1;
    ASSERT_TRUE(Server->SaveProject(*project, false));
    Server->ReleaseProject(project);
  });
  Forget();
  AddUrls({Visit("http://new.example/", 1)});
  EXPECT_TRUE(ErrorCodes(*BrowserLog).empty());
  EXPECT_EQ(LinkRows().size(), 4u);
}

// Only pages without a link row may be counted as new. Treating the whole request as new would
// give 3 + 4 = 7, over the limit of 5, and the fresh page would wrongly lose its link.
TEST_F(NavigationTest, KnownPagesDoNotUseUpTheLinkSummaryRoomOfNewOnes) {
  SetNavLimit(5);
  StoreLink("http://k1.example/", 0);
  StoreLink("http://k2.example/", 0);
  StoreLink("http://k3.example/", 0);
  // Three known pages and one new: four rows in all, one under the limit.
  AddUrls({Visit("http://k1.example/", 1), Visit("http://k2.example/", 1), Visit("http://k3.example/", 1),
           Visit("http://fresh.example/", 1)});
  EXPECT_TRUE(ErrorCodes(*BrowserLog).empty());
  EXPECT_EQ(LinkRows().size(), 4u);
}

TEST_F(NavigationTest, RefusalsChangeNothing) {
  const int32_t reader = NewUser("reader");
  // The reader gets the view right only, so adding fails for want of modify and deleting for want
  // of delete.
  Grant(reader, Project, pcProjectAccess, prView);
  std::shared_ptr<TMessageLog> readerLog;
  TRecordedSession* readerSession = Searcher(reader, Project, readerLog);
  // One recorded visit gives the refusals something to damage: its row and its count must be
  // unchanged after every case.
  AddUrls({Visit("http://seen.example/", 3)});
  const std::vector<TEnumUrl> before = NavRows();
  Forget();

  struct TCase {
    const char* Name;
    std::function<void()> Request;
    uint16_t Code;
    std::string Text;
  };
  const std::string listText = UrlList({Visit("http://other.example/", 1)});
  // The first two cases run on the reader's session and the rest on the owner's, whose rights
  // suffice, so that the data itself is what gets refused. The lists are spoiled by cutting three
  // bytes off the end and by adding one. Five bytes cannot be a run of four-byte ids, as 5 is not
  // a multiple of 4.
  const std::vector<TCase> cases = {
      {"AddUrls without modify", [&] { readerSession->AddUrls(Project, listText); }, 2303,
       "Project Access [modify] privilege required for 'Trail'.\r\n\r\nIf required, contact your Administrator "
       "with above details."},
      {"DeleteUrls without delete", [&] { readerSession->DeleteUrls(Project, 99999.0, 0, {}); }, 2332,
       "Project Access [delete] privilege required for 'Trail'.\r\n\r\nIf required, contact your Administrator "
       "with above details."},
      {"AddUrls with a broken list", [&] { Browser->AddUrls(Project, listText.substr(0, listText.size() - 3)); },
       srverr::kRequestRecordInvalid, "The request was refused: the visited pages are not a readable list"},
      {"AddUrls with bytes after the list", [&] { Browser->AddUrls(Project, listText + "x"); },
       srverr::kRequestRecordInvalid, "The request was refused: the visited pages are not a readable list"},
      {"DeleteUrls with a broken id list", [&] { Browser->DeleteUrls(Project, 0, 0, std::string(5, '\1')); },
       srverr::kRequestRecordInvalid, "The request was refused: the id list is not made of whole ids"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Forget();
    // Forget clears the owner's log but knows nothing of the reader's, which has to be emptied
    // separately before each case.
    readerLog->Clear();
    OnServer(c.Request);
    std::vector<std::string> texts;
    std::vector<uint16_t> codes = ErrorCodes(*readerLog, &texts);
    // The codes of both clients are put together, so the check demands exactly one error in total,
    // whichever session made the request.
    for (uint16_t code : ErrorCodes(*BrowserLog, &texts)) codes.push_back(code);
    EXPECT_EQ(codes, std::vector<uint16_t>{c.Code});
    // An expectation that fails does not stop the test, so the text is looked at only if there is
    // one.
    if (!texts.empty()) EXPECT_EQ(texts[0], c.Text);
    EXPECT_EQ(IdsOf(NavRows()), IdsOf(before));
    EXPECT_TRUE(Heard(bkURLs).empty());
    EXPECT_TRUE(Heard(bkProjects).empty());
  }
  EXPECT_EQ(ProjectCounts().Entries, 1);
}

TEST_F(NavigationTest, RecordingNeedsAnOpenVisitAndAUser) {
  std::shared_ptr<TMessageLog> log;
  TRecordedSession* idle = NewSession(&log);
  const std::string text = UrlList({Visit("http://anon.example/", 1)});
  OnServer([&] { idle->AddUrls(Project, text); });
  EXPECT_TRUE(log->All().empty());  // nobody logged on: no answer at all

  // The session now has a user but still no open project, which moves the request past the silent
  // case to an error the client does receive.
  SetSessionUser(idle, Owner);
  log->Clear();
  OnServer([&] { idle->AddUrls(Project, text); });
  std::vector<std::string> texts;
  EXPECT_EQ(ErrorCodes(*log, &texts), (std::vector<uint16_t>{srverr::kUrlsNeedOpenProject}));
  EXPECT_TRUE(NavRows().empty());
}

// The open visit belongs to another project, so the entries may not be added to its record. A
// separate session record is made for them, with its own project id, counts and end time.
TEST_F(NavigationTest, VisitsToAnotherProjectGoToASessionRecordOfTheirOwn) {
  const int32_t other = NewProject("Elsewhere", Owner);
  TUserSession before;
  OnServer([&] { before.Assign(*Browser->UserSession); });
  const std::string text = UrlList({Visit("http://else.example/", 6)});
  OnServer([&] { Browser->AddUrls(other, text); });

  EXPECT_EQ(VisitCounts(), (TCounts{}));  // the open visit is of another project
  TUserSession* recorded = nullptr;
  OnServer([&] {
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(Owner, user));
    // The user's logon count serves as the number of the latest session record, which here is the
    // one made for these entries.
    recorded = Server->GetUserSession(Owner, user->LogonCount);
    Server->ReleaseUser(user);
    EXPECT_EQ(recorded->ProjectId, other);
    EXPECT_EQ(recorded->EntryCount, 1);
    EXPECT_EQ(recorded->EntrySeconds, 6);
    EXPECT_GT(recorded->EndTime, 0);  // opened and closed for these entries
    Server->ReleaseUserSession(recorded);
  });
}

TEST_F(NavigationTest, AFailedPostIsNeitherNotedNorBroadcastNorCounted) {
  const int32_t kept = StoreLink("http://kept.example/", 1);
  Forget();
  const std::string huge(64 * 1024, 'x');
  OnServer([&] {
    {
      // The inner scope lets go of both tables before the saves below run.
      TTableHold links = Server->Table(TServerTable::Bookmarks, Project);
      TTableHold history = Server->Table(TServerTable::Nav, Project);
      ASSERT_TRUE(links && history);
      // The cap is the larger of the two tables' present sizes, so neither can grow beyond it. A
      // text of 64 KiB then needs blocks that it cannot get, and the write fails.
      TIOFaultPlan::SetBlockLimit(std::max(links->NumBlocks(), history->NumBlocks()));
    }
    TEnumBookmark fresh;
    fresh.Url = "http://fresh.example/";
    fresh.Description = huge;
    EXPECT_FALSE(Server->SaveBookmark(Project, fresh, true));
    EXPECT_EQ(fresh.Id, 0);
    TEnumBookmark edited;
    // Starting from the stored row gives the record a real id, so this save takes the path of
    // changing a row, where the one before it added a row.
    ASSERT_TRUE(Server->GetBookmark(Project, kept, edited));
    edited.Description = huge;
    EXPECT_FALSE(Server->SaveBookmark(Project, edited, true));

    TEnumUrl entry = Visit("http://kept.example/", 1);
    entry.Title = huge;
    TTableHold history = Server->Table(TServerTable::Nav, Project);
    EXPECT_FALSE(Server->AppendNavEntry(history.Get(), entry));
    // The entry must not keep an id after the failure, since an id stands for a row that exists.
    EXPECT_EQ(entry.Id, 0);
  });
  // A whole request whose pages cannot be written: nothing counted.
  TEnumUrl big = Visit("http://kept.example/", 9);
  // Both texts are oversized because a link row takes the visit's keywords as well as the history
  // entry taking its title.
  big.Title = huge;
  big.AutoKeywords = huge;
  AddUrls({big});
  // The cap is lifted before the checks. TearDown lifts it again in case an assertion ends the
  // test early.
  OnServer([&] { TIOFaultPlan::SetBlockLimit(0); });

  EXPECT_TRUE(Noted.empty());
  EXPECT_TRUE(Heard(bkBookmarks, ccAdd).empty());
  EXPECT_TRUE(Heard(bkBookmarks, ccUpdate).empty());
  EXPECT_TRUE(NavRows().empty());
  EXPECT_EQ(NavCount(), 0u);
  EXPECT_EQ(ProjectCounts(), TCounts{});
  EXPECT_EQ(VisitCounts(), TCounts{});
  ASSERT_EQ(LinkRows().size(), 1u);
  // The old description is still there, so the failed change left the stored row as it was.
  EXPECT_EQ(LinkRows()[0].Description, "http://kept.example/");
}

}  // namespace
}  // namespace servertest
