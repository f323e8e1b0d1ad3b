// Blocked URLs: one row per URL text, the deleted mark, and the three
// session operations with their rights (2321, 2322, 2248).
#include "ContentTestUtil.h"
#include "server/PackedIds.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Drives the blocked URL rows in two ways: straight through the server's UpdateBannedUrl and
// SetBannedUrlsDeleted, and through a recorded session's BanUrl calls, which check rights first.
// Both reach the table of this one object, while the rights are granted on Project. Results are
// read back as rows with Stored, as broadcasts with Heard and NotedOf, and as replies in the
// session's log. Broadcasts and replies pile up, so a test calls Forget or clears the log before
// the step it wants to judge.
constexpr int32_t kObject = TBrowserServer::kBannedUrlObject;

// An id of 0 stands for an entry submitted without one.
TBannedURL Entry(const std::string& url, const std::string& pattern = {}, int32_t id = 0) {
  TBannedURL entry;
  entry.Id = id;
  entry.UrlPattern = url;
  entry.ContentPattern = pattern;
  return entry;
}

// Builds the block BanUrlAddBlock reads: the entry count written twice, then the records. Two
// entries give 2, 2, record, record. The records use the version handed to the callback, so they
// match the block around them.
std::string ListText(const std::vector<TBannedURL>& entries) {
  std::string out;
  SaveBlockToStr(kRecordVersion, rtBannedUrls, [&](TStream& s, uint16_t v) {
    recio::Put(s, static_cast<uint32_t>(entries.size()));
    recio::Put(s, static_cast<uint32_t>(entries.size()));
    for (const TBannedURL& e : entries) recio::PutRecord(s, v, TBannedURL::Tag, e);
  }, out);
  return out;
}

class BlockedUrls : public ContentTest {
 protected:
  // The session starts as the ordinary user without any blocked URL right; a test adds one with
  // Grant or switches the session to AdminId.
  void SetUp() override {
    ContentTest::SetUp();
    UserId = NewUser("ursula");
    AdminId = NewUser("root", "pw", true);
    Session = NewSession(&SessionLog);
    SetSessionUser(Session, UserId);
  }
  // Every stored entry in id order.
  std::vector<TBannedURL> Stored() {
    std::vector<TBannedURL> out;
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::BannedUrls, kObject);
      // A failed ASSERT leaves only the lambda, so the caller then gets the rows gathered so far
      // and the test goes on.
      ASSERT_TRUE(t);
      t->SetIndexFieldNames("Id");
      for (t->First(); !t->Eof(); t->Next()) {
        TBannedURL e;
        ASSERT_TRUE(Server->ReadBannedUrlRow(t.Get(), e));
        out.push_back(e);
      }
    });
    return out;
  }
  // Works on its own copy of the entry, because UpdateBannedUrl writes the row's id back into it;
  // that id is the result.
  int32_t Store(TBannedURL entry) {
    OnServer([&] { EXPECT_TRUE(Server->UpdateBannedUrl(UserId, kObject, entry)); });
    return entry.Id;
  }
  void Grant(uint8_t rights) {
    OnServer([&] { Server->StorePermissions({{UserId, Project, pcBlockedUrls, rights}}); });
  }
  // The error the session was sent (code 0 when none).
  TDoErrorRec SentError() {
    TDoErrorRec rec;
    std::vector<TMessage> errors = SessionLog->WithCode(chError);
    if (!errors.empty()) StrToErrorRec(errors.back().Text, rec);
    return rec;
  }
  int32_t UserId = 0, AdminId = 0;
  TRecordedSession* Session = nullptr;
  std::shared_ptr<TMessageLog> SessionLog;
};

TEST_F(BlockedUrls, AUrlStoredAgainKeepsItsRowAndId) {
  // A fixed clock lets the Modified stamp be compared exactly further down.
  OnServer([&] { Server->Clock.UtcNow = [] { return 46300.0; }; });
  const int32_t id = Store(Entry("ads.example.test"));
  ASSERT_GT(id, 0);
  EXPECT_EQ(NotedOf(jkBlockedUrl), (std::vector<TNotedId>{{jkBlockedUrl, kObject, 0, id}}));
  ASSERT_EQ(Heard(bkBannedURLs, ccAdd).size(), 1u);
  EXPECT_EQ(Heard(bkBannedURLs, ccAdd)[0].Context, kObject);

  // Marked deleted meanwhile; submitted again without an id (or with a wrong
  // one): the same row, unmarked.
  OnServer([&] { ASSERT_TRUE(Server->SetBannedUrlsDeleted(UserId, kObject, {id}, 1)); });
  ASSERT_EQ(Stored().at(0).Flags, kBannedDeleted);
  // Drops the notices of the first store and of the mark, so the two updates counted below belong
  // to the two resubmissions.
  Forget();
  EXPECT_EQ(Store(Entry("ads.example.test", "*.gif")), id);
  // No row has this id. The URL text decides which row is meant, and the id that comes back is the
  // existing one.
  EXPECT_EQ(Store(Entry("ads.example.test", "*.png", id + 40)), id);
  std::vector<TBannedURL> rows = Stored();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Flags, 0);
  EXPECT_EQ(rows[0].ContentPattern, "*.png");
  EXPECT_EQ(rows[0].ModifierId, UserId);
  EXPECT_EQ(rows[0].Modified, 46300.0);
  EXPECT_EQ(Heard(bkBannedURLs, ccUpdate).size(), 2u);
  EXPECT_TRUE(Heard(bkBannedURLs, ccAdd).empty());
  // The id is noted for a new row only, not when a row is updated.
  EXPECT_TRUE(NotedOf(jkBlockedUrl).empty());

  // Only blank texts: nothing stored.
  OnServer([&] {
    TBannedURL blank = Entry("  ", "\t");
    EXPECT_FALSE(Server->UpdateBannedUrl(UserId, kObject, blank));
  });
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(BlockedUrls, AFailedPostIsNotBroadcast) {
  Store(Entry("kept.example.test"));
  Forget();
  OnServer([&] {
    {
      // The inner scope gives the table back before UpdateBannedUrl needs it.
      TTableHold t = Server->Table(TServerTable::BannedUrls, kObject);
      // The limit equals the blocks in use now, so the table cannot grow and the 64 KB pattern
      // below finds no room.
      TIOFaultPlan::SetBlockLimit(t->NumBlocks());
    }
    TBannedURL entry = Entry("big.example.test", std::string(64 * 1024, '*'));
    EXPECT_FALSE(Server->UpdateBannedUrl(UserId, kObject, entry));
    // Lifts the limit before the rows are read back. The check above is an EXPECT, so this line
    // runs even when it fails.
    TIOFaultPlan::SetBlockLimit(0);
  });
  EXPECT_TRUE(Heard(bkBannedURLs).empty());
  EXPECT_TRUE(NotedOf(jkBlockedUrl).empty());
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(BlockedUrls, MarkingAndUnmarkingStampsTheTimeAndBroadcastsEach) {
  const int32_t a = Store(Entry("a.example.test"));
  const int32_t b = Store(Entry("b.example.test"));
  // Set after both rows are stored, so a stamp of 46400.0 can only come from the marking.
  OnServer([&] { Server->Clock.UtcNow = [] { return 46400.0; }; });
  Forget();
  // The unknown id 999 neither fails the call nor causes a notice: three ids, two updates.
  OnServer([&] { EXPECT_TRUE(Server->SetBannedUrlsDeleted(UserId, kObject, {a, b, 999}, 1)); });
  for (const TBannedURL& e : Stored()) {
    EXPECT_EQ(e.Flags, kBannedDeleted);
    EXPECT_EQ(e.Modified, 46400.0);
  }
  EXPECT_EQ(Heard(bkBannedURLs, ccUpdate).size(), 2u);
  OnServer([&] { EXPECT_TRUE(Server->SetBannedUrlsDeleted(UserId, kObject, {b}, 0)); });
  EXPECT_EQ(Stored().at(1).Flags, 0);
  // Modes 0 and 1 restore and mark; an unknown mode such as 7 is refused.
  OnServer([&] { EXPECT_FALSE(Server->SetBannedUrlsDeleted(UserId, kObject, {a}, 7)); });
}

// The session operations: rights of the named project, the table of the
// server's object.
TEST_F(BlockedUrls, UpdateNeedsTheAddRight) {
  OnServer([&] { Session->BanUrlUpdate(Project, RecordText(Entry("x.example.test"))); });
  EXPECT_EQ(SentError().Code, srverr::kBannedUrlAddRefused);
  EXPECT_EQ(SentError().Text,
            "Blocked URL [add] privilege required for this project.\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  OnServer([&] { Session->BanUrlAddBlock(Project, ListText({Entry("y.example.test")})); });
  EXPECT_EQ(SessionLog->WithCode(chError).size(), 2u);
  EXPECT_TRUE(Stored().empty());

  Grant(prAdd);
  SessionLog->Clear();
  OnServer([&] { Session->BanUrlUpdate(Project, RecordText(Entry("x.example.test"))); });
  OnServer([&] {
    // The x entry is stored already, so it only changes that row's pattern: three submissions end
    // as two rows, with x first because its id is lower.
    Session->BanUrlAddBlock(Project, ListText({Entry("y.example.test"), Entry("x.example.test", "*.js")}));
  });
  EXPECT_TRUE(SessionLog->All().empty());
  std::vector<TBannedURL> rows = Stored();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].UrlPattern, "x.example.test");
  EXPECT_EQ(rows[0].ContentPattern, "*.js");
  EXPECT_EQ(rows[1].UrlPattern, "y.example.test");
  EXPECT_EQ(RowCount(TServerTable::BannedUrls, Project), 0);  // the project's own table stays empty

  // Unreadable requests are refused whole.
  OnServer([&] { Session->BanUrlAddBlock(Project, ListText({Entry("z.example.test")}).substr(0, 20)); });
  EXPECT_EQ(SentError().Code, srverr::kRequestRecordInvalid);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(BlockedUrls, DeleteNeedsTheDeleteRightAndForGoodAnAdministrator) {
  Grant(prAdd);
  OnServer([&] {
    Session->BanUrlUpdate(Project, RecordText(Entry("a.example.test")));
    Session->BanUrlUpdate(Project, RecordText(Entry("b.example.test")));
  });
  std::vector<TBannedURL> rows = Stored();
  ASSERT_EQ(rows.size(), 2u);
  const std::string ids = PackIds({rows[0].Id});

  // The second argument is a single extra id, 0 for none; the third is the mode, 1 to mark and 2
  // to remove for good.
  OnServer([&] { Session->BanUrlDelete(Project, 0, 1, ids); });
  EXPECT_EQ(SentError().Code, srverr::kBannedUrlDeleteRefused);
  EXPECT_EQ(SentError().Text,
            "Blocked URL [delete] privilege required for this project.\r\n\r\nIf required, contact your "
            "Administrator with above details.");
  EXPECT_EQ(Stored()[0].Flags, 0);

  Grant(prAdd | prDelete);
  SessionLog->Clear();
  OnServer([&] { Session->BanUrlDelete(Project, rows[1].Id, 1, ids); });  // the extra id joins the list
  EXPECT_TRUE(SessionLog->All().empty());
  for (const TBannedURL& e : Stored()) EXPECT_EQ(e.Flags, kBannedDeleted);

  // For good: the right alone is not enough.
  OnServer([&] { Session->BanUrlDelete(Project, 0, 2, ids); });
  EXPECT_EQ(SentError().Code, srverr::kBannedUrlPurgeRefused);
  EXPECT_EQ(SentError().Text, "Only administrators can permanently delete banned urls");
  EXPECT_EQ(Stored().size(), 2u);

  // Grant stored rights for UserId only, so the administrator passes here without any granted
  // right.
  SetSessionUser(Session, AdminId);
  SessionLog->Clear();
  Forget();
  OnServer([&] { Session->BanUrlDelete(Project, 0, 2, ids); });
  EXPECT_TRUE(SessionLog->All().empty());
  // Only the first row was listed; the second stays although it is marked deleted too.
  ASSERT_EQ(Stored().size(), 1u);
  std::vector<TNotice> gone = Heard(bkBannedURLs, ccDelete);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].Data, IdText(rows[0].Id));

  // Sent as the administrator, so the refusal comes from the unreadable id list and not from
  // missing rights.
  OnServer([&] { Session->BanUrlDelete(Project, 0, 1, "abc"); });
  EXPECT_EQ(SentError().Code, srverr::kRequestRecordInvalid);
}

TEST_F(BlockedUrls, NobodyLoggedOnGetsNoAnswerAndChangesNothing) {
  // No SetSessionUser follows, so this session has no user. Unlike a user without rights, it is
  // not even sent an error.
  TRecordedSession* anonymous = NewSession();
  OnServer([&] {
    anonymous->BanUrlUpdate(Project, RecordText(Entry("x.example.test")));
    anonymous->BanUrlAddBlock(Project, ListText({Entry("y.example.test")}));
    anonymous->BanUrlDelete(Project, 1, 2, {});
  });
  EXPECT_TRUE(anonymous->Log->All().empty());
  EXPECT_TRUE(Stored().empty());
}

}  // namespace
