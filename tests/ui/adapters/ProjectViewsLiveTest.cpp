// The project-search view and the deleted-items log of client A against the
// server program over loopback, while another client changes the project:
// A's views follow the server's changes without a reload, and what A
// restores from its log goes back to the project.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasProject.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ProjectDeleteLogRVProxy.h"
#include "ui/adapters/ProjectSearchRVProxy.h"

#ifdef CV_SERVER_PATH

using namespace testsupport;

namespace {

std::string PackedLiveIds(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF));
  return out;
}

TEnumBookmark LiveBookmark(const std::string& name, int32_t category) {
  TEnumBookmark b;
  b.Url = "http://127.0.0.1/" + name;
  b.Description = name;
  b.CategoryId = category;
  return b;
}

class ProjectViewsLive : public testing::Test {
 protected:
  void SetUp() override {
    // A server of its own for each test: each starts without an administrator.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    server = std::make_unique<TServerProcess>(JoinPath(DataDir(), "project-views-live-" + name));
    ASSERT_TRUE(server->Start()) << server->Err();
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(server->Address(), "admin", "secret"));
    project = admin.NewProject("Watched");
    ASSERT_GT(project, 0);
    ASSERT_TRUE(a.ConnectAndLogon(server->Address(), "admin", "secret"));
    a.Api.User.Id = a.UserId;
    SetMainHub(&a.Hub());
    // A's live bookmark list: it tells the ids the server gave.
    bookmarks = std::make_unique<TEnumBookmarks2>(a.Api.ReplicaContext());
    bookmarks->HookId = hidBookmarks;
    bookmarks->SetProject(project, {});
    ASSERT_TRUE(Pump([&] { return bookmarks->IsComplete(); }));
  }
  void TearDown() override {
    bookmarks.reset();
    a.Disconnect();
    SetMainHub(nullptr);
  }

  // Client B, logged on as the administrator, adds two bookmarks; the id
  // of the second (0 when anything failed).
  int32_t AddTwoByB(TLiveClient& b, const std::string& first, const std::string& second) {
    if (!b.ConnectAndLogon(server->Address(), "admin", "secret")) return 0;
    if (!b.AddBookmarks(project, {LiveBookmark(first, 1), LiveBookmark(second, 1)})) return 0;
    return IdOf(second);
  }
  // B deletes (1), restores (0) or removes for good (2) one bookmark.
  bool MarkByB(TLiveClient& b, int32_t id, uint8_t mode) {
    b.Api.BookmarkDeletePend(project, PackedLiveIds({id}), mode);
    return b.Sync();
  }
  void ShowProject(TProjectDeleteLogRVProxy& log) {
    projectNode.Id = project;
    projectNode.Kind = fkProject;
    log.SetProject(&projectNode);
  }

  int32_t IdOf(const std::string& name) {
    int32_t id = 0;
    Pump([&] {
      for (const auto& b : bookmarks->Items())
        if (b->Description == name) id = b->Id;
      return id != 0;
    });
    return id;
  }
  static std::set<std::string> Names(const TReportAdapter& view) {
    std::set<std::string> out;
    for (const void* rec : view.Model().Enumerate()) out.insert(view.FieldText(rec, 1));
    return out;
  }

  std::unique_ptr<TServerProcess> server;
  TLiveClient admin, a;
  int32_t project = 0;
  TEnumFolder projectNode;
  std::unique_ptr<TEnumBookmarks2> bookmarks;
};

TEST_F(ProjectViewsLive, ASearchViewShowsWhatAnotherUserAddsAndDeletes) {
  ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
  TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(server->Address(), "bob", "bobpw"));
  for (uint8_t category : {uint8_t{pcProjectAccess}, uint8_t{pcBookmarks}})
    ASSERT_TRUE(admin.Grant(bob.UserId, project, category, prAll));

  TProjectCategories2 categories(a.Api.ReplicaContext());
  categories.HookId = hidCategories;
  categories.SetProject(project);
  ASSERT_TRUE(Pump([&] { return categories.ItemById(1) != nullptr; }));
  TReportView view("rvSearchLive");
  view.resize(600, 400);
  view.show();
  TProjectSearchRVProxy search(&view);
  search.SetCategories(&categories);
  search.SetBookmarks(bookmarks.get());
  EXPECT_TRUE(Names(search).empty());

  ASSERT_TRUE(bob.AddBookmarks(project, {LiveBookmark("from bob", 1)}));
  ASSERT_TRUE(Pump([&] { return Names(search) == std::set<std::string>{"from bob"}; }));
  EXPECT_EQ(search.CategoryAtLine(1), 1);  // under its group line

  const int32_t id = IdOf("from bob");
  bob.Api.BookmarkDeletePend(project, PackedLiveIds({id}), 1);
  ASSERT_TRUE(Pump([&] { return Names(search).empty(); }));
  EXPECT_EQ(search.CategoryAtLine(1), -1);
  search.SetBookmarks(nullptr);
}

TEST_F(ProjectViewsLive, ALogRestoresAnItemAnotherClientDeleted) {
  TLiveClient b;
  const int32_t gone = AddTwoByB(b, "kept", "thrown away");
  ASSERT_GT(gone, 0);
  ASSERT_TRUE(MarkByB(b, gone, 1));

  TReportView view("rvLogLive");
  TProjectDeleteLogRVProxy log(&view, a.Api);
  ShowProject(log);
  ASSERT_TRUE(Pump([&] { return Names(log) == std::set<std::string>{"thrown away"}; }));
  EXPECT_EQ(log.Model().index(0, 0).data().toString().toStdString(), "Bookmarks [1]");

  log.SelectAll();
  ASSERT_EQ(log.SelectedCount(), 1);
  log.UndeleteSelected();
  ASSERT_TRUE(Pump([&] { return log.Model().ItemCount() == 0; }));
  ASSERT_TRUE(Pump([&] { return !(bookmarks->ItemById(gone)->Status & kBookmarkMarked); }));
  EXPECT_TRUE(a.Errors().empty());
  log.SetProject(nullptr);
}

// The log is open before anything is deleted: the server tells A's deleted
// list only the ids of B's mark, and the row must still come (and go again
// when B restores it, and when B removes it for good) without reopening
// the log.
TEST_F(ProjectViewsLive, AnOpenLogFollowsDeletionsAndRestoresOfAnotherClient) {
  TLiveClient b;
  const int32_t goes = AddTwoByB(b, "stays", "goes");
  ASSERT_GT(goes, 0);

  TReportView view("rvLogOpenLive");
  TProjectDeleteLogRVProxy log(&view, a.Api);
  ShowProject(log);
  ASSERT_TRUE(Pump([&] { return log.Bookmarks()->IsComplete(); }));
  EXPECT_EQ(log.Model().ItemCount(), 0);

  ASSERT_TRUE(MarkByB(b, goes, 1));
  ASSERT_TRUE(Pump([&] { return Names(log) == std::set<std::string>{"goes"}; }));
  EXPECT_EQ(log.Model().index(0, 0).data().toString().toStdString(), "Bookmarks [1]");
  // The side fetch ended with its answer.
  ASSERT_TRUE(Pump([&] { return log.Bookmarks()->RunningFetches().empty(); }));

  ASSERT_TRUE(MarkByB(b, goes, 0));
  ASSERT_TRUE(Pump([&] { return log.Model().ItemCount() == 0; }));

  // Marked again: the bookmark the list still holds comes back by its mark alone.
  ASSERT_TRUE(MarkByB(b, goes, 1));
  ASSERT_TRUE(Pump([&] { return Names(log) == std::set<std::string>{"goes"}; }));
  EXPECT_EQ(log.Model().ItemCount(), 1);

  // Deleted for good: it leaves the log and stays out.
  ASSERT_TRUE(MarkByB(b, goes, 2));
  ASSERT_TRUE(Pump([&] { return log.Model().ItemCount() == 0; }));
  ASSERT_TRUE(a.Sync());  // everything the server sent A about it has arrived
  EXPECT_EQ(log.Model().ItemCount(), 0);
  EXPECT_TRUE(a.Errors().empty());
  log.SetProject(nullptr);
}

}  // namespace

#endif
