// The project's items grouped by web site, and the two views of one site
// (or of a URL search) that Domainsift shows: a details list and a site map
// with one folder per URL path segment.
//
// TSiteItemsProxy (the model, shared by both views) follows the project's
// bookmarks, snippets and resources on the hub and keeps one sorted list
// (TSiteItems) per site key: the host without a leading "www.", compared
// without regard to case. It keeps the lists current whether or not its
// view shows anything; SetSite fills the view from the current page's list,
// SetFilter switches to the items whose URL contains a text (search mode).
//
// Every record is filed under exactly one site, the one its URL had when it
// was last heard of: a record whose URL moves to another site (any kind)
// leaves the old list first, and a delete finds it where it is filed. A
// clear event of one collection takes only that collection's items away.
//
// A fill lays its rows or nodes out in slices (the turn queue): a site of
// thousands of items never holds the GUI thread for long. Changes that come
// while a fill goes on are applied to the part already shown; the rest is
// laid out from the model as the fill goes on.
//
// Both views keep the record of a row or item node in the roles TItemTree
// uses (TItemTree::RecordOf reads it). GUI thread only; the collections
// and the widgets are not owned.
#pragma once

#include <QIcon>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "workspace/HistoryProxy.h"

class TEnumBookmark;
class TEnumBookmarks;
class TEnumSnippets;
class TEnumResources;
class TEnumUsers;
class TEditResources;
class THooks;
class THubAdapter;
class TExplorerTVSource;
struct TEnumResource;
struct TEnumSnippet;

// ---- the site of a URL ---------------------------------------------------------

// The site of a URL: empty when the trimmed URL is empty or does not split;
// otherwise its site name (UrlSiteName), without a leading "www." (any
// case) when asked.
std::string SiteKey(const std::string& url, bool stripWww);

// What the site map files an item under: its site key, its URL, and
// whether it is listed at all (not deleted, no broken link, not a hidden
// resource). Empty for records of other kinds.
struct TItemSite {
  std::string Site;
  std::string Url;
  bool Listed = false;
};
TItemSite ItemSite(const TProxyRecord& record);

// The folders of a URL's path, top down: every non-empty segment before the
// page name (a file URL's backslashes count as slashes). In search mode the
// host without "www." comes first.
std::vector<std::string> SplitUrlPath(const std::string& url, bool searchMode);

// Where a page's site-map folders are opened: the page's scheme, "//", its
// host and a port other than the scheme's own, then "/" (a local file's
// "file:///"). Empty for a URL without such a part.
std::string SiteAddress(const std::string& url);

// The items of one site (or the search results), sorted by record address.
struct TSiteItems {
  std::string Name;
  std::vector<TProxyRecord> Items;
  // Tree view only: the node that shows item i, for the items laid out.
  std::vector<QTreeWidgetItem*> Nodes;

  // The record's index, or where it would go.
  int Find(const void* record, bool& found) const;
};

// A folder node of the site map.
struct TSiteMapFolder {
  std::vector<QTreeWidgetItem*> Children;  // sub-folders by caption
  std::string Name;
  // The address to open: the page's site (SiteAddress) and the segments
  // down here, each with "/"; in search mode the segments alone, the first
  // being the host. The root's is its caption where there is no address.
  std::string Path;
};

// How a fill is cut into turns: at least MinRecords, then more until
// BudgetMs have passed. A list of up to MinRecords fills at once. Both views
// lay out their first slice in the call that shows a site, and the list's
// last turn sorts it too: each slice is a third of a frame.
struct TSiteFillSlicing {
  int32_t MinRecords = 100;
  int32_t BudgetMs = 5;
};

// ---- the model and the base of both views ------------------------------------------

class TSiteItemsProxy {
 public:
  // The keyword measure the rating column shows.
  static constexpr int kRatingIndex = 4;
  // Images of the views.
  static constexpr int kBookmarkImage = 49, kPageImage = 48, kSnippetImage = 36, kResourceImage = 16;

  explicit TSiteItemsProxy(THooks* hub = nullptr);
  virtual ~TSiteItemsProxy();
  TSiteItemsProxy(const TSiteItemsProxy&) = delete;
  TSiteItemsProxy& operator=(const TSiteItemsProxy&) = delete;

  // The full names of the User column (null: "??").
  const TEnumUsers* Users = nullptr;
  // A resource's own icon in place of the resource picture (null: the picture).
  const TEditResources* Editor = nullptr;
  TSiteFillSlicing Slicing;

  // Around a search's fill (the window shows a blank panel meanwhile).
  std::function<void()> OnBeginFill, OnEndFill;
  // An item was selected or clicked in the view.
  std::function<void()> OnActivate;
  // Rows or nodes were added, deleted or cleared.
  std::function<void()> OnChange;

  void SetData(const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets, const TEnumResources* resources);
  void SetBookmarks(const TEnumBookmarks* bookmarks);
  void SetSnippets(const TEnumSnippets* snippets);
  void SetResources(const TEnumResources* resources);

  // The current page (and whether the view is visible): the view shows its
  // site's items. Nothing in search mode, or for the same site while filled.
  void SetSite(const std::string& url, bool show);
  // The search text (lower-cased); empty leaves search mode.
  void SetFilter(const std::string& text);
  const std::string& Filter() const { return fFilter; }
  const std::string& PageUrl() const { return fPageUrl; }

  // The page's site holds at least one listed item.
  bool HasItems() const;
  TSiteItems* CurrentSiteItems() const;
  TSiteItems* Shown() const { return fShown; }
  TSiteItems* Found() const { return fFound.get(); }
  const std::vector<std::unique_ptr<TSiteItems>>& Sites() const { return fSites; }
  bool Filled() const { return fFilled; }
  // A fill still laying out in later turns.
  bool Filling() const { return fLaidOut < LaidOutTarget(); }

  // The view's own steps.
  virtual void Clear() = 0;
  virtual void Fill(TSiteItems& list) = 0;
  virtual void Select(const TProxyRecord& record) = 0;
  virtual TProxyRecord GetSelected() const = 0;
  // The selected node's folder (site map only).
  virtual const TSiteMapFolder* SelectedFolder() const { return nullptr; }

  // Caption and image of an item in the views.
  static QString TitleOf(const TProxyRecord& record);
  static int ImageOf(const TProxyRecord& record);
  QIcon IconOf(const TProxyRecord& record) const;
  // The row's column texts after the title (keywords to user).
  std::vector<QString> ColumnsOf(const TProxyRecord& record) const;
  // The keyword measure a row shows (-1 for none; resources 0).
  static int RatingOf(const TProxyRecord& record);

  // Stores and reads a record in a node (the roles TItemTree reads).
  static void SetNodeRecord(QTreeWidgetItem* node, const TProxyRecord& record);
  static TProxyRecord NodeRecord(const QTreeWidgetItem* node);

 protected:
  // --- what the views do with one item of the shown list
  virtual void ViewInsert(TSiteItems& list, const TProxyRecord& record, int index) = 0;
  virtual void ViewUpdate(TSiteItems& list, const TProxyRecord& record, int index) = 0;
  virtual void ViewDelete(TSiteItems& list, const TProxyRecord& record, int index) = 0;
  // Lays out items [fLaidOut, end) of the shown list, stopping when `more` says so.
  virtual void LayOut(TSiteItems& list, int end) = 0;
  virtual void LayOutDone() {}
  virtual void ViewBeginUpdate() {}
  virtual void ViewEndUpdate() {}

  // Starts laying the list out: the first slice now, the rest in turns.
  void StartLayOut(TSiteItems& list);
  void StopLayOut();
  // How many items of the shown list the view shows so far.
  int fLaidOut = 0;
  bool fFilled = false;
  TSiteItems* fShown = nullptr;
  int fNesting = 0;
  std::string fPageUrl;

  void RaiseChange() {
    if (fNesting == 0 && OnChange) OnChange();
  }
  // Empties the model (the view first).
  void ClearAll();

 private:
  friend class TSiteKindFollower;

  int LaidOutTarget() const;
  void LayOutSlice();
  TSiteItems* SiteList(const std::string& site) const;
  TSiteItems& SiteListMaking(const std::string& site);
  void AddOrUpdate(const TProxyRecord& record);
  void Remove(const TProxyRecord& record);
  // Takes the record out of a list (view included when it is the shown one).
  void TakeOut(TSiteItems& list, const TProxyRecord& record);
  // Puts it in at its place, or updates it where it is.
  void PutIn(TSiteItems& list, const TProxyRecord& record);
  void RemoveKind(TProxyRecordKind kind);
  // A whole collection (re)loaded: the model follows quietly, then the
  // view is filled again.
  void Reload(TProxyRecordKind kind, const std::vector<TProxyRecord>& records);
  void Refilter();
  // Adds or takes out, as the record is listed there.
  void PutOrTake(TSiteItems& list, const TProxyRecord& record, bool listed);
  bool ViewShows(const TSiteItems& list) const { return &list == fShown && fFilled && !fQuiet; }

  std::unique_ptr<THubAdapter> fBookmarks, fSnippets, fResources;
  std::vector<std::unique_ptr<TSiteItems>> fSites;  // by Name, without regard to case
  std::unique_ptr<TSiteItems> fFound;
  std::string fFilter;
  // The site list each record is filed under.
  struct TFiled {
    std::string Site;
    TProxyRecordKind Kind = TProxyRecordKind::None;
  };
  std::unordered_map<const void*, TFiled> fFiledUnder;
  bool fQuiet = false;  // the model changes without the view
};

// ---- the details list ------------------------------------------------------------

class TSiteItemsLBProxy : public TSiteItemsProxy {
 public:
  TSiteItemsLBProxy(QTreeWidget* list, THooks* hub = nullptr);
  ~TSiteItemsLBProxy() override;

  QTreeWidget* List() const { return fList; }
  // Puts the rows in the window's order (after a fill and after a new row).
  std::function<void()> SortRows;

  void Clear() override;
  void Fill(TSiteItems& list) override;
  void Select(const TProxyRecord& record) override;
  TProxyRecord GetSelected() const override;

 protected:
  void ViewInsert(TSiteItems& list, const TProxyRecord& record, int index) override;
  void ViewUpdate(TSiteItems& list, const TProxyRecord& record, int index) override;
  void ViewDelete(TSiteItems& list, const TProxyRecord& record, int index) override;
  void LayOut(TSiteItems& list, int end) override;
  void LayOutDone() override;

 private:
  QTreeWidgetItem* NewRow(const TProxyRecord& record) const;
  void WriteRow(QTreeWidgetItem* row, const TProxyRecord& record) const;
  QTreeWidgetItem* RowOf(const void* record) const;

  QTreeWidget* fList;
  QMetaObject::Connection fSelection, fClick;
};

// ---- the site map ------------------------------------------------------------------

class TSiteItemsTVProxy : public TSiteItemsProxy {
 public:
  static constexpr int kClosedFolderImage = 0, kOpenFolderImage = 1;

  TSiteItemsTVProxy(QTreeWidget* tree, THooks* hub = nullptr);
  ~TSiteItemsTVProxy() override;

  QTreeWidget* Tree() const { return fTree; }
  QTreeWidgetItem* Root() const { return fRoot; }
  static TSiteMapFolder* FolderOf(const QTreeWidgetItem* node);

  void Clear() override;
  void Fill(TSiteItems& list) override;
  void Select(const TProxyRecord& record) override;
  TProxyRecord GetSelected() const override;
  const TSiteMapFolder* SelectedFolder() const override;

 protected:
  void ViewInsert(TSiteItems& list, const TProxyRecord& record, int index) override;
  void ViewUpdate(TSiteItems& list, const TProxyRecord& record, int index) override;
  void ViewDelete(TSiteItems& list, const TProxyRecord& record, int index) override;
  void LayOut(TSiteItems& list, int end) override;
  void LayOutDone() override;
  void ViewBeginUpdate() override;
  void ViewEndUpdate() override;

 private:
  QTreeWidgetItem* RootNode();
  // What a folder's address starts with; empty in search mode.
  std::string FolderAddressBase() const;
  QTreeWidgetItem* AddPathNode(const std::vector<std::string>& segments, const TProxyRecord& record);
  QTreeWidgetItem* NewFolder(QTreeWidgetItem* parent, TSiteMapFolder& parentFolder, int place,
                             const std::string& name, const std::string& path);

  QTreeWidget* fTree;
  QTreeWidgetItem* fRoot = nullptr;
  std::vector<std::unique_ptr<TSiteMapFolder>> fFolders;  // every folder object made, the root's too
  QMetaObject::Connection fCurrent, fClick, fExpanded, fCollapsed;
};

// ---- the drag source of both views ---------------------------------------------------

// Drags the item pressed on in the site map or the details list as the
// Explorer tree's source does (URL as text, a resource as its local file).
// Folders drag nothing.
class TDomainsiftSource {
 public:
  TDomainsiftSource();
  ~TDomainsiftSource();
  void AttachTree(QTreeWidget* tree);
  void AttachList(QTreeWidget* list);
  // The project whose local resource copies are dragged.
  void SetProject(int32_t project);
  TExplorerTVSource& TreeSource() { return *fTree; }
  TExplorerTVSource& ListSource() { return *fList; }

 private:
  std::unique_ptr<TExplorerTVSource> fTree, fList;
};
