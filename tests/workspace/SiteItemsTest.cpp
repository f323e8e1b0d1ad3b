// The site-item model and its two views over real collections that announce
// on the hub, and the Domainsift window driven by real clicks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ResourceFields.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/forms/FBase.h"
#include "platform/Messages.h"
#include "core/records/Permissions.h"
#include "workspace/FSiteItems.h"
#include "workspace/HistoryWindowPort.h"
#include "workspace/ItemTree.h"
#include "workspace/SiteItems.h"

namespace {

using adaptertest::ChildTexts;

// Merges bookmarks, snippets and resources into real collections and checks what the list proxy
// and the site-map proxy make of the resulting events. The fixture holds the collections and the
// two tree widgets, while the tests create their proxies as locals, attach the data, and then
// choose a page with SetSite or a text with SetFilter. Some items are merged before the page is
// chosen and some after, so both the fill and the event path are covered. SiteItemsWindow extends
// the fixture with a TSiteItemsForm over the same collections and drives it by mouse, keys and
// menu actions.
class SiteItemsModel : public adaptertest::TAdapterFixture {
 protected:
  SiteItemsModel() {
    // Each collection announces under its own base id, with the kind of change or-ed on, as in
    // hidSnippets | ccUpdate further down; that is how the events of the three kinds are told
    // apart.
    Bookmarks.HookId = hidBookmarks;
    Snippets.HookId = hidSnippets;
    Resources.HookId = hidResources;
  }

  // The default status makes a real bookmark; passing 0 gives a page that is known but not
  // bookmarked. The record is complete before Merge, so whoever hears the event sees its URL and
  // title.
  TEnumBookmark* Bookmark(int32_t id, const std::string& url, const std::string& title, uint8_t status = kBookmarked) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Url = url;
    b->Description = title;
    b->Status = status;
    return Bookmarks.Merge(std::move(b));
  }
  // The collection takes over the record; the returned pointer is used later to change the snippet
  // in place and to fire its update event.
  TEnumSnippet* Snippet(int32_t id, const std::string& url, const std::string& title) {
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = id;
    s->SourceUrl = url;
    s->Caption = title;
    return Snippets.Merge(std::move(s));
  }
  // The revision is fixed at 1, which is why a resource made here is deleted later with the key
  // {id, 1} and not with its id alone.
  TEnumResource* Resource(int32_t id, const std::string& url, const std::string& title, uint8_t flags = 0) {
    auto r = std::make_unique<TEnumResource>();
    r->Id = id;
    r->Revision = 1;
    SetResourceSourceUrl(*r, url);
    r->Description = title;
    r->Flags = flags;
    return Resources.Merge(std::move(r));
  }
  // The views on the three collections, given the page.
  void ShowSite(std::initializer_list<TSiteItemsProxy*> views, const std::string& url, bool shown) {
    // Data goes in before the page, so that SetSite already has a model to fill from. Passing
    // shown as false gives a view that knows its page but lays out no rows.
    for (TSiteItemsProxy* view : views) {
      view->SetData(&Bookmarks, &Snippets, &Resources);
      view->SetSite(url, shown);
    }
  }
  // Changes a bookmark as the replica does (pre-update, merge, update).
  void ChangeBookmark(int32_t id, const std::function<void(TEnumBookmark&)>& change) {
    // Works on a copy, so the collection still holds the old values until Merge and can tell the
    // old state from the new. The id must exist, since the result of FindById is dereferenced
    // unchecked.
    auto b = std::make_unique<TEnumBookmark>(*Bookmarks.FindById(id));
    change(*b);
    Bookmarks.Merge(std::move(b));
  }
  // Gives the titles in sorted order, so tests that use it say which rows exist and nothing about
  // the order on screen.
  static std::vector<std::string> Rows(const QTreeWidget& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out.push_back(list.topLevelItem(i)->text(0).toStdString());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The site map as "a/b/Title" lines under the root, sorted.
  static std::vector<std::string> MapLines(const QTreeWidget& tree) {
    std::vector<std::string> out;
    std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* node, const std::string& at) {
      for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const std::string path = at + child->text(0).toStdString();
        // The folder record decides, not the number of children. A folder without items under it
        // therefore adds no line, and a comparison of these lines says nothing about empty
        // folders.
        if (TSiteItemsTVProxy::FolderOf(child))
          walk(child, path + "/");
        else
          out.push_back(path);
      }
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      walk(tree.topLevelItem(i), tree.topLevelItem(i)->text(0).toStdString() + ":");
    // The sort is by character code, so capitals come first: "docs/Gamma" stands before
    // "docs/a/Alpha".
    std::sort(out.begin(), out.end());
    return out;
  }

  TEnumBookmarks Bookmarks;
  TEnumSnippets Snippets;
  TEnumResources Resources;
  QTreeWidget ListView, TreeView;
};

TEST(SiteItemsPaths, SplitUrlPathAndSiteKeys) {
  struct TCase {
    std::string Url;
    bool Search;
    std::vector<std::string> Segments;
  } cases[] = {
      {"http://127.0.0.1/a//b/p.html", false, {"a", "b"}},
      {"http://127.0.0.1/", false, {}},
      {"http://127.0.0.1", false, {}},
      {"", false, {}},
      {"http://www.Example.com/docs/ a /p", true, {"Example.com", "docs", "a"}},
      {"file://server/share/dir/page.htm", false, {"share", "dir"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitUrlPath(c.Url, c.Search), c.Segments) << c.Url;
  EXPECT_EQ(SiteKey("http://WWW.x.com/a", true), "x.com");
  EXPECT_EQ(SiteKey("http://WWW.x.com/a", false), "WWW.x.com");
  EXPECT_EQ(SiteKey("  ", true), "");
  EXPECT_EQ(SiteKey("http://127.0.0.1:8080/docs/", true), "127.0.0.1");
}

// What is listed: table over the kinds and their flags.
TEST_F(SiteItemsModel, ListedItemsPerKindAndFlag) {
  TSiteItemsLBProxy list(&ListView);
  list.SetData(&Bookmarks, &Snippets, &Resources);
  // The page is chosen while the collections are still empty, so the rows below come from the
  // merge events and not from a fill.
  list.SetSite("http://x.com/", true);
  Bookmark(1, "http://x.com/a/1.html", "bookmark");
  Bookmark(2, "http://x.com/a/2.html", "page", 0);
  Bookmark(3, "http://x.com/a/3.html", "marked", kBookmarked | kBookmarkMarked);
  Bookmark(4, "http://x.com/a/4.html", "broken", kBookmarked | 0x08);
  Snippet(5, "http://x.com/s", "snippet");
  Resource(6, "http://x.com/r", "resource");
  Resource(7, "http://x.com/r2", "document", 0x80);
  Resource(8, "http://x.com/r3", "deleted resource", rfMarked);
  Bookmark(9, "http://y.com/a", "other site");
  // Nine records go in and four are listed. Numbers 3, 4, 7 and 8 drop out by their flags, number
  // 9 by its host; number 2 stays although it is not bookmarked.
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"bookmark", "page", "resource", "snippet"}));
  // Images, rating, dashes.
  std::map<std::string, QTreeWidgetItem*> rows;
  // Rows are looked up by title, because the test makes no claim about their order.
  for (int i = 0; i < ListView.topLevelItemCount(); ++i) rows[ListView.topLevelItem(i)->text(0).toStdString()] = ListView.topLevelItem(i);
  EXPECT_EQ(TSiteItemsProxy::ImageOf(TSiteItemsProxy::NodeRecord(rows["bookmark"])), 49);
  EXPECT_EQ(TSiteItemsProxy::ImageOf(TSiteItemsProxy::NodeRecord(rows["page"])), 48);
  EXPECT_EQ(TSiteItemsProxy::ImageOf(TSiteItemsProxy::NodeRecord(rows["snippet"])), 36);
  EXPECT_EQ(TSiteItemsProxy::ImageOf(TSiteItemsProxy::NodeRecord(rows["resource"])), 16);
  // The columns read here are 0 title, 1 keywords, 2 rating, 3 creation time, 4 visits and 5
  // minutes. A dash stands for a value that is unset or that the kind does not have, while a
  // rating of zero is a value and shows as "0%".
  EXPECT_EQ(rows["bookmark"]->text(1), "-") << "no keywords";
  EXPECT_EQ(rows["bookmark"]->text(2), "0%");
  EXPECT_EQ(rows["resource"]->text(2), "0%");
  EXPECT_EQ(rows["resource"]->text(4), "-");
  EXPECT_EQ(rows["snippet"]->text(5), "-");
  EXPECT_EQ(rows["bookmark"]->text(3), "-") << "no creation time";

  // The checker clears the broken mark: listed; a rating of -1 shows "-";
  // a long title is cut.
  ChangeBookmark(4, [](TEnumBookmark& b) {
    // The new status no longer carries 0x08, so a record that was known but not listed gains a
    // row, and the count goes from four to five.
    b.Status = kBookmarked;
    b.Measures[4] = -1;
    b.Description = std::string(300, 'T');
    b.Keywords = "laser";
    // 150 seconds are 2.5 minutes, and the half rounds up to 3. The visits are 3 as well, so the
    // two checks below differ only in the column they read.
    b.Seconds = 150;
    b.Visits = 3;
  });
  ASSERT_EQ(ListView.topLevelItemCount(), 5);
  QTreeWidgetItem* fixed = nullptr;
  for (int i = 0; i < ListView.topLevelItemCount(); ++i)
    if (ListView.topLevelItem(i)->text(0).startsWith("TTT")) fixed = ListView.topLevelItem(i);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->text(0).size(), 255);
  EXPECT_EQ(fixed->text(1), "laser");
  EXPECT_EQ(fixed->text(2), "-");
  EXPECT_EQ(fixed->text(4), "3");
  EXPECT_EQ(fixed->text(5), "3") << "150 s rounded to minutes";
}

TEST_F(SiteItemsModel, WwwAndBareHostShareOneSiteAndTheRootKeepsThePagesWww) {
  TSiteItemsTVProxy tree(&TreeView);
  tree.SetData(&Bookmarks, &Snippets, &Resources);
  Bookmark(1, "http://www.X.com/docs/a/p1.html", "one");
  Bookmark(2, "http://x.com/docs/b/p2.html", "two");
  Bookmark(3, "http://x.com/", "home");
  ASSERT_EQ(tree.Sites().size(), 1u);
  tree.SetSite("http://www.x.com/docs/a/p1.html", true);
  ASSERT_FALSE(tree.Filling());
  // The root's name comes from the page address given to SetSite, not from the first item filed.
  // Both hosts' pages meet in one "docs" folder, and "home", whose path has no segments, hangs
  // directly under the root.
  EXPECT_EQ(MapLines(TreeView),
            (std::vector<std::string>{"www.x.com:docs/a/one", "www.x.com:docs/b/two", "www.x.com:home"}));
  // The first child is the folder even though the page "home" is its sibling.
  QTreeWidgetItem* docs = TreeView.topLevelItem(0)->child(0);
  EXPECT_EQ(TSiteItemsTVProxy::FolderOf(docs)->Path, "http://www.x.com/docs/");
  EXPECT_EQ(TSiteItemsTVProxy::FolderOf(docs->child(0))->Path, "http://www.x.com/docs/a/");
  EXPECT_EQ(ChildTexts(docs), (std::vector<std::string>{"a", "b"}));
  // Same site again: nothing rebuilt.
  QTreeWidgetItem* root = TreeView.topLevelItem(0);
  tree.SetSite("http://X.com/other", true);
  // The pointer is compared and not the label: an unchanged root item is the sign that the tree
  // was left alone, along with any state the user gave it.
  EXPECT_EQ(TreeView.topLevelItem(0), root);
}

// A folder of the site map opens on the site as the page reached it: its
// scheme and port, or the local folder of a file page.
TEST_F(SiteItemsModel, FolderAddressesKeepThePagesSchemePortAndFiles) {
  const struct {
    const char* Page;
    const char* Folder;  // the deepest folder's address
    const char* Root;
  } cases[] = {
      {"https://127.0.0.1:8443/docs/a/p.html", "https://127.0.0.1:8443/docs/a/", "https://127.0.0.1:8443/"},
      {"http://127.0.0.1:80/docs/a/p.html", "http://127.0.0.1/docs/a/", "http://127.0.0.1/"},
      {"file:///home/ann/notes/p.html", "file:///home/ann/notes/", "file:///"},
      {"file://server/share/dir/p.htm", "file://server/share/dir/", "file://server/"},
      {"HTTP://WWW.x.com/docs/p.html", "HTTP://WWW.x.com/docs/", "HTTP://WWW.x.com/"},
  };
  int id = 1;
  for (const auto& c : cases) {
    // The widget is shared by the cases but the proxy is new each time, and the bookmarks of
    // earlier cases stay in the collection. The first two pages have the same host, so they are
    // one site; the second case must still build its addresses from its own page.
    TSiteItemsTVProxy tree(&TreeView);
    Bookmark(id, c.Page, "page " + std::to_string(id));
    ++id;
    ShowSite({&tree}, c.Page, true);
    ASSERT_FALSE(tree.Filling()) << c.Page;
    ASSERT_EQ(TreeView.topLevelItemCount(), 1) << c.Page;
    QTreeWidgetItem* root = TreeView.topLevelItem(0);
    EXPECT_EQ(TSiteItemsTVProxy::FolderOf(root)->Path, c.Root) << c.Page;
    // Follows the first child as long as it is a folder, which reaches the deepest one because
    // each case lays out a single chain of folders.
    QTreeWidgetItem* deepest = root;
    while (deepest->childCount() > 0 && TSiteItemsTVProxy::FolderOf(deepest->child(0))) deepest = deepest->child(0);
    // Without this check a tree that built no folders would go on to compare the root's address
    // with the folder's.
    ASSERT_NE(deepest, root) << c.Page;
    EXPECT_EQ(TSiteItemsTVProxy::FolderOf(deepest)->Path, c.Folder) << c.Page;
  }
}

TEST_F(SiteItemsModel, HiddenViewFillsNoRowButHasItems) {
  TSiteItemsLBProxy list(&ListView);
  TSiteItemsTVProxy tree(&TreeView);
  ShowSite({&list, &tree}, "http://x.com/p", false);
  EXPECT_FALSE(list.HasItems());
  Bookmark(1, "http://x.com/a", "one");
  // HasItems answers from the model, so it turns true by the merge event alone while the widget
  // stays empty.
  EXPECT_TRUE(list.HasItems());
  EXPECT_TRUE(tree.HasItems());
  EXPECT_EQ(ListView.topLevelItemCount(), 0);
  EXPECT_EQ(TreeView.topLevelItemCount(), 0);
  // The address is the same as before; only the change from hidden to shown asks for the fill.
  list.SetSite("http://x.com/p", true);
  tree.SetSite("http://x.com/p", true);
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"one"}));
  EXPECT_EQ(MapLines(TreeView), (std::vector<std::string>{"x.com:one"}));
}

// Every kind moves with its URL, and a later delete finds it where it is.
TEST_F(SiteItemsModel, AnItemWhoseUrlMovesToAnotherSiteMovesAndItsDeleteFindsIt) {
  TSiteItemsLBProxy list(&ListView);
  TSiteItemsTVProxy tree(&TreeView);
  ShowSite({&list, &tree}, "http://x.com/", true);
  Bookmark(1, "http://x.com/a/b", "bookmark");
  TEnumSnippet* snippet = Snippet(2, "http://x.com/a/s", "snippet");
  TEnumResource* resource = Resource(3, "http://x.com/a/r", "resource");
  ASSERT_EQ(ListView.topLevelItemCount(), 3);
  // The bookmark through the replica's update; the snippet and the resource
  // changed in place, as their own update events announce them.
  ChangeBookmark(1, [](TEnumBookmark& b) { b.Url = "http://y.com/b"; });
  snippet->SourceUrl = "http://y.com/s";
  // The record already carries the new URL when this event arrives, so its old site cannot be
  // worked out from it. The model has to remember where it filed the item.
  Hub.FireFrom(&Snippets, hidSnippets | ccUpdate, reinterpret_cast<intptr_t>(snippet));
  SetResourceSourceUrl(*resource, "http://y.com/r");
  Hub.FireFrom(&Resources, hidResources | ccUpdate, reinterpret_cast<intptr_t>(resource));
  EXPECT_EQ(ListView.topLevelItemCount(), 0);
  EXPECT_EQ(MapLines(TreeView), std::vector<std::string>{});
  EXPECT_FALSE(list.HasItems());
  list.SetSite("http://y.com/", true);
  tree.SetSite("http://y.com/", true);
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"bookmark", "resource", "snippet"}));
  // Changed in place once more (to a third site) and then deleted: the
  // delete goes by where the item is filed.
  snippet->SourceUrl = "http://z.com/s";
  Bookmarks.DeleteId(1);
  Snippets.DeleteId(2);
  Resources.DeleteId(TResourceKey{3, 1});
  EXPECT_EQ(ListView.topLevelItemCount(), 0);
  EXPECT_EQ(MapLines(TreeView), std::vector<std::string>{});
  // Goes through all the sites and not just the shown one, since an entry left under a hidden site
  // would point to a record its collection has given up.
  for (const auto& site : list.Sites()) EXPECT_TRUE(site->Items.empty()) << site->Name;
}

// A clear event takes only its own collection's items.
TEST_F(SiteItemsModel, AClearTakesOnlyItsCollectionsItems) {
  TSiteItemsLBProxy list(&ListView);
  TSiteItemsTVProxy tree(&TreeView);
  ShowSite({&list, &tree}, "http://x.com/", true);
  Bookmark(1, "http://x.com/a/b", "bookmark");
  Snippet(2, "http://x.com/a/s", "snippet");
  Resource(3, "http://x.com/r", "resource");
  Snippets.Clear();
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"bookmark", "resource"}));
  // Folder "a" held the snippet and the bookmark; it stays because the bookmark still needs it.
  EXPECT_EQ(MapLines(TreeView), (std::vector<std::string>{"x.com:a/bookmark", "x.com:resource"}));
  Bookmarks.Clear();
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"resource"}));
  EXPECT_TRUE(list.HasItems());
}

TEST_F(SiteItemsModel, SearchModeFollowsAddsAndChangesWithTheHostsFirst) {
  TSiteItemsLBProxy list(&ListView);
  TSiteItemsTVProxy tree(&TreeView);
  ShowSite({&list, &tree}, "http://x.com/", true);
  Bookmark(1, "http://www.x.com/laser/a", "x laser");
  Bookmark(2, "http://y.com/docs/laser", "y laser");
  Bookmark(3, "http://y.com/optics", "y optics");
  int fills = 0;
  // The counter is attached after the first fill, so it counts only what SetFilter starts.
  tree.OnBeginFill = [&] { ++fills; };
  list.SetFilter("LASER");
  tree.SetFilter("LASER");
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"x laser", "y laser"}));
  EXPECT_EQ(MapLines(TreeView), (std::vector<std::string>{"laser:x.com/laser/x laser", "laser:y.com/docs/y laser"}));
  // A search folder starts with the host and has no scheme, because the root above it stands for
  // the search and not for a site.
  EXPECT_EQ(TSiteItemsTVProxy::FolderOf(TreeView.topLevelItem(0)->child(0))->Path, "x.com/");
  // A page change does nothing in search mode.
  list.SetSite("http://z.com/", true);
  EXPECT_EQ(ListView.topLevelItemCount(), 2);
  // Adds and changes follow the text.
  Bookmark(4, "http://z.com/laser", "z laser");
  Bookmark(5, "http://z.com/none", "z none");
  // The title remains "y laser", yet the row goes: the filter looks at the URL here, not at the
  // title.
  ChangeBookmark(2, [](TEnumBookmark& b) { b.Url = "http://y.com/docs/other"; });
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"x laser", "z laser"}));
  EXPECT_EQ(MapLines(TreeView), (std::vector<std::string>{"laser:x.com/laser/x laser", "laser:z.com/z laser"}));
  // Leaving search mode leaves the view empty until the next page.
  list.SetFilter("");
  EXPECT_EQ(ListView.topLevelItemCount(), 0);
  list.SetSite("http://y.com/", true);
  // The moved page returns under its old title, since /docs/other is still on y.com; the model
  // kept it while the filter hid it.
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"y laser", "y optics"}));
}

// A collection attached again (its loaded replay) while the view shows it:
// the model is rebuilt quietly and the view filled again, each item once.
TEST_F(SiteItemsModel, AReloadWhileShownFillsTheViewAgain) {
  TSiteItemsLBProxy list(&ListView);
  TSiteItemsTVProxy tree(&TreeView);
  ShowSite({&list, &tree}, "http://x.com/", true);
  Bookmark(1, "http://x.com/a/1", "one");
  Bookmark(2, "http://x.com/b/2", "two");
  Snippet(3, "http://x.com/s", "snippet");
  // Handing over the collection that is already attached must replace its items. Adding them a
  // second time would show "one" and "two" twice.
  list.SetBookmarks(&Bookmarks);
  tree.SetBookmarks(&Bookmarks);
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"one", "snippet", "two"}));
  EXPECT_EQ(MapLines(TreeView), (std::vector<std::string>{"x.com:a/one", "x.com:b/two", "x.com:snippet"}));
  // Detaching with a null pointer takes away the bookmarks alone; the snippet has its own
  // collection and stays.
  list.SetBookmarks(nullptr);
  EXPECT_EQ(Rows(ListView), (std::vector<std::string>{"snippet"}));
}

// A big site is laid out over several turns of the event loop; changes
// during the fill land once each.
TEST_F(SiteItemsModel, ALargeSiteFillsInSlicesAndChangesDuringTheFillLandOnce) {
  TSiteItemsTVProxy tree(&TreeView);
  TSiteItemsLBProxy list(&ListView);
  for (TSiteItemsProxy* p : std::initializer_list<TSiteItemsProxy*>{&tree, &list}) {
    // Set before a page is chosen, because the fill uses it. With a slice this small 200 items
    // cannot be laid out at once, which the two Filling checks below depend on.
    p->Slicing = {10, 0};
    p->SetData(&Bookmarks, &Snippets, &Resources);
  }
  Bookmarks.BeginUpdate();
  // The remainder by 7 spreads the pages over folders d0 to d6; number 3, deleted below, is in d3.
  for (int i = 1; i <= 200; ++i) Bookmark(i, "http://x.com/d" + std::to_string(i % 7) + "/p" + std::to_string(i), "b" + std::to_string(i));
  Bookmarks.EndUpdate();
  tree.SetSite("http://x.com/", true);
  list.SetSite("http://x.com/", true);
  ASSERT_TRUE(tree.Filling());
  ASSERT_TRUE(list.Filling());
  // No event loop turn has run since SetSite, so the add and the delete meet both fills half done.
  // They may hit items already laid out or still waiting, and either way must count once.
  Bookmark(500, "http://x.com/d1/new", "new");
  Bookmarks.DeleteId(3);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !tree.Filling() && !list.Filling(); }, 20000));
  // 200 merged, one added and one deleted leaves 200.
  EXPECT_EQ(ListView.topLevelItemCount(), 200);
  const std::vector<std::string> lines = MapLines(TreeView);
  EXPECT_EQ(lines.size(), 200u);
  // A count of exactly 1 catches both a page that the fill missed and one that was laid out by the
  // event and again by the fill.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "x.com:d1/new"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "x.com:d3/b3"), 0);
  EXPECT_EQ(tree.Shown()->Nodes.size(), 200u);
  // Nodes runs parallel to Items: the node at an index must belong to the record at the same
  // index. Changes during a fill shift both lists, and a slip in one would attach later rows to
  // the wrong records.
  for (size_t i = 0; i < tree.Shown()->Nodes.size(); ++i)
    EXPECT_EQ(TSiteItemsProxy::NodeRecord(tree.Shown()->Nodes[i]).Ptr, tree.Shown()->Items[i].Ptr) << i;
}

// ---- the window -------------------------------------------------------------------

class SiteItemsWindow : public SiteItemsModel {
 protected:
  static constexpr int32_t kProject = 7;
  void SetUp() override {
    auto folder = std::make_unique<TEnumFolder>();
    folder->Id = kProject;
    folder->Name = "Optics";
    // The lock, this owner, the user's id 5 and the creator 6 given to bookmark 1 below work
    // together: the user is neither the project's author nor the bookmark's maker, so the delete
    // test can expect a refusal.
    folder->Flags = 0x01;  // author locked
    folder->OwnerId = 99;
    Client.Folders.Merge(std::move(folder));
    Client.CurrentProjectId = kProject;
    Client.User.Id = 5;
    Form = std::make_unique<TSiteItemsForm>(Client, &Hub);
    // The collections are attached while empty, so the form learns of the three items through
    // events, as it would in use.
    Form->SetItems(kProject, &Bookmarks, &Snippets, &Resources);
    Bookmark(1, "http://www.x.com/docs/a/p1.html", "Alpha");
    Bookmark(2, "http://x.com/docs/b/p2.html", "beta page", 0);
    Snippet(3, "http://x.com/docs/s.html", "Gamma");
    Bookmarks.FindById(1)->CreatorId = 6;
    Form->SetPageUrl("http://www.x.com/docs/a/p1.html");
    Form->show();
    // Clicks and visibility checks need a window that is really on screen, so the set-up stops
    // here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
  }
  void TearDown() override {
    // The form goes first, while the client, the hub and the collections it refers to still exist.
    // Clearing the answers then keeps one that was not used from answering a box in the next test.
    Form.reset();
    ClearModalAnswers();
  }
  // Searches the whole tree by exact title and returns the first hit, so it finds folders such as
  // "b" as well as items. A null result means there is none.
  static QTreeWidgetItem* Find(QTreeWidget* view, const QString& text) {
    const auto found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  void ClickOn(QTreeWidget* view, const QString& text) {
    QTreeWidgetItem* item = Find(view, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // Scrolling comes before the rectangle is read, because an item out of view has no usable
    // position to click. The position is relative to the viewport, which is why the click goes
    // there and not to the widget.
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
  }
  // The text of the next box, answered with `answer`.
  void AnswerBox(std::string& text, int answer) {
    // Has to be called before the action that opens the box, since a modal box holds up the test
    // until it is answered. The text is written through the reference, so the caller's string must
    // live until then, and the next dialog must be a message box for the cast to hold.
    AnswerNextModal([&text, answer](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return answer;
    });
  }

  std::unique_ptr<TSiteItemsForm> Form;
};

TEST_F(SiteItemsWindow, CaptionsSearchModeAndHidingLeavesIt) {
  EXPECT_EQ(Form->windowTitle(), "Domainsift (www.x.com) - 'Optics' Project");
  EXPECT_EQ(Form->edtFilter->text(), "www.x.com");
  EXPECT_FALSE(Form->edtFilter->isEnabled());
  // Clicks near the left edge, on the check mark itself; the middle of a wide check box can lie
  // beyond its label, where a click does nothing.
  QTest::mouseClick(Form->chkbFilter, Qt::LeftButton, {}, QPoint(4, Form->chkbFilter->height() / 2));
  ASSERT_TRUE(Form->edtFilter->isEnabled());
  // The box still holds the host name, and selecting it lets the typed text replace it. The search
  // starts with Return.
  Form->edtFilter->selectAll();
  QTest::keyClicks(Form->edtFilter, "P2");
  QTest::keyClick(Form->edtFilter, Qt::Key_Return);
  EXPECT_EQ(Form->windowTitle(), "Domainsift (filtering 'P2') - 'Optics'");
  // "P2" matches p2.html without regard to case. The caption keeps the text as typed, while the
  // root shows it in lower case.
  EXPECT_EQ(MapLines(*Form->tvItems), (std::vector<std::string>{"p2:x.com/docs/b/beta page"}));
  Form->SetPageUrl("http://y.com/");
  EXPECT_EQ(Form->windowTitle(), "Domainsift (filtering 'P2') - 'Optics'") << "search mode ignores the page";
  Form->hide();
  EXPECT_FALSE(Form->chkbFilter->isChecked());
  EXPECT_FALSE(Form->edtFilter->isEnabled());
  // Hiding must clear the adapter's filter as well as the controls; otherwise the page set next
  // would be ignored and the map below would stay a search result.
  EXPECT_EQ(Form->TreeAdapter().Filter(), "");
  Form->SetPageUrl("http://www.x.com/docs/a/p1.html");
  Form->show();
  EXPECT_EQ(MapLines(*Form->tvItems), (std::vector<std::string>{"www.x.com:docs/Gamma", "www.x.com:docs/a/Alpha",
                                                                "www.x.com:docs/b/beta page"}));
}

TEST_F(SiteItemsWindow, ViewSwitchKeepsTheSelectionAndSelectionsAreAnnounced) {
  std::vector<intptr_t> bookmarks, snippets;
  // The hook's key comes from the pair of this and the vector's address. Making the same pair
  // again with no function yields the same key, which is how the hook is removed at the end,
  // before the vector it writes to goes away.
  Hub.AddHook(hkBookmarkSelected, MakeHookFn(this, &bookmarks, [&](int32_t, intptr_t d, const std::string&) { bookmarks.push_back(d); }));
  Hub.AddHook(hkSnippetSelected, MakeHookFn(this, &snippets, [&](int32_t, intptr_t d, const std::string&) { snippets.push_back(d); }));
  ClickOn(Form->tvItems, "Alpha");
  ASSERT_FALSE(bookmarks.empty());
  // The announcement carries the address of the record itself, so it is compared with what the
  // collection holds.
  EXPECT_EQ(bookmarks.back(), reinterpret_cast<intptr_t>(Bookmarks.FindById(1)));
  QTest::mouseClick(Form->rdoFieldView, Qt::LeftButton, {}, QPoint(4, Form->rdoFieldView->height() / 2));
  EXPECT_TRUE(Form->lvItems->isVisible());
  EXPECT_FALSE(Form->tvItems->isVisible());
  // The list was not clicked yet: it took the selection over from the tree at the switch.
  EXPECT_EQ(Form->ListAdapter().GetSelected().Ptr, Bookmarks.FindById(1));
  // The unbookmarked page is not announced: the earlier announcement is withdrawn.
  ClickOn(Form->lvItems, "beta page");
  // A zero tells listeners that no bookmark is selected; without it they would go on acting on
  // "Alpha".
  EXPECT_EQ(bookmarks.back(), 0);
  ClickOn(Form->lvItems, "Gamma");
  ASSERT_FALSE(snippets.empty());
  EXPECT_EQ(snippets.back(), reinterpret_cast<intptr_t>(Snippets.FindById(3)));
  QTest::mouseClick(Form->rdoSiteMapView, Qt::LeftButton, {}, QPoint(4, Form->rdoSiteMapView->height() / 2));
  EXPECT_EQ(Form->TreeAdapter().GetSelected().Ptr, Snippets.FindById(3));
  Hub.RemoveHook(MakeHookFn(this, &bookmarks, nullptr).Key);
  Hub.RemoveHook(MakeHookFn(this, &snippets, nullptr).Key);
}

TEST_F(SiteItemsWindow, EnterOpensAndTheMenuFollowsTheItem) {
  std::vector<std::string> opened;
  std::vector<int32_t> codes;
  // Each opening is noted as its mode number and the URL, where 0 is the plain opening by Return.
  Hub.AddHook(hkOpenURL, MakeHookFn(this, &opened, [&](int32_t, intptr_t d, const std::string& url) { opened.push_back(std::to_string(d) + " " + url); }));
  // Pushes two numbers for each announcement, the full code and then the snippet id, so the result
  // below is one event and not two.
  Hub.AddHook(hkSnippetBox, MakeHookFn(this, &codes, [&](int32_t code, intptr_t d, const std::string&) { codes.push_back(code); codes.push_back(static_cast<int32_t>(d)); }));
  ClickOn(Form->tvItems, "Alpha");
  QTest::keyClick(Form->tvItems, Qt::Key_Return);
  ProcessMessagesUntil([&] { return !opened.empty(); }, 5000);
  EXPECT_EQ(opened, (std::vector<std::string>{"0 http://www.x.com/docs/a/p1.html"}));
  // Elsewhere: a new window (1), or sent there while staying here (2).
  Form->miItemsOpeninNewWindow->trigger();
  Form->miItemsSendtoNewWindow->trigger();
  ProcessMessagesUntil([&] { return opened.size() == 3; }, 5000);
  EXPECT_EQ(opened, (std::vector<std::string>{"0 http://www.x.com/docs/a/p1.html", "1 http://www.x.com/docs/a/p1.html",
                                              "2 http://www.x.com/docs/a/p1.html"}));
  ClickOn(Form->tvItems, "Gamma");
  QTest::keyClick(Form->tvItems, Qt::Key_Return);
  // A snippet is opened in the snippet box and not by address: the code carries 0x80 in its second
  // byte, and the value is the id 3.
  EXPECT_EQ(codes, (std::vector<int32_t>{hkSnippetBox | (0x80 << 8), 3}));
  // The menu over the unbookmarked page: no delete, no properties; over a folder, the copy link is its address.
  ClickOn(Form->tvItems, "beta page");
  // The menu sets up its entries when it is about to show. Emitting the signal runs that step
  // without a popup that would wait for the user.
  Q_EMIT Form->menuItems->aboutToShow();
  EXPECT_FALSE(Form->miItemsDelete->isEnabled());
  EXPECT_FALSE(Form->miItemsProperties->isEnabled());
  EXPECT_TRUE(Form->miItemsOpeninNewWindow->isVisible());
  ClickOn(Form->tvItems, "Gamma");
  Q_EMIT Form->menuItems->aboutToShow();
  EXPECT_EQ(Form->miItemsCopyLink->text(), "&Copy Snippet source URL link");
  // Entries that make no sense for a kind are hidden, while those that the single item does not
  // allow, as for "beta page" above, are greyed.
  EXPECT_FALSE(Form->miItemsOpeninNewWindow->isVisible());
  ClickOn(Form->tvItems, "b");
  Form->miItemsCopyLink->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "http://www.x.com/docs/b/");
  Form->miItemsOpen->trigger();
  EXPECT_EQ(opened.back(), "0 http://www.x.com/docs/b/");
  Hub.RemoveHook(MakeHookFn(this, &opened, nullptr).Key);
  Hub.RemoveHook(MakeHookFn(this, &codes, nullptr).Key);
}

TEST_F(SiteItemsWindow, DeletesHonourTheAuthorLockAndAskPerMode) {
  std::vector<std::string> told;
  // Refusals arrive at the global error handler, so this catches their text instead of a dialog.
  // It writes to a local and is taken off again at the end.
  SetGlobalErrorHandler([&](const TDoErrorRec& rec) { told.push_back(rec.Text); });
  // Bookmark 1 was made by user 6; we are 5 and the project's author is 99.
  ClickOn(Form->tvItems, "Alpha");
  Form->miItemsDelete->trigger();
  EXPECT_EQ(told, (std::vector<std::string>{"Project is author locked - only the creator of this bookmark can delete it"}));
  // Our own snippet in a shared project: marked for deletion, asked so.
  Snippets.FindById(3)->CreatorId = 5;
  ClickOn(Form->tvItems, "Gamma");
  std::string question;
  // Answering No ends the delete after the question, so the wording is all that is tested.
  AnswerBox(question, QMessageBox::No);
  Form->miItemsDelete->trigger();
  EXPECT_EQ(question, "Delete selected snippet?");
  SetGlobalErrorHandler(nullptr);
}

TEST_F(SiteItemsWindow, TheTitleColumnSortsAToZFirstAndEveryClickFlips) {
  QTest::mouseClick(Form->rdoFieldView, Qt::LeftButton, {}, QPoint(4, Form->rdoFieldView->height() / 2));
  // Unlike Rows, this keeps the order on screen, which is the point of the test.
  auto order = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < Form->lvItems->topLevelItemCount(); ++i) out.push_back(Form->lvItems->topLevelItem(i)->text(0).toStdString());
    return out;
  };
  QHeaderView* header = Form->lvItems->header();
  auto clickColumn = [&](int column) {
    // Header clicks go to its viewport. Ten pixels into the column keeps clear of the border,
    // where the mouse would resize it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  };
  clickColumn(0);
  // "beta page" stands between the two capitals, so the case is ignored; by character code it
  // would come last.
  EXPECT_EQ(order(), (std::vector<std::string>{"Alpha", "beta page", "Gamma"}));
  clickColumn(0);
  EXPECT_EQ(order(), (std::vector<std::string>{"Gamma", "beta page", "Alpha"}));
  Bookmarks.FindById(1)->Visits = 5;
  // The third click in all. The direction flips with each click even when the column changes, so
  // after ascending and descending this one is ascending again.
  clickColumn(4);
  EXPECT_TRUE(Form->SortAscending());
  // With 5 visits "Alpha" has the most, and in ascending order that is the last row.
  EXPECT_EQ(order().back(), "Alpha") << "the visits, ascending now";
}

// The main window's dialogs as the window asks for them, and the right a
// resource's properties need.
class TSiteItemsDialogs : public IHistoryWindowPort {
 public:
  std::vector<std::string> Calls;
  void ToggleHistoryWindow() override {}
  bool EditBookmarkProperties(int32_t project, const TEnumBookmark& b, bool isNew, bool choice,
                              const std::string& caption) override {
    // The two flags are written side by side, so "00" in the expected text means neither new nor a
    // choice of project.
    Calls.push_back("bookmark " + std::to_string(project) + " " + b.Description + " " + std::to_string(isNew) +
                    std::to_string(choice) + " " + caption);
    // The editors note the call and return false, which tells the window that nothing was changed.
    return false;
  }
  bool EditSnippetProperties(const TEnumSnippet& s) override {
    Calls.push_back("snippet " + s.Caption);
    return false;
  }
  bool EditResourceProperties(int32_t, TEnumResource& r, bool, std::string&) override {
    Calls.push_back("resource " + r.Description);
    return false;
  }
};

TEST_F(SiteItemsWindow, PropertiesGoToTheMainWindowsDialogsAndResourcesNeedTheModifyRight) {
  TSiteItemsDialogs dialogs;
  // The window asks for its port through this function, so a test can put its own dialogs in the
  // main window's place.
  Form->Port = [&dialogs]() -> IHistoryWindowPort* { return &dialogs; };
  std::vector<std::string> told;
  SetGlobalErrorHandler([&](const TDoErrorRec& rec) { told.push_back(std::to_string(rec.Code) + " " + rec.Text); });
  Resource(4, "http://x.com/docs/r.pdf", "Spectra");
  // The resource is merged while the window is showing, so the test waits for its row before
  // clicking on it.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Find(Form->tvItems, "Spectra") != nullptr; }, 5000));
  for (const char* item : {"Alpha", "Gamma", "Spectra"}) {
    ClickOn(Form->tvItems, item);
    Form->miItemsProperties->trigger();
  }
  // Three items were asked for and two dialogs opened; the resource was stopped before its dialog.
  EXPECT_EQ(dialogs.Calls, (std::vector<std::string>{"bookmark 7 Alpha 00 Current Project", "snippet Gamma"}));
  ASSERT_EQ(told.size(), 1u);
  // Finding the text at position 0 is a test of the beginning only, so the rest of the message may
  // change freely.
  EXPECT_EQ(told[0].rfind("6018 Resource [modify] privilege required for project 'Optics'", 0), 0u) << told[0];
  // With the right the resource's dialog opens.
  Client.Permissions.Merge({Client.User.Id, kProject, pcResources, prAll});
  Form->miItemsProperties->trigger();
  EXPECT_EQ(dialogs.Calls.back(), "resource Spectra");
  SetGlobalErrorHandler(nullptr);
}

// The hint the platform asks for over a view: the URL under the pointer, or
// what Domainsift is for over an empty part.
TEST_F(SiteItemsWindow, HintsNameTheUrlUnderThePointer) {
  QTreeWidget* tree = Form->tvItems;
  auto hintAt = [&](const QPoint& at) {
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    // The event is delivered before sendEvent returns, so the tool tip can be read straight away.
    // The "(none)" result keeps a missing hint apart from an empty one.
    QApplication::sendEvent(tree->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(none)");
  };
  QTreeWidgetItem* alpha = Find(tree, "Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(hintAt(tree->visualItemRect(alpha).center()), "http://www.x.com/docs/a/p1.html");
  // Five pixels above the lower edge lies below the few rows, so no item is under the pointer.
  EXPECT_EQ(hintAt(QPoint(5, tree->viewport()->height() - 5)), TSiteItemsForm::kViewHint);
}

}  // namespace
