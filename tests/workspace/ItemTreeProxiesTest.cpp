// The resource and snippet trees under host root nodes, driven by real
// resource, snippet and category lists announcing on the hub.
#include <gtest/gtest.h>

#include <memory>

#include "HistoryTreeFixture.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "workspace/ItemIcons.h"
#include "workspace/ItemTreeProxies.h"

namespace {

using historytest::DumpTree;

// The Explorer bar's grouping: the category's name and id, "Unknown" and
// key 1 for an unknown category.
template <class T>
void NameByCategory(const TProjectCategories& categories, const T& item, std::string& name, int32_t& key) {
  // An id the list does not hold gives null. Such items get key 1 instead of their own id, so that
  // they share one Unknown folder.
  const TProjectCategoryRec* category = categories.ItemById(item.CategoryId);
  name = category ? category->Name : "Unknown";
  key = category ? item.CategoryId : 1;
}

// Both proxies work in one tree, each below its own root. A test calls MakeResources or
// MakeSnippets itself and so decides which records are there for the first build and which arrive
// later as changes.
class ItemTrees : public historytest::THistoryTreeFixture {
 protected:
  ItemTrees() {
    Resources.HookId = hidResources;
    Snippets.HookId = hidSnippets;
    Categories.HookId = hidCategories;
    Categories.AddWithId("Optics", 3);
    Categories.AddWithId("Lasers", 2);
    ResourceRoot = new QTreeWidgetItem(QStringList{"Resource Files"});
    SnippetRoot = new QTreeWidgetItem(QStringList{"Snippets"});
    Tree.addTopLevelItem(ResourceRoot);
    Tree.addTopLevelItem(SnippetRoot);
  }
  ~ItemTrees() override {
    // The proxies go first, while the lists, the roots and the tree they were given are still
    // alive.
    ResourceTree.reset();
    SnippetTree.reset();
  }
  void MakeResources() {
    ResourceTree = std::make_unique<TResourceTVProxy>(&Tree, ResourceRoot);
    ResourceTree->OnCompare = [](const TEnumResource& placed, const TEnumResource& existing, int32_t& result) {
      // Existing Notes against placed Spectrum compares negative, so Spectrum goes after Notes.
      result = existing.Description.compare(placed.Description);
    };
    ResourceTree->SetOnGetFolder([this](const TEnumResource& r, std::string& name, int32_t& key) {
      NameByCategory(Categories, r, name, key);
    });
    // Comes after the callbacks, because it builds the tree at once from the records already in
    // the list.
    ResourceTree->SetResources(&Resources, &Categories);
  }
  void MakeSnippets() {
    SnippetTree = std::make_unique<TSnippetTVProxy>(&Tree, SnippetRoot);
    SnippetTree->SetOnGetFolder([this](const TEnumSnippet& s, std::string& name, int32_t& key) {
      NameByCategory(Categories, s, name, key);
    });
    SnippetTree->SetSnippets(&Snippets, &Categories);
  }
  // The list takes the record over and returns a pointer to the one it holds. Flags written
  // through that pointer are not announced, so the tests set them before the tree is built.
  TEnumResource* AddResource(int32_t id, const std::string& description, int32_t category,
                             const std::string& fileName = "res.dat", const std::string& addedName = {}) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = id;
    r->Description = description;
    r->CategoryId = category;
    r->FileName = fileName;
    r->Text3 = addedName;
    return Resources.Merge(std::move(r));
  }
  void ChangeResource(int32_t id, const std::function<void(TEnumResource&)>& edit) {
    // Edits a copy and merges it under the same id, so that the change reaches the tree through
    // the list's announcement. The id must already be in the list.
    TEnumResource copy = *Resources.FindById(id, 0);
    edit(copy);
    Resources.Merge(std::make_unique<TEnumResource>(copy));
  }
  TEnumSnippet* AddSnippet(int32_t id, const std::string& title, int32_t category, const std::string& url) {
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = id;
    s->Caption = title;
    s->CategoryId = category;
    s->SourceUrl = url;
    return Snippets.Merge(std::move(s));
  }
  // Gives a line for each row below the resource root: caption, image in brackets, the key for a
  // folder, and a plus if it is expanded.
  std::string Resources_() { return DumpTree(Tree, ResourceRoot); }

  TEnumResources Resources;
  TEnumSnippets Snippets;
  TProjectCategories Categories;
  QTreeWidgetItem* ResourceRoot;
  QTreeWidgetItem* SnippetRoot;
  std::unique_ptr<TResourceTVProxy> ResourceTree;
  std::unique_ptr<TSnippetTVProxy> SnippetTree;
};

TEST_F(ItemTrees, ResourcesShowUnderTheirCategoriesOnlyWithAFileNameAndUnrefused) {
  // Three of the six are shown. Record 3 is refused for its blank file name, 4 for flag 0x02 and 6
  // for flag 0x80, while record 5 with flag 0x20 stays in, with image 21.
  AddResource(1, "Spectrum", 2);
  AddResource(2, "Notes", 2, "notes.txw");
  AddResource(3, "Blank", 3, "  ");
  AddResource(4, "Marked", 3)->Flags = 0x02;
  AddResource(5, "Locked", 3, "res5.dat", "report.doc")->Flags = 0x20;
  AddResource(6, "Hidden", 3)->Flags = 0x80;
  MakeResources();
  EXPECT_EQ(Resources_(),
            "Lasers [0] key=2\n"
            "  Notes [38]\n"
            "  Spectrum [16]\n"
            "Optics [0] key=3\n"
            "  Locked [21]\n");
  // The shown file name is the one added under.
  EXPECT_EQ(ResourceFileName(*Resources.FindById(5, 0)), "report.doc");
  // Blanking a shown resource's file name leaves its node as it was.
  ChangeResource(1, [](TEnumResource& r) {
    r.FileName = " ";
    r.Description = "Renamed";
  });
  // The record now says Renamed but the row still says Spectrum: an update with a blank file name
  // is passed over, not treated as a removal.
  EXPECT_EQ(ResourceTree->Nodes().ItemNode(Resources.FindById(1, 0))->text(0).toStdString(), "Spectrum");
  // Flag 0x80 on an update removes the node.
  ChangeResource(5, [](TEnumResource& r) { r.Flags = 0x80; });
  // Locked was the last item of Optics, so the folder went with it.
  EXPECT_EQ(Resources_(), "Lasers [0] key=2\n  Notes [38]\n  Spectrum [16]\n");
  // The host's filter refuses too.
  ResourceTree->OnFilter = [](const TEnumResource& r, bool& accept) { accept = r.Id != 2; };
  // The refusal takes effect when this update arrives, and unlike the blank file name it removes
  // the existing row.
  ChangeResource(2, [](TEnumResource& r) { r.Description = "Notes 2"; });
  EXPECT_EQ(Resources_(), "Lasers [0] key=2\n  Spectrum [16]\n");
  const TNodeFolder* rootFolder = TItemTree::RecordOf(ResourceRoot).Folder();
  ASSERT_NE(rootFolder, nullptr);
  EXPECT_EQ(rootFolder->ProxyInfo, static_cast<IProxyInfo*>(ResourceTree.get()));
  EXPECT_EQ(ResourceTree->GetSourceKey(), 0);  // a plain list is bound to no project
}

TEST_F(ItemTrees, TheHostsCompareGetsTheNewItemFirstAndNegativePlacesItAfter) {
  MakeResources();
  std::vector<std::string> calls;
  ResourceTree->OnCompare = [&](const TEnumResource& placed, const TEnumResource& existing, int32_t& result) {
    calls.push_back(placed.Description + "<>" + existing.Description);
    result = placed.Description == "late" ? -1 : 1;
  };
  AddResource(1, "first", 2);
  AddResource(2, "late", 2);
  AddResource(3, "early", 2);
  // The first item meets an empty folder and needs no compare. The -1 for late puts it after
  // first; the 1 for early puts it before first and ends the search, so early is not compared with
  // late.
  EXPECT_EQ(calls, (std::vector<std::string>{"late<>first", "early<>first"}));
  EXPECT_EQ(Resources_(), "Lasers [0] key=2\n  early [16]\n  first [16]\n  late [16]\n");
}

TEST_F(ItemTrees, FoldersFollowCategoryRenamesAndDeletionsAndMovesEmptyThem) {
  AddResource(1, "a", 2);
  AddResource(2, "b", 3);
  AddResource(3, "c", 3);
  MakeResources();
  ResourceRoot->setExpanded(true);
  Tree.expandAll();
  Categories.Rename(2, "Photonics");
  // The rename moves the folder behind Optics but keeps its key 2, its item and its expanded
  // state.
  EXPECT_EQ(Resources_(),
            "Optics [0] key=3 +\n"
            "  b [16]\n"
            "  c [16]\n"
            "Photonics [0] key=2 +\n"
            "  a [16]\n");
  // A category change moves the item; the emptied folder goes.
  ChangeResource(1, [](TEnumResource& r) { r.CategoryId = 3; });
  EXPECT_EQ(Resources_(),
            "Optics [0] key=3 +\n"
            "  a [16]\n"
            "  b [16]\n"
            "  c [16]\n");
  // Same folder: the node stays where it is although its order changed.
  ChangeResource(3, [](TEnumResource& r) { r.Description = "0"; });
  // Placed anew, 0 would sort before a; an update within the same folder renews the caption
  // without moving the node.
  EXPECT_EQ(Resources_(),
            "Optics [0] key=3 +\n"
            "  a [16]\n"
            "  b [16]\n"
            "  0 [16]\n");
  Categories.DeleteId(3);
  // The items are placed afresh in another folder, so 0 now comes first, and the new folder starts
  // collapsed.
  EXPECT_EQ(Resources_(),
            "Unknown [0] key=1\n"
            "  0 [16]\n"
            "  a [16]\n"
            "  b [16]\n");
  // A rebuild keeps no expansion.
  Tree.expandAll();
  Hub.FireFrom(&Resources, hidResources | ccLoaded, 0);
  EXPECT_EQ(Resources_(), "Unknown [0] key=1\n  0 [16]\n  a [16]\n  b [16]\n");
  Resources.DeleteId(TResourceKey{1, 0});
  Resources.DeleteId(TResourceKey{2, 0});
  Resources.DeleteId(TResourceKey{3, 0});
  EXPECT_EQ(Resources_(), "");
}

TEST_F(ItemTrees, TheCategoryListsClearEmptiesTheTreeUntilItsNextLoad) {
  AddResource(1, "a", 2);
  AddResource(2, "b", 3);
  MakeResources();
  const std::string full = Resources_();
  // With an empty tree here the later comparisons would pass without proving anything.
  ASSERT_NE(full, "");
  // Brackets of the category list hold nothing back for good.
  Hub.FireFrom(&Categories, hidCategories | ccBeginUpdate, 0);
  Hub.FireFrom(&Categories, hidCategories | ccEndUpdate, 0);
  EXPECT_EQ(Resources_(), full);
  // The list's clear empties the tree; no rebuild follows it.
  Hub.FireFrom(&Categories, hidCategories | ccClear, 0);
  EXPECT_EQ(Resources_(), "");
  Hub.FireFrom(&Categories, hidCategories | ccLoaded, 0);
  EXPECT_EQ(Resources_(), full);
  // Another list's clear on the same hook id changes nothing.
  TProjectCategories stranger;
  // Code and hook id are the same as before, so the sender is all that tells the two lists apart.
  Hub.FireFrom(&stranger, hidCategories | ccClear, 0);
  EXPECT_EQ(Resources_(), full);
}

TEST_F(ItemTrees, SnippetsShowTitleElseUrlWithTheSnippetImage) {
  AddSnippet(1, "Quote", 2, "http://a.example/q");
  AddSnippet(2, "", 2, "http://a.example/untitled");
  AddSnippet(3, "Gone", 2, "http://a.example/g")->Flags = 0x80;
  MakeSnippets();  // without a compare: a new item goes before its equals
  MakeResources();
  // The resource list is empty, so its root stays bare. Quote was added first, and the untitled
  // snippet then went in before it.
  EXPECT_EQ(DumpTree(Tree),
            "Resource Files [0] key=0\n"
            "Snippets [0] key=0\n"
            "  Lasers [0] key=2\n"
            "    http://a.example/untitled [36]\n"
            "    Quote [36]\n");
  // Pre-clear empties the tree before the list frees its records; the
  // plain clear after it and the complete code change nothing.
  Hub.FireFrom(&Snippets, hidSnippets | ccPreClear, 0);
  EXPECT_EQ(DumpTree(Tree, SnippetRoot), "");
  // The pre-clear was only announced and the list still has its records, so this load fills the
  // tree again and gives the next two codes something to leave alone.
  Hub.FireFrom(&Snippets, hidSnippets | ccLoaded, 0);
  Hub.FireFrom(&Snippets, hidSnippets | ccClear, 0);
  Hub.FireFrom(&Snippets, hidSnippets | ccDownloadComplete, 0);
  EXPECT_EQ(DumpTree(Tree, SnippetRoot), "Lasers [0] key=2\n  http://a.example/untitled [36]\n  Quote [36]\n");
}

TEST_F(ItemTrees, AFolderHasATipAndAnItemOnlyItsRow) {
  AddResource(1, "a", 2);
  AddResource(2, "b", 2);
  MakeResources();
  Tree.expandAll();
  // The rows need a place on screen before a tip can be asked for at a point.
  Tree.show();
  QTreeWidgetItem* folder = ResourceRoot->child(0);
  EXPECT_EQ(TipOver(*ResourceTree, folder), "Resources in category Lasers - 2 resource(s)");
  EXPECT_EQ(TipOver(*ResourceTree, folder->child(0)), "");
  ExpectNoTipAt(*ResourceTree, Tree.visualItemRect(ResourceRoot).center());
  // Selection: the record for an item, nothing for a folder.
  Tree.setCurrentItem(folder->child(1));
  // The pointers are equal because the selection gives the list's own record, not a copy. Child 1
  // is b by the order of descriptions.
  EXPECT_EQ(ResourceTree->GetSelectedResource(), Resources.FindById(2, 0));
  Tree.setCurrentItem(folder);
  EXPECT_EQ(ResourceTree->GetSelectedResource(), nullptr);
  void* object = nullptr;
  // A resource tree declines to be a history proxy but does offer IProxyInfo, the interface its
  // root folder refers to.
  EXPECT_EQ(ResourceTree->QueryInterface(IID_IHistoryProxy, &object), kE_NOINTERFACE);
  EXPECT_EQ(ResourceTree->QueryInterface(IID_IProxyInfo, &object), kS_OK);
}

}  // namespace
