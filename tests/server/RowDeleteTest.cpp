// The row-delete family: one row by id, its id announced to the table's
// streams; an id that is not there changes nothing and tells nobody.
#include "FilingTestUtil.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ForumPosts.h"
#include "core/records/ToDoListItem.h"

using namespace servertest;

namespace {

constexpr int32_t kProject = 31;

// One entry for each delete method under test. The test loops over the entries and reaches what
// differs between them only through these fields, so a new kind of row needs no more than another
// entry in Kinds().
struct TKind {
  const char* Name;
  TServerTable Table;
  // The number the table is opened with, kept apart from Context because the two can differ: tasks
  // are counted in the table of project 0, while their delete is announced under kProject.
  int32_t TableProject;
  int32_t Key;
  int32_t Context;
  // Relies on the save writing the new id back into the record it was given.
  std::function<int32_t(TBrowserServer&)> Add;  // a new row's id
  std::function<bool(TBrowserServer&, int32_t)> Delete;
};

std::vector<TKind> Kinds() {
  return {
      {"resource", TServerTable::Resources, kProject, bkResources, kProject,
       [](TBrowserServer& s) {
         TEnumResource r;
         s.SaveResource(nullptr, kProject, false, r);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteResourceRow(kProject, id); }},
      {"snippet", TServerTable::Snippets, kProject, bkSnippets, kProject,
       [](TBrowserServer& s) {
         TEnumSnippet r;
         s.SaveSnippet(nullptr, kProject, false, r);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteSnippetRow(kProject, id); }},
      {"tour", TServerTable::Tours, kProject, bkTours, kProject,
       [](TBrowserServer& s) {
         TEnumTour r;
         r.Name = "Walk";
         s.SaveTour(nullptr, kProject, false, r);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteTourRow(kProject, id); }},
      {"blocked URL", TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject, bkBannedURLs,
       TBrowserServer::kBannedUrlObject,
       [](TBrowserServer& s) {
         TBannedURL r;
         r.UrlPattern = "ads.example";
         s.SaveBannedUrl(nullptr, TBrowserServer::kBannedUrlObject, false, r);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteBannedUrlRow(TBrowserServer::kBannedUrlObject, id); }},
      {"forum post", TServerTable::Forums, kProject, bkForumPosts, kProject,
       [](TBrowserServer& s) {
         TForumPost r;
         s.SaveForumPost(nullptr, kProject, false, r);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteForumRow(kProject, id); }},
      {"task", TServerTable::UserTasks, 0, bkTasks, kProject,
       [](TBrowserServer& s) {
         TToDoListItem r;
         s.SaveTask(r, false);
         return r.Id;
       },
       [](TBrowserServer& s, int32_t id) { return s.DeleteTaskRow(kProject, id); }},
  };
}

class RowDelete : public FilingTest {
 protected:
  int32_t Rows(const TKind& kind) {
    // Stays -1 when the table cannot be opened, so a failed open is not mistaken for an empty
    // table.
    int32_t n = -1;
    OnServer([&] {
      TTableHold t = Server->Table(kind.Table, kind.TableProject);
      if (t) n = t->RecordCount();
    });
    return n;
  }
};

TEST_F(RowDelete, DeletesTheRowAndAnnouncesItsIdUnderTheTablesKey) {
  for (const TKind& kind : Kinds()) {
    int32_t first = 0;
    OnServer([&] {
      first = kind.Add(*Server);
      kind.Add(*Server);  // a neighbour that must stay
    });
    // An id of 0 would mean that the save gave the row no number, and the delete below would then
    // prove nothing.
    ASSERT_GT(first, 0) << kind.Name;
    // Drops whatever the two saves announced; the single notice expected below must come from the
    // delete alone.
    ClearHeard();

    bool ok = false;
    OnServer([&] { ok = kind.Delete(*Server, first); });
    EXPECT_TRUE(ok) << kind.Name;
    const auto heard = Notices(kind.Key);
    // Must stop the test on failure, because heard[0] is read next.
    ASSERT_EQ(heard.size(), 1u) << kind.Name;
    EXPECT_EQ(heard[0].Code, ccDelete) << kind.Name;
    EXPECT_EQ(heard[0].Context, kind.Context) << kind.Name;
    EXPECT_EQ(heard[0].Data, IdText(first)) << kind.Name;

    // Two rows were added and one deleted, so 2 - 1 = 1 remains: the neighbour.
    EXPECT_EQ(Rows(kind), 1) << kind.Name;

    ClearHeard();
    // With rows just created, no id is near 424242. The delete still answers true, so its result
    // does not tell a caller whether a row was removed; only the notice and the row count show
    // that.
    OnServer([&] { ok = kind.Delete(*Server, 424242); });
    EXPECT_TRUE(ok) << kind.Name;
    EXPECT_TRUE(Notices(kind.Key).empty()) << kind.Name;
    EXPECT_EQ(Rows(kind), 1) << kind.Name;
  }
}

}  // namespace
