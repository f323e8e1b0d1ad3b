// TBookmarkTVProxy: a project's bookmarks as a tree of the folders the
// window names (by category, by site, by week), the bookmarks as leaves.
//
// The window groups, orders and filters through OnGetFolder, OnCompare and
// OnFilter; the user filter, sort and rating modes only make the tree
// rebuild (the window's callbacks read them). A bookmark is shown by its
// description, else its URL, cut to 255 characters, with its URL's image
// and its state picture over it. An update re-creates the node at its
// place; a selected node stays selected (OnSelect with no record, then with
// the bookmark). Category renames and deletions are followed in view mode 0
// only.
//
// GUI thread only. The tree, the root node and the lists are not owned.
#pragma once

#include <functional>

#include "core/records/EnumBookmarks.h"
#include "workspace/HistoryTreeProxy.h"

class TBookmarkTVProxy : public THistoryTreeProxy {
 public:
  using TGetFolder = std::function<void(const TEnumBookmark& bookmark, std::string& name, int32_t& builtIn, int32_t& key)>;
  // result < 0: `existing` before `placed`.
  using TCompare = std::function<void(const TEnumBookmark& existing, const TEnumBookmark& placed, int32_t& result)>;
  using TFilter = std::function<void(const TEnumBookmark& bookmark, bool& accept)>;

  // root: null to own the whole tree. categories: for tips and category
  // events. hub: null for the main hub.
  TBookmarkTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TBookmarkTVProxy() override;

  TGetFolder OnGetFolder;
  TCompare OnCompare;
  TFilter OnFilter;

  void SetBookmarks(const TEnumBookmarks* bookmarks, const TProjectCategories* categories);
  const TEnumBookmark* GetSelectedBookmark();

  void GetSelection(TProxySelection& selection) override;
  void SetSelection(const TProxySelection& selection) override;
  void AssignSettings(IHistoryProxy* source) override;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void SelectRemembered() override { SetSelection(fSelection); }

  bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) override;
  int32_t RecordTotal() override;
  void AddEvery(const std::function<void()>& step) override;
  // A project may hold tens of thousands of bookmarks: the tree fills in slices.
  bool AddFrom(TFillCursor& cursor, const std::function<bool()>& step) override;
  std::string UrlOf(const TProxyRecord& record) override;
  std::string HintOf(const TProxyRecord& record, bool next) override;
  std::string ItemTipOf(const TProxyRecord& record) override;
  std::string FolderTipOf(const TNodeFolder& folder) override;
  void RememberSelection(const TProxyRecord& record) override;
  int CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) override;

 private:
  void AddOrUpdate(const TEnumBookmark& bookmark);

  const TEnumBookmarks* fBookmarks = nullptr;
  const TProjectCategories* fCategories = nullptr;
};
