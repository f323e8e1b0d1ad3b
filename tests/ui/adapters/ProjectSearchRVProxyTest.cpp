// The project-search view over several lists at once: each list replaces
// only its own rows, a pre-clear empties one kind in one bracket, deleted
// and hidden records stay out, forum posts have a group of their own.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "ui/adapters/ProjectSearchRVProxy.h"

namespace {

struct ProjectSearchRVProxyTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TEnumBookmarks bookmarks, otherBookmarks;
  TEnumSnippets snippets;
  TEnumResources resources;
  TForumPosts posts;
  TProjectCategories categories;
  TReportView view{"rvSearch"};
  std::unique_ptr<TProjectSearchRVProxy> proxy;

  void SetUp() override {
    SetMainHub(&hub);
    bookmarks.HookId = otherBookmarks.HookId = hidBookmarks;
    snippets.HookId = hidSnippets;
    resources.HookId = hidResources;
    posts.HookId = hidForumPosts;
    categories.HookId = hidCategories;
    categories.AddWithId("General", 1);
    categories.AddWithId("Alpha", 2);
    categories.ItemById(2)->BookmarkCount = 3;
    categories.ItemById(2)->SnippetCount = 4;
    categories.ItemById(2)->ResourceCount = 5;
    AddBookmark(bookmarks, 1, "kept", kBookmarked);
    AddBookmark(bookmarks, 2, "deleted", kBookmarked | kBookmarkMarked);
    AddBookmark(bookmarks, 3, "page only", 0);
    AddBookmark(otherBookmarks, 4, "other list", kBookmarked);
    for (auto [id, flags] : {std::pair{5, uint8_t{0}}, std::pair{6, uint8_t{0x80}}}) {
      auto s = std::make_unique<TEnumSnippet>();
      s->Id = id;
      s->Caption = "snippet " + std::to_string(id);
      s->CategoryId = 2;
      s->Flags = flags;
      snippets.Merge(std::move(s));
    }
    for (auto [id, flags] : {std::pair{7, uint8_t{0}}, std::pair{8, uint8_t{0x80}}}) {
      auto r = std::make_unique<TEnumResource>();
      r->Id = id;
      r->Description = "resource " + std::to_string(id);
      r->CategoryId = 2;
      r->Flags = flags;
      resources.Merge(std::move(r));
    }
    auto p = std::make_unique<TForumPost>();
    p->Id = 9;
    p->Title = "topic";
    posts.Merge(std::move(p));
    proxy = std::make_unique<TProjectSearchRVProxy>(&view);
  }
  void TearDown() override {
    proxy.reset();
    SetMainHub(nullptr);
  }
  static void AddBookmark(TEnumBookmarks& list, int32_t id, const std::string& description, uint8_t status) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Status = status;
    b->CategoryId = 2;
    list.Merge(std::move(b));
  }
  std::set<std::string> Names() {
    std::set<std::string> out;
    for (const void* rec : proxy->Model().Enumerate()) out.insert(proxy->FieldText(rec, 1));
    return out;
  }
  std::vector<std::string> Groups() {
    std::vector<std::string> out;
    for (int r = 0; r < proxy->Model().rowCount(); ++r)
      out.push_back(proxy->Model().index(r, 0).data().toString().toStdString());
    return out;
  }
};

TEST_F(ProjectSearchRVProxyTest, ShowsOnlyLiveVisibleRecordsGroupedWithForumPostsApart) {
  proxy->SetCategories(&categories);
  proxy->SetBookmarks(&bookmarks);
  proxy->SetSnippets(&snippets);
  proxy->SetResources(&resources);
  proxy->SetForumPosts(&posts);
  EXPECT_EQ(Names(), (std::set<std::string>{"kept", "snippet 5", "resource 7", "topic"}));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Other project content",
                                                " Alpha (Bookmarks: 3, Snippets: 4, Resources: 5)"}));
  proxy->ShowUnbookmarked = true;
  proxy->Model().Refresh();
  EXPECT_EQ(Names().count("page only"), 1u);
  proxy->OnFilterItem = [](const TProjectRecord& rec, bool& include) {
    include = !std::holds_alternative<const TEnumSnippet*>(rec);
  };
  proxy->Model().Refresh();
  EXPECT_EQ(Names().count("snippet 5"), 0u);
}

TEST_F(ProjectSearchRVProxyTest, ASecondBookmarkListReplacesOnlyBookmarkRows) {
  proxy->SetBookmarks(&bookmarks);
  proxy->SetSnippets(&snippets);
  proxy->SetResources(&resources);
  proxy->SetBookmarks(&otherBookmarks);
  EXPECT_EQ(Names(), (std::set<std::string>{"other list", "snippet 5", "resource 7"}));
  EXPECT_EQ(hub.HookCount2(hidBookmarks), 1u);
  // The old list's events reach nothing now.
  AddBookmark(bookmarks, 10, "late", kBookmarked);
  EXPECT_EQ(Names().count("late"), 0u);
  AddBookmark(otherBookmarks, 11, "arrived", kBookmarked);
  EXPECT_EQ(Names().count("arrived"), 1u);
}

// A list that holds every row goes in one step (a window closing on a large
// project); the proxy then shows and follows what it is given next.
TEST_F(ProjectSearchRVProxyTest, LettingGoOfTheOnlyListEmptiesTheRowsAndTheNextListShows) {
  proxy->SetBookmarks(&bookmarks);
  ASSERT_EQ(Names(), (std::set<std::string>{"kept"}));
  proxy->SetBookmarks(nullptr);
  EXPECT_EQ(proxy->Model().ItemCount(), 0);
  EXPECT_TRUE(Names().empty());
  AddBookmark(bookmarks, 12, "after", kBookmarked);
  EXPECT_TRUE(Names().empty());
  proxy->SetSnippets(&snippets);
  proxy->SetBookmarks(&bookmarks);
  EXPECT_EQ(Names(), (std::set<std::string>{"kept", "after", "snippet 5"}));
  proxy->SetBookmarks(nullptr);
  EXPECT_EQ(Names(), (std::set<std::string>{"snippet 5"}));
  ProcessMessagesUntil([] { return false; }, 50);
  EXPECT_EQ(Names(), (std::set<std::string>{"snippet 5"}));
}

TEST_F(ProjectSearchRVProxyTest, APreClearEmptiesOneKindInOneBracket) {
  proxy->SetBookmarks(&bookmarks);
  proxy->SetResources(&resources);
  QSignalSpy layouts(&proxy->Model(), &QAbstractItemModel::layoutChanged);
  hub.FireFrom(&resources, hidResources | ccPreClear);
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(Names(), (std::set<std::string>{"kept"}));
}

// Lines count from the top of the list, group lines included; only a
// bookmark, resource or snippet on screen answers with its category.
TEST_F(ProjectSearchRVProxyTest, CategoryAtLineNamesTheCategoryOfARecordOnScreen) {
  categories.AddWithId("Beta", 3);
  proxy->SetCategories(&categories);
  proxy->SetForumPosts(&posts);
  proxy->SetBookmarks(&bookmarks);
  for (int32_t id = 20; id < 80; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = "more " + std::to_string(id);
    b->Status = kBookmarked;
    b->CategoryId = 3;
    bookmarks.Merge(std::move(b));
  }
  view.resize(400, 300);
  view.show();
  // 0 "Other project content", 1 the topic, 2 the Alpha group, 3 "kept",
  // 4 the Beta group, 5.. the others.
  struct {
    int Line;
    int32_t Category;
  } cases[] = {{0, -1}, {1, -1}, {2, -1}, {3, 2}, {4, -1}, {5, 3}, {-1, -1}, {500, -1}};
  for (const auto& c : cases) EXPECT_EQ(proxy->CategoryAtLine(c.Line), c.Category) << c.Line;
  const int last = 4 + 60;
  EXPECT_EQ(proxy->CategoryAtLine(last), -1);  // below the visible lines
  view.scrollToBottom();
  EXPECT_EQ(proxy->CategoryAtLine(last), 3);
  EXPECT_EQ(proxy->CategoryAtLine(last + 1), -1);
  EXPECT_EQ(proxy->CategoryAtLine(3), -1);  // above them now
}

}  // namespace

// A long list loaded into an empty view comes in the turns of the event
// loop (here slices of 50) and ends in the order a load at once gives; a
// bookmark that comes meanwhile starts the load again and shows with the
// rest; the list emptied meanwhile ends the load with nothing shown.
TEST_F(ProjectSearchRVProxyTest, ALongListLoadsInTurnsAndEndsAsALoadAtOnce) {
  TEnumBookmarks many;
  many.HookId = hidBookmarks;
  for (int32_t id = 100; id < 400; ++id) AddBookmark(many, id, "page " + std::to_string(id % 37), kBookmarked);
  std::vector<std::string> atOnce;
  {
    TReportView other{"rvAtOnce"};
    TProjectSearchRVProxy whole(&other);
    whole.SetBookmarks(&many);
    ASSERT_EQ(whole.Model().ItemCount(), 300);
    for (const void* rec : whole.Model().Enumerate()) atOnce.push_back(std::to_string(whole.RowRecord(rec).index()) + whole.FieldText(rec, 1));
  }
  proxy->Model().FillSlice = 50;
  proxy->SetBookmarks(&many);
  EXPECT_EQ(proxy->Model().ItemCount(), 0) << "the load goes on in the loop's turns";
  AddBookmark(many, 400, "page 400", kBookmarked);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return proxy->Model().ItemCount() > 0 && !proxy->Model().Busy(); }, 10000));
  EXPECT_EQ(proxy->Model().ItemCount(), 301);
  std::vector<std::string> sliced;
  for (const void* rec : proxy->Model().Enumerate())
    if (proxy->FieldText(rec, 1) != "page 400")
      sliced.push_back(std::to_string(proxy->RowRecord(rec).index()) + proxy->FieldText(rec, 1));
  EXPECT_EQ(sliced, atOnce);

  proxy->SetBookmarks(nullptr);
  proxy->SetBookmarks(&many);
  hub.FireFrom(&many, hidBookmarks | ccPreClear);
  ProcessMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(proxy->Model().ItemCount(), 0);
}
