// The bookmark tree driven by a real bookmark list and category list
// announcing on the hub: folders, order, captions, images, regrouping,
// selection, walking, finding, keys and tips, compared as tree dumps.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <stdexcept>

#include "HistoryTreeFixture.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "workspace/BookmarkTVProxy.h"

namespace {

using historytest::DumpTree;

// Holds a real bookmark list and category list whose changes reach the adapter through the hub, so
// a test edits the lists and then reads the tree and the event log. Make must run before anything
// that uses Proxy. What is added before it arrives by a rebuild, what is added after it arrives as
// single events.
class BookmarkTree : public historytest::THistoryTreeFixture {
 protected:
  BookmarkTree() {
    Bookmarks.HookId = hidBookmarks;
    Categories.HookId = hidCategories;
    Categories.AddWithId("Optics", 3);
    Categories.AddWithId("Lasers", 2);
    AddUser(7, "ann", "Ann Example");
  }
  // The adapter works on the tree and on both lists, so it goes first, while they are all still
  // alive.
  ~BookmarkTree() override { Proxy.reset(); }

  // The Explorer bar's grouping: by category name, "Unknown" (key 1) for an
  // unknown one; `Blank` names no folder for unknown categories.
  void Make(QTreeWidgetItem* root = nullptr) {
    // The old adapter must be gone before the new one is built on the same tree. Assigning over it
    // would construct the new one first, and for a moment both would hold the tree.
    Proxy.reset();
    Proxy = std::make_unique<TBookmarkTVProxy>(&Tree, root);
    Proxy->Users = &Client.Users;
    Proxy->OnGetFolder = [this](const TEnumBookmark& b, std::string& name, int32_t& builtIn, int32_t& key) {
      const TProjectCategoryRec* category = Categories.ItemById(b.CategoryId);
      if (!category && Blank) return;
      name = category ? category->Name : "Unknown";
      key = category ? b.CategoryId : 1;
      builtIn = category ? 0 : 1;
    };
    // A negative result puts the existing item before the placed one, so items come in ascending
    // byte order of their descriptions. With Constant set, every pair counts as equal.
    Proxy->OnCompare = [this](const TEnumBookmark& existing, const TEnumBookmark& placed, int32_t& result) {
      result = Constant ? 0 : existing.Description.compare(placed.Description);
    };
    LogEvents(*Proxy);
    // The callbacks are set before the lists, because this call already fills the tree and needs
    // them for folders and order. The check after it also empties the log, so a test starts with
    // only its own events.
    Proxy->SetBookmarks(&Bookmarks, &Categories);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"rebuild Categorizing entries..."});
  }

  // Without a URL the bookmark gets one made from its id, which the tip test relies on. The
  // creator is user 7, the one the constructor adds.
  TEnumBookmark* Add(int32_t id, const std::string& description, int32_t category, const std::string& url = {}) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Url = url.empty() ? "http://127.0.0.1/" + std::to_string(id) : url;
    b->CategoryId = category;
    b->CreatorId = 7;
    b->Visits = 1;
    return Bookmarks.Merge(std::move(b));
  }
  // Edits a copy and merges it under the same id, so the adapter hears of the change as it would
  // of one arriving from outside. The id must be in the list, since the result of the lookup is
  // dereferenced unchecked.
  void Change(int32_t id, const std::function<void(TEnumBookmark&)>& edit) {
    TEnumBookmark copy;
    copy.Assign(*Bookmarks.FindById(id));
    edit(copy);
    Bookmarks.Merge(std::make_unique<TEnumBookmark>(copy));
  }
  // A line of the dump shows the caption, then the image in brackets with a state picture after a
  // slash, then the key for a folder. A plus marks an expanded node and an asterisk the selected
  // one.
  std::string Dump() { return DumpTree(Tree); }
  QTreeWidgetItem* NodeOf(int32_t id) { return Proxy->Nodes().ItemNode(Bookmarks.FindById(id)); }

  TEnumBookmarks Bookmarks;
  TProjectCategories Categories;
  std::unique_ptr<TBookmarkTVProxy> Proxy;
  bool Blank = false;
  bool Constant = false;
};

TEST_F(BookmarkTree, FoldersByCategoryNameItemsByTheWindowsOrderCaptionsAndImages) {
  // Category 9 is not in the list, so "Zeta" lands under "Unknown". That folder has the lowest
  // key, 1, and still comes last: folders are sorted by name, not by key. The bookmark without a
  // description shows its URL instead.
  Add(10, "Beam", 2);
  Add(11, "", 3, "http://optics.example/a");
  Add(12, "Alpha", 2, "ftp://127.0.0.1/f");
  Add(14, "Zeta", 9);
  Change(12, [](TEnumBookmark& b) { b.Status = 0x40; });  // marked for deletion: state picture 24
  Make();
  EXPECT_EQ(Dump(),
            "Lasers [0] key=2\n"
            "  Alpha [27/24]\n"
            "  Beam [8]\n"
            "Optics [0] key=3\n"
            "  http://optics.example/a [8]\n"
            "Unknown [0] key=1\n"
            "  Zeta [8]\n");
  EXPECT_EQ(Proxy->GetCount(), 4);
  // Node data says what it carries; the folders name their adapter.
  const TNodeFolder* lasers = TItemTree::RecordOf(Tree.topLevelItem(0)).Folder();
  ASSERT_NE(lasers, nullptr);
  EXPECT_EQ(lasers->ProxyInfo, static_cast<IProxyInfo*>(Proxy.get()));
  EXPECT_EQ(lasers->Children.size(), 2u);
  EXPECT_EQ(TItemTree::RecordOf(NodeOf(10)).Bookmark(), Bookmarks.FindById(10));
  EXPECT_EQ(TItemTree::RecordOf(Tree.topLevelItem(2)).Folder()->BuiltIn, 1);
  // User 7 is known to the adapter only through the creator that Add puts into each bookmark.
  EXPECT_TRUE(Proxy->HasUser(7));
}

TEST_F(BookmarkTree, LongDescriptionsAreCutTo255LettersNeverInsideOne) {
  struct TCase {
    std::string Description;
    std::string Shown;
  };
  // The accented letter is the 255th letter but takes bytes 255 and 256. A cut by bytes would
  // split it, so the expected caption is 256 bytes long.
  const std::string accented = std::string(254, 'a') + "\xC3\xA9" + std::string(45, 'b');
  const std::vector<TCase> cases = {
      {std::string(300, 'x'), std::string(255, 'x')},
      {accented, std::string(254, 'a') + "\xC3\xA9"},
      {std::string(255, 'y'), std::string(255, 'y')},
  };
  // Made on an empty list, so each caption below comes from inserting a single bookmark and not
  // from a rebuild.
  Make();
  int id = 100;
  for (const TCase& c : cases) {
    Add(++id, c.Description, 2);
    EXPECT_EQ(NodeOf(id)->text(0).toStdString(), c.Shown) << id;
  }
}

TEST_F(BookmarkTree, AnEmptiedFolderGoesAndComesBackAtItsSortedPlace) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Make();
  // The only item of "Lasers" moves to "Optics", and the emptied folder goes with it.
  Change(1, [](TEnumBookmark& b) { b.CategoryId = 3; });
  EXPECT_EQ(Dump(),
            "Optics [0] key=3\n"
            "  a [8]\n"
            "  b [8]\n");
  // "Lasers" is needed again and must be created before the existing "Optics", not appended after
  // it.
  Add(3, "c", 2);
  EXPECT_EQ(Dump(),
            "Lasers [0] key=2\n"
            "  c [8]\n"
            "Optics [0] key=3\n"
            "  a [8]\n"
            "  b [8]\n");
  // "c" is the last item in "Lasers", so its folder goes too. "Optics" loses "a" but stays,
  // because "b" is still in it.
  Bookmarks.DeleteId(3);
  Bookmarks.DeleteId(1);
  EXPECT_EQ(Dump(), "Optics [0] key=3\n  b [8]\n");
}

TEST_F(BookmarkTree, CategoryRenamesAreFollowedOnlyWhenGroupedByCategory) {
  struct TCase {
    int32_t ViewMode;
    std::string Expected;
  };
  // Grouped by site or date the folder keeps its caption until a rebuild.
  const std::vector<TCase> cases = {
      {vmBySite, "Lasers [0] key=2\n  a [8]\nOptics [1] key=3 +\n  b [8]\n"},
      {vmByDate, "Lasers [0] key=2\n  a [8]\nOptics [1] key=3 +\n  b [8]\n"},
      {vmByCategory, "Lasers [0] key=2\n  a [8]\nPhotonics [1] key=3 +\n  b [8]\n"},
  };
  // The category mode comes last on purpose: the rename after the loop works on the adapter and
  // tree which that row leaves behind.
  for (const TCase& c : cases) {
    // The adapter goes first, so that resetting the category name and clearing the bookmarks for
    // the next row does not reach a tree that is still attached.
    Proxy.reset();
    Categories.Rename(3, "Optics");
    Bookmarks.Clear();
    Add(1, "a", 2);
    Add(2, "b", 3);
    Make();
    Proxy->SetViewMode(c.ViewMode);
    // The expanded folder shows in the dump that the rename kept the node's state.
    Tree.topLevelItem(1)->setExpanded(true);
    // Drops the rebuild caused by the change of view mode, so that the check below sees only what
    // the rename does.
    TakeLog();
    Categories.Rename(3, "Photonics");
    EXPECT_EQ(Dump(), c.Expected) << c.ViewMode;
    EXPECT_TRUE(TakeLog().empty()) << "no rebuild, mode " << c.ViewMode;
  }
  // Renamed to sort first: the folder moves before the others, expanded still.
  Categories.Rename(3, "Aberrations");
  EXPECT_EQ(Dump(), "Aberrations [1] key=3 +\n  b [8]\nLasers [0] key=2\n  a [8]\n");
  EXPECT_EQ(TItemTree::RecordOf(Tree.topLevelItem(0)).Folder()->Name, "Aberrations");
}

TEST_F(BookmarkTree, ADeletedCategorysItemsMoveWhereTheCallbackNowNamesThem) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Add(3, "c", 3);
  Make();
  // The selected item is one of those that must move, so the asterisk in the dump shows that the
  // selection moves along with it.
  Proxy->Nodes().Select(NodeOf(3));
  Categories.DeleteId(3);
  const std::string regrouped =
      "Lasers [0] key=2\n"
      "  a [8]\n"
      "Unknown [0] key=1\n"
      "  b [8]\n"
      "  c [8] *\n";
  EXPECT_EQ(Dump(), regrouped);
  // A callback that names no folder for them: nothing moves, the folder stays.
  Blank = true;
  // "a" now has a category that no longer exists and a callback that names no folder for it, so it
  // stays under the old "Lasers" caption.
  Categories.DeleteId(2);
  EXPECT_EQ(Dump(), regrouped);
  // Nor does an update of such an item move or drop it.
  Change(1, [](TEnumBookmark& b) { b.Description = "a2"; });
  // The record already says "a2". The node keeps the old text because the callback gives the
  // updated bookmark no folder, and the update is then passed over as a whole.
  EXPECT_EQ(NodeOf(1)->text(0).toStdString(), "a");
}

TEST_F(BookmarkTree, ARebuildReexpandsTheFoldersOfTheKeysThatWereExpanded) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Make();
  Tree.topLevelItem(1)->setExpanded(true);  // Optics, key 3
  TakeLog();
  // The rebuild makes the folders anew, so what was expanded is remembered by key: key 3 opens
  // again and key 2 stays closed. The items keep their order, since the window's compare decides
  // it.
  Proxy->SetSortMode(smName);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"rebuild Categorizing entries..."});
  EXPECT_EQ(Dump(), "Lasers [0] key=2\n  a [8]\nOptics [1] key=3 +\n  b [8]\n");
  // Out-of-range sort modes are stored as 1 without a rebuild.
  Proxy->SetSortMode(7);
  EXPECT_EQ(Proxy->GetSortMode(), smDate);
  EXPECT_TRUE(TakeLog().empty());
  // Without a list a setting change rebuilds nothing.
  Proxy->SetBookmarks(nullptr, nullptr);
  Proxy->SetRatingMode(rmAutoRank);
  EXPECT_TRUE(TakeLog().empty());
  // Taking the list away has emptied the tree, folders included.
  EXPECT_EQ(Dump(), "");
}

TEST_F(BookmarkTree, ARebuildReportsProgressAndEndsItsBracketAlsoWhenTheWindowThrows) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Make();
  std::vector<std::string> stages;
  Proxy->OnProgress = [&](const TProxySender&, int32_t stage, const std::string& text, int32_t percent) {
    stages.push_back(std::to_string(stage) + " " + text + " " + std::to_string(percent));
  };
  Proxy->SetRatingMode(rmMatches);
  // Stage 1 opens the bracket, stage 3 reports the share done, and stage 2 closes it. With two
  // bookmarks the steps are 1/2 = 50 and 2/2 = 100.
  EXPECT_EQ(stages, (std::vector<std::string>{"1 Categorizing entries... 0", "3  50", "3  100", "2  0"}));
  stages.clear();
  Proxy->OnFilter = [](const TEnumBookmark& b, bool&) {
    if (b.Id == 2) throw std::runtime_error("window failed");
  };
  EXPECT_THROW(Proxy->SetRatingMode(rmDensity), std::runtime_error);
  // The filter throws at the second bookmark, so the step to 100 is missing, but the closing stage
  // 2 is still sent before the exception reaches the caller.
  EXPECT_EQ(stages, (std::vector<std::string>{"1 Categorizing entries... 0", "3  50", "2  0"}));
  // Painting must be switched on again on this path too, or the tree would stay frozen after the
  // error. The item placed before the throw remains.
  EXPECT_TRUE(Tree.updatesEnabled());
  EXPECT_EQ(Dump(), "Lasers [0] key=2\n  a [8]\n");
}

TEST_F(BookmarkTree, UpdatingTheSelectedBookmarkKeepsItSelected) {
  Add(1, "a", 2);
  Add(2, "b", 2);
  Make();
  Tree.setCurrentItem(NodeOf(2));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select bookmark 2"});
  // A new category means another folder, so the node is taken out and placed again. That is why
  // the log shows the selection going and coming back, not just staying.
  Change(2, [](TEnumBookmark& b) { b.CategoryId = 3; });
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select nil", "select bookmark 2"}));
  EXPECT_EQ(Dump(), "Lasers [0] key=2\n  a [8]\nOptics [0] key=3\n  b [8] *\n");
  // Removing it says the selection went.
  Bookmarks.DeleteId(2);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select nil"});
  EXPECT_EQ(Proxy->GetSelectedBookmark(), nullptr);
}

TEST_F(BookmarkTree, TheRememberedSelectionReturnsWhenTheListIsComplete) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Make();
  TProxySelection selection;
  selection.Id = 2;
  selection.Mark = 9;
  Proxy->SetSelection(selection);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select bookmark 2"});
  TProxySelection read;
  read.Mark = 9;
  Proxy->GetSelection(read);
  EXPECT_EQ(read.Id, 2);
  EXPECT_EQ(read.Mark, 9);
  // Clearing the selection in the view logs nothing and does not forget the remembered id. The end
  // of the download therefore selects bookmark 2 again.
  Tree.clearSelection();
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccDownloadComplete, 0);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select bookmark 2"});
  EXPECT_TRUE(NodeOf(2)->isSelected());
  // Another list's events on the same hook id change nothing.
  TEnumBookmarks other;
  // Both lists now use the same hook id, so only the sender tells their events apart. Neither the
  // merge nor the clear announced by the other list may touch this tree, and the count stays 2.
  other.HookId = hidBookmarks;
  auto stray = std::make_unique<TEnumBookmark>();
  stray->Id = 5;
  stray->Description = "stray";
  stray->CategoryId = 2;
  other.Merge(std::move(stray));
  Hub.FireFrom(&other, hidBookmarks | ccPreClear, 0);
  EXPECT_EQ(Proxy->GetCount(), 2);
}

TEST_F(BookmarkTree, WithoutACompareANewItemGoesBeforeItsEquals) {
  Constant = true;
  Make();
  // Each new item is placed before the ones it equals, so adding d1 to d4 leaves them in reverse
  // order.
  for (int id = 1; id <= 4; ++id) Add(id, "d" + std::to_string(id), 2);
  EXPECT_EQ(Dump(), "Lasers [0] key=2\n  d4 [8]\n  d3 [8]\n  d2 [8]\n  d1 [8]\n");
}

TEST_F(BookmarkTree, WalkingOpensItemsAndReportsTheEnds) {
  Add(1, "a", 2);
  Add(2, "b", 3);
  Add(3, "c", 3);
  // From top to bottom the nodes are Lasers, a, Optics, b, c. The steps below walk this row of
  // nodes, folders included.
  Make();
  std::string hint = "kept";
  Proxy->GetPreviousHint(hint);
  EXPECT_EQ(hint, "Visit c");  // nothing selected: the last node is previous
  // Nothing selected: the node after the first (Lasers' item) is next.
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select bookmark 1", "open bookmark 1"}));
  hint = "kept";
  Proxy->GetNextHint(hint);
  EXPECT_EQ(hint, "kept");  // the next node is a folder: no hint
  Proxy->GoNext();  // the next node is Optics: its first item instead
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select bookmark 2", "open bookmark 2"}));
  // This step goes to "c", the last node, so the next one finds nothing after it and reports the
  // end without changing the selection.
  Proxy->GoNext();
  TakeLog();
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the end of project bookmarks", "end 203 0 ''"}));
  Proxy->GoPrevious();
  Proxy->GoPrevious();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select bookmark 2", "open bookmark 2", "select bookmark 1",
                                                 "open bookmark 1"}));
  Proxy->GoPrevious();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the start of project bookmarks",
                                                 "end 203 0 ''"}));
  // A selected collapsed folder opens and its first item is opened.
  Tree.setCurrentItem(Tree.topLevelItem(1));
  // The number fits the two items in the folder, not its key, which is 3.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"folder 2"});
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select bookmark 2", "open bookmark 2"}));
  EXPECT_TRUE(Tree.topLevelItem(1)->isExpanded());
  // Image 1 is the expanded folder and image 0 the collapsed one, so the picture must follow when
  // the walk opens a folder.
  EXPECT_EQ(TItemTree::ImageOf(Tree.topLevelItem(1)), 1);
}

TEST_F(BookmarkTree, FindWrapsOnlyWhenAskedAndAnswersTrueAtTheEnd) {
  Add(1, "laser a", 2);
  Add(2, "plain", 3);
  Add(3, "laser c", 3);
  Make();
  // Matches bookmarks 1 and 3 but not 2, so a search has to skip a node and cross a folder.
  Proxy->OnFindMatch = [](const TProxySender&, const TProxyRecord& r, bool& found) {
    found = r.Bookmark()->Description.rfind("laser", 0) == 0;
  };
  int asked = 0;
  Proxy->OnFindWrap = [&](IUnknown*, bool& restart) {
    ++asked;
    restart = true;
  };
  EXPECT_TRUE(Proxy->FindNext());
  EXPECT_TRUE(NodeOf(1)->isSelected());
  EXPECT_TRUE(Proxy->FindNext());
  EXPECT_TRUE(NodeOf(3)->isSelected());
  EXPECT_TRUE(Proxy->FindNext());  // the end, no match: the question was the answer
  EXPECT_EQ(asked, 1);
  // With restart answered as true the selection is cleared, and the next search then starts from
  // the top. This call itself does not yet move to the first match.
  EXPECT_EQ(Proxy->Nodes().Selected(), nullptr);
  EXPECT_TRUE(Proxy->FindNext());  // from the top again
  EXPECT_TRUE(NodeOf(1)->isSelected());
  // Backwards from the first item: nothing before it.
  EXPECT_TRUE(Proxy->FindPrevious());
  // Searching backwards asks the same question when it runs out of nodes.
  EXPECT_EQ(asked, 2);
  // Without a wrap handler the end is reported by the tree.
  Proxy->OnFindWrap = nullptr;
  // Back on the last match, so that the next search runs into the end again, this time with nobody
  // to ask.
  Proxy->Nodes().Select(NodeOf(3));
  TakeLog();
  EXPECT_TRUE(Proxy->FindNext());
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"info 0/1 Finished searching bookmarks"});
  // Only without a match test is there no step at all.
  Proxy->OnFindMatch = nullptr;
  EXPECT_FALSE(Proxy->FindNext());
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(BookmarkTree, KeysWithoutModifiersOpenDeleteAndToggle) {
  Add(1, "a", 2);
  Make();
  Tree.show();
  Tree.setFocus();
  Tree.setCurrentItem(NodeOf(1));
  TakeLog();
  struct TCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    std::vector<std::string> Log;
  };
  const std::vector<TCase> cases = {
      {Qt::Key_Return, Qt::NoModifier, {"open bookmark 1"}},
      {Qt::Key_Delete, Qt::NoModifier, {"delete bookmark 1"}},
      {Qt::Key_Delete, Qt::ShiftModifier, {}},
      {Qt::Key_Return, Qt::ControlModifier, {}},
  };
  // The delete key only reports the bookmark and leaves its node in place, so the later rows still
  // act on the same selected item.
  for (const TCase& c : cases) {
    QTest::keyClick(&Tree, c.Key, c.Modifiers);
    EXPECT_EQ(TakeLog(), c.Log) << c.Key;
  }
  // Space does nothing on an item and toggles a folder.
  const std::string before = Dump();
  QTest::keyClick(&Tree, Qt::Key_Space);
  EXPECT_EQ(Dump(), before);
  Tree.setCurrentItem(Tree.topLevelItem(0));
  const bool expanded = Tree.topLevelItem(0)->isExpanded();
  QTest::keyClick(&Tree, Qt::Key_Space);
  EXPECT_NE(Tree.topLevelItem(0)->isExpanded(), expanded);
  // Forces a known state: the toggle before it was checked only for a change, while the dumps
  // below need the folder to open first and then close.
  Tree.topLevelItem(0)->setExpanded(false);
  QTest::keyClick(&Tree, Qt::Key_Space);
  EXPECT_EQ(Dump(), "Lasers [1] key=2 + *\n  a [8]\n");
  QTest::keyClick(&Tree, Qt::Key_Delete);
  QTest::keyClick(&Tree, Qt::Key_Space);
  EXPECT_EQ(Dump(), "Lasers [0] key=2 *\n  a [8]\n");
  // The log covers everything since the loop. Only selecting the folder left an entry: Space on
  // the item, Delete on the folder and the toggles report nothing.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"folder 1"});
}

TEST_F(BookmarkTree, UnderARootNodeTheAdapterFillsOnlyItsBranchAndTakesNoTreeEvent) {
  auto* other = new QTreeWidgetItem(QStringList{"Nav. History"});
  auto* root = new QTreeWidgetItem(QStringList{"Bookmarks"});
  Tree.addTopLevelItem(root);
  Tree.addTopLevelItem(other);
  Add(1, "a", 2);
  Make(root);
  // The adapter gives its root node a folder record and an image, which is why it now shows a key.
  // The neighbouring node stays untouched.
  EXPECT_EQ(DumpTree(Tree), "Bookmarks [0] key=0\n  Lasers [0] key=2\n    a [8]\nNav. History [-1]\n");
  const TNodeFolder* rootFolder = TItemTree::RecordOf(root).Folder();
  ASSERT_NE(rootFolder, nullptr);
  EXPECT_EQ(rootFolder->Node, root);
  EXPECT_EQ(rootFolder->ProxyInfo, static_cast<IProxyInfo*>(Proxy.get()));
  Tree.setCurrentItem(NodeOf(1));
  // In a tree of its own the same call logs a selection. Under a root node the adapter leaves the
  // tree's events alone.
  EXPECT_TRUE(TakeLog().empty());
  Proxy.reset();
  // Destroying the adapter removes its branch and the record on the root, so the key is gone from
  // the dump. The root node itself and its image stay.
  EXPECT_EQ(DumpTree(Tree), "Bookmarks [0]\nNav. History [-1]\n");
  EXPECT_TRUE(TItemTree::RecordOf(root).Empty());
}

TEST_F(BookmarkTree, TipsNameTheFolderOrTheBookmark) {
  Add(1, "a", 2);
  Add(2, "b", 2);
  Make();
  Tree.expandAll();
  Tree.show();
  EXPECT_EQ(TipOver(*Proxy, Tree.topLevelItem(0)), "Bookmarks in category Lasers - 2 bookmark(s)");
  // The user's name comes from the user list given to the adapter and the category from the
  // category list. The lines are separated by LF CR, in that order.
  EXPECT_EQ(TipOver(*Proxy, NodeOf(1)),
            "Description: a\x0A\x0DURL: http://127.0.0.1/1\x0A\x0DUser: Ann Example, Rating: 0, Visits: 1, Category: Lasers");
  ExpectNoTipAt(*Proxy, QPoint(5, 390));
}

}  // namespace
