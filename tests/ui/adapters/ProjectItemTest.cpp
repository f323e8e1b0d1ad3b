// The project item cursor over every kind, the selection groups that send
// one request per kind, and the report-view find helper's wrap question.
#include <gtest/gtest.h>

#include <QMessageBox>

#include <memory>
#include <string>
#include <vector>

#include "core/TimeUtils.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumUser.h"
#include "core/records/ForumPosts.h"
#include "core/records/ToDoListItem.h"
#include "rpc/CatalogueCalls.h"
#include "ui/adapters/BookmarkRVProxy.h"
#include "ui/adapters/ProjectItem.h"
#include "ui/adapters/ProjectItems.h"
#include "ui/adapters/ResourceRVProxy.h"
#include "ui/forms/FBase.h"

namespace {

// Each test starts from fixed records and a user list that knows only ids 7 and 8, so every
// expected text traces back to a number set here. A TProjectItem is pointed at one record after
// another and answers through the users and the category cache. TProjectItems gathers such items
// and turns them into requests, which a recording client keeps as text. The find tests install a
// hub before building the proxy and queue the answer to a modal question before the call that asks
// it, since the box would otherwise wait.
struct TRecords {
  TEnumResource resource;
  TEnumSnippet snippet;
  TEnumBookmark page, bookmark;
  TEnumUser user;
  TToDoListItem task;
  TBannedURL blocked;
  TEnumTour tour;
  TForumPost post;
  TRecords() {
    resource = {};
    resource.Id = 10, resource.Description = "res", resource.Flags = 0x02, resource.CreatorId = 7,
    resource.ModifierId = 8, resource.CategoryId = 2, resource.FileName = "a.txt", resource.Modified = 2,
    resource.Created = 1;
    // Modifier 0 means nobody and reads "(unknown)", category 9 is not in the test's list and
    // reads "Unknown", and the empty SourceUrl reads "-".
    snippet.Id = 11, snippet.Caption = "snip", snippet.Flags = 0x80, snippet.CreatorId = 7, snippet.ModifierId = 0,
    snippet.CategoryId = 9, snippet.SourceUrl = "", snippet.AutoKeywords = "k", snippet.Text6 = "",
    snippet.Modified = 4, snippet.Created = 3;
    page.Id = 12, page.Description = "page", page.Url = "http://127.0.0.1/p", page.Status = 0, page.CategoryId = 0,
    page.CreatorId = 7, page.ModifierId = 99, page.Visits = 3, page.Seconds = 90, page.Keywords = "",
    page.Text2 = "alt", page.LastModified = 6, page.CreatedTime = 5;
    // One type serves two kinds, so the copy differs only in id, status and category, and still
    // carries modifier 99.
    bookmark = page;
    bookmark.Id = 13, bookmark.Status = kBookmarked | kBookmarkMarked, bookmark.CategoryId = 2;
    // A user has no creator or creation time: its own id 7 answers all the name questions, and 7
    // serves as both times.
    user.Id = 7, user.UserName = "ann", user.LastModified = 7, user.Flags = ufDeleted;
    // For a deleted task the assignor (7, Ann) is named as the deleter, although the last change
    // is by 8 (Bob). Its category is free text, returned as it stands with category id -1.
    task.Id = 14, task.Description = "task", task.Status = tsDeleted, task.Assignor = 7, task.ModifiedBy = 8,
    task.Category = "own text", task.Created = 8, task.LastModified = 9;
    // Only a modifier and a modified time are set, so Bob is also the pioneer and 10 is also the
    // created time.
    blocked.Id = 15, blocked.UrlPattern = "ads", blocked.Flags = 1, blocked.ModifierId = 8, blocked.Modified = 10;
    tour.Id = 16, tour.Name = "tour", tour.Flags = tfDeleted, tour.CreatorId = 7, tour.ModifierId = 8,
    tour.Created = 11, tour.Modified = 12;
    post.Id = 17, post.Title = "subject", post.Flags = fpDeleted, post.AuthorId = 7, post.ModifierId = 8,
    post.Created = 13, post.Modified = 14;
  }
};

struct ProjectItemTest : ::testing::Test {
  TRecords r;
  TEnumUsers users;
  TClientCategories cache{TReplicaContext{}};
  void SetUp() override {
    auto ann = std::make_unique<TEnumUser>();
    ann->Id = 7;
    ann->FullName = "Ann";
    users.Merge(std::move(ann));
    auto bob = std::make_unique<TEnumUser>();
    bob->Id = 8;
    bob->FullName = "Bob";
    users.Merge(std::move(bob));
  }
};

TEST_F(ProjectItemTest, EveryKindAnswersEveryQuestion) {
  TProjectItem item(&cache, &users);
  // No category list exists for project 5 yet, hence false. The project is remembered all the
  // same: the list acquired next is found by the rows below without a second SetProject.
  EXPECT_FALSE(item.SetProject(5));
  TProjectCategories2* held = nullptr;
  ASSERT_TRUE(cache.Acquire(5, held));
  held->AddWithId("General", 1);
  held->AddWithId("Alpha", 2);
  struct TRow {
    TProjectRecord Rec;
    int Kind;
    std::string Name;
    bool Deleted;
    double Modified, Created;
    std::string Pioneer, Last, DeletedBy, Category;
    int32_t CategoryId;
    std::string Url, Keywords, Alt;
    int32_t Visits, Duration, Id;
  };
  // A record with no value for a question answers "-", 0 or -1, not an error. The post differs
  // from the other kinds without categories: its category name is empty, not "Unknown".
  const std::vector<TRow> rows = {
      {&r.resource, 0, "res", true, 2, 1, "Ann", "Bob", "Bob", "Alpha", 2, "a.txt", "-", "-", 0, 0, 10},
      {&r.snippet, 1, "snip", true, 4, 3, "Ann", "(unknown)", "(unknown)", "Unknown", 9, "-", "k", "-", 0, 0, 11},
      {&r.page, 2, "page", false, 6, 5, "Ann", "??", "??", "Unbookmarked navigation list", 0, "http://127.0.0.1/p",
       "-", "alt", 3, 90, 12},
      {&r.bookmark, 3, "page", true, 6, 5, "Ann", "??", "??", "Alpha", 2, "http://127.0.0.1/p", "-", "alt", 3, 90, 13},
      {&r.user, 4, "ann", true, 7, 7, "Ann", "Ann", "Ann", "Unknown", -1, "-", "-", "-", 0, 0, 7},
      {&r.task, 5, "task", true, 9, 8, "Ann", "Bob", "Ann", "own text", -1, "-", "-", "-", 0, 0, 14},
      {&r.blocked, 6, "ads", true, 10, 10, "Bob", "Bob", "Bob", "Unknown", -1, "ads", "-", "-", 0, 0, 15},
      {&r.tour, 7, "tour", true, 12, 11, "Ann", "Bob", "Ann", "Unknown", -1, "-", "-", "-", 0, 0, 16},
      {&r.post, 8, "subject", true, 14, 13, "Ann", "Bob", "Ann", "", -1, "-", "-", "-", 0, 0, 17},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Kind);
    // Assigning Record is all it takes to move the cursor, so nothing of the previous row may
    // linger in the answers.
    item.Record = row.Rec;
    EXPECT_EQ(item.GetKind(), row.Kind);
    EXPECT_EQ(item.GetName(), row.Name);
    EXPECT_EQ(item.IsDeleted(), row.Deleted);
    EXPECT_EQ(item.GetModifiedTime(), row.Modified);
    EXPECT_EQ(item.GetCreatedTime(), row.Created);
    EXPECT_EQ(item.GetPioneerName(), row.Pioneer);
    EXPECT_EQ(item.GetLastUserName(), row.Last);
    EXPECT_EQ(item.GetDeletedBy(), row.DeletedBy);
    EXPECT_EQ(item.GetCategoryName(), row.Category);
    EXPECT_EQ(item.GetCategoryId(), row.CategoryId);
    EXPECT_EQ(item.GetURL(), row.Url);
    EXPECT_EQ(item.GetKeywords(), row.Keywords);
    EXPECT_EQ(item.GetAltKeywords(), row.Alt);
    EXPECT_EQ(item.GetVisits(), row.Visits);
    EXPECT_EQ(item.GetDuration(), row.Duration);
    EXPECT_EQ(item.GetId(), row.Id);
  }
  // Acquire is paired with Release, and only after the last category lookup.
  cache.Release(held);
}

TEST_F(ProjectItemTest, NoRecordAnswersUnknownsAndNow) {
  TProjectItem item(&cache, &users);
  // Two empty cases must answer alike: a default record, and one that has a type but a null
  // pointer, where checking the type alone would lead to a null dereference.
  for (TProjectRecord rec : {TProjectRecord{}, TProjectRecord{static_cast<const TEnumBookmark*>(nullptr)}}) {
    item.Record = rec;
    // Both times fall back to the current time, so they are bracketed by clock readings instead of
    // compared with a constant.
    const double before = NowUTC();
    EXPECT_EQ(item.GetKind(), -1);
    EXPECT_EQ(item.GetName(), "");
    EXPECT_FALSE(item.IsDeleted());
    EXPECT_EQ(item.GetPioneerName(), "(unknown)");
    EXPECT_EQ(item.GetLastUserName(), "(unknown)");
    EXPECT_EQ(item.GetDeletedBy(), "(unknown)");
    EXPECT_EQ(item.GetCategoryName(), "Unknown");
    EXPECT_EQ(item.GetCategoryId(), -1);
    EXPECT_EQ(item.GetURL(), "-");
    EXPECT_EQ(item.GetKeywords(), "");
    EXPECT_EQ(item.GetId(), -1);
    EXPECT_GE(item.GetModifiedTime(), before);
    EXPECT_LE(item.GetCreatedTime(), NowUTC());
  }
}

// Builds the id argument as a request carries it: four bytes an id, low byte first, so {1, 2}
// becomes 01 00 00 00 02 00 00 00. Quoted then gives it the form used in the recorded calls.
std::string Ids(std::initializer_list<uint8_t> ids) {
  std::string bytes;
  for (uint8_t id : ids) bytes += std::string{static_cast<char>(id), 0, 0, 0};
  return catalogue::Quoted(bytes);
}

TEST_F(ProjectItemTest, RestoringSendsOneRequestPerKindAndNothingForPagesOrUsers) {
  TEnumBookmark b1 = r.bookmark, b2 = r.bookmark, b3 = r.bookmark;
  b1.Id = 1, b2.Id = 2, b3.Id = 3;
  // No category is asked for here, so the cache may be null. Project 5 becomes the first argument
  // of each request.
  TProjectItem item(nullptr, &users);
  item.SetProject(5);
  TProjectItems selection;
  // The snippet stands between bookmarks 2 and 3 to show that grouping goes by kind: the three
  // bookmark ids still share one request, in the order added, and the snippet request comes first.
  for (TProjectRecord rec : {TProjectRecord{&b1}, TProjectRecord{&b2}, TProjectRecord{&r.snippet}, TProjectRecord{&b3},
                             TProjectRecord{&r.page}, TProjectRecord{&r.user}}) {
    item.Record = rec;
    selection.Add(item);
  }
  catalogue::TRecordingClient client;
  selection.SendDeletePending(client, false);
  EXPECT_EQ(client.Calls, (std::vector<std::string>{"SnippetDelete(5," + Ids({11}) + ",0)",
                                                    "BookmarkDeletePend(5," + Ids({1, 2, 3}) + ",0)"}));
  client.Calls.clear();
  selection.SendDeletePending(client, true);
  EXPECT_EQ(client.Calls.back(), "BookmarkDeletePend(5," + Ids({1, 2, 3}) + ",2)");
  selection.Clear();
  selection.SendDeletePending(client, true);
  // The second send made two calls; the send after Clear adds none, so the count stays at 2.
  EXPECT_EQ(client.Calls.size(), 2u);
}

// The find helper over a bookmark view whose rows all match.
struct RVFindHelperTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TEnumBookmarks bookmarks;
  TReportView view{"rvFind"};
  std::unique_ptr<TBookmarkRVProxy> proxy;
  void SetUp() override {
    SetMainHub(&hub);
    bookmarks.HookId = hidBookmarks;
    for (int i = 1; i <= 3; ++i) {
      auto b = std::make_unique<TEnumBookmark>();
      b->Id = i;
      b->Description = "match " + std::to_string(i);
      b->Status = kBookmarked;
      bookmarks.Merge(std::move(b));
    }
    proxy = std::make_unique<TBookmarkRVProxy>(&view);
    proxy->SetData(&bookmarks, nullptr);
    proxy->FindHelper.FindText = "match";
  }
  void TearDown() override {
    // Drops answers left by a failed test before they can reach the next one; the proxy then goes
    // while the hub is still installed.
    ClearModalAnswers();
    proxy.reset();
    SetMainHub(nullptr);
  }
  int32_t Current() {
    const auto* b = static_cast<const TEnumBookmark*>(view.CurrentRecord());
    return b ? b->Id : -1;
  }
};

TEST_F(RVFindHelperTest, FindNextWalksTheRowsAndWrapsOnlyAfterYes) {
  TRVFindHelper& find = proxy->FindHelper;
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(find.FindNext());
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(Current(), 3);
  std::string asked;
  // The callback reads the question while the box is open, then answers No, which must leave row 3
  // current.
  AnswerNextModal([&](QDialog& box) {
    asked = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::No);
  });
  EXPECT_FALSE(find.FindNext());
  EXPECT_EQ(asked, "Finished searching - reset?");
  EXPECT_EQ(Current(), 3);
  AnswerNextModal(QMessageBox::Yes);
  // Yes moves to row 1 yet returns false, so a false result does not mean that the current row
  // stayed put.
  EXPECT_FALSE(find.FindNext());
  // Zero unused answers proves that the question really was asked.
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(Current(), 1);  // Yes starts over and shows the first row
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(Current(), 2);
}

TEST_F(RVFindHelperTest, ALoadedListStartsTheNextSearchAtTheTop) {
  TRVFindHelper& find = proxy->FindHelper;
  EXPECT_TRUE(find.FindNext());
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(Current(), 2);
  // Without the restart at the top, a search that remembered row 2 would go on to row 3.
  view.selectionModel()->clearCurrentIndex();
  hub.FireFrom(&bookmarks, hidBookmarks | ccLoaded);
  EXPECT_TRUE(find.FindNext());
  EXPECT_EQ(Current(), 1);
}

TEST_F(RVFindHelperTest, NothingMatchingAsksAndAnswersFalse) {
  proxy->FindHelper.FindText = "absent";
  // Only one answer is queued: starting over with no match must not ask a second time.
  AnswerNextModal(QMessageBox::Yes);
  EXPECT_FALSE(proxy->FindHelper.FindNext());
  EXPECT_EQ(ClearModalAnswers(), 0u);
  AnswerNextModal(QMessageBox::No);
  EXPECT_FALSE(proxy->FindHelper.FindPrevious());
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

}  // namespace
