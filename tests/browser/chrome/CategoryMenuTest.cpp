// The category menus and the category change of many items: the menu's
// levels and order, the request a change writes (only the items that move,
// or none), the change carried out by the project server in this process,
// and the pane labels.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <fmt/format.h>

#include "browser/chrome/CategoryMenu.h"
#include "ui/adapters/MenuModelFill.h"
#include "core/records/ProjectCategories.h"
#include "rpc/PacketCapturingClient.h"
#include "rpc/ReplicasCommon.h"
#include "rpc/ReplicasProject.h"
#include "workspace/BookmarkLiveFixture.h"

namespace {

// Reads a single level and does not descend, so a submenu shows up here just by the caption of the
// item that opens it.
std::vector<std::string> CaptionsOf(const TMenuModelItem& level) {
  std::vector<std::string> captions;
  for (const TMenuModelItem& item : level.Items) captions.push_back(item.Caption);
  return captions;
}

}  // namespace

TEST(CategoryMenu, FortyCategoriesNestThreeLevelsAndTheBuiltInOnesAreLeftOut) {
  TProjectCategories categories;
  categories.AddWithId("Unbookmarked", 0);
  // Each id is the number in the name plus one, which keeps 0 and 1 for the built-in pair: "Cat
  // 01" has id 2 and "Cat 40" has id 41.
  categories.AddWithId("Unknown", 1);
  // Added in reverse so the menu's order comes from the names.
  for (int i = 40; i >= 1; --i) categories.AddWithId(fmt::format("Cat {:02}", i), i + 1);
  // Id 60 lies outside the 2 to 41 range of the loop, and the name sorts after every "Cat", so
  // this category must end up last on the deepest level.
  categories.AddWithId("R&D", 60);

  std::vector<intptr_t> clicked;
  TMenuModelItem menu;
  // Left in the model on purpose: the builder has to empty the level before it fills it, or the
  // count below would be 20 and each index would be off by one.
  menu.Items.push_back({"stale", 0, -1, nullptr, {}});
  BuildCategoryMenu(menu, categories, [&clicked](const TMenuModelItem& item) { clicked.push_back(item.Tag); });

  // 41 own categories: 16 + "&More...", then "-" and "New category" at the top.
  ASSERT_EQ(menu.Items.size(), 19u);
  EXPECT_EQ(menu.Items[0].Caption, "Cat 01");
  // The tag carries the category id, not the position in the menu, and that id is what the click
  // handler gets to see.
  EXPECT_EQ(menu.Items[0].Tag, 2);
  EXPECT_EQ(menu.Items[16].Caption, "&More...");
  EXPECT_EQ(menu.Items[17].Caption, "-");
  EXPECT_EQ(menu.Items[18].Caption, kNewCategoryCaption);
  // No real category has this tag; the same -1 is the target that ChangeItemsCategory takes for a
  // new category further down.
  EXPECT_EQ(menu.Items[18].Tag, -1);
  EXPECT_EQ(menu.Items[18].ImageIndex, kNewCategoryImage);
  const TMenuModelItem& second = menu.Items[16];
  // The second level repeats the pattern of 16 categories and a "&More..." item, here "Cat 17" to
  // "Cat 32". That leaves 41 - 32 = 9 categories for the third level, which needs no further item.
  ASSERT_EQ(second.Items.size(), 17u);
  EXPECT_EQ(second.Items[0].Caption, "Cat 17");
  EXPECT_EQ(second.Items[16].Caption, "&More...");
  const TMenuModelItem& third = second.Items[16];
  std::vector<std::string> innermost;
  for (int i = 33; i <= 40; ++i) innermost.push_back(fmt::format("Cat {:02}", i));
  // The ampersand is doubled because a menu would otherwise take it as the mark of a mnemonic and
  // not show it.
  innermost.push_back("R&&D");
  EXPECT_EQ(CaptionsOf(third), innermost);
  EXPECT_EQ(third.Items.back().Tag, 60);

  // The same handler serves every level and "New category".
  third.Items[0].OnClick(third.Items[0]);
  menu.Items[18].OnClick(menu.Items[18]);
  // The first click came from "Cat 33", whose id is 33 + 1 = 34; the second came from "New
  // category".
  EXPECT_EQ(clicked, (std::vector<intptr_t>{34, -1}));

  // Exactly forty own categories fill the third level with eight.
  categories.DeleteId(60);
  // The rebuild replaces the items that second and third refer to, so the next check walks down
  // from menu again. With 40 categories left the split is 16 + 16 + 8.
  BuildCategoryMenu(menu, categories, nullptr);
  EXPECT_EQ(menu.Items[16].Items[16].Items.size(), 8u);

  // Into a Qt menu: the levels become submenus.
  QMenu qmenu;
  FillMenuFromModel(&qmenu, menu);
  // The "-" entry takes up an action as well, so the positions in the Qt menu match those in the
  // model.
  ASSERT_EQ(qmenu.actions().size(), 19);
  ASSERT_NE(qmenu.actions()[16]->menu(), nullptr);
  EXPECT_EQ(qmenu.actions()[18]->text().toStdString(), kNewCategoryCaption);
}

// The levels below the first "&More..." are filled as they open, by real
// clicks: their items keep their handler and the selection's category is
// greyed there too.
TEST(CategoryMenu, ADeepLevelIsFilledAndGreyedAsItOpens) {
  TProjectCategories categories;
  categories.AddWithId("Unbookmarked", 0);
  categories.AddWithId("Unknown", 1);
  // Sixty categories fill three levels of 16, which is 48, and leave the 12 from "Cat 49" to "Cat
  // 60" for a fourth.
  for (int i = 1; i <= 60; ++i) categories.AddWithId(fmt::format("Cat {:02}", i), i + 1);
  std::vector<intptr_t> clicked;
  TMenuModelItem model;
  BuildCategoryMenu(model, categories, [&clicked](const TMenuModelItem& item) { clicked.push_back(item.Tag); });
  QMenu menu;
  FillMenuFromModel(&menu, model);
  // Called before the menu pops up, while the fourth level has no actions yet, so the greying has
  // to be kept until that level is filled.
  GreyCategoryOfSelection(menu, {50});  // "Cat 49", first on the fourth level
  menu.popup(QPoint(10, 10));
  QMenu* level = &menu;
  for (int depth = 1; depth <= 3; ++depth) {
    // The lambda copies the pointer, so each wait looks at the level of this round. Popups appear
    // through the event loop, hence a wait of up to ten seconds instead of a plain check.
    ASSERT_TRUE(QTest::qWaitFor([level] { return level->isVisible(); }, 10000)) << depth;
    ASSERT_GT(level->actions().size(), 16) << depth;
    QAction* more = level->actions()[16];
    ASSERT_EQ(more->text().toStdString(), "&More...") << depth;
    // A click at the centre of the item's rectangle takes the path a user takes and makes Qt open
    // the submenu, which is what fills it.
    QTest::mouseClick(level, Qt::LeftButton, {}, level->actionGeometry(more).center());
    level = more->menu();
    ASSERT_NE(level, nullptr) << depth;
  }
  ASSERT_TRUE(QTest::qWaitFor([level] { return level->isVisible(); }, 10000));
  ASSERT_EQ(level->actions().size(), 12);
  EXPECT_EQ(level->actions()[0]->text().toStdString(), "Cat 49");
  EXPECT_FALSE(level->actions()[0]->isEnabled());
  EXPECT_TRUE(level->actions()[1]->isEnabled());
  QTest::mouseClick(level, Qt::LeftButton, {}, level->actionGeometry(level->actions()[1]).center());
  // 51 is the id of "Cat 50", the entry next to the greyed one; a single entry shows that the
  // clicks on "&More..." did not reach the handler.
  EXPECT_EQ(clicked, (std::vector<intptr_t>{51}));
}

TEST(CategoryMenu, WithoutOwnCategoriesOnlyNewCategoryIsOffered) {
  TProjectCategories categories;
  categories.AddWithId("Unbookmarked", 0);
  categories.AddWithId("Unknown", 1);
  TMenuModelItem menu;
  BuildCategoryMenu(menu, categories, nullptr);
  // The separator stays even though nothing stands above it.
  EXPECT_EQ(CaptionsOf(menu), (std::vector<std::string>{"-", kNewCategoryCaption}));
}

TEST(CategoryChange, OnlyTheItemsThatMoveAreSentAndNothingWhenNoneDoes) {
  struct TCase {
    TCategorisedKind Kind;
    uint16_t Function;
    int32_t Target;
    std::vector<TCategorisedItem> Items;
    std::vector<int32_t> Sent;  // empty: no request
  };
  // In the first case items 11 and 13 are already in category 5, so 12 (from 7) and 14 (from 0)
  // are the ones sent. The last two cases reach an empty request in two ways: all items are in
  // place, or there are no items.
  const TCase cases[] = {
      {TCategorisedKind::Bookmarks, opBookmarkChangeCategory, 5, {{11, 5}, {12, 7}, {13, 5}, {14, 0}}, {12, 14}},
      {TCategorisedKind::Snippets, opSnippetChangeCategory, 7, {{21, 7}, {-3, 1}}, {-3}},
      {TCategorisedKind::Resources, opResourceChangeCategory, -1, {{31, 9}}, {31}},
      {TCategorisedKind::Bookmarks, opBookmarkChangeCategory, 5, {{11, 5}, {13, 5}}, {}},
      {TCategorisedKind::Resources, opResourceChangeCategory, 5, {}, {}},
  };
  for (const TCase& c : cases) {
    // A new client for each case, so the packets counted below belong to this call alone.
    TPacketCapturingClient client;
    const bool sent = ChangeItemsCategory(client, c.Kind, 42, c.Items, c.Target, "Claims");
    SCOPED_TRACE(testing::Message() << "case with " << c.Items.size() << " items, function " << c.Function);
    EXPECT_EQ(sent, !c.Sent.empty());
    if (c.Sent.empty()) {
      EXPECT_TRUE(client.Sent.empty());
      continue;
    }
    ASSERT_EQ(client.Sent.size(), 1u);
    // Each Get call takes the next field from the packet, so the checks must keep the order of
    // writing: project, target category, packed ids, category name.
    TRPCData& packet = *client.Sent[0];
    EXPECT_EQ(packet.Function(), c.Function);
    EXPECT_EQ(packet.GetI32(), 42);
    EXPECT_EQ(packet.GetI32(), c.Target);
    EXPECT_EQ(PackedIds(packet.GetStr()), c.Sent);
    EXPECT_EQ(packet.GetStr(), "Claims");
    // Asked after the last field, when the reads above have taken all they expect.
    EXPECT_FALSE(packet.Short());
  }
}

TEST(CategoryChange, TheServerMovesTheSentBookmarksIntoANewCategory) {
  using namespace bookmarklive;
  TServerSetUp s = SetUpServer("category-change-live");
  if (!s.Ready()) GTEST_SKIP() << "no in-process server";
  {
    TLiveClient admin;
    ASSERT_TRUE(LogOnAsWindow(admin, s, "admin", "secret", s.Optics));
    std::vector<TEnumBookmark> pages(3);
    for (int i = 0; i < 3; ++i) {
      pages[i].Url = fmt::format("http://127.0.0.1/moved{}", i);
      pages[i].Description = pages[i].Url;
      pages[i].CategoryId = 1;
    }
    ASSERT_TRUE(admin.AddBookmarks(s.Optics, pages));
    // The replica holds pointers into admin, so it is declared after it and is destroyed first.
    TEnumBookmarks2 replica(TReplicaContext{&admin.Api, &admin.Hub(), nullptr, nullptr});
    replica.HookId = hidBookmarks;
    replica.SetProject(s.Optics, std::string());
    ASSERT_TRUE(Pump([&] { return replica.IsComplete() && replica.Count() == 3; }));

    std::vector<TCategorisedItem> rows;
    for (int i = 0; i < replica.Count(); ++i) rows.push_back({replica.GetItem(i)->Id, replica.GetItem(i)->CategoryId});
    // A row already in the target (here the new category's -1) stays out of
    // the request and so keeps its category on the server.
    rows[0].CategoryId = -1;
    const int32_t kept = rows[0].Id;
    ASSERT_TRUE(ChangeItemsCategory(admin.Api, TCategorisedKind::Bookmarks, s.Optics, rows, -1, "Claims"));
    ASSERT_TRUE(Pump([&] {
      int moved = 0;
      // The server chooses the id of the new category, so the test cannot name it. All three
      // bookmarks began in category 1, and any id above that marks a moved one; the wait ends at
      // two.
      for (int i = 0; i < replica.Count(); ++i) moved += replica.GetItem(i)->CategoryId > 1;
      return moved == 2;
    }));
    EXPECT_EQ(replica.FindById(kept)->CategoryId, 1);
    ASSERT_TRUE(admin.Sync());
    EXPECT_TRUE(admin.Errors().empty());
    admin.Disconnect();
    // Done before the block ends, so that no main hub stays set once the client is gone.
    SetMainHub(nullptr);
  }
  // The inner block has closed by now, so the replica and the client are gone before their server
  // goes.
  TearDownServer(s);
}

TEST(PaneCaption, EachPaneShowsItsNameAndRowCount) {
  const std::pair<TCountedPane, const char*> cases[] = {
      {TCountedPane::NavigationHistory, "Navigation History [3]"},
      {TCountedPane::ProjectBookmarks, "Project Bookmarks [3]"},
      {TCountedPane::Scrapbook, "My Scrapbook [3]"},
      {TCountedPane::LinkSummary, "Link Summary [3]"},
      {TCountedPane::Resources, "Project Resources [3]"},
      {TCountedPane::Snippets, "Project Snippets [3]"},
  };
  for (const auto& [pane, caption] : cases) EXPECT_EQ(PaneCaption(pane, 3), caption);
  // A count of zero is written out too, not dropped from the label.
  EXPECT_EQ(PaneCaption(TCountedPane::Scrapbook, 0), "My Scrapbook [0]");
}
