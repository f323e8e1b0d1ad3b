// TResourceTVProxy and TSnippetTVProxy: a project's resources and snippets
// as category folders under a host's tree node (the Explorer bar's
// "Resource Files" and "Snippets"), the items as leaves.
//
// They offer IProxyInfo only: no settings, walking, finding, selection
// events or progress. The host names each item's folder (OnGetFolder),
// orders a folder's items (OnCompare, called with the item being placed
// FIRST and the existing child second; a negative answer places the new
// item after that child) and may refuse items (OnFilter). Folders sort by
// name without regard to case and follow category renames and deletions in
// every view. An update whose folder does not change leaves the node in
// place; one that changes it moves the node, and an emptied folder goes.
// A rebuild keeps no expansion.
//
//   | | resources | snippets |
//   |---|---|---|
//   | shown at all | a file name that is not blank (else the event is ignored) | always |
//   | refused | flag 0x02 or 0x80 | flag 0x80 |
//   | caption | the description | the title, else the source URL |
//   | image | by the resource (its own icon in place of the standard one) | 36 |
//
// GUI thread only. The tree, the root node and the lists are not owned.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "workspace/CategoryAttach.h"
#include "workspace/ItemTree.h"

class TEditResources;

// What both trees do; the record type's particulars are the virtual steps.
class TCategoryItemTreeProxy : public TCategoryAttach<TProxyInfoBase> {
 public:
  ~TCategoryItemTreeProxy() override;

  TItemTree& Nodes() { return fNodes; }
  // The record of the selected node; empty for a folder, the root or none.
  TProxyRecord SelectedRecord();
  // Text emptied; for a folder its tip, for an item none; rect the row
  // under the point either way.
  void GetItemTip(const QPoint& point, QRect& rect, std::string& text);

 protected:
  TCategoryItemTreeProxy(QTreeWidget* tree, QTreeWidgetItem* root, const char* folderTip, THooks* hub);

  // --- the record type's particulars
  virtual bool Shown(const TProxyRecord& record) = 0;     // false: the event is ignored
  virtual bool Accepted(const TProxyRecord& record) = 0;  // before the host's filter
  virtual bool Filter(const TProxyRecord& record) = 0;    // the host's filter
  virtual std::string CaptionOf(const TProxyRecord& record) = 0;
  virtual void ShowImage(QTreeWidgetItem* node, const TProxyRecord& record) = 0;
  virtual bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& key) = 0;
  // The host's compare: placed first, existing second.
  virtual int32_t Compare(const TProxyRecord& placed, const TProxyRecord& existing) = 0;
  virtual int32_t RecordCount() = 0;
  virtual TProxyRecord RecordAt(int32_t index) = 0;

  void Rebuild();
  void ClearView() override { fNodes.Clear(); }

  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void ItemDeleted(intptr_t data) override;
  void BeginUpdate() override { fNodes.BeginUpdate(); }
  void EndUpdate() override { fNodes.EndUpdate(); }
  void Loaded() override { Rebuild(); }
  void CategoryRenamed(intptr_t data) override;
  void CategoryDeleted(int32_t id) override;
  // The category list's clear empties the tree (no rebuild follows); its
  // brackets hold the tree's painting.
  void CategoryListChange(int32_t change) override;

  // The record behind an event's data.
  virtual TProxyRecord RecordOfData(intptr_t data) = 0;

 private:
  void AddOrUpdate(const TProxyRecord& record);

  TItemTree fNodes;
  const char* fFolderTip;
};

// The steps both record types take alike: the host's callbacks typed for
// the record, and the attached list.
template <class T, class TList>
class TCategoryItemTree : public TCategoryItemTreeProxy {
 public:
  using TGetFolder = std::function<void(const T& item, std::string& name, int32_t& key)>;
  using TCompare = std::function<void(const T& placed, const T& existing, int32_t& result)>;
  using TFilter = std::function<void(const T& item, bool& accept)>;

  TCompare OnCompare;
  TFilter OnFilter;

  // Stores the host's folder callback and rebuilds.
  void SetOnGetFolder(TGetFolder handler) {
    fOnGetFolder = std::move(handler);
    Rebuild();
  }

 protected:
  using TCategoryItemTreeProxy::TCategoryItemTreeProxy;

  void SetItems(const TList* items, int32_t defaultHookId, const TProjectCategories* categories) {
    fItems = items;
    AttachItems(items, defaultHookId, categories);
  }
  static const T& Item(const TProxyRecord& record) { return *static_cast<const T*>(record.Ptr); }

  bool Filter(const TProxyRecord& record) override {
    bool accept = true;
    if (OnFilter) OnFilter(Item(record), accept);
    return accept;
  }
  bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& key) override {
    if (!fOnGetFolder || record.Empty()) return false;
    fOnGetFolder(Item(record), name, key);
    return true;
  }
  int32_t Compare(const TProxyRecord& placed, const TProxyRecord& existing) override {
    int32_t result = 0;
    if (OnCompare && !placed.Empty() && !existing.Empty()) OnCompare(Item(placed), Item(existing), result);
    return result;
  }
  int32_t RecordCount() override { return fItems ? fItems->Count() : 0; }
  TProxyRecord RecordAt(int32_t index) override { return TProxyRecord(static_cast<const T*>(fItems->GetItem(index))); }
  TProxyRecord RecordOfData(intptr_t data) override { return TProxyRecord(reinterpret_cast<const T*>(data)); }

 private:
  const TList* fItems = nullptr;
  TGetFolder fOnGetFolder;
};

class TResourceTVProxy : public TCategoryItemTree<TEnumResource, TEnumResources> {
 public:
  TResourceTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TResourceTVProxy() override;

  // Where a resource's own icon comes from (null: standard images only).
  const TEditResources* Editor = nullptr;

  void SetResources(const TEnumResources* resources, const TProjectCategories* categories) {
    SetItems(resources, hidResources, categories);
  }
  const TEnumResource* GetSelectedResource() { return SelectedRecord().Resource(); }

 protected:
  bool Shown(const TProxyRecord& record) override;
  bool Accepted(const TProxyRecord& record) override;
  std::string CaptionOf(const TProxyRecord& record) override;
  void ShowImage(QTreeWidgetItem* node, const TProxyRecord& record) override;
};

class TSnippetTVProxy : public TCategoryItemTree<TEnumSnippet, TEnumSnippets> {
 public:
  TSnippetTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TSnippetTVProxy() override;

  void SetSnippets(const TEnumSnippets* snippets, const TProjectCategories* categories) {
    SetItems(snippets, hidSnippets, categories);
  }
  const TEnumSnippet* GetSelectedSnippet() { return SelectedRecord().Snippet(); }

 protected:
  bool Shown(const TProxyRecord&) override { return true; }
  bool Accepted(const TProxyRecord& record) override;
  std::string CaptionOf(const TProxyRecord& record) override;
  void ShowImage(QTreeWidgetItem* node, const TProxyRecord& record) override;
};
