// The project contents tree driven by real bookmark, snippet, resource and
// category lists announcing on the hub: the three kinds, folders, one
// rebuild per SetData, walking with hints, find, keys and clicks.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <map>
#include <memory>

#include "HistoryTreeFixture.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/TextUtils.h"
#include "ui/adapters/TreeItemRelease.h"
#include "core/records/ProjectCategories.h"
#include "platform/Messages.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemsTVProxy.h"

namespace {

using historytest::DumpTree;

int32_t CategoryOfRecord(const TProxyRecord& r) {
  if (const TEnumBookmark* b = r.Bookmark()) return b->CategoryId;
  if (const TEnumSnippet* s = r.Snippet()) return s->CategoryId;
  if (const TEnumResource* x = r.Resource()) return x->CategoryId;
  return -1;
}

class ContentsTree : public historytest::THistoryTreeFixture {
 protected:
  ContentsTree() {
    Bookmarks.HookId = hidBookmarks;
    Snippets.HookId = hidSnippets;
    Resources.HookId = hidResources;
    Categories.HookId = hidCategories;
    Categories.AddWithId("Optics", 3);
    Categories.AddWithId("Lasers", 2);
  }
  ~ContentsTree() override { Proxy.reset(); }

  // The history window's grouping by category, by caption order.
  void Make(bool withFolders = true) {
    Proxy.reset();
    Proxy = std::make_unique<TItemsTVProxy>(&Tree, nullptr);
    if (withFolders) {
      Proxy->OnGetFolder = [this](const TProxyRecord& r, std::string& name, int32_t& builtIn, int32_t& key) {
        const int32_t id = CategoryOfRecord(r);
        if (id == 99) {
          name = "   ";  // a blank caption: no folder
          return;
        }
        const TProjectCategoryRec* category = Categories.ItemById(id);
        name = category ? category->Name : "Unknown";
        key = category ? id : 1;
        builtIn = category ? 0 : 1;
      };
    }
    Proxy->OnCompare = [](const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result) {
      result = CompareKeys(Order(existing), Order(placed));
    };
    LogEvents(*Proxy);
    Proxy->SetData(&Bookmarks, &Snippets, &Categories, &Resources);
  }
  // Records order by kind, then id: bookmarks, snippets, resources.
  static int32_t Order(const TProxyRecord& r) {
    if (const TEnumBookmark* b = r.Bookmark()) return 1000 + b->Id;
    if (const TEnumSnippet* s = r.Snippet()) return 2000 + s->Id;
    if (const TEnumResource* x = r.Resource()) return 3000 + x->Id;
    return 0;
  }
  TEnumBookmark* AddBookmark(int32_t id, const std::string& description, int32_t category, const std::string& url) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Url = url;
    b->CategoryId = category;
    b->CreatorId = 4;
    return Bookmarks.Merge(std::move(b));
  }
  TEnumSnippet* AddSnippet(int32_t id, const std::string& title, int32_t category, const std::string& url) {
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = id;
    s->Caption = title;
    s->SourceUrl = url;
    s->CategoryId = category;
    s->CreatorId = 5;
    return Snippets.Merge(std::move(s));
  }
  TEnumResource* AddResource(int32_t id, const std::string& description, int32_t category, const std::string& file) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = id;
    r->Description = description;
    r->FileName = file;
    r->CategoryId = category;
    r->CreatorId = 6;
    return Resources.Merge(std::move(r));
  }
  void ChangeBookmark(int32_t id, const std::function<void(TEnumBookmark&)>& edit) {
    TEnumBookmark copy;
    copy.Assign(*Bookmarks.FindById(id));
    edit(copy);
    Bookmarks.Merge(std::make_unique<TEnumBookmark>(copy));
  }
  QTreeWidgetItem* NodeOf(const void* record) { return Proxy->Nodes().ItemNode(record); }

  TEnumBookmarks Bookmarks;
  TEnumSnippets Snippets;
  TEnumResources Resources;
  TProjectCategories Categories;
  std::unique_ptr<TItemsTVProxy> Proxy;
};

TEST_F(ContentsTree, EachKindShowsItsCaptionOrFallbackAndItsImage) {
  AddBookmark(1, "Beam", 2, "http://a.example/1");
  AddBookmark(2, "", 2, "http://a.example/2");
  AddBookmark(3, "", 2, "");  // nothing to show: ignored
  AddSnippet(1, "Quote", 3, "http://a.example/q");
  AddSnippet(2, "", 3, "http://a.example/s");
  AddResource(1, "Spectrum", 3, "spectrum.dat");
  AddResource(2, "", 2, "res2.dat");
  AddResource(4, "", 2, "res4.dat")->Text3 = "report.doc";  // the name it was added under
  AddResource(3, "Nowhere", 99, "x.dat");  // a blank folder caption: no node
  Make();
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"rebuild Categorizing entries..."});
  EXPECT_EQ(DumpTree(Tree),
            "Lasers [0] key=2\n"
            "  Beam [49]\n"
            "  http://a.example/2 [49]\n"
            "  res2.dat [16]\n"
            "  report.doc [16]\n"
            "Optics [0] key=3\n"
            "  Quote [36]\n"
            "  http://a.example/s [36]\n"
            "  Spectrum [16]\n");
  EXPECT_EQ(Proxy->GetCount(), 7);
  for (int32_t user : {4, 5, 6}) EXPECT_TRUE(Proxy->HasUser(user)) << user;
  // An update emptying both caption and fallback leaves the old node.
  ChangeBookmark(1, [](TEnumBookmark& b) {
    b.Description.clear();
    b.Url.clear();
    b.CategoryId = 3;
  });
  EXPECT_EQ(NodeOf(Bookmarks.FindById(1))->parent()->text(0).toStdString(), "Lasers");
  EXPECT_EQ(NodeOf(Bookmarks.FindById(1))->text(0).toStdString(), "Beam");
  // Each list's delete reaches its own node only.
  Snippets.DeleteId(1);
  Resources.DeleteId(TResourceKey{2, 0});
  Resources.DeleteId(TResourceKey{4, 0});
  EXPECT_EQ(DumpTree(Tree),
            "Lasers [0] key=2\n"
            "  Beam [49]\n"
            "  http://a.example/2 [49]\n"
            "Optics [0] key=3\n"
            "  http://a.example/s [36]\n"
            "  Spectrum [16]\n");
}

TEST_F(ContentsTree, WithoutAFolderCallbackTheTreeStaysEmpty) {
  AddBookmark(1, "Beam", 2, "http://a.example/1");
  Make(false);
  EXPECT_EQ(DumpTree(Tree), "");
  EXPECT_EQ(Proxy->GetCount(), 0);
}

TEST_F(ContentsTree, SetDataRebuildsOnceAndEachListsLoadedRebuildsAgain) {
  AddBookmark(1, "Beam", 2, "u");
  AddSnippet(1, "Quote", 3, "v");
  Make();
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"rebuild Categorizing entries..."});
  Hub.FireFrom(&Snippets, hidSnippets | ccLoaded, 0);
  Hub.FireFrom(&Categories, hidCategories | ccLoaded, 0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"rebuild Categorizing entries...", "rebuild Categorizing entries..."}));
  // Complete and plain clear change nothing; pre-clear empties.
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccDownloadComplete, 0);
  Hub.FireFrom(&Resources, hidResources | ccClear, 0);
  EXPECT_EQ(Proxy->GetCount(), 2);
  Hub.FireFrom(&Snippets, hidSnippets | ccPreClear, 0);
  EXPECT_EQ(Proxy->GetCount(), 0);
  // Another snippet list on the same hook id is not followed.
  TEnumSnippets other;
  other.HookId = hidSnippets;
  Hub.FireFrom(&other, hidSnippets | ccLoaded, 0);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ContentsTree, TheCategoryListsClearEmptiesTheTreeOnlyWhileGroupedByCategory) {
  AddBookmark(1, "Beam", 2, "u");
  AddSnippet(1, "Quote", 3, "v");
  Make();
  Hub.FireFrom(&Categories, hidCategories | ccBeginUpdate, 0);
  Hub.FireFrom(&Categories, hidCategories | ccEndUpdate, 0);
  EXPECT_EQ(Proxy->GetCount(), 2);
  Hub.FireFrom(&Categories, hidCategories | ccClear, 0);
  EXPECT_EQ(Proxy->GetCount(), 0);
  TakeLog();
  Hub.FireFrom(&Categories, hidCategories | ccLoaded, 0);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"rebuild Categorizing entries..."});
  EXPECT_EQ(Proxy->GetCount(), 2);
  // Grouped by site, the category list is not followed.
  Proxy->SetViewMode(vmBySite);
  Hub.FireFrom(&Categories, hidCategories | ccClear, 0);
  EXPECT_EQ(Proxy->GetCount(), 2);
}

TEST_F(ContentsTree, CategoryChangesMoveItemsAndTheSelectionMovesWithThem) {
  AddBookmark(1, "a", 2, "u1");
  AddBookmark(2, "b", 3, "u2");
  Make();
  Tree.setCurrentItem(NodeOf(Bookmarks.FindById(1)));
  TakeLog();
  ChangeBookmark(1, [](TEnumBookmark& b) { b.CategoryId = 3; });
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select nil", "select bookmark 1"}));
  EXPECT_EQ(DumpTree(Tree), "Optics [0] key=3\n  a [49] *\n  b [49]\n");
  struct TCase {
    int32_t ViewMode;
    std::string Name;
  };
  const std::vector<TCase> cases = {{vmBySite, "Optics"}, {vmByDate, "Optics"}, {vmByCategory, "Photonics"}};
  for (const TCase& c : cases) {
    Categories.Rename(3, "Optics");
    Proxy->SetViewMode(c.ViewMode);
    TakeLog();
    Categories.Rename(3, "Photonics");
    EXPECT_EQ(Tree.topLevelItem(0)->text(0).toStdString(), c.Name) << c.ViewMode;
    EXPECT_TRUE(TakeLog().empty());
  }
  Categories.DeleteId(3);
  EXPECT_EQ(DumpTree(Tree), "Unknown [0] key=1\n  a [49]\n  b [49]\n");
}

TEST_F(ContentsTree, ARebuildReexpandsOnlyFoldersWhoseKeysWereExpanded) {
  AddBookmark(1, "a", 2, "u1");
  AddBookmark(2, "b", 3, "u2");
  Make();
  Tree.topLevelItem(0)->setExpanded(true);  // Lasers, key 2
  Proxy->SetRatingMode(rmDensity);
  EXPECT_EQ(DumpTree(Tree), "Lasers [1] key=2 +\n  a [49]\nOptics [0] key=3\n  b [49]\n");
  // Another grouping with other keys: nothing is expanded.
  Proxy->OnGetFolder = [](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
    name = "Week " + std::to_string(r.Bookmark()->Id);
    key = 100 + r.Bookmark()->Id;
  };
  Proxy->SetViewMode(vmByDate);
  EXPECT_EQ(DumpTree(Tree), "Week 1 [0] key=101\n  a [49]\nWeek 2 [0] key=102\n  b [49]\n");
}

TEST_F(ContentsTree, WalkingHintsAndTheEnds) {
  AddBookmark(1, "Beam", 2, "u1");
  AddResource(1, "Spectrum", 2, "spectrum.dat");
  AddSnippet(1, "Quote", 3, "v");
  Make();
  TakeLog();
  struct THint {
    bool Next;
    std::string Text;
  };
  // Selected: the bookmark; next is the resource, previous the folder (no hint).
  Tree.setCurrentItem(NodeOf(Bookmarks.FindById(1)));
  std::string text = "old";
  Proxy->GetNextHint(text);
  EXPECT_EQ(text, "Download and view resource 'Spectrum'");
  text = "old";
  Proxy->GetPreviousHint(text);
  EXPECT_EQ(text, "");
  Tree.setCurrentItem(Tree.topLevelItem(1));  // Optics: previous is the resource
  Proxy->GetPreviousHint(text);
  EXPECT_EQ(text, "View resource 'Spectrum'");
  Tree.setCurrentItem(NodeOf(Resources.FindById(1, 0)));
  Proxy->GetNextHint(text);  // the next node is a folder
  EXPECT_EQ(text, "");
  Tree.setCurrentItem(Tree.topLevelItem(0));
  Proxy->GetNextHint(text);
  EXPECT_EQ(text, "Visit bookmark 'Beam'");
  // GoNext on a collapsed folder opens it and its first item.
  Tree.collapseAll();
  Tree.setCurrentItem(Tree.topLevelItem(1));
  TakeLog();
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select snippet 1", "open snippet 1"}));
  EXPECT_TRUE(Tree.topLevelItem(1)->isExpanded());
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the end of project items", "end 203 0 ''"}));
  Proxy->GoPrevious();  // previous node is the folder Optics: Lasers' last item instead
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select resource 1", "open resource 1"}));
  TProxySelection selection;
  selection.Id = 5;
  Proxy->GetSelection(selection);
  EXPECT_EQ(selection.Id, -1);
}

TEST_F(ContentsTree, KeysClicksAndFind) {
  AddBookmark(1, "Beam", 2, "u1");
  AddSnippet(1, "Quote", 2, "v");
  Make();
  Tree.show();
  Tree.expandAll();
  Tree.setFocus();
  Tree.setCurrentItem(Tree.topLevelItem(0));
  TakeLog();
  QTest::keyClick(&Tree, Qt::Key_Delete);  // on a folder: nothing
  QTest::keyClick(&Tree, Qt::Key_Return);
  EXPECT_TRUE(TakeLog().empty());
  Tree.setCurrentItem(NodeOf(Snippets.FindById(1)));
  TakeLog();
  const std::string before = DumpTree(Tree);
  QTest::keyClick(&Tree, Qt::Key_Space);  // on an item: nothing
  QTest::keyClick(&Tree, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(DumpTree(Tree), before);
  QTest::keyClick(&Tree, Qt::Key_Delete);
  QTest::keyClick(&Tree, Qt::Key_Enter);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"delete snippet 1", "open snippet 1"}));
  // A click on the selected node tells the window again.
  QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualItemRect(NodeOf(Snippets.FindById(1))).center());
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select snippet 1"});
  QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualItemRect(Tree.topLevelItem(0)).center());
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"folder 2", "folder 2"}));
  // Find: no match and no wrap handler.
  Proxy->OnFindMatch = [](const TProxySender&, const TProxyRecord& r, bool& found) { found = r.Snippet() != nullptr; };
  EXPECT_TRUE(Proxy->FindNext());
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select snippet 1"});
  EXPECT_TRUE(Proxy->FindNext());  // the end, said by the tree itself
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"info 0/1 Finished searching project items"});
  // The folder of a key, made visible, expanded and selected.
  Tree.collapseAll();
  Proxy->SelectFolderByKey(2);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"folder 2"});
  EXPECT_TRUE(Tree.topLevelItem(0)->isExpanded());
  EXPECT_TRUE(Tree.topLevelItem(0)->isSelected());
  Proxy->SelectFolderByKey(42);
  EXPECT_TRUE(TakeLog().empty());
}

}  // namespace

// ---- a long list rebuilt in turns ---------------------------------------------

class ContentsTreeInTurns : public ContentsTree {
 protected:
  static constexpr int kBookmarks = 300;

  ContentsTreeInTurns() {
    for (int id = 1; id <= kBookmarks; ++id)
      AddBookmark(id, "b" + std::to_string(id), id % 7 == 0 ? 99 : id % 3 == 0 ? 5 : 2 + id % 2, "u");
    AddSnippet(1, "s1", 3, "v");
  }
  // With ties: items compare by id modulo 4 only.
  int32_t Rank(const TProxyRecord& r) const { return Ties ? Order(r) % 4 : Order(r); }
  void MakeSliced() {
    Proxy = std::make_unique<TItemsTVProxy>(&Tree, nullptr);
    Proxy->Slicing = {10, 0};  // ten records a turn, whatever the machine's speed
    Attach();
  }
  void Attach() {
    Proxy->OnGetFolder = [this](const TProxyRecord& r, std::string& name, int32_t& builtIn, int32_t& key) {
      const int32_t id = CategoryOfRecord(r);
      if (id == 99) return;  // no folder
      const TProjectCategoryRec* category = Categories.ItemById(id);
      name = category ? category->Name : "Unknown";
      key = category ? id : 1;
      builtIn = category ? 0 : 1;
    };
    Proxy->OnCompare = [this](const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result) {
      result = CompareKeys(Rank(existing), Rank(placed));
    };
    Proxy->SetData(&Bookmarks, &Snippets, &Categories, &Resources);
  }
  bool Ties = true;
  bool Finish() {
    return ProcessMessagesUntil([&] { return !Proxy->Rebuilding(); }, 30000);
  }
  // One pass of the event loop at a time until some items are in.
  bool SomeIn() {
    for (int pass = 0; pass < 100000; ++pass) {
      if (Proxy->GetCount() > 0) return true;
      QCoreApplication::processEvents();
    }
    return false;
  }
  // The tree as placing the records one by one would leave it: folders by
  // name, each new item before the first it does not follow.
  std::string OneByOne() {
    std::map<std::string, std::vector<TProxyRecord>> folders;
    auto place = [&](const TProxyRecord& r, const std::string& caption) {
      std::string name;
      int32_t builtIn = 0, key = 0;
      Proxy->OnGetFolder(r, name, builtIn, key);
      if (Trim(name).empty() || caption.empty()) return;
      auto& items = folders[name + " [0] key=" + std::to_string(key)];
      auto at = std::find_if(items.begin(), items.end(), [&](const TProxyRecord& e) { return Rank(e) >= Rank(r); });
      items.insert(at, r);
    };
    for (const auto& b : Bookmarks.Items()) place(TProxyRecord(b.get()), b->Description);
    for (const auto& s : Snippets.Items()) place(TProxyRecord(s.get()), s->Caption);
    std::string out;
    for (const auto& [folder, items] : folders) {
      out += folder + "\n";
      for (const TProxyRecord& r : items)
        out += "  " + (r.Bookmark() ? r.Bookmark()->Description : r.Snippet()->Caption) +
               (r.Bookmark() ? " [49]\n" : " [36]\n");
    }
    return out;
  }
};

TEST_F(ContentsTreeInTurns, ALongListComesInTurnsInTheOrderPlacingOneByOneGives) {
  MakeSliced();
  EXPECT_TRUE(Proxy->Rebuilding());
  EXPECT_EQ(Proxy->GetCount(), 0);  // a long list begins on a turn of its own
  ASSERT_TRUE(Finish());
  EXPECT_EQ(DumpTree(Tree), OneByOne());
  // A short list comes at once, in the same order.
  Proxy->Slicing = {100000, 0};
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccLoaded, 0);
  EXPECT_FALSE(Proxy->Rebuilding());
  EXPECT_EQ(DumpTree(Tree), OneByOne());
}

TEST_F(ContentsTreeInTurns, ARebuildDeletesTheOldTreesNodesAsItMakesItsOwn) {
  DeleteReleasedTreeItems(1 << 20);  // what earlier tests let go of
  MakeSliced();
  ASSERT_TRUE(Finish());
  const std::string before = DumpTree(Tree);
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccLoaded, 0);
  EXPECT_EQ(Proxy->GetCount(), 0);  // the old tree left the view at once
  ASSERT_TRUE(Finish());
  // No spare turn came between the slices: what the old tree held went in
  // them, and the new nodes could take its memory.
  EXPECT_EQ(DeleteReleasedTreeItems(1 << 20), 0);
  EXPECT_EQ(DumpTree(Tree), before);
}

TEST_F(ContentsTreeInTurns, RecordsChangedWhileItRebuildsShowAsTheyAreNow) {
  Ties = false;
  MakeSliced();
  ASSERT_TRUE(SomeIn());
  ASSERT_TRUE(Proxy->Rebuilding());
  // One already in the tree goes at once.
  const TProxyRecord placed = TItemTree::RecordOf(Tree.topLevelItem(0)->child(0));
  const int32_t placedId = placed.Bookmark()->Id;
  const int before = Proxy->GetCount();
  Bookmarks.DeleteId(placedId);
  EXPECT_EQ(Proxy->GetCount(), before - 1);
  EXPECT_EQ(NodeOf(placed.Ptr), nullptr);
  // Others change, go and come while the rest is being made.
  const int32_t moved = placedId == 10 ? 11 : 10;
  ChangeBookmark(moved, [](TEnumBookmark& b) {
    b.Description = "moved";
    b.CategoryId = 5;  // to another folder
  });
  ChangeBookmark(4, [](TEnumBookmark& b) { b.Description = "renamed"; });
  Bookmarks.DeleteId(kBookmarks);
  AddBookmark(kBookmarks + 1, "late", 3, "u");
  ASSERT_TRUE(Finish());
  EXPECT_EQ(DumpTree(Tree), OneByOne());
  ASSERT_NE(NodeOf(Bookmarks.FindById(moved)), nullptr);
  EXPECT_EQ(NodeOf(Bookmarks.FindById(moved))->parent()->text(0).toStdString(), "Unknown");
  ASSERT_NE(NodeOf(Bookmarks.FindById(4)), nullptr);
  EXPECT_EQ(NodeOf(Bookmarks.FindById(4))->text(0).toStdString(), "renamed");
  ASSERT_NE(NodeOf(Bookmarks.FindById(kBookmarks + 1)), nullptr);
}

TEST_F(ContentsTreeInTurns, AListClearedWhileItRebuildsLeavesAnEmptyTree) {
  MakeSliced();
  ASSERT_TRUE(SomeIn());
  Hub.FireFrom(&Bookmarks, hidBookmarks | ccPreClear, 0);
  Bookmarks.Clear();
  EXPECT_FALSE(Proxy->Rebuilding());
  EXPECT_EQ(Proxy->GetCount(), 0);
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(Tree.topLevelItemCount(), 0);
}
