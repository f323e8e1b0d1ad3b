// THistoryTreeProxy: what the bookmark, navigation, contents and tours trees share
// on top of the common adapter settings: folders named by the window's
// callback, regrouping of an emptied or orphaned folder, the rebuild that
// keeps expanded folders, the tree's own events (own-tree mode only),
// next/previous walking with hints, find with wrap, tips and the selected
// item.
//
// Walking and finding count the adapter's nodes in tree order over all
// levels, expanded or not (index 0 is the first folder). A find step
// answers true whether it stopped at a match or at the end, where the
// window's question (or the tree's "Finished searching" note) has told the
// user; false only without a match test.
//
// Own-tree mode (no root node): the adapter gives the tree the project
// images, a header-less read-only look and no tooltips of its own, and
// follows its selection, expansion, keys (Enter, Space, Delete, only
// without Shift, Ctrl or Alt) and, where a tree asks (FollowClicks), clicks. Root-node mode touches no tree event.
// Selections the adapter makes while re-placing nodes raise no event; a
// step the user asks for (walking, finding) selects as a click would.
//
// GUI thread only. The tree and the root node are not owned.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workspace/CategoryAttach.h"
#include "workspace/ItemTree.h"

class QObject;
class TEnumUsers;

// The texts a tree reports at its ends.
struct TTreeTexts {
  std::string End;       // GoNext past the last node
  std::string Start;     // GoPrevious before the first
  std::string Finished;  // a find step at the end without a wrap handler
  std::string Progress;  // stage 1 of a rebuild
};

// Where a rebuild that fills in slices goes on: the position after the
// last record fed, that record and its id. A list that changed between two
// slices is found again by the id. A tree over several lists feeds them one
// after the other; List says which one goes on.
struct TFillCursor {
  int32_t Next = 0;
  const void* Last = nullptr;
  int64_t LastId = 0;
  int32_t List = 0;
};

// How much of a rebuild one turn of the event loop takes: at least
// MinRecords records, then more until BudgetMs have passed, well within one
// frame of the screen. A list of up to MinRecords records fills at once.
// The floor stays small: a history node costs tens of microseconds on a
// busy machine, so a few hundred would outlast the budget by themselves.
// A rebuild takes its first slice at once unless FirstSliceLater: then a
// list longer than MinRecords waits for the next turn too, for a window
// whose showing turn attaches several trees and would hold all their slices.
struct TFillSlicing {
  int32_t MinRecords = 100;
  int32_t BudgetMs = 4;
  bool FirstSliceLater = false;
};

// Items follow with their category list where a tree groups by category
// (AttachItems, workspace/CategoryAttach.h).
class THistoryTreeProxy : public TCategoryAttach<THistoryProxyBase> {
 public:
  using TFolderEvent = std::function<void(const TProxySender& sender, int32_t count)>;
  using TDeleteKeyEvent = std::function<void(const TProxySender& sender, const TProxyRecord& record)>;
  using TFindMatchEvent = std::function<void(const TProxySender& sender, const TProxyRecord& record, bool& found)>;
  using TFindWrapEvent = std::function<void(IUnknown* adapter, bool& restart)>;

  THistoryTreeProxy(QTreeWidget* tree, QTreeWidgetItem* root, int32_t viewMode, TTreeTexts texts,
                    TChangeRules rules, THooks* hub);
  ~THistoryTreeProxy() override;

  // The client's user list the tips name users from (null: "??").
  const TEnumUsers* Users = nullptr;

  TFolderEvent OnFolderSelect;
  TDeleteKeyEvent OnDeleteKey;
  TFindMatchEvent OnFindMatch;
  TFindWrapEvent OnFindWrap;

  TItemTree& Nodes() { return fNodes; }
  QTreeWidget* Tree() const { return fNodes.Tree(); }

  // How a long rebuild is cut into turns (tests make the slices small).
  TFillSlicing Slicing;
  // Whether a rebuild is still filling in turns to come.
  bool Filling() const { return fFill != nullptr; }

  // Every folder expanded (collapsed) with its children.
  void FullExpand();
  void FullCollapse();

  // --- IHistoryProxy
  std::string GetSelectedUrl() override;
  int32_t GetCount() override { return fNodes.ItemCount(); }
  void GoNext() override;
  void GoPrevious() override;
  void GetNextHint(std::string& text) override;
  void GetPreviousHint(std::string& text) override;
  bool FindNext() override;
  bool FindPrevious() override;
  bool OpenSelected(void* param) override;
  const void* GetSelectedItem(int32_t& kind) override;
  void GetItemTip(const QPoint& point, QRect& rect, std::string& text) override;

 protected:
  // --- what each tree says
  // The window's folder for the record: false when it names none.
  virtual bool NameFolder(const TProxyRecord& record, std::string& name, int32_t& builtIn, int32_t& key) = 0;
  // Feeds every record of the attached collections through AddOrUpdate,
  // calling `step` after each; `total` is their number.
  virtual int32_t RecordTotal() = 0;
  virtual void AddEvery(const std::function<void()>& step) = 0;
  // Feeds the records from the cursor on, calling `step` after each, until
  // `step` answers false or none is left; the cursor then says where the
  // next call goes on. True when the last record was fed. The default feeds
  // every record at once (AddEvery); a tree over a long list answers in
  // slices, so its rebuild goes on in later turns of the event loop.
  virtual bool AddFrom(TFillCursor& cursor, const std::function<bool()>& step);
  // AddFrom over a list kept by id: records from the cursor on go to `add`,
  // `step` after each; a list changed before the cursor since the last
  // slice is found again by the last record's id.
  template <class TList, class TAdd>
  static bool FeedFrom(const TList* list, TFillCursor& cursor, const std::function<bool()>& step, TAdd add) {
    if (!list) return true;
    int32_t next = cursor.Next;
    if (cursor.Last && list->GetItem(next - 1) != cursor.Last) {
      int at = 0;
      next = list->FindById(static_cast<int32_t>(cursor.LastId), &at) ? at + 1 : at;
    }
    while (next < list->Count()) {
      const auto* record = list->GetItem(next++);
      add(*record);
      cursor.Next = next;
      cursor.Last = record;
      cursor.LastId = record->Id;
      if (!step()) break;
    }
    return next >= list->Count();
  }
  virtual std::string UrlOf(const TProxyRecord& record) = 0;
  // The hint for the neighbouring record; empty leaves the text alone.
  virtual std::string HintOf(const TProxyRecord& record, bool next) = 0;
  virtual std::string ItemTipOf(const TProxyRecord& record) = 0;
  virtual std::string FolderTipOf(const TNodeFolder& folder) = 0;
  // The remembered selection as a node selected by the user sets it.
  virtual void RememberSelection(const TProxyRecord& record) = 0;
  // Whether Delete on a folder reaches OnDeleteKey too (the tours tree).
  virtual bool DeletesFolders() const { return false; }
  // Own-tree mode: a click on a node raises its selection events again.
  void FollowClicks();
  // Selects the node as the user would (own-tree mode: with its events).
  void SelectByUser(QTreeWidgetItem* node);
  // Selects the node when it is not selected yet (remembering it), then
  // opens the selection when it is an item.
  void SelectAndOpen(QTreeWidgetItem* node);
  // Compare of folders by view mode, and of items (existing, placed).
  virtual int CompareFolders(const TNodeFolder& a, const TNodeFolder& b);
  virtual int CompareItems(const TProxyRecord& existing, const TProxyRecord& placed) = 0;

  // --- shared steps
  // The record's folder, created at its place when missing; null when the
  // window names none.
  TNodeFolder* GetFolder(const TProxyRecord& record);
  // The folder's items go to the folder the window now names for its first
  // item; the folder goes when they moved or it was empty. A callback that
  // names no folder moves nothing and keeps the folder.
  void Refolder(TNodeFolder* folder);
  // Removes the record's node; `announce` sends OnSelect with no record
  // when it was the selected one. An emptied folder is regrouped.
  void RemoveRecord(const void* record, bool announce);
  // The selection events a node raises (folder or item).
  void RaiseNodeSelected(QTreeWidgetItem* node);
  // A caption cut to 255 characters (never inside a UTF-8 letter).
  static QString NodeCaption(const std::string& text);

  // Keys of expanded folders, clear, progress, every record, progress end,
  // expanded keys again; nothing while no list is attached. The records
  // come in slices (Slicing), the first at once and each further one on a
  // turn of its own (TTurnQueue), so a long list never holds the event loop:
  // the user may click, walk or find in the part already there. Changes of
  // the list meanwhile are placed as they come; a selection asked for
  // before its node was there is made at the end.
  void Rebuild() override;
  virtual bool HasLists() { return Collection() != nullptr; }
  // Collection steps every tree takes alike: an update is placed as an add,
  // brackets hold the tree's painting, loaded rebuilds.
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void BeginUpdate() override { fNodes.BeginUpdate(); }
  void EndUpdate() override { fNodes.EndUpdate(); }
  void Loaded() override { Rebuild(); }
  // One find step from the cursor (null: from the start); null at the end.
  virtual QTreeWidgetItem* FindStep(QTreeWidgetItem* cursor, bool forward);
  // What a find answers when it reached the end without a match.
  void ClearView() override;
  void ApplyFontSize(int32_t size) override;

  // The category list's steps, for the trees that follow one: a rename
  // renames and re-sorts the category's folder, a deletion regroups its
  // items, a reload rebuilds; only while grouped by category.
  void CategoryRenamed(intptr_t data) override;
  void CategoryDeleted(int32_t id) override;
  void CategoriesLoaded() override;

 private:
  friend class TTreeEventFilter;
  QTreeWidgetItem* NextFromSelection();
  QTreeWidgetItem* PreviousFromSelection();
  bool Find(bool forward);
  bool TreeKey(int key, Qt::KeyboardModifiers modifiers);
  void TreeSelectionChanged(QTreeWidgetItem* current);
  void HookTree();
  // One slice of the running rebuild; the next is asked for, or the rebuild ends.
  void FillSlice();
  // A running rebuild stops (its progress ends); nothing when none runs.
  void StopFill();

  struct TFill;
  std::unique_ptr<TFill> fFill;

  TItemTree fNodes;
  TTreeTexts fTexts;
  QTreeWidgetItem* fFindCursor = nullptr;
  std::vector<QMetaObject::Connection> fConnections;
  std::unique_ptr<QObject> fKeyFilter;
};
