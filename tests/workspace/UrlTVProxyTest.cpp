// The navigation tree driven by a real navigation list announcing on the
// hub: captions by frame level, folders by site or week, moves between
// folders, the folder order's tie-breaks, tips, find and font sizes.
#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>

#include "HistoryTreeFixture.h"
#include "core/records/EnumURLs.h"
#include "platform/Messages.h"
#include "workspace/ItemTips.h"
#include "workspace/UrlTVProxy.h"

namespace {

using historytest::DumpTree;

class UrlTree : public historytest::THistoryTreeFixture {
 protected:
  UrlTree() { Urls.HookId = hidURLs; }
  ~UrlTree() override { Proxy.reset(); }

  // The history window's grouping by site (view mode 1): the host, the
  // folder key the entry's Spare field (a stand-in for a site number).
  void Make(int32_t viewMode = vmBySite, TFillSlicing slicing = {}) {
    Proxy.reset();
    Proxy = NewProxy(Tree, viewMode, slicing);
    LogEvents(*Proxy);
    Proxy->SetUrls(&Urls);
    TakeLog();
  }
  std::unique_ptr<TUrlTVProxy> NewProxy(QTreeWidget& tree, int32_t viewMode, TFillSlicing slicing) {
    auto proxy = std::make_unique<TUrlTVProxy>(&tree, nullptr);
    proxy->Slicing = slicing;
    proxy->SetViewMode(viewMode);
    proxy->OnCompare = [](const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result) {
      result = CompareKeys(existing.Id, placed.Id);
    };
    proxy->SetOnGetFolder([](const TEnumUrl& e, std::string& name, int32_t& key) {
      name = QUrl(QString::fromStdString(e.Url)).host().toStdString();
      key = e.Spare;
    });
    return proxy;
  }
  // `count` visits on six sites, ids 10, 20, ...
  void AddVisits(int count) {
    for (int i = 1; i <= count; ++i)
      Add(i * 10, "visit " + std::to_string(i), "http://s" + std::to_string(i % 6) + ".example/" + std::to_string(i));
  }
  // What a tree filled in one go over the list as it now stands shows.
  std::string WholeFill(int32_t viewMode = vmBySite) {
    QTreeWidget tree;
    auto proxy = NewProxy(tree, viewMode, {1 << 30, 1 << 30});
    proxy->SetUrls(&Urls);
    EXPECT_FALSE(proxy->Filling());
    return DumpTree(tree);
  }
  // Turns of the event loop until the tree's rebuild ended.
  bool FillEnds() {
    return ProcessMessagesUntil([&] { return !Proxy->Filling(); }, 60000);
  }
  TEnumUrl* Add(int32_t id, const std::string& title, const std::string& url, uint8_t depth = 0, uint16_t key = 0) {
    auto e = std::make_unique<TEnumUrl>();
    e->Id = id;
    e->Title = title;
    e->Url = url;
    e->FrameLevel = depth;
    e->Spare = key;
    e->UserId = 3;
    return Urls.Merge(std::move(e));
  }
  void Change(int32_t id, const std::function<void(TEnumUrl&)>& edit) {
    TEnumUrl copy = *Urls.FindById(id);
    edit(copy);
    Urls.Merge(std::make_unique<TEnumUrl>(copy));
  }
  QTreeWidgetItem* NodeOf(int32_t id) { return Proxy->Nodes().ItemNode(Urls.FindById(id)); }

  TEnumURLs Urls;
  std::unique_ptr<TUrlTVProxy> Proxy;
};

TEST_F(UrlTree, EntriesShowTitleOrUrlAfterTwoDashesPerFrameLevel) {
  Add(1, "Home", "http://a.example/");
  Add(2, "Frame", "http://a.example/f", 2);
  Add(3, "", "https://b.example/x", 1);
  Add(4, "Mail", "mailto:x@b.example", 0);
  Make();
  EXPECT_EQ(DumpTree(Tree),
            "a.example [0] key=0\n"
            "  Home [8]\n"
            "  ----Frame [8]\n"
            "b.example [0] key=0\n"
            "  --https://b.example/x [8]\n");
  // The mail entry has no host: no folder, no node.
  EXPECT_EQ(Proxy->GetCount(), 3);
  EXPECT_TRUE(Proxy->HasUser(3));
}

TEST_F(UrlTree, ASiteChangeMovesTheNodeAndAnEmptiedSiteGoes) {
  Add(1, "one", "http://a.example/1");
  Add(2, "two", "http://b.example/2");
  Add(3, "three", "http://b.example/3");
  Make();
  Proxy->Nodes().Select(NodeOf(1));
  Change(1, [](TEnumUrl& e) { e.Url = "http://b.example/1"; });
  EXPECT_EQ(DumpTree(Tree),
            "b.example [0] key=0\n"
            "  one [8] *\n"
            "  two [8]\n"
            "  three [8]\n");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select url 1"});
  // Same folder: the node keeps its place although its sort key changed.
  Proxy->OnCompare = [](const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result) {
    result = existing.Title.compare(placed.Title);
  };
  Change(3, [](TEnumUrl& e) { e.Title = "a-three"; });
  EXPECT_EQ(DumpTree(Tree),
            "b.example [0] key=0\n"
            "  one [8] *\n"
            "  two [8]\n"
            "  a-three [8]\n");
  // Removing the selected entry says so.
  Urls.DeleteId(1);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select nil"});
}

TEST_F(UrlTree, FoldersOrderByNameOrKeyWithTheOtherBreakingTies) {
  struct TCase {
    int32_t ViewMode;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {vmBySite, "a.example [0] key=2\nb.example [0] key=1\nb.example [0] key=3\n"},
      {vmByDate, "b.example [0] key=1\na.example [0] key=2\nb.example [0] key=3\n"},
      {vmByVisit, "b.example [0] key=1\na.example [0] key=2\nb.example [0] key=3\n"},
  };
  for (const TCase& c : cases) {
    Urls.Clear();
    Add(1, "x", "http://b.example/1", 0, 3);
    Add(2, "y", "http://a.example/2", 0, 2);
    Add(3, "z", "http://B.example/3", 0, 1);
    Make(c.ViewMode);
    Tree.collapseAll();
    std::string folders;
    for (int i = 0; i < Tree.topLevelItemCount(); ++i) {
      const QTreeWidgetItem* node = Tree.topLevelItem(i);
      folders += node->text(0).toLower().toStdString() + " [0] key=" +
                 std::to_string(TItemTree::RecordOf(node).Folder()->Key) + "\n";
    }
    EXPECT_EQ(folders, c.Expected) << c.ViewMode;
  }
}

TEST_F(UrlTree, FolderTipsByViewModeAndEntryTips) {
  Add(1, "Home", "http://a.example/", 0, 5);
  AddUser(3, "bo", "Bo Example");
  struct TCase {
    int32_t ViewMode;
    std::string FolderTip;
  };
  const std::vector<TCase> cases = {
      {vmBySite, "URLs visited at site a.example - 1 url(s)"},
      {vmByDate, "URLs visited starting week a.example - 1 url(s)"},
      {vmByCategory, ""},
      {vmByVisit, ""},
  };
  for (const TCase& c : cases) {
    Make(c.ViewMode);
    Proxy->Users = &Client.Users;
    Tree.show();
    Tree.expandAll();
    EXPECT_EQ(TipOver(*Proxy, Tree.topLevelItem(0)), c.FolderTip) << c.ViewMode;
    EXPECT_EQ(TipOver(*Proxy, NodeOf(1)), "Title: Home\x0A\x0DURL: http://a.example/\x0A\x0DUser: Bo Example, Rating: 0");
  }
}

TEST_F(UrlTree, FindWithoutAWrapHandlerReportsTheEndOfTheTrail) {
  Add(1, "one", "http://a.example/1");
  Add(2, "two", "http://a.example/2");
  Make();
  Proxy->OnFindMatch = [](const TProxySender&, const TProxyRecord& r, bool& found) { found = r.Url()->Id == 2; };
  EXPECT_TRUE(Proxy->FindPrevious());  // from the last node
  EXPECT_TRUE(NodeOf(2)->isSelected());
  EXPECT_TRUE(Proxy->FindPrevious());  // the end, said by the tree itself
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select url 2", "info 0/1 Finished searching navigation trail"}));
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the end of project navigation history",
                                                 "end 203 0 ''"}));
}

// A long history fills in slices, one per turn of the event loop; entries
// that come, go or move meanwhile (before and after the slice reached them)
// end where a fill in one go puts them.
TEST_F(UrlTree, ALongHistoryFillsInTurnsAndEndsAsAWholeFillWould) {
  AddVisits(2400);
  Make(vmBySite, {200, 0});
  ASSERT_TRUE(Proxy->Filling());
  EXPECT_EQ(Proxy->GetCount(), 200) << "the first slice at once";
  struct TChange {
    const char* Name;
    std::function<void()> Apply;
  };
  const std::vector<TChange> changes = {
      {"a visit below the slices", [&] { Add(5, "early", "http://s9.example/early"); }},
      {"a visit above them", [&] { Add(99999, "late", "http://s1.example/late"); }},
      {"a visit already placed goes", [&] { Urls.DeleteId(10); }},
      {"a visit not reached yet goes", [&] { Urls.DeleteId(20000); }},
      {"a placed visit moves site", [&] { Change(30, [](TEnumUrl& e) { e.Url = "http://s5.example/moved"; }); }},
      {"a visit not reached yet moves site",
       [&] { Change(15000, [](TEnumUrl& e) { e.Url = "http://s7.example/moved"; }); }},
  };
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.Name);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Proxy->Filling()) << "the change comes while the tree fills";
    change.Apply();
  }
  ASSERT_TRUE(FillEnds());
  EXPECT_EQ(Proxy->GetCount(), Urls.Count());
  EXPECT_EQ(DumpTree(Tree), WholeFill());
}

// A new rebuild (another view mode) or an emptied list while the tree fills
// starts the fill again or ends it; the rebuild's progress ends each time.
TEST_F(UrlTree, ARebuildOrAClearWhileFillingStartsAgainOrStops) {
  AddVisits(1000);
  int started = 0, ended = 0;
  Make(vmBySite, {100, 0});
  Proxy->OnProgress = [&](const TProxySender&, int32_t stage, const std::string&, int32_t) {
    started += stage == kProgressStart;
    ended += stage == kProgressEnd;
  };
  QCoreApplication::processEvents();
  ASSERT_TRUE(Proxy->Filling());
  Proxy->SetViewMode(vmByDate);
  ASSERT_TRUE(FillEnds());
  EXPECT_EQ(DumpTree(Tree), WholeFill(vmByDate));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 2) << "the stopped fill's and the new one's";

  Proxy->SetViewMode(vmBySite);
  ASSERT_TRUE(Proxy->Filling());
  Urls.Clear();  // frees every entry the fill would go on with
  EXPECT_FALSE(Proxy->Filling());
  EXPECT_EQ(Proxy->GetCount(), 0);
  EXPECT_EQ(ended, started + 1) << "every fill ended, the one begun before the count too";
  QCoreApplication::processEvents();
  EXPECT_EQ(Tree.topLevelItemCount(), 0);
}

// The user clicks a visit while the tree fills: the slices after keep it
// selected, and the click announced it once.
TEST_F(UrlTree, AClickWhileTheTreeFillsKeepsTheSelection) {
  AddVisits(1200);
  Make(vmBySite, {100, 0});
  Tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Tree));
  ASSERT_TRUE(Proxy->Filling());
  QTreeWidgetItem* folder = Tree.topLevelItem(0);
  ASSERT_NE(folder, nullptr);
  folder->setExpanded(true);
  QTreeWidgetItem* node = folder->child(0);
  ASSERT_NE(node, nullptr);
  const std::string url = TItemTree::RecordOf(node).Url()->Url;
  TakeLog();
  QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualItemRect(node).center());
  ASSERT_EQ(Tree.currentItem(), node);
  ASSERT_TRUE(Proxy->Filling()) << "clicked while the tree fills";
  ASSERT_TRUE(FillEnds());
  EXPECT_EQ(Proxy->GetCount(), Urls.Count());
  EXPECT_EQ(Tree.currentItem(), node);
  EXPECT_TRUE(node->isSelected());
  EXPECT_EQ(Proxy->GetSelectedUrl(), url);
  std::vector<std::string> selects;
  for (const std::string& line : TakeLog())
    if (line.rfind("select", 0) == 0) selects.push_back(line);
  EXPECT_EQ(selects, std::vector<std::string>{"select " + historytest::RecordName(TItemTree::RecordOf(node))});
}

// A tree asked to take its first slice later shows no entry before the
// next turn when the list is longer than one slice; a list of one slice
// still fills at once. Either way it ends as a whole fill would, and a tree
// freed before its first turn never takes it.
TEST_F(UrlTree, AFirstSliceAskedLaterComesInATurnOfItsOwn) {
  const struct {
    int Visits;
    bool Waits;
  } cases[] = {{100, false}, {101, true}, {1000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Visits);
    Urls.Clear();
    AddVisits(c.Visits);
    Make(vmBySite, {100, 0, true});
    EXPECT_EQ(Proxy->GetCount(), c.Waits ? 0 : c.Visits);
    EXPECT_EQ(Proxy->Filling(), c.Waits);
    ASSERT_TRUE(FillEnds());
    EXPECT_EQ(DumpTree(Tree), WholeFill());
  }
  Make(vmBySite, {100, 0, true});
  ASSERT_TRUE(Proxy->Filling());
  Proxy.reset();
  const int shown = Tree.topLevelItemCount();
  QCoreApplication::processEvents();
  EXPECT_EQ(Tree.topLevelItemCount(), shown);
}

TEST_F(UrlTree, FontSizesOutsideTheThreeAreSmall) {
  Make();
  struct TCase {
    int32_t Size;
    int32_t Stored;
    int Points;
  };
  const std::vector<TCase> cases = {{2, 2, 12}, {1, 1, 10}, {3, 0, 8}, {2, 2, 12}, {-1, 0, 8}};
  for (const TCase& c : cases) {
    Proxy->SetFontSize(c.Size);
    EXPECT_EQ(Proxy->GetFontSize(), c.Stored) << c.Size;
    EXPECT_EQ(Tree.font().pointSize(), c.Points) << c.Size;
  }
}

}  // namespace
