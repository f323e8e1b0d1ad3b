// TUrlTVProxy: a project's navigation history as a tree of the folders the
// window names (by site, by week of the visit), the visited pages as leaves.
//
// A page shows its title (else its URL) after two dashes per frame level,
// cut to 255 characters, with its URL's image. An update whose folder does
// not change leaves the node where it is, even when its sort key changed;
// one whose folder changes moves the node, and an emptied folder goes.
// Removing the selected page says so (OnSelect with no record).
//
// GUI thread only. The tree, the root node and the list are not owned.
#pragma once

#include <functional>

#include "core/records/EnumURLs.h"
#include "workspace/HistoryTreeProxy.h"

class TUrlTVProxy : public THistoryTreeProxy {
 public:
  using TGetFolder = std::function<void(const TEnumUrl& entry, std::string& name, int32_t& key)>;
  // result < 0: `existing` before `placed`.
  using TCompare = std::function<void(const TEnumUrl& existing, const TEnumUrl& placed, int32_t& result)>;
  using TFilter = std::function<void(const TEnumUrl& entry, bool& accept)>;

  TUrlTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TUrlTVProxy() override;

  TCompare OnCompare;
  TFilter OnFilter;
  // Stores the window's folder callback and rebuilds.
  void SetOnGetFolder(TGetFolder handler);

  void SetUrls(const TEnumURLs* urls);
  const TEnumUrl* GetSelectedUrlEntry();

  void GetSelection(TProxySelection& selection) override;
  void SetSelection(const TProxySelection& selection) override;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void SelectRemembered() override { SetSelection(fSelection); }

  bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) override;
  int32_t RecordTotal() override;
  void AddEvery(const std::function<void()>& step) override;
  // A project's history may hold 100,000 visits: the tree fills in slices.
  bool AddFrom(TFillCursor& cursor, const std::function<bool()>& step) override;
  std::string UrlOf(const TProxyRecord& record) override;
  std::string HintOf(const TProxyRecord& record, bool next) override;
  std::string ItemTipOf(const TProxyRecord& record) override;
  std::string FolderTipOf(const TNodeFolder& folder) override;
  void RememberSelection(const TProxyRecord& record) override;
  int CompareFolders(const TNodeFolder& a, const TNodeFolder& b) override;
  int CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) override;

 private:
  void AddOrUpdate(const TEnumUrl& entry);

  const TEnumURLs* fUrls = nullptr;
  TGetFolder fOnGetFolder;
};
