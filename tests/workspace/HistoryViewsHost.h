// A test host showing all eight history views of one project at once, fed
// by client A's live copies: the navigation list, the bookmark list, the
// bookmark tree (by category), the navigation tree (by site), the resource
// and snippet trees under their Explorer-bar root nodes, the contents tree
// (by category) and the tours tree. The host's callbacks do what the
// history window's do: real bookmarks only, snippets not marked deleted,
// folders named after categories, the user filter applied in the trees.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "HistoryListFixture.h"
#include "HistoryLiveServer.h"
#include "HistoryTreeDump.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/ItemTips.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace historylive {

// Connects eight view widgets to one project's live lists through eight adapters, so a test can
// dump or show them side by side. The constructor lays out the panes, then gives the adapters
// their callbacks and their lists. Where callbacks are set, they answer whether a record shows,
// which folder it belongs to and how it sorts. FilterUsers changes the filter state that the tree
// callbacks read, and the destructor detaches the lists again. The lists and the client must
// outlive the host, which works on their addresses.
class THistoryViewsHost {
 public:
  // The root nodes are made before the adapters because the resource and snippet adapters take
  // them as arguments. Members are initialized in the order they are declared, so the declarations
  // must stay in the order views, roots, adapters.
  explicit THistoryViewsHost(TProjectReplicas& lists, testsupport::TLiveClient& a)
      : ResourceRoot(RootIn(ResourceTreeView, "Resource Files")),
        SnippetRoot(RootIn(SnippetTreeView, "Snippets")),
        UrlList(&UrlListView),
        BookmarkList(&BookmarkListView),
        BookmarkTree(&BookmarkTreeView, nullptr),
        UrlTree(&UrlTreeView, nullptr),
        ResourceTree(&ResourceTreeView, ResourceRoot),
        SnippetTree(&SnippetTreeView, SnippetRoot),
        Contents(&ContentsView, nullptr),
        Tours(&ToursView, nullptr) {
    Layout();
    const TProjectCategories2* categories = &lists.Categories;
    // The pointer is captured by value because copies of this lambda live on in the callbacks
    // after the constructor returns. The key is the category id whatever name is found, so two
    // categories with the same name still get different keys.
    auto byCategory = [categories](int32_t id, std::string& name, int32_t& key) {
      name = categories->NameOf(id);
      key = id;
    };

    UrlList.SetUsers(&a.Api.Users);
    UrlList.SetUrls(&lists.Urls);

    BookmarkList.SetUsers(&a.Api.Users);
    BookmarkList.OnFilter = [](const TEnumBookmark& bm, bool& accept) { accept = (bm.Status & kBookmarked) != 0; };
    BookmarkList.SetSortMode(smName);
    // The list is attached after the filter and the sort mode, so whatever the adapter places on
    // attaching already obeys both.
    BookmarkList.SetBookmarks(&lists.Bookmarks);

    BookmarkTree.Users = &a.Api.Users;
    // The filter state is read from the adapter at each call, so a later FilterUsers needs no new
    // callback. Capturing this is sound because the widget members make the host impossible to
    // copy or move.
    BookmarkTree.OnFilter = [this](const TEnumBookmark& bm, bool& accept) {
      accept = (bm.Status & kBookmarked) != 0 && UserShownIn(BookmarkTree, bm.CreatorId);
    };
    BookmarkTree.OnGetFolder = [byCategory](const TEnumBookmark& bm, std::string& name, int32_t&, int32_t& key) {
      byCategory(bm.CategoryId, name, key);
    };
    BookmarkTree.SetBookmarks(&lists.Bookmarks, categories);

    UrlTree.Users = &a.Api.Users;
    UrlTree.SetViewMode(vmBySite);
    UrlTree.OnFilter = [this](const TEnumUrl& e, bool& accept) { accept = UserShownIn(UrlTree, e.UserId); };
    UrlTree.OnCompare = [](const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result) {
      result = CompareTimes(existing.Time, placed.Time);
    };
    UrlTree.SetOnGetFolder([](const TEnumUrl& e, std::string& name, int32_t&) {
      name = QUrl(QString::fromStdString(e.Url)).host().toStdString();
    });
    UrlTree.SetUrls(&lists.Urls);

    ResourceTree.SetOnGetFolder([byCategory](const TEnumResource& r, std::string& name, int32_t& key) {
      byCategory(r.CategoryId, name, key);
    });
    ResourceTree.SetResources(&lists.Resources, categories);
    SnippetTree.SetOnGetFolder([byCategory](const TEnumSnippet& s, std::string& name, int32_t& key) {
      byCategory(s.CategoryId, name, key);
    });
    SnippetTree.SetSnippets(&lists.Snippets, categories);

    Contents.Users = &a.Api.Users;
    // The record's kind decides which test applies. Bookmarks need the bookmarked bit, snippets
    // must not carry 0x80, and resources are judged by their creator alone, with no look at their
    // flags. A record of none of these kinds leaves accept unchanged.
    Contents.OnFilter = [this](const TProxyRecord& r, bool& accept) {
      if (const TEnumBookmark* bm = r.Bookmark())
        accept = (bm->Status & kBookmarked) != 0 && UserShownIn(Contents, bm->CreatorId);
      if (const TEnumSnippet* s = r.Snippet()) accept = (s->Flags & 0x80) == 0 && UserShownIn(Contents, s->CreatorId);
      if (const TEnumResource* res = r.Resource()) accept = UserShownIn(Contents, res->CreatorId);
    };
    Contents.OnGetFolder = [byCategory](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
      if (const TEnumBookmark* bm = r.Bookmark()) byCategory(bm->CategoryId, name, key);
      if (const TEnumSnippet* s = r.Snippet()) byCategory(s->CategoryId, name, key);
      if (const TEnumResource* res = r.Resource()) byCategory(res->CategoryId, name, key);
    };
    Contents.OnCompare = [](const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result) {
      // The comparison goes by character codes, so "Zebra" sorts before "apple". Equal captions
      // give 0, also when the records are of different kinds.
      result = CaptionOf(existing).compare(CaptionOf(placed));
    };
    Contents.SetData(&lists.Bookmarks, &lists.Snippets, categories, &lists.Resources);

    Tours.Categories = categories;
    Tours.SetTours(&lists.Tours);

    // The resource and snippet trees are not in this list, so their rebuilds are not counted. The
    // handlers are set after the lists were attached, which keeps the first fill out of Rebuilds.
    for (THistoryProxyBase* proxy : std::initializer_list<THistoryProxyBase*>{&UrlList, &BookmarkList, &BookmarkTree,
                                                                            &UrlTree, &Contents, &Tours})
      proxy->OnProgress = [this](const TProxySender&, int32_t stage, const std::string&, int32_t) {
        Rebuilds += stage == kProgressStart;
      };
  }
  // Detaching happens in the destructor body, while the adapters, widgets and callbacks all still
  // exist. The casts give the null pointer a definite type for the call.
  ~THistoryViewsHost() {
    Tours.SetTours(nullptr);
    Contents.SetData(nullptr, nullptr, nullptr, nullptr);
    SnippetTree.SetSnippets(nullptr, nullptr);
    ResourceTree.SetResources(nullptr, nullptr);
    UrlTree.SetUrls(nullptr);
    BookmarkTree.SetBookmarks(nullptr, nullptr);
    BookmarkList.SetBookmarks(static_cast<const TEnumBookmarks*>(nullptr));
    UrlList.SetUrls(static_cast<const TEnumURLs*>(nullptr));
  }

  // All eight views, each under its name in brackets.
  std::string Dump() const {
    std::string out;
    out += "[navigation list]\n" + historylisttest::DumpList(UrlListView);
    out += "[bookmark list]\n" + historylisttest::DumpList(BookmarkListView);
    out += "[bookmark tree]\n" + historytest::DumpTree(BookmarkTreeView);
    out += "[navigation tree]\n" + historytest::DumpTree(UrlTreeView);
    out += "[resource tree]\n" + historytest::DumpTree(ResourceTreeView);
    out += "[snippet tree]\n" + historytest::DumpTree(SnippetTreeView);
    out += "[contents tree]\n" + historytest::DumpTree(ContentsView);
    out += "[tours tree]\n" + historytest::DumpTree(ToursView);
    return out;
  }

  // The user filter of every view that has one: on with the users, or off.
  void FilterUsers(bool on, const std::vector<std::string>& users) {
    for (IHistoryProxy* proxy : std::initializer_list<IHistoryProxy*>{&UrlList, &BookmarkList, &BookmarkTree,
                                                                      &UrlTree, &Contents}) {
      // The names go in before the switch, so a filter being turned on never works with the
      // previous names. When it is turned off, the names stay stored but UserShownIn ignores them.
      proxy->SetUserFilter(users);
      proxy->SetUserFilterOn(on);
    }
  }

  // Rebuilds the views with progress began since the host was made.
  int Rebuilds = 0;

  // Layout makes the views children of this widget, yet they are members too. Declared first,
  // Window is destroyed last, after the views have removed themselves from it; the other way round
  // it would try to delete them itself.
  QWidget Window;
  QListView UrlListView, BookmarkListView;
  QTreeWidget BookmarkTreeView, UrlTreeView, ResourceTreeView, SnippetTreeView, ContentsView, ToursView;
  QTreeWidgetItem* ResourceRoot;  // owned by its tree
  QTreeWidgetItem* SnippetRoot;

  TUrlVLBProxy UrlList;
  TBookmarkVLBProxy BookmarkList;
  TBookmarkTVProxy BookmarkTree;
  TUrlTVProxy UrlTree;
  TResourceTVProxy ResourceTree;
  TSnippetTVProxy SnippetTree;
  TItemsTVProxy Contents;
  TToursTVProxy Tours;

 private:
  // Snippets sort by their Caption, bookmarks and resources by their Description. An empty record
  // yields "", which sorts before any other caption.
  static std::string CaptionOf(const TProxyRecord& r) {
    if (const TEnumBookmark* bm = r.Bookmark()) return bm->Description;
    if (const TEnumSnippet* s = r.Snippet()) return s->Caption;
    if (const TEnumResource* res = r.Resource()) return res->Description;
    return {};
  }
  // The window's rule: with the filter on, only the users it names show.
  static bool UserShownIn(IHistoryProxy& proxy, int32_t user) {
    const std::vector<std::string>& users = proxy.GetUserFilter();
    // Ids are compared as decimal text, so user 5 matches "5" but not "05". With the filter on and
    // no names given, nobody is shown.
    return !proxy.GetUserFilterOn() || std::find(users.begin(), users.end(), std::to_string(user)) != users.end();
  }

  // An Explorer-bar root node, expanded.
  static QTreeWidgetItem* RootIn(QTreeWidget& tree, const char* caption) {
    auto* root = new QTreeWidgetItem(QStringList{QString::fromUtf8(caption)});
    tree.addTopLevelItem(root);
    // Expanding has to follow addTopLevelItem, because an item that is not yet in a tree has no
    // view to keep its expanded state.
    root->setExpanded(true);
    return root;
  }
  // Two rows of four panes, each under its caption.
  void Layout() {
    auto* grid = new QGridLayout(&Window);
    const std::pair<const char*, QWidget*> panes[] = {
        {"Navigation list", &UrlListView},   {"Bookmark list", &BookmarkListView},
        {"Bookmark tree", &BookmarkTreeView}, {"Navigation tree", &UrlTreeView},
        {"Resources", &ResourceTreeView},    {"Snippets", &SnippetTreeView},
        {"Contents", &ContentsView},         {"Tours", &ToursView}};
    int i = 0;
    for (const auto& [caption, view] : panes) {
      // Each pane takes two grid rows, caption above view. Pane 5, "Snippets", has its caption at
      // row 2, column 1 and its view at row 3, column 1. The labels become children of Window,
      // which deletes them.
      grid->addWidget(new QLabel(QString::fromUtf8(caption)), (i / 4) * 2, i % 4);
      grid->addWidget(view, (i / 4) * 2 + 1, i % 4);
      ++i;
    }
    for (QTreeWidget* tree : {&ResourceTreeView, &SnippetTreeView}) tree->setHeaderHidden(true);
    Window.resize(1000, 520);
  }
};

}  // namespace historylive
