/*
 * Checks the running totals that TUserStats and TProjectStats build from entries, bookmarks and
 * sessions, and the stream forms in which they are kept. Entry() and Bookmark() supply inputs with
 * fixed values, so the expected sums can be worked out by hand. Adding and removing change the
 * totals step by step, and GetSummary() gives them as an array indexed by the ss constants.
 * Further tests cover 32-bit limits, streams of older versions and a forged count.
 */
#include <gtest/gtest.h>

#include "RecordBytes.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"
#include "core/records/ProjectStats.h"
#include "core/records/UserSession.h"
#include "core/records/UserStats.h"

namespace {

// The time grows by one day per second of duration, so a longer entry is also a later one. The
// measures are 10, 20, 30, 40 and 50 for each entry, which makes a sum tell how many entries went
// into it. A frameLevel above 0 marks a frame.
TStatsEntry Entry(int32_t seconds, uint8_t flags = 0, uint8_t frameLevel = 0, uint16_t session = 1) {
  TStatsEntry e;
  e.UserId = 4;
  e.SessionNo = session;
  e.Time = 46000.0 + seconds;
  e.Seconds = seconds;
  e.Flags = flags;
  e.FrameLevel = frameLevel;
  for (int i = 0; i < 5; ++i) e.Measures[i] = static_cast<int16_t>(10 * (i + 1));
  return e;
}

// The change at 46100 is by user 4 and the creation at 46050 lies earlier, while user 6 made the
// bookmark. The tests use these differences to tell which time and which user was taken.
TStatsBookmark Bookmark(uint8_t status, uint8_t rating = 70, uint8_t ratingUnknown = 0) {
  TStatsBookmark b;
  b.Status = status;
  b.Rating = rating;
  b.RatingUnknown = ratingUnknown;
  b.ModifierId = 4;
  b.BookmarkedBy = 6;
  b.LastModified = 46100;
  b.CreatedTime = 46050;
  return b;
}

TEST(StatsUser, EntriesCountByFlagAndOnlyTopLevelSecondsAdd) {
  TUserStats stats;
  stats.OwnerId = 4;
  stats.AddUrl(Entry(30, 0x40, 1), nullptr);  // a frame: counted, no seconds
  EXPECT_EQ(stats.EntryCount, 1);
  EXPECT_EQ(stats.FlaggedCount, 1);
  EXPECT_EQ(stats.FlaggedSeconds, 0);
  EXPECT_EQ(stats.EntrySeconds, 0);
  stats.AddUrl(Entry(20, 0x40), nullptr);
  stats.AddUrl(Entry(5), nullptr);
  const TStatsSummary& sum = stats.GetSummary();
  EXPECT_EQ(sum[ssId], 4);
  EXPECT_EQ(sum[ssEntryCount], 3);
  EXPECT_EQ(sum[ssFlaggedCount], 2);
  EXPECT_EQ(sum[ssOtherCount], 1);
  EXPECT_EQ(sum[ssFlaggedSeconds], 20);
  // 20 + 5; the 30 seconds of the frame are left out. Its measures do count, so the first sum is 3
  // * 10 = 30 and the last 3 * 50 = 150.
  EXPECT_EQ(sum[ssEntrySeconds], 25);
  EXPECT_EQ(sum[ssMeasureSums + 0], 30);
  EXPECT_EQ(sum[ssMeasureSums + 4], 150);
  // The latest time, 46000 + 30, comes from the frame, although its seconds were not added.
  EXPECT_EQ(stats.LatestActivity, 46030.0);

  // Counts, seconds and measures go back down, but the latest activity cannot be recomputed from
  // totals and keeps its value.
  stats.RemoveUrl(Entry(20, 0x40));
  EXPECT_EQ(stats.EntryCount, 2);
  EXPECT_EQ(stats.FlaggedSeconds, 0);
  EXPECT_EQ(stats.EntrySeconds, 5);
  EXPECT_EQ(stats.MeasureSums[0], 20);
  EXPECT_EQ(stats.LatestActivity, 46030.0);  // stays
}

// Seconds come from clients: totals stop at the limits of their 32-bit
// stored form instead of overflowing.
TEST(StatsUser, TotalsStopAtTheirLimits) {
  TUserStats user;
  TProjectStats project;
  for (int i = 0; i < 3; ++i) {
    // Three times 2000000000 is 6000000000, well above INT32_MAX, which is 2147483647.
    user.AddUrl(Entry(2000000000), nullptr);
    project.AddUrl(Entry(2000000000), nullptr);
  }
  EXPECT_EQ(user.EntrySeconds, INT32_MAX);
  EXPECT_EQ(project.Summary()[ssEntrySeconds], INT32_MAX);
  // Taking off negative seconds raises the total, so removal needs the upper limit as well as the
  // lower one.
  for (int i = 0; i < 3; ++i) user.RemoveUrl(Entry(-2000000000));
  EXPECT_EQ(user.EntrySeconds, INT32_MAX);
  // From INT32_MAX, the third removal already passes the lower limit, and the other three must
  // leave the total there.
  for (int i = 0; i < 6; ++i) user.RemoveUrl(Entry(2000000000));
  EXPECT_EQ(user.EntrySeconds, INT32_MIN);

  TUserSession visit;
  TEnumUrl page;
  // The negative of INT32_MIN does not fit in 32 bits: 0 - (-2147483648) is one more than
  // INT32_MAX. The first removal therefore already meets the limit.
  page.Seconds = INT32_MIN;
  visit.RemoveUrl(page);
  visit.RemoveUrl(page);
  EXPECT_EQ(visit.EntrySeconds, INT32_MAX);
  // Converting a double that is out of range to an integer is undefined in C++, so the limit has
  // to apply before the conversion.
  visit.AddDuration(1e30);
  EXPECT_EQ(visit.ActiveSeconds, INT32_MAX);
}

TEST(StatsUser, OnlyCountingBookmarksCountAndRate) {
  struct TCase {
    const char* Why;
    TStatsBookmark Mark;
    int Bookmarks, Rated, RatingSum;
  };
  const TCase cases[] = {
      {"counts and is rated", Bookmark(0x01), 1, 1, 70},
      {"no rating given", Bookmark(0x01, 70, 1), 1, 0, 0},
      {"status 0x41 does not count", Bookmark(0x41), 0, 0, 0},
      {"status 0 does not count", Bookmark(0x00), 0, 0, 0},
  };
  for (const auto& c : cases) {
    TUserStats stats;
    stats.OwnerId = 4;
    stats.AddBookmark(c.Mark);
    // The same bookmark goes through both calls, yet it must count and rate once: if each call did
    // both, the first row would give 2 bookmarks and a rating sum of 140.
    stats.AddUrl(Entry(1), &c.Mark);
    EXPECT_EQ(stats.BookmarkCount, c.Bookmarks) << c.Why;
    EXPECT_EQ(stats.RatedCount, c.Rated) << c.Why;
    EXPECT_EQ(stats.RatingSum, c.RatingSum) << c.Why;
  }
}

TEST(StatsUser, BookmarkTimeIsTheOwnersChangeElseTheCreation) {
  TUserStats stats;
  stats.OwnerId = 4;
  stats.AddBookmark(Bookmark(0x01));
  EXPECT_EQ(stats.LatestActivity, 46100.0);  // changed by the owner
  TUserStats other;
  // User 9 is neither the modifier, 4, nor the one who bookmarked, 6, so the change time 46100
  // must not be taken as this user's activity.
  other.OwnerId = 9;
  other.AddBookmark(Bookmark(0x01));
  EXPECT_EQ(other.LatestActivity, 46050.0);  // changed by someone else: creation time
  other.NoteBookmarkTime(Bookmark(0x41));
  other.RemoveBookmark(Bookmark(0x01));
  EXPECT_EQ(other.BookmarkCount, 0);
}

TEST(StatsUser, SessionsKeepTheirLinesButNotTheirCounts) {
  TUserStats stats;
  stats.AddUrl(Entry(1, 0, 0, 7), nullptr);
  stats.AddUrl(Entry(1, 0, 0, 7), nullptr);
  stats.AddUrl(Entry(1, 0, 0, 12), nullptr);
  // Entries of the same session share one line, so two entries of session 7 raise its count to 2.
  // The lines keep the order in which the sessions first appeared.
  EXPECT_EQ(stats.Sessions, (std::vector<TSessionLine>{{"7", 2}, {"12", 1}}));
  TMemoryStream s;
  stats.WriteToStream(s, kRecordVersion);
  TUserStats back;
  s.SetPosition(0);
  back.ReadFromStream(s, kRecordVersion);
  EXPECT_EQ(back.Sessions, (std::vector<TSessionLine>{{"7", 0}, {"12", 0}}));
  EXPECT_EQ(SessionLinesToText(stats.Sessions), "7\r\n12\r\n");
  // A line feed and a carriage return each end a line here, so the two returns in a row enclose an
  // empty one: "a", "b", "" and "c".
  EXPECT_EQ(SessionLinesFromText("a\nb\r\rc").size(), 4u);
}

TEST(StatsUser, SessionRecordsAndDurations) {
  TUserStats stats;
  TStatsSession session;
  session.SessionNo = 3;
  session.EntrySeconds = 100;
  session.EntryCount = 4;
  session.FlaggedCount = 1;
  session.OtherCount = 3;
  session.FlaggedSeconds = 40;
  session.BookmarkCount = 2;
  session.ActiveSeconds = 500;
  session.LastChange = 46200;
  // Adds the session's totals as a block, where AddUrl adds a single entry.
  stats.AddUserProjectStats(session);
  session.SessionFlags = 0x01;  // counted, but not as a session line
  session.SessionNo = 4;
  stats.AddUserProjectStats(session);
  EXPECT_EQ(stats.Sessions.size(), 1u);
  // Both sessions add their 100 seconds, although only the first one got a session line.
  EXPECT_EQ(stats.EntrySeconds, 200);
  EXPECT_EQ(stats.BookmarkCount, 4);
  EXPECT_EQ(stats.ActiveSeconds, 1000);
  EXPECT_EQ(stats.LatestActivity, 46200.0);

  // Durations are in days: 0.5 * 86400 = 43200 seconds.
  stats.AddDuration(0.5);
  EXPECT_EQ(stats.ActiveSeconds, 1000 + 43200);
  stats.SubtractDuration(1.0 / 86400 * 2.5);  // 2.5 s: halves go to the even second
  EXPECT_EQ(stats.ActiveSeconds, 1000 + 43200 - 2);
}

TEST(StatsUser, StreamVersionsAndTheProjectForm) {
  TUserProjectStats stats;
  stats.OwnerId = 4;
  stats.ProjectId = 15;
  stats.BookmarkCount = 1;
  stats.ActiveSeconds = 2;
  stats.RatingSum = 3;
  stats.RatedCount = 4;
  stats.Extra = 5;
  stats.AddSession(9);
  TMemoryStream s;
  stats.WriteToStream(s, kRecordVersion);

  TUserProjectStats back;
  s.SetPosition(0);
  back.ReadFromStream(s, kRecordVersion);
  EXPECT_EQ(back.ProjectId, 15);
  EXPECT_EQ(back.Extra, 5);
  TUserProjectStats copy;
  copy.Assign(back);
  EXPECT_EQ(copy.ProjectId, 15);
  EXPECT_EQ(copy.GetSummary(), back.GetSummary());

  // Version 38: nothing after the measure sums, then the project id.
  TBytes old;
  // Built by hand in the old field order. The 20 zero bytes are the five 32-bit measure sums, and
  // the final 15 is the project id that follows them directly.
  old.I32(4).I32(1).I32(0).I32(0).I32(0).Str("9\r\n").I32(0).I32(0).F64(0).Zeros(20).I32(15);
  TUserProjectStats v38;
  // The marks of 77 show that the reader leaves fields unknown to version 38 as they were, instead
  // of setting them to zero.
  v38.ActiveSeconds = v38.RatingSum = v38.RatedCount = v38.Extra = 77;
  TMemoryStream in(old.Data);
  v38.ReadFromStream(in, 38);
  EXPECT_EQ(v38.ProjectId, 15);
  EXPECT_EQ(v38.ActiveSeconds, 77);
  EXPECT_EQ(v38.Extra, 77);
  // Nothing may remain: a reader that looked for the later fields would have taken the project id
  // for one of them.
  EXPECT_EQ(in.Remaining(), 0);

  TMemoryStream blob;
  stats.WriteTableBlob(blob, kRecordVersion);
  TMemoryStream full;
  // The cast and the qualified name select the base form, which has no project id. The table blob
  // equals that form without its first 4 bytes, the owner id.
  static_cast<const TUserStats&>(stats).TUserStats::WriteToStream(full, kRecordVersion);
  EXPECT_EQ(full.Data().substr(4), blob.Data());
}

TEST(StatsUser, FedFromTheSharedRecords) {
  TEnumUrl url;
  url.UserId = 4;
  url.SessionNo = 3;
  url.Time = 46000.25;
  url.Seconds = 12;
  url.Flags = 0x40;
  url.Measures = {1, 2, 3, 4, 5};
  TEnumBookmark bookmark;
  bookmark.Status = 0x01;
  bookmark.Rating = 80;
  bookmark.BookmarkedBy = 6;
  TUserSession session;
  session.SessionNo = 9;
  session.EntryCount = 2;
  session.LastChange = 46001.0;

  TUserStats user;
  TStatsBookmark counted = StatsBookmarkOf(bookmark);
  // This entry supplies 12 flagged seconds, the measures and the rating of 80. The session in the
  // next call adds 2 entries, which makes 3 in all, and the later of the two times.
  user.AddUrl(StatsEntryOf(url), &counted);
  user.AddUserProjectStats(StatsSessionOf(session));
  EXPECT_EQ(user.FlaggedSeconds, 12);
  EXPECT_EQ(user.MeasureSums[4], 5);
  EXPECT_EQ(user.RatingSum, 80);
  EXPECT_EQ(user.EntryCount, 3);
  EXPECT_EQ(user.Sessions, (std::vector<TSessionLine>{{"3", 1}, {"9", 1}}));
  EXPECT_EQ(user.LatestActivity, 46001.0);

  TProjectStats project;
  project.AddBookmark(counted);
  project.AddUrl(StatsEntryOf(url), nullptr);
  // User 6 comes from the bookmark's BookmarkedBy and user 4 from the entry.
  EXPECT_EQ(project.Contributors.Items(), (std::vector<int32_t>{6, 4}));
}

TEST(StatsProject, EntriesBookmarksAndContributors) {
  TProjectStats stats;
  stats.ProjectId = 15;
  TStatsBookmark rated = Bookmark(0x01);
  stats.AddUrl(Entry(10), &rated);
  stats.AddUrl(Entry(30, 0x40, 1), nullptr);
  stats.AddBookmark(rated);           // contributor 6 (who bookmarked it)
  // Status 0x41 keeps this bookmark out of the count, which stays at 1.
  stats.AddBookmark(Bookmark(0x41));  // neither counts nor contributes
  TStatsBookmark byOther = Bookmark(0x01);
  byOther.ModifierId = 2;
  // Notes the modifier, 2, as a contributor without raising the bookmark count.
  stats.NoteBookmark(byOther);
  stats.AddContributor(0);
  stats.AddContributor(4);
  const TStatsSummary& sum = stats.GetSummary();
  EXPECT_EQ(sum[ssId], 15);
  EXPECT_EQ(sum[ssEntryCount], 2);
  EXPECT_EQ(sum[ssEntrySeconds], 10);
  EXPECT_EQ(sum[ssFlaggedCount], 1);
  EXPECT_EQ(sum[ssFlaggedSeconds], 0);
  EXPECT_EQ(sum[ssOtherCount], 1);
  EXPECT_EQ(sum[ssBookmarkCount], 1);
  EXPECT_EQ(sum[ssRatingSum], 70);
  EXPECT_EQ(sum[ssRatedCount], 1);
  EXPECT_EQ(sum[ssMeasureSums + 1], 40);
  // Kept from highest to lowest whatever the order of adding. The id 0 is ignored, and 4 appears
  // once although several calls supplied it.
  EXPECT_EQ(stats.Contributors.Items(), (std::vector<int32_t>{6, 4, 2}));

  // The bookmark is passed again so that its rating is taken off along with the entry.
  stats.RemoveUrl(Entry(10), &rated);
  EXPECT_EQ(stats.GetSummary()[ssEntryCount], 1);
  EXPECT_EQ(stats.GetSummary()[ssRatedCount], 0);
  EXPECT_EQ(stats.Contributors.Count(), 3u);  // contributors stay
}

TEST(StatsProject, SecondsComeOffEvenWhileCountingIsOff) {
  TProjectStats stats;
  stats.AddUrl(Entry(25), nullptr);
  stats.Counting = false;
  stats.AddUrl(Entry(10), nullptr);
  // The 10 seconds added while Counting is off are not in the total, but the removal below still
  // subtracts them: 25 - 10 = 15.
  EXPECT_EQ(stats.EntrySeconds2, 25);
  stats.RemoveUrl(Entry(10), nullptr);
  EXPECT_EQ(stats.EntrySeconds2, 15);
  EXPECT_EQ(stats.GetSummary()[ssEntrySeconds], 15);
  stats.Clear();
  // Clear resets the totals but leaves the Counting switch as it was set.
  EXPECT_FALSE(stats.Counting);
  EXPECT_EQ(stats.GetSummary(), TStatsSummary{});
}

TEST(StatsProject, AssignKeepsCountingFromTheCopiedTotals) {
  TProjectStats source;
  source.ProjectId = 3;
  for (int i = 0; i < 4; ++i) source.AddUrl(Entry(10), nullptr);
  source.Carried1 = 8;
  TProjectStats copy;
  copy.Assign(source);
  // The copy has to go on from 4 entries and 40 seconds, so Assign must carry over the totals that
  // later adds build on.
  copy.AddUrl(Entry(10), nullptr);
  EXPECT_EQ(copy.GetSummary()[ssEntryCount], 5);
  EXPECT_EQ(copy.GetSummary()[ssEntrySeconds], 50);
  EXPECT_EQ(copy.Carried1, 8);
  EXPECT_EQ(copy.Contributors, source.Contributors);
}

TEST(StatsProject, OlderVersionsLeaveLaterFieldsZero) {
  TProjectStats full;
  full.ProjectId = 3;
  full.AddUrl(Entry(10), nullptr);
  full.AddContributor(9);
  full.RatingSum = 70;
  full.RatedCount = 1;
  TMemoryStream s;
  full.WriteToStream(s, kRecordVersion);
  const std::string bytes = s.Data();
  struct TCase {
    uint16_t Version;
    size_t Cut;  // bytes a writer of that version did not write
    bool Measures, RatingSum, RatedCount;
  };
  // The cuts follow from the end of the record: 20 bytes of measure sums, 4 of rating sum and 4 of
  // rated count. Version 34 lacks the whole 28, version 40 the last 8, version 41 the last 4.
  const TCase cases[] = {{34, 28, false, false, false}, {40, 8, true, false, false},
                         {41, 4, true, true, false}, {42, 0, true, true, true}};
  for (const auto& c : cases) {
    TProjectStats back;
    // Later fields were appended at the end, so cutting a current stream gives what an older
    // version holds.
    TMemoryStream in(bytes.substr(0, bytes.size() - c.Cut));
    back.ReadFromStream(in, c.Version);
    EXPECT_EQ(in.Remaining(), 0) << c.Version;
    EXPECT_EQ(back.MeasureSums[0], c.Measures ? 10 : 0) << c.Version;
    EXPECT_EQ(back.RatingSum, c.RatingSum ? 70 : 0) << c.Version;
    EXPECT_EQ(back.RatedCount, c.RatedCount ? 1 : 0) << c.Version;
    EXPECT_EQ(back.Contributors.Items(), (std::vector<int32_t>{9, 4})) << c.Version;
    // Holds for each version, so the contents of Summary() do not depend on the tail that is cut
    // off.
    EXPECT_EQ(back.Summary(), full.Summary()) << c.Version;
  }
}

TEST(StatsProject, ForgedContributorCountIsRefused) {
  TProjectStats full;
  TMemoryStream s;
  full.WriteTableBlob(s, kRecordVersion);
  std::string bytes = s.Data();
  int32_t forged = 1000;
  // The contributor count sits behind 17 + 5 = 22 four-byte values, at offset 88. The empty record
  // has no ids after it, so a count of 1000 asks for far more than the stream holds, and the
  // reader must throw.
  std::memcpy(&bytes[17 * 4 + 5 * 4], &forged, 4);
  TMemoryStream in(bytes);
  TProjectStats back;
  EXPECT_THROW(back.ReadTableBlob(in, kRecordVersion), EStreamError);
}

}  // namespace
