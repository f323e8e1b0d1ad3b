// TItemsTVProxy: every bookmark, snippet and resource of the open project
// in one tree (the history window's Contents view), under the folders the
// window names: by category, by site or by week of creation.
//
// It follows four lists at once: the bookmarks (with the categories), the
// snippets and the resources, each on its own hook id and only from its own
// list. The window groups, orders and filters through OnGetFolder,
// OnCompare (existing record, placed record) and OnFilter.
//
//   | record | caption, else | image | user |
//   |---|---|---|---|
//   | bookmark | description, URL | 49 | creator |
//   | snippet | title, source URL | 36 | creator |
//   | resource | description, file name | 16 (its own icon when it has one) | creator |
//
// A rebuild gathers every record with its caption and folder, sorts them
// once and puts each folder's items in the tree in runs, a slice per turn of
// the event loop for a long list (a short one at once); records that come,
// change or go meanwhile are placed after it (a deleted one leaves at once).
//
// A record whose caption and fallback are both empty is ignored (an old
// node stays). An update re-creates the node at its place; a selected one
// stays selected. Category events are followed in view mode 0 only. The
// remembered selection is not used (GetSelection answers -1).
//
// GUI thread only. The tree, the root node and the lists are not owned.
#pragma once

#include <functional>
#include <memory>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "workspace/HistoryTreeProxy.h"

class TEditResources;

class TItemsTVProxy : public THistoryTreeProxy {
 public:
  using TGetFolder = std::function<void(const TProxyRecord& record, std::string& caption, int32_t& builtIn, int32_t& key)>;
  // result < 0: `existing` before `placed`.
  using TCompare = std::function<void(const TProxyRecord& existing, const TProxyRecord& placed, int32_t& result)>;
  using TFilter = std::function<void(const TProxyRecord& record, bool& accept)>;

  TItemsTVProxy(QTreeWidget* tree, QTreeWidgetItem* root, THooks* hub = nullptr);
  ~TItemsTVProxy() override;

  TGetFolder OnGetFolder;
  TCompare OnCompare;
  TFilter OnFilter;
  // Where a resource's own icon comes from (null: standard images only).
  const TEditResources* Editor = nullptr;

  // A rebuild is still going on in turns to come.
  bool Rebuilding() const { return fBatch != nullptr; }

  // Replaces all four lists and rebuilds once.
  void SetData(const TEnumBookmarks* bookmarks, const TEnumSnippets* snippets, const TProjectCategories* categories,
               const TEnumResources* resources);
  // One list replaced, then one rebuild.
  void SetBookmarks(const TEnumBookmarks* bookmarks);
  void SetSnippets(const TEnumSnippets* snippets);
  void SetResources(const TEnumResources* resources);
  void SetCategories(const TProjectCategories* categories);

  // The folder with the key made visible, expanded and selected.
  void SelectFolderByKey(int32_t key);
  TProxyRecord GetSelectedRecord();

  int32_t GetSourceKey() override;
  void SetViewMode(int32_t mode) override;
  void GetSelection(TProxySelection& selection) override { selection.Id = -1; }
  void SetSelection(const TProxySelection&) override {}
  void GetNextHint(std::string& text) override;
  void GetPreviousHint(std::string& text) override;

 protected:
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void Loaded() override;
  void Rebuild() override;
  void ClearView() override;
  void CategoryRenamed(intptr_t data) override;
  void CategoryDeleted(int32_t id) override;
  bool HasLists() override { return fBookmarks || fSnippets || fResources; }
  void CategoriesLoaded() override;
  // While grouped by category: the category list's clear empties the tree,
  // its brackets hold the tree's painting.
  void CategoryListChange(int32_t change) override;

  bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) override;
  int32_t RecordTotal() override;
  void AddEvery(const std::function<void()>& step) override;
  std::string UrlOf(const TProxyRecord& record) override;
  std::string HintOf(const TProxyRecord& record, bool next) override;
  std::string ItemTipOf(const TProxyRecord& record) override;
  std::string FolderTipOf(const TNodeFolder& folder) override;
  void RememberSelection(const TProxyRecord&) override { fSelection.Id = -1; }
  int CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) override;

 private:
  class TFeed;
  friend class TFeed;
  struct TBatch;
  // Deletes a rebuild where its type is complete, so that units that see
  // only its declaration (the constructor's unwinding among them) compile.
  struct TBatchDelete {
    void operator()(TBatch* batch) const;
  };
  // What the tree reports at its ends and while it rebuilds.
  static const TTreeTexts kTexts;
  void AddOrUpdate(const TProxyRecord& record);
  // A record's node goes (and a running rebuild leaves the record out).
  void DropRecord(const void* record);
  // A record that came or changed while a rebuild runs is placed after it:
  // true when noted so.
  bool NoteLate(const TProxyRecord& record);
  // Whether a record shows: none without a caption (or its fallback), none
  // the window's filter refuses; its user is noted.
  enum class TAdmit { Ignored, FilteredOut, Shown };
  TAdmit Admit(const TProxyRecord& record, std::string& caption);
  // A new node's image (and a resource's own icon).
  void Dress(QTreeWidgetItem* node, const TProxyRecord& record);
  // The lists' records from the cursor on (AddFrom): the bookmarks, then
  // the snippets in slices, then the resources.
  bool Feed(TFillCursor& cursor, const std::function<bool()>& step,
            const std::function<void(const TProxyRecord&)>& add);
  // The running rebuild's work until the slice's time is spent; true when
  // it ended. NextBatchSlice runs one and asks for the next turn.
  bool BatchSlice();
  void NextBatchSlice();
  void QueueBatchSlice();
  void Gather(const TProxyRecord& record);
  static void GroupByFolder(TBatch& batch);
  // Puts sorted records in the tree while goOn(); true when all are in.
  bool BuildSome(const std::function<bool()>& goOn);
  // The rebuild ends: records noted meanwhile placed, folders opened again.
  void FinishBatch();
  // A running rebuild stops; nothing when none runs.
  void EndBatch();
  void AttachAll();
  void ListLoaded();

  const TEnumBookmarks* fBookmarks = nullptr;
  const TEnumSnippets* fSnippets = nullptr;
  const TEnumResources* fResources = nullptr;
  const TProjectCategories* fCategories = nullptr;
  std::unique_ptr<TFeed> fSnippetFeed;
  std::unique_ptr<TFeed> fResourceFeed;
  int fAttaching = 0;  // the replayed 0x600 of an attach does not rebuild
  std::unique_ptr<TBatch, TBatchDelete> fBatch;
};
