// The bookmark report view on client A's replicas while client B changes
// the project on the server program over loopback: A's view follows
// without a reload, with one change notice per server batch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/BookmarkRVProxy.h"

#ifdef CV_SERVER_PATH

using namespace testsupport;

namespace {

std::string PackId(int32_t id) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF);
  return out;
}

class ReportViewLive : public testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<TServerProcess>(JoinPath(DataDir(), "report-live"));
    ASSERT_TRUE(server->Start()) << server->Err();
    ASSERT_TRUE(b.ConnectAndCreateAdministrator(server->Address(), "admin", "secret"));
    project = b.NewProject("Shown live");
    ASSERT_GT(project, 0);
    ASSERT_TRUE(a.ConnectAndLogon(server->Address(), "admin", "secret"));
    SetMainHub(&hub);
  }
  void TearDown() override { SetMainHub(nullptr); }

  std::vector<std::string> Groups() {
    std::vector<std::string> out;
    TReportModel& m = proxy->Model();
    for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.index(r, 0).data().toString().toStdString());
    return out;
  }
  bool GroupsAre(const std::vector<std::string>& expected) {
    return Pump([&] { return Groups() == expected; });
  }

  std::unique_ptr<TServerProcess> server;
  TLiveClient a, b;
  int32_t project = 0;
  THooks hub{MainHubFirst, MainHubLast};
  std::unique_ptr<TBookmarkRVProxy> proxy;
};

TEST_F(ReportViewLive, AFollowsWhatBDoesToBookmarksAndCategories) {
  TReplicaContext context{&a.Api, &a.Hub(), nullptr, nullptr};
  TProjectCategories2 categories(context);
  categories.HookId = hidCategories;
  categories.SetProject(project);
  TEnumBookmarks2 bookmarks(context);
  bookmarks.HookId = hidBookmarks;
  bookmarks.Options.SliceIntervalMs = 1;
  bookmarks.SetProject(project, a.Api.GetCacheFileName(project, "bmark"));
  ASSERT_TRUE(Pump([&] { return bookmarks.IsComplete() && categories.ItemById(1); }));

  TReportView view("rvLive");
  proxy = std::make_unique<TBookmarkRVProxy>(&view);
  int changes = 0;
  proxy->OnChange = [&](THubAdapter&, const void*) { ++changes; };
  proxy->SetData(&bookmarks, &categories);

  // B adds a category and two bookmarks in it.
  TProjectCategoryRec added;
  added.Name = "Reading";
  b.Api.CategoryUpdate(project, CategoryToStr(added));
  ASSERT_TRUE(Pump([&] { return categories.FindByName("Reading") != nullptr; }));
  const int32_t reading = categories.FindByName("Reading")->Id;
  std::vector<TEnumBookmark> two(2);
  two[0].Url = "http://127.0.0.1/one";
  two[0].Description = "one";
  two[0].CategoryId = reading;
  two[1] = two[0];
  two[1].Url = "http://127.0.0.1/two";
  two[1].Description = "two";
  changes = 0;
  ASSERT_TRUE(b.AddBookmarks(project, two));
  ASSERT_TRUE(GroupsAre({"Reading (Bookmarks: 2)"}));
  EXPECT_GE(changes, 1);

  // B moves one bookmark to "Unknown": one server batch, one notice.
  const int32_t moved = bookmarks.GetItem(0)->Id;
  changes = 0;
  b.Api.BookmarkChangeCategory(project, 1, PackId(moved), {});
  ASSERT_TRUE(GroupsAre({"Reading (Bookmarks: 1)", "Unknown (Bookmarks: 1)"}));
  ASSERT_TRUE(b.Sync());
  ASSERT_TRUE(a.Sync());
  EXPECT_EQ(changes, 1);

  // B marks it deleted: its row and its group go.
  b.Api.BookmarkDeletePend(project, PackId(moved), 1);
  ASSERT_TRUE(GroupsAre({"Reading (Bookmarks: 1)"}));

  // B renames the category, then deletes it: its rows fall under "Unknown".
  TProjectCategoryRec renamed = *categories.FindByName("Reading");
  renamed.Name = "Later";
  b.Api.CategoryUpdate(project, CategoryToStr(renamed));
  ASSERT_TRUE(GroupsAre({"Later (Bookmarks: 1)"}));
  TProjectCategoryRec deleted;
  deleted.Id = static_cast<uint16_t>(reading);
  b.Api.CategoryUpdate(project, CategoryToStr(deleted));
  ASSERT_TRUE(GroupsAre({"Unknown (Bookmarks: 1)"}));
  proxy.reset();
}

}  // namespace

#endif
