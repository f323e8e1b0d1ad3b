// The link checker's bookmark marks (BookmarkVerify, BookmarkSetFlags), the
// connection's status flags, and deleting entries of the link summary
// (UrlDeletePend, BookmarkDeleteDateRange): what is stored, what is
// announced, and that a bookmarked row is never touched.
#include <cstring>

#include "TasksStatsTestUtil.h"
#include "core/Streams.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

// The tests build request records byte by byte, send them through a session inside OnServer, then
// compare the stored rows, the error codes in that session's log and the notices the listener
// heard. SetUp fixes the clock at kNow, so stamps and notice payloads can be compared for
// equality. It also leaves one bookmarked row (status 0x81) and one plain summary row (status
// 0x00) that the tests play against each other. Listen is called before the requests whose notices
// a test examines.
constexpr double kNow = 46000.5;

// The fields follow each other with no length or count in front, so the request has to pass the
// number of records separately.
std::string LinkCheck(int32_t id, uint8_t flags, double time, uint32_t value) {
  TMemoryStream s;
  WriteI32(s, id);
  WriteU8(s, flags);
  WriteF64(s, time);
  WriteU32(s, value);
  return s.TakeData();
}

// This shorter record has no time or value, so BookmarkSetFlags receives nothing that could
// replace the link-check results.
std::string FlagRecord(int32_t id, uint8_t flags) {
  TMemoryStream s;
  WriteI32(s, id);
  WriteU8(s, flags);
  return s.TakeData();
}

// The count and records are those of the request, not of the rows changed: three records of which
// two match still give a count of 3.
std::string BulkNotice(int32_t user, double now, uint32_t count, const std::string& records) {
  TMemoryStream s;
  WriteU32(s, static_cast<uint32_t>(user));
  WriteF64(s, now);
  WriteU32(s, count);
  return s.TakeData() + records;
}

class BookmarkFlags : public TasksStatsTest {
 protected:
  void SetUp() override {
    TasksStatsTest::SetUp();
    SetUtc(kNow);
    Marked = AddLink(P, "http://127.0.0.1/marked", 0x01 | 0x80);
    Summary = AddLink(P, "http://127.0.0.1/summary", 0x00);
  }
  int32_t Marked = 0, Summary = 0;
};

TEST_F(BookmarkFlags, LinkChecksAreStoredAndAnnouncedAsReceived) {
  Listen();
  // The third record's bookmark does not exist: skipped, still announced.
  const std::string records = LinkCheck(Marked, 0x08 | 0x40, 45001.25, 1234) +
                              LinkCheck(Summary, 0x01 | 0x20, 45002.5, 99) + LinkCheck(9999, 0x08, 1, 2);
  OnServer([&] { Olga->BookmarkVerify(P, 3, records.data()); });
  EXPECT_TRUE(Errors(*OlgaLog).empty());
  TEnumBookmark b;
  ASSERT_TRUE(GetLink(P, Marked, b));
  // The row held 0x81 and 0x08 | 0x40 was sent: 0x01 is kept, 0x80 gives way to the new flags and
  // 0x40 is not accepted, which leaves 0x09.
  EXPECT_EQ(b.Status, 0x01 | 0x08);  // the server's own bits stay as they were
  EXPECT_EQ(b.FlagTime, 45001.25);
  EXPECT_EQ(b.FlagValue, 1234u);
  EXPECT_EQ(b.FlagUserId, OlgaId);
  EXPECT_EQ(b.ModifierId, OlgaId);
  EXPECT_EQ(b.LastModified, kNow);
  ASSERT_TRUE(GetLink(P, Summary, b));
  // The submitted 0x01 is dropped, so a link check cannot turn a summary row into a bookmark.
  EXPECT_EQ(b.Status, 0x20);
  EXPECT_EQ(b.FlagValue, 99u);
  EXPECT_FALSE(GetLink(P, 9999, b));
  const auto notices = Notices(bkBookmarks);
  ASSERT_EQ(notices.size(), 1u);  // the rows were written without notices of their own
  EXPECT_EQ(notices[0].Code, ccNote1);
  EXPECT_EQ(notices[0].Context, P);
  EXPECT_EQ(notices[0].Data, BulkNotice(OlgaId, kNow, 3, records));

  // Flags only: the link-check values stay.
  {
    // Emptying the log lets the later size check count the second request alone; the inner scope
    // releases the lock before that request runs.
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
  }
  SetUtc(kNow + 1);
  const std::string flags = FlagRecord(Marked, 0x10) + FlagRecord(4242, 0x02);
  OnServer([&] { Olga->BookmarkSetFlags(P, 2, flags.data()); });
  ASSERT_TRUE(GetLink(P, Marked, b));
  EXPECT_EQ(b.Status, 0x01 | 0x10);
  EXPECT_EQ(b.FlagTime, 45001.25);
  EXPECT_EQ(b.LastModified, kNow + 1);
  ASSERT_EQ(Notices(bkBookmarks).size(), 1u);
  EXPECT_EQ(Notices(bkBookmarks)[0].Code, ccNote0);
  EXPECT_EQ(Notices(bkBookmarks)[0].Data, BulkNotice(OlgaId, kNow + 1, 2, flags));
}

TEST_F(BookmarkFlags, MarksNeedBookmarksModify) {
  Listen();
  const std::string records = LinkCheck(Marked, 0x08, 1, 1);
  OnServer([&] {
    Pete->BookmarkVerify(P, 1, records.data());
    Pete->BookmarkSetFlags(P, 1, records.data());
    // Olga has the right, so this checks the count itself: a negative one is an invalid record,
    // not a refusal.
    Olga->BookmarkSetFlags(P, -1, records.data());
  });
  EXPECT_EQ(Errors(*PeteLog), (std::vector<int32_t>{srverr::kBookmarkFlagsRefused, srverr::kBookmarkFlagsRefused}));
  EXPECT_EQ(Errors(*OlgaLog), std::vector<int32_t>{srverr::kRequestRecordInvalid});
  TEnumBookmark b;
  ASSERT_TRUE(GetLink(P, Marked, b));
  EXPECT_EQ(b.Status, 0x81);
  EXPECT_TRUE(Notices(bkBookmarks).empty());
}

TEST_F(BookmarkFlags, ConnectionFlagsAreTheCallersOwnWhateverHandleIsNamed) {
  Listen();
  OnServer([&] { Olga->ConnectionSetFlags(Pete->Handle(), 0x0005); });
  const auto notices = Notices(bkConnections, ccNote0);
  ASSERT_EQ(notices.size(), 1u);
  TMemoryStream s(notices[0].Data);
  EXPECT_EQ(ReadU32(s), Olga->Handle());
  EXPECT_EQ(ReadU32(s), 5u);
  OnServer([&] {
    // The flags must appear both in the server's connection list and in the session's own
    // Connection, checked further down.
    EXPECT_EQ(Server->Connections.FindBySession(Olga->Handle())->StatusFlags, 5);
    EXPECT_EQ(Server->Connections.FindBySession(Pete->Handle())->StatusFlags, 0);
  });
  EXPECT_EQ(Olga->Connection.StatusFlags, 5);
}

TEST_F(BookmarkFlags, UrlDeletePendNeverTouchesABookmark) {
  const std::string ids = PackIds({Marked, Summary});
  OnServer([&] { Olga->UrlDeletePend(P, ids, 0); });
  EXPECT_EQ(Errors(*OlgaLog), std::vector<int32_t>{srverr::kVisitRequired});
  StartVisit(Pete, P);
  OnServer([&] { Pete->UrlDeletePend(P, ids, 1); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kUrlsDeletePendRefused});

  StartVisit(Olga, P);
  Listen();
  OnServer([&] { Olga->UrlDeletePend(P, ids, 0); });
  TEnumBookmark b;
  ASSERT_TRUE(GetLink(P, Summary, b));
  // A last argument of 0 sets 0x40 and keeps the row; the later call with 1 removes the row
  // itself.
  EXPECT_EQ(b.Status, 0x40);
  EXPECT_EQ(b.ModifierId, OlgaId);
  EXPECT_EQ(b.LastModified, kNow);
  ASSERT_TRUE(GetLink(P, Marked, b));
  EXPECT_EQ(b.Status, 0x81);
  ASSERT_EQ(Notices(bkBookmarks, ccUpdate).size(), 1u);

  OnServer([&] { Olga->UrlDeletePend(P, ids, 1); });
  EXPECT_FALSE(GetLink(P, Summary, b));
  EXPECT_TRUE(GetLink(P, Marked, b));
  const auto deleted = Notices(bkBookmarks, ccDelete);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].Data, PackIds({Summary}));
  // This is still the missing-visit error from the start; the two later calls added none, although
  // the ids included a bookmark.
  EXPECT_EQ(Errors(*OlgaLog).size(), 1u);
}

TEST_F(BookmarkFlags, DeleteDateRangeKeepsBookmarksHoweverOld) {
  const int32_t oldMarked = AddLink(P, "http://127.0.0.1/old-marked", 0x01, 30000);
  const int32_t oldLink = AddLink(P, "http://127.0.0.1/old-link", 0x00, 30000);
  OnServer([&] { Pete->BookmarkDeleteDateRange(P, 0, 40000); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kDeleteDateRangeRefused});
  TEnumBookmark b;
  EXPECT_TRUE(GetLink(P, oldLink, b));
  // With an offset of 0.5 days the summary row of 45000 lies before 45000.6.
  OnServer([&] { Olga->BookmarkDeleteDateRange(P, 0.5, 45000.6); });
  EXPECT_TRUE(Errors(*OlgaLog).empty());
  EXPECT_FALSE(GetLink(P, oldLink, b));
  EXPECT_FALSE(GetLink(P, Summary, b));
  EXPECT_TRUE(GetLink(P, oldMarked, b));
  EXPECT_TRUE(GetLink(P, Marked, b));
}

}  // namespace
