// Helpers of the bookmark-operation tests: a work project of an owner with
// a colleague, each with a recorded session that has the project's visit
// open, a recorder of broadcasts, bookmarks as a client submits them, and
// the rows and counters read back.
#pragma once

#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "SearchFixture.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace servertest {

// The Id is left as the record's default, since the server numbers the row. NewBookmark learns the
// number by looking the row up by URL, so a test that tells bookmarks apart this way needs a
// distinct URL for each.
inline TEnumBookmark Submitted(const std::string& url, const std::string& description, int32_t category = 1) {
  TEnumBookmark b;
  b.Url = url;
  b.Description = description;
  b.CategoryId = category;
  b.Status = 0x01;
  b.Keywords = "lens";
  b.Rating = 60;
  return b;
}

inline TBookmarkCommentRec Comment(uint16_t id, const std::string& text, uint8_t flags, uint32_t userId = 0) {
  TBookmarkCommentRec c;
  c.Id = id;
  c.Text = text;
  c.Flags = flags;
  c.UserId = userId;
  c.Time = 46001.0;
  return c;
}

// Packs copies of the bookmarks into one list and returns its chunk form, which can be compared
// with the text of a message.
inline std::string BookmarkList(const std::vector<TEnumBookmark>& bookmarks) {
  TEnumBookmarks list;
  for (const TEnumBookmark& b : bookmarks) list.AddCopy(b);
  return ChunkText(list);
}

// Both sessions work on the same Project: A as its owner, B as the colleague with all four
// bookmark rights. Helpers that touch the server do so inside OnServer and hand back copies, so a
// test can compare rows and counters after the call has returned.
class BookmarkTest : public SearchTest {
 protected:
  static constexpr uint8_t kAll = prView | prAdd | prModify | prDelete;

  // The noting journal goes in before users and project are made and writes to Noted by address.
  // Grant has to precede the colleague's session, and the recorder is added last, after the
  // broadcasts the set-up itself causes.
  void SetUp() override {
    SearchTest::SetUp();
    OnServer([&] { Server->Journal = std::make_unique<TNotingJournal>(&Noted); });
    Owner = NewUser("owner");
    Colleague = NewUser("colleague");
    Project = NewProject("Optics", Owner);
    Grant(Colleague, Project, pcBookmarks, kAll);
    A = Searcher(Owner, Project, ALog);
    B = Searcher(Colleague, Project, BLog);
    OnServer([&] { AddRecorder(9300); });
  }

  // The record is turned into text first, as a client would send it. A refusal is not reported
  // here; a test finds it through Errors on the session's log.
  void Props(TRecordedSession* s, const TEnumBookmark& b, const std::string& category = {},
             const std::string& keywords = {}) {
    const std::string text = RecordText(b);
    OnServer([&] { s->BookmarkProps(Project, text, category, keywords); });
  }
  // Saves as the owner, through session A. A bookmark that was not stored shows up as a failed
  // expectation in RowByUrl.
  int32_t NewBookmark(const std::string& url, const std::string& description = "d", int32_t category = 1) {
    Props(A, Submitted(url, description, category));
    return RowByUrl(url).Id;
  }
  TEnumBookmark Row(int32_t id) {
    TEnumBookmark b;
    OnServer([&] { EXPECT_TRUE(Server->GetBookmark(Project, id, b)); });
    return b;
  }
  // A project of 0 stands for the fixture's own Project.
  TEnumBookmark RowByUrl(const std::string& url, int32_t project = 0) {
    TEnumBookmark b;
    OnServer([&] { EXPECT_TRUE(Server->GetBookmarkByUrl(project ? project : Project, url, b)) << url; });
    return b;
  }
  // The change is applied to the object GetProject hands out and saved before ReleaseProject gives
  // it back, so the callback must not keep the reference.
  void SetProject(const std::function<void(TEnumProject&)>& change) {
    OnServer([&] {
      TEnumProject* p = nullptr;
      ASSERT_TRUE(Server->GetProject(Project, p));
      change(*p);
      ASSERT_TRUE(Server->SaveProject(*p, false));
      Server->ReleaseProject(p);
    });
  }
  uint32_t CategoryCount(int32_t category, int32_t project = 0) {
    uint32_t n = 0;
    OnServer([&] {
      TEnumProject* p = nullptr;
      ASSERT_TRUE(Server->GetProject(project ? project : Project, p));
      const TProjectCategoryRec* c = p->Categories.ItemOrDefault(category);
      // A category the project does not have counts as 0, just like one without bookmarks.
      n = c ? c->BookmarkCount : 0;
      Server->ReleaseProject(p);
    });
    return n;
  }
  int32_t ProjectStatsCount() { return StatsBookmarkCount(Project); }
  int32_t VisitCount(TRecordedSession* s) {
    // Starts at -1, so a count that was never read cannot pass for an empty visit.
    int32_t n = -1;
    OnServer([&] { n = s->UserSession->BookmarkCount; });
    return n;
  }
  // Error codes the session heard on the error channel.
  static std::vector<int32_t> Errors(const TMessageLog& log) {
    std::vector<int32_t> codes;
    for (const TMessage& m : log.WithCode(chError)) codes.push_back(m.Value);
    return codes;
  }
  std::vector<TNotice> Heard(int32_t key, int32_t code = -1) { return NoticesOf(*Log, key, code); }
  void ForgetAll() {
    ALog->Clear();
    BLog->Clear();
    // The recorder's lists are cleared under its own lock. Noted is not touched, so journal notes
    // from before the call remain.
    std::lock_guard<std::mutex> guard(Log->Lock);
    Log->Notices.clear();
    Log->Messages.clear();
  }

  int32_t Owner = 0, Colleague = 0, Project = 0;
  TRecordedSession* A = nullptr;
  TRecordedSession* B = nullptr;
  std::shared_ptr<TMessageLog> ALog, BLog;
  std::vector<TNotedId> Noted;
};

}  // namespace servertest
