// SetBookmarksDeletePending and UnbookmarkRow: marks, restores and removals
// from the bookmark list, and the counters that follow them exactly once.
#include <memory>

#include "FilingTestUtil.h"
#include "core/records/EnumBookmarks.h"
#include "rpc/EnumBookmarks2.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"

using namespace servertest;

namespace {

class BookmarkDeletePending : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Project = Folder(0, "Bookmarks here", fkProject);
    OnServer([&] {
      TEnumProject* project = nullptr;
      ASSERT_TRUE(Server->GetProject(Project, project));
      int32_t id = 0;
      project->Categories.FindOrAdd("Patents", id);
      Category = id;
      TEnumBookmarks list;
      for (const char* url : {"https://a.example/", "https://b.example/", "https://c.example/"}) {
        TEnumBookmark* b = list.AddNew();
        b->Url = url;
        b->Status = 0x01;
        b->CategoryId = Category;
        b->CreatorId = UserId;
        project->Categories.ItemOrDefault(Category)->BookmarkCount++;
      }
      Server->AddBookmarkBlock(*project, UserId, nullptr, list);
      for (int i = 0; i < list.Count(); ++i) Ids.push_back(list.GetItem(i)->Id);
      Server->ReleaseProject(project);
    });
    ASSERT_EQ(Ids.size(), 3u);
    ClearHeard();
  }
  void Pending(int mode, const std::vector<int32_t>& ids) {
    OnServer([&] { Server->SetBookmarksDeletePending(UserId, Project, nullptr, mode, ids); });
  }
  TEnumBookmark Bookmark(int32_t id) {
    TEnumBookmark b;
    OnServer([&] { EXPECT_TRUE(Server->GetBookmark(Project, id, b)); });
    return b;
  }
  uint32_t CategoryCount() { return ProjectRec(Project)->Categories.ItemOrDefault(Category)->BookmarkCount; }
  int32_t ProjectStatsCount() { return StatsBookmarkCount(Project); }
  int32_t Project = 0, Category = 0;
  std::vector<int32_t> Ids;
};

TEST_F(BookmarkDeletePending, MarkingTakesBookmarksOutOfEveryCounterOnce) {
  ASSERT_EQ(ProjectStatsCount(), 3);
  Pending(1, {Ids[0], Ids[1]});
  EXPECT_NE(Bookmark(Ids[0]).Status & 0x40, 0);
  EXPECT_EQ(Bookmark(Ids[0]).ModifierId, UserId);
  EXPECT_EQ(Bookmark(Ids[2]).Status & 0x40, 0);
  EXPECT_EQ(CategoryCount(), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);

  const auto bulk = Notices(bkBookmarks, ccNote3);
  ASSERT_EQ(bulk.size(), 1u);
  TMemoryStream s(bulk[0].Data);
  EXPECT_EQ(ReadU8(s), 1);
  EXPECT_EQ(ReadI32(s), UserId);
  ReadF64(s);
  ASSERT_EQ(ReadU32(s), 2u);
  EXPECT_EQ(ReadI32(s), Ids[0]);
  EXPECT_EQ(ReadI32(s), Ids[1]);
  EXPECT_EQ(Notices(bkCategories, ccUpdate).size(), 1u);  // one run of one category

  Pending(1, {Ids[0]});  // already marked
  EXPECT_EQ(CategoryCount(), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);

  Pending(0, {Ids[0], Ids[1]});
  EXPECT_EQ(Bookmark(Ids[1]).Status & 0x40, 0);
  EXPECT_EQ(CategoryCount(), 3u);
  EXPECT_EQ(ProjectStatsCount(), 3);
}

TEST_F(BookmarkDeletePending, RemovingAMarkedBookmarkLeavesTheCountersAnUnmarkedOneLowersThem) {
  Pending(1, {Ids[0]});
  ASSERT_EQ(CategoryCount(), 2u);
  ClearHeard();

  Pending(2, {Ids[0]});
  EXPECT_EQ(CategoryCount(), 2u);
  EXPECT_EQ(ProjectStatsCount(), 2);
  Pending(2, {Ids[1]});
  EXPECT_EQ(CategoryCount(), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);
  Pending(2, {Ids[1]});  // out of the list already: nothing to count twice
  EXPECT_EQ(CategoryCount(), 1u);
  EXPECT_EQ(ProjectStatsCount(), 1);

  for (int32_t id : {Ids[0], Ids[1]}) {
    const TEnumBookmark row = Bookmark(id);  // stays as a navigation row
    EXPECT_EQ(row.Status & (0x01 | 0x40), 0);
  }
  EXPECT_GE(Notices(bkBookmarks, ccUpdate).size(), 2u);
}

// A client's deleted list (as an open log of deleted items holds it) fed
// what the server broadcasts: it follows every restore, mark and removal
// although all of them fall within one tick of the server's clock. Replicas
// take a change only when it is newer than their copy, so each change must
// be stamped after the one before it.
TEST_F(BookmarkDeletePending, AClientReplicaFollowsEveryChangeWithinOneClockTick) {
  OnServer([&] { Server->Clock.UtcNow = [] { return 46500.0; }; });
  const int32_t id = Ids[0];
  Pending(1, {id});
  TEnumBookmarks2 deleted;
  deleted.DeletedList = 1;
  deleted.Merge(std::make_unique<TEnumBookmark>(Bookmark(id)));  // as the log's fetch brings it
  const auto marked = [&] {
    const TEnumBookmark* held = deleted.ItemById(id);
    return held && (held->Status & kBookmarkMarked) != 0;
  };
  ASSERT_TRUE(marked());

  struct TStep {
    int Mode;
    bool Marked;
  };
  for (const TStep& step : {TStep{0, false}, TStep{1, true}, TStep{0, false}, TStep{1, true}, TStep{2, false}}) {
    ClearHeard();
    Pending(step.Mode, {id});
    for (const TNotice& notice : Notices(bkBookmarks)) {  // in the order the session heard them
      if (notice.Code == ccNote3) {
        deleted.ApplyDeleteMark(notice.Data);
      } else if (notice.Code == ccUpdate) {
        auto copy = std::make_unique<TEnumBookmark>();
        ASSERT_TRUE(LoadRecordText(notice.Data, *copy));
        deleted.Merge(std::move(copy));
      }
    }
    EXPECT_EQ(marked(), step.Marked) << "after mode " << step.Mode;
  }
}

TEST_F(BookmarkDeletePending, UnknownIdsChangeNothing) {
  Pending(1, {4711});
  EXPECT_EQ(CategoryCount(), 3u);
  EXPECT_TRUE(Notices(bkCategories).empty());
  bool unbookmarked = true;
  OnServer([&] { unbookmarked = Server->UnbookmarkRow(Project, 4711); });
  EXPECT_FALSE(unbookmarked);
}

}  // namespace
