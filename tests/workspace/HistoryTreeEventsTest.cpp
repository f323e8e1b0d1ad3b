// Random event sequences into the trees: adds, updates, deletes, brackets,
// clears, reloads, category renames and deletions, view changes and
// re-attaching; for the tours tree also entry adds, moves and deletes and
// changes of the items the entries name. After every step each node must
// carry a record its list still holds, each folder must hold exactly its
// node's children and never be empty, and (outside brackets) the tree must
// show exactly the records that should show.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "HistoryTreeFixture.h"
#include "HistoryViewChecks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/ProjectCategories.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"

namespace {

using historycheck::ListHolds;

// The folder structure of a tree's (or a root's) top level; the records of
// its item nodes.
std::vector<TProxyRecord> CheckFolders(const QTreeWidget& tree, const QTreeWidgetItem* root, TItemTree& nodes,
                                       const IProxyInfo* owner, const std::string& where) {
  // FolderProblem fills items as it walks and returns an empty string when all is well. A fatal
  // assertion cannot be used in a function that returns a value, so a problem is recorded and the
  // caller goes on with the items gathered.
  std::vector<TProxyRecord> items;
  EXPECT_EQ(historycheck::FolderProblem(tree, root, nodes, owner, items), "") << where;
  return items;
}

// Holds the record lists the trees are attached to and the steps the bookmark, URL and resource
// tests have in common. The lists are members, so they outlive the proxies, which are locals of
// the tests.
class TreeEvents : public historytest::THistoryTreeFixture {
 protected:
  TreeEvents() {
    Bookmarks.HookId = hidBookmarks;
    Urls.HookId = hidURLs;
    Resources.HookId = hidResources;
    Snippets.HookId = hidSnippets;
    Categories.HookId = hidCategories;
    // Records draw their category from 1 to 6, but only 2 to 5 exist at first, so some records
    // name a category that is not there.
    for (int id = 2; id <= 5; ++id) Categories.AddWithId("Category " + std::to_string(id), id);
  }
  // A record whose category is missing goes to the folder Unknown with key 1. No category with id
  // 1 is ever added, so that key cannot clash with a real one: category 3 gives its name and key
  // 3, and after its deletion Unknown and key 1.
  std::string CategoryFolder(int32_t id, int32_t& key) {
    const TProjectCategoryRec* category = Categories.ItemById(id);
    key = category ? id : 1;
    return category ? category->Name : "Unknown";
  }
  // A bracket, a clear, a reload or a category change; returns whether it took the step.
  template <class C>
  bool ListStep(std::mt19937& random, C& list, int32_t hookId, int& depth) {
    // Seven of the forty values are list steps; the other 33 return false and leave the step to
    // the caller.
    switch (random() % 40) {  // most steps change records
      case 0:
        // depth counts the brackets this sequence has open and stops at three. At the limit the
        // step is still taken but does nothing, as is an end with no bracket open.
        if (depth < 3) {
          list.BeginUpdate();
          ++depth;
        }
        return true;
      case 1:
      // Ending is drawn twice as often as beginning, so brackets tend to close again and the full
      // comparison gets its turn.
      case 2:
        if (depth > 0) {
          list.EndUpdate();
          --depth;
        }
        return true;
      case 3:
        list.Clear();
        return true;
      case 4:
        // Announces a load while the list stays as it is, so the tree must come out with the same
        // records as before.
        Hub.FireFrom(&list, hookId | ccLoaded);
        return true;
      case 5: {
        // Draws 2 to 6. If the rename finds no such category, one is added under that id, which
        // brings back deleted categories and can create 6, an id that records name from the start.
        const int32_t id = 2 + static_cast<int32_t>(random() % 5);
        if (!Categories.Rename(id, "Renamed " + std::to_string(random() % 9))) Categories.AddWithId("Back", id);
        return true;
      }
      case 6:
        Categories.DeleteId(2 + static_cast<int32_t>(random() % 4));
        return true;
      default:
        return false;
    }
  }

  TEnumBookmarks Bookmarks;
  TEnumURLs Urls;
  TEnumResources Resources;
  TEnumSnippets Snippets;
  TProjectCategories Categories;
};

TEST_F(TreeEvents, BookmarkTreeNodesStayTheShownBookmarksInOrder) {
  // The seed is fixed and the engine's output is set by the standard, so a failure comes back at
  // the same step, the one named in where.
  std::mt19937 random(38);
  TBookmarkTVProxy proxy(&Tree, nullptr);
  proxy.OnGetFolder = [this](const TEnumBookmark& b, std::string& name, int32_t&, int32_t& key) {
    name = CategoryFolder(b.CategoryId, key);
  };
  // Sorts by description alone, so bookmarks with equal descriptions may stand in either order;
  // the check at the end of the step allows for that.
  proxy.OnCompare = [](const TEnumBookmark& existing, const TEnumBookmark& placed, int32_t& result) {
    result = existing.Description.compare(placed.Description);
  };
  // Visits is drawn from 0 to 3, so about a quarter of the bookmarks are hidden, and an update can
  // hide a shown one or bring a hidden one back.
  proxy.OnFilter = [](const TEnumBookmark& b, bool& accept) { accept = b.Visits != 3; };
  proxy.SetBookmarks(&Bookmarks, &Categories);
  int depth = 0;
  int32_t nextId = 1;
  size_t most = 0;
  for (int step = 0; step < 2000; ++step) {
    const std::string where = "step " + std::to_string(step);
    if (!ListStep(random, Bookmarks, hidBookmarks, depth)) {
      const int what = static_cast<int>(random() % 10);
      // Of ten draws four add, four update, one removes and one changes the view. An empty list
      // gets an add whatever was drawn, which also keeps the modulo by Count() below from dividing
      // by zero.
      if (what < 4 || Bookmarks.Count() == 0) {
        auto b = std::make_unique<TEnumBookmark>();
        b->Id = nextId++;
        b->Description = random() % 5 ? "d" + std::to_string(random() % 20) : std::string();
        b->Url = "http://127.0.0.1/" + std::to_string(b->Id);
        b->CategoryId = 1 + static_cast<int32_t>(random() % 6);
        b->Visits = static_cast<int32_t>(random() % 4);
        b->CreatorId = static_cast<int32_t>(random() % 3);
        Bookmarks.Merge(std::move(b));
      } else if (what < 8) {
        // The change is made on a copy with the same Id and handed to Merge, so that it reaches
        // the tree as an update of the list and not as a silent edit of a record it already shows.
        TEnumBookmark copy;
        copy.Assign(*Bookmarks.GetItem(static_cast<int>(random() % Bookmarks.Count())));
        copy.CategoryId = 1 + static_cast<int32_t>(random() % 6);
        copy.Description = "d" + std::to_string(random() % 20);
        copy.Visits = static_cast<int32_t>(random() % 4);
        Bookmarks.Merge(std::make_unique<TEnumBookmark>(copy));
      } else if (what < 9) {
        Bookmarks.Remove(Bookmarks.GetItem(static_cast<int>(random() % Bookmarks.Count())));
      } else {
        proxy.SetViewMode(random() % 2 ? vmByCategory : vmBySite);
        if (random() % 4 == 0) {
          proxy.SetBookmarks(nullptr, nullptr);
          proxy.SetBookmarks(&Bookmarks, &Categories);
          // The proxy has been detached and attached again, and the tree is expected to be
          // complete at once, whatever brackets were opened before. With the count back at 0 the
          // full comparison runs in this same step.
          depth = 0;
        }
      }
    }
    const std::vector<TProxyRecord> shown = CheckFolders(Tree, nullptr, proxy.Nodes(), &proxy, where);
    most = std::max(most, shown.size());
    // Checked inside brackets too: the tree may lag behind the list there, but no node may point
    // to a record the list has let go.
    for (const TProxyRecord& r : shown) ASSERT_TRUE(ListHolds(Bookmarks, r.Ptr)) << where;
    if (depth > 0) continue;
    std::set<const void*> expected, got;
    for (int i = 0; i < Bookmarks.Count(); ++i)
      if (Bookmarks.GetItem(i)->Visits != 3) expected.insert(Bookmarks.GetItem(i));
    for (const TProxyRecord& r : shown) got.insert(r.Ptr);
    ASSERT_EQ(got, expected) << where;
    // A set swallows duplicates, so the sizes are compared as well: five nodes for four records
    // would give equal sets, but 4 against 5 here.
    ASSERT_EQ(got.size(), shown.size()) << where;
    // Inside each folder the window's order holds (updates re-place their node).
    for (const TNodeFolder* folder : proxy.Nodes().Folders())
      for (size_t c = 1; c < folder->Children.size(); ++c)
        ASSERT_LE(TItemTree::RecordOf(folder->Children[c - 1]).Bookmark()->Description,
                  TItemTree::RecordOf(folder->Children[c]).Bookmark()->Description)
            << where;
  }
  EXPECT_GT(most, 20u);  // the sequence did build a tree
}

TEST_F(TreeEvents, UrlAndResourceTreesHoldOnlyLiveRecords) {
  std::mt19937 random(105);
  // The resource nodes hang below this root item, while the URLs get a tree of their own, so the
  // two proxies do not share nodes.
  auto* resourceRoot = new QTreeWidgetItem(QStringList{"Resource Files"});
  Tree.addTopLevelItem(resourceRoot);
  QTreeWidget urlTree;
  TUrlTVProxy urls(&urlTree, nullptr);
  urls.SetViewMode(vmBySite);
  urls.OnFilter = [](const TEnumUrl& e, bool& accept) { accept = e.Spare != 2; };
  // The folder name comes from the first letter of the address and the key from the user, so a/x
  // of user 1 goes to "site a" with key 1. An empty address gives an empty name, and such a URL is
  // expected not to show at all.
  urls.SetOnGetFolder([](const TEnumUrl& e, std::string& name, int32_t& key) {
    name = e.Url.empty() ? std::string() : "site " + e.Url.substr(0, 1);
    key = e.UserId;
  });
  urls.SetUrls(&Urls);
  TResourceTVProxy resources(&Tree, resourceRoot);
  resources.SetOnGetFolder([this](const TEnumResource& r, std::string& name, int32_t& key) {
    name = CategoryFolder(r.CategoryId, key);
  });
  resources.SetResources(&Resources, &Categories);
  int urlDepth = 0, resourceDepth = 0;
  int32_t nextId = 1;
  size_t mostUrls = 0, mostResources = 0;
  for (int step = 0; step < 2000; ++step) {
    const std::string where = "step " + std::to_string(step);
    const bool onUrls = random() % 2;
    // Each step works on one of the two lists, but both trees are checked after it. The categories
    // are shared, so a step drawn for the URLs can also rename or delete a folder of the resource
    // tree.
    if (!(onUrls ? ListStep(random, Urls, hidURLs, urlDepth) : ListStep(random, Resources, hidResources, resourceDepth))) {
      const int what = static_cast<int>(random() % 10);
      if (onUrls) {
        if (what < 5 || Urls.Count() == 0) {
          auto e = std::make_unique<TEnumUrl>();
          e->Id = nextId++;
          e->Url = std::string(1, static_cast<char>('a' + random() % 4)) + "/x";
          if (random() % 8 == 0) e->Url.clear();
          e->UserId = static_cast<uint16_t>(random() % 3);
          e->Spare = static_cast<uint16_t>(random() % 3);
          Urls.Merge(std::move(e));
        } else if (what < 8) {
          TEnumUrl copy = *Urls.GetItem(static_cast<int>(random() % Urls.Count()));
          // The new address is not empty, so an update can also bring a URL that had none into the
          // tree.
          copy.Url = std::string(1, static_cast<char>('a' + random() % 4)) + "/y";
          copy.Spare = static_cast<uint16_t>(random() % 3);
          Urls.Merge(std::make_unique<TEnumUrl>(copy));
        } else {
          Urls.Remove(Urls.GetItem(static_cast<int>(random() % Urls.Count())));
        }
      } else {
        if (what < 5 || Resources.Count() == 0) {
          auto r = std::make_unique<TEnumResource>();
          r->Id = nextId++;
          r->Description = "r" + std::to_string(random() % 9);
          r->FileName = random() % 6 ? "f.dat" : " ";
          r->CategoryId = 1 + static_cast<int32_t>(random() % 6);
          r->Flags = random() % 5 == 0 ? 0x80 : 0;
          Resources.Merge(std::move(r));
        } else if (what < 8) {
          TEnumResource copy = *Resources.GetItem(static_cast<int>(random() % Resources.Count()));
          copy.CategoryId = 1 + static_cast<int32_t>(random() % 6);
          copy.Flags = random() % 5 == 0 ? 0x02 : 0;
          Resources.Merge(std::make_unique<TEnumResource>(copy));
        } else {
          Resources.Remove(Resources.GetItem(static_cast<int>(random() % Resources.Count())));
        }
      }
    }
    const std::vector<TProxyRecord> urlNodes = CheckFolders(urlTree, nullptr, urls.Nodes(), &urls, where);
    for (const TProxyRecord& r : urlNodes) ASSERT_TRUE(ListHolds(Urls, r.Url())) << where;
    const std::vector<TProxyRecord> resourceNodes =
        CheckFolders(Tree, resourceRoot, resources.Nodes(), &resources, where);
    // For resources only the folders and the live records are checked, not which of them show.
    // This runs before the bracket test below, so it covers the steps inside brackets as well.
    for (const TProxyRecord& r : resourceNodes) ASSERT_TRUE(ListHolds(Resources, r.Resource())) << where;
    mostUrls = std::max(mostUrls, urlNodes.size());
    mostResources = std::max(mostResources, resourceNodes.size());
    if (urlDepth > 0) continue;
    std::set<const void*> expected, got;
    // What should show is worked out from the list itself, by the same two conditions that the
    // filter and the folder name set above.
    for (int i = 0; i < Urls.Count(); ++i)
      if (Urls.GetItem(i)->Spare != 2 && !Urls.GetItem(i)->Url.empty()) expected.insert(Urls.GetItem(i));
    for (const TProxyRecord& r : urlNodes) got.insert(r.Ptr);
    ASSERT_EQ(got, expected) << where;
  }
  // The peaks prove that the checks had real trees to look at; with empty trees they would all
  // pass.
  EXPECT_GT(mostUrls, 10u);
  EXPECT_GT(mostResources, 10u);
}

TEST_F(TreeEvents, TourNodesMirrorTheToursAndTheirEntries) {
  std::mt19937 random(186);
  Client.CurrentProjectId = 5;
  // Entries name their items only by kind and id, so the tours need these lists to find them, and
  // changes to a bookmark or snippet have to reach the entries.
  Client.Tours.Bookmarks = &Bookmarks;
  Client.Tours.Snippets = &Snippets;
  for (int id = 1; id <= 4; ++id) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = "b" + std::to_string(id);
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    Bookmarks.Merge(std::move(b));
  }
  TToursTVProxy proxy(&Tree, nullptr);
  proxy.SetTours(&Client.Tours);
  int32_t nextTour = 1;
  // Site ids are not used twice in the run. A step adds at most two, so 2000 steps need at most
  // 4000 and stay well within 16 bits.
  uint16_t nextSite = 1;
  int most = 0;
  for (int step = 0; step < 2000; ++step) {
    const std::string where = "step " + std::to_string(step);
    const int what = static_cast<int>(random() % 20);
    TEnumTour* some = Client.Tours.Count() ? Client.Tours.GetItem(static_cast<int>(random() % Client.Tours.Count())) : nullptr;
    // Without any tour there is nothing to work on, so the step adds one whatever was drawn; the
    // branches below can rely on some.
    if (what < 3 || !some) {
      auto tour = std::make_unique<TEnumTour>();
      tour->Id = nextTour++;
      tour->Name = "t" + std::to_string(tour->Id);
      for (int n = static_cast<int>(random() % 3); n > 0; --n) {
        auto site = std::make_unique<TEnumTourSite>();
        site->SiteId = nextSite++;
        site->ItemKind = static_cast<uint8_t>(1 + random() % 3);
        site->ItemId = 1 + random() % 5;
        tour->Sites.push_back(std::move(site));
      }
      Client.Tours.Merge(std::move(tour));
    } else if (what < 8) {
      auto site = std::make_unique<TEnumTourSite>();
      site->SiteId = nextSite++;
      site->ItemKind = static_cast<uint8_t>(1 + random() % 4);
      // Ids run from 1 to 5 but the bookmarks only from 1 to 4, and there are no snippets at
      // first, so entries may name items that do not exist.
      site->ItemId = 1 + random() % 5;
      Client.Tours.MergeSite(some->Id, site);
    } else if (what < 11 && !some->Sites.empty()) {
      const int32_t index = static_cast<int32_t>(random() % some->Sites.size());
      const uint16_t ids[] = {some->Sites[index]->SiteId};
      const int32_t indexes[] = {index};
      // The entry is named by its id and by its present index, which must match. The target is
      // drawn from the same range, so it may be the place where the entry already is.
      Client.Tours.MoveSites(some->Id, ids, indexes, static_cast<int32_t>(random() % some->Sites.size()));
    } else if (what < 13 && !some->Sites.empty()) {
      const int32_t index = static_cast<int32_t>(random() % some->Sites.size());
      const uint16_t ids[] = {some->Sites[index]->SiteId};
      const int32_t indexes[] = {index};
      Client.Tours.DeleteSites(some->Id, ids, indexes);
    } else if (what < 14) {
      // Draws from 8 to 12 also end up here when the tour has no entries to move or delete, so
      // tours without entries go more often than the one draw in twenty suggests.
      Client.Tours.DeleteId(some->Id);
    } else if (what < 15) {
      auto flagged = std::make_unique<TEnumTour>();
      flagged->Id = some->Id;
      flagged->Name = some->Name;
      // Half of these clear the flag instead of setting it, so a tour that was hidden as deleted
      // can come back into the tree.
      flagged->Flags = random() % 2 ? tfDeleted : 0;
      Client.Tours.Merge(std::move(flagged));
    } else if (what < 17) {
      auto s = std::make_unique<TEnumSnippet>();
      s->Id = 1 + static_cast<int32_t>(random() % 5);
      s->Caption = "s" + std::to_string(random() % 9);
      if (random() % 3 == 0) {
        // The id may belong to no snippet, so deleting something that is not there is tried as
        // well.
        Snippets.DeleteId(s->Id);
      } else {
        Snippets.Merge(std::move(s));
      }
    } else if (what < 18) {
      // Bookmarks are not added again after the start, so as the run goes on, more and more
      // entries are left naming a deleted one.
      Bookmarks.DeleteId(1 + static_cast<int32_t>(random() % 4));
    } else if (what < 19) {
      Client.Tours.Clear();
    } else {
      Hub.FireFrom(static_cast<TEnumTours*>(&Client.Tours), hidTours | ccLoaded);
    }
    // Tour nodes: the tours not flagged deleted; their entries: the tour's
    // sites in tour order, each a live entry of a live tour.
    int entries = 0;
    // This test opens no brackets, so the whole comparison holds after each step. TourProblem also
    // counts the entries shown, which feeds the peak checked at the end.
    ASSERT_EQ(historycheck::TourProblem(Tree, Client.Tours, proxy, entries), "") << where;
    most = std::max(most, entries);
  }
  EXPECT_GT(most, 10);
}

}  // namespace
