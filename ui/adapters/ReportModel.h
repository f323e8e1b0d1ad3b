// TReportModel: the rows of a report view. Data items are record objects
// (not owned); the model filters them, groups them under caption rows and
// keeps each group stably sorted, so a view shows them in the order the
// active view asks for.
//
// Structure: Fields are every column the adapter can show (field index =
// position); Views are named layouts of view fields, one of them active.
// The active view's GroupBy field makes the top-level rows group rows (one
// per group reference, spanning all columns) with the data items as their
// children; without a GroupBy field the data items are the top-level rows.
// Model columns are the active view's fields minus the GroupBy field.
//
// Changes: AddItem/ItemChanged/RemoveItem/RemoveAll outside a bracket are
// applied at once; inside BeginUpdate/EndUpdate (nested) they are only
// noted, and the outermost EndUpdate applies them all in one layout change
// (no row signals). A layout change keeps the selection and the current
// row through persistent indexes; rows that left the filter lose them.
//
// Large lists: a full layout (sort, reload, refresh) of more than SyncRows
// items is keyed and sorted in slices of about SliceMs from the event loop,
// so the GUI thread never waits long; the rows stay as they were until the
// new layout is published in one layout change (Busy() meanwhile). Changes
// that arrive in between are noted and placed at that publication; another
// full layout starts the work again. Other changes of a large list are
// gathered for up to GatherMs and laid out together: a download's chunks
// come faster than the view can lay all rows out for each one. A batch
// closed by EndUpdate waits the same way once the list holds more than
// GatherRows items: a first download's chunks grow a list the view shows.
//
// Filling: a large list replacing an empty one (a pane attached to a new
// project) is taken in FillSlice records per turn of the event loop, then
// laid out in slices as above, so neither the look-up table nor the layout
// is built in one step. The view shows the rows only when that layout is
// published. Records the collection adds, changes or removes meanwhile are
// taken as they come: the fill skips a record removed before it got there
// and never takes one twice. Emptying a large list shows the empty view at
// once and frees the old items a slice per spare turn. Every slice waits
// for its turn in the GUI thread's turn queue (ui/adapters/TurnQueue.h), so slices
// of several models never run in one pass.
//
// Sorting uses keys the source computes once per item and column
// (TReportSortKey: a number, then bytes), with the insertion order as the
// last tie-break, so every comparison is a strict weak order and equal
// rows keep their order. A removed record is never touched again: cells of
// rows the next layout will drop read as empty.
//
// GUI thread only.
#pragma once

#include <QAbstractItemModel>
#include <QTimer>

#include "ui/adapters/GrowingMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;
class QRect;

// A column the adapter can show.
struct TReportFieldDef {
  std::string Name;  // "%sField%d" of the control's name and the index
  std::string Caption;
  int DefaultWidth = 0;
  bool CanSort = true;
  bool CanExpandCollapse = false;
};

// A column of a view.
struct TReportViewField {
  std::string Name;       // "%sField%d" of the view's name and its position
  std::string FieldName;  // the name of the field shown
  int FieldIndex = 0;
  int Width = 0;
  bool GroupBy = false;
  bool OwnerDraw = false;
  bool AllowResize = true;
};

struct TReportViewDef {
  std::string Name;
  std::vector<TReportViewField> ViewFields;
  bool ShowGroupCounts = false;
  int FilterIndex = -1;
  int DefaultSortColumn = 0;  // position in ViewFields
};

// Ascending by Number, then Text bytewise.
struct TReportSortKey {
  int64_t Number = 0;
  std::string Text;
  friend bool operator<(const TReportSortKey& a, const TReportSortKey& b) {
    return a.Number != b.Number ? a.Number < b.Number : a.Text < b.Text;
  }
};

// What the adapter tells the model about its records.
class IReportSource {
 public:
  virtual ~IReportSource() = default;
  virtual std::string FieldText(const void* rec, int field) const = 0;
  virtual TReportSortKey SortKey(const void* rec, int field) const = 0;
  virtual bool Filter(const void* rec, int filterIndex) const { return true; }
  // The group a record belongs to under the group field.
  virtual int64_t GroupRef(const void* rec, int field) const { return 0; }
  // The caption of a group line; count: its rows that pass the filter.
  virtual std::string GroupCaption(const void* firstRec, int field, int count) const { return {}; }
  // Owner-drawn cells.
  virtual void DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {}
};

class TReportModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  static constexpr int RecordRole = Qt::UserRole + 1;  // the record (void*) of a data row

  explicit TReportModel(const IReportSource& source, QObject* parent = nullptr);
  ~TReportModel() override;

  const IReportSource& Source() const { return fSource; }

  // --- structure
  std::vector<TReportFieldDef> Fields;
  std::vector<TReportViewDef> Views;
  // Index into Views, -1 when there is none.
  int ActiveView() const { return fActive; }
  const TReportViewDef* ActiveViewDef() const;
  // Makes the named view active and lays the rows out again; false when no
  // view has the name.
  bool SetActiveView(const std::string& name);
  // Removes the view at the index (the active one stays active by name).
  void DeleteView(int index);
  // The active view's GroupBy field, -1 when it groups nothing.
  int GroupBy() const;
  int FilterIndex() const;
  // The field shown in a model column, -1 outside.
  int FieldOfColumn(int column) const;
  const TReportViewField* ViewFieldOfColumn(int column) const;

  // --- sorting (model column; default: the view's DefaultSortColumn)
  int SortColumn() const;
  int SortField() const { return fSortField; }
  Qt::SortOrder SortOrder() const { return fSortOrder; }
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // --- large lists
  int SyncRows = 20000;  // more items than this lay out in slices
  // Work per slice before the event loop's turn: a third of a frame, so
  // that a repaint handed over in the same pass still fits in one.
  int SliceMs = 5;
  int GatherMs = 40;     // changes of a large list wait at most this long
  int GatherRows = 2000;  // batches into a list longer than this wait as well
  int FillSlice = 4096;   // records taken per turn when a large list fills an empty one
  // A fill or sliced layout is under way, or gathered changes wait.
  bool Busy() const { return fFill != nullptr || fRebuild != nullptr || fGathering; }
  bool Filling() const { return fFill != nullptr; }
  // Runs `fn` once the layout is settled: now, or after the sliced layout
  // under way has been published.
  void WhenSettled(std::function<void()> fn);

  // --- data items
  void BeginUpdate();
  void EndUpdate();
  int UpdateDepth() const { return fDepth; }
  void AddItem(const void* rec);
  void ItemChanged(const void* rec);
  void RemoveItem(const void* rec);
  void RemoveAll();
  // The data items become exactly these records: items kept keep their
  // entries (a reload of a large list allocates nothing for them), all are
  // keyed and placed again. An empty model takes a large list in slices.
  void ReplaceAll(const std::vector<const void*>& records);
  bool Contains(const void* rec) const { return fEntries.Contains(rec); }
  int ItemCount() const { return static_cast<int>(fEntries.Size()); }
  // Repaint only: texts are read again, no row moves.
  void Invalidate();
  // Recomputes every key and lays out again (a changed filter or mode that
  // sorting depends on).
  void Refresh();

  // --- reading the layout
  // Data items in display order (group lines are not data items).
  std::vector<const void*> Enumerate() const;
  QModelIndex IndexOf(const void* rec, int column = 0) const;
  const void* RecordAt(const QModelIndex& index) const;
  bool IsGroupRow(const QModelIndex& index) const;
  // The first data item of a group line (null when it has none).
  const void* GroupFirst(const QModelIndex& index) const;
  int GroupRowCount(const QModelIndex& index) const;
  bool IsExpanded(int groupRow) const;
  void SetExpanded(int groupRow, bool expanded);

  // --- QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 Q_SIGNALS:
  // The rows must be drawn again (Invalidate); no structural change.
  void Invalidated();
  // A layout was applied (the view re-spans group lines and expands groups).
  void LayoutApplied();

 private:
  // One data item. Entries stay where they are until the next layout, so
  // group rows may point at them; a removed one waits, dead, in the
  // graveyard until then.
  struct TEntry {
    const void* Rec = nullptr;
    uint64_t Seq = 0;
    bool Live = true;
    bool Shown = false;
    bool Placed = false;   // in a group's rows
    bool Pending = false;  // added or changed since the last layout
    uint64_t Stamp = 0;    // the last ReplaceAll that named it
    int64_t Group = 0;
    TReportSortKey Key;
  };
  struct TGroup {
    int64_t Ref = 0;
    TReportSortKey Key;
    bool Expanded = true;
    std::vector<TEntry*> Rows;
  };

  struct TRebuild;
  struct TFill;
  struct TTrash;

  void ComputeKeys(TEntry& entry) const;
  bool RowLess(const TEntry* a, const TEntry* b) const;
  void Changed();  // applies now or notes for the outermost EndUpdate
  void ApplyLayout();
  // Runs `change` as one layout change that keeps the persistent indexes.
  void Relayout(const std::function<void()>& change);
  // The sliced full layout: started (again) from every item, continued on
  // later turns (ui/adapters/TurnQueue.h), published in one layout change when done.
  void StartRebuild(bool sliced = false);
  void ContinueRebuild();
  void PublishRebuild();
  void CancelRebuild();
  void RunSettled();
  // The sliced fill: started by ReplaceAll on an empty model, continued on
  // later turns, ended by the sliced layout of everything it took.
  void StartFill(const std::vector<const void*>& records);
  void ContinueFill();
  void CancelFill();
  TEntry* NewEntry(const void* rec, uint64_t seq);
  // Empties a list outside a bracket at once; the items go to the trash,
  // freed a slice per spare turn.
  void DropEverything();
  void FreeTrashSlice();
  // Lays out the gathered changes (the gather timer's end).
  void ApplyGathered();
  // Every entry keyed and placed again.
  void RebuildGroups();
  // Only the pending and removed entries leave and join their groups.
  void ApplyPending();
  void SortGroups();
  std::unique_ptr<TGroup> NewGroup(int64_t ref, const void* firstRec) const;
  bool Grouped() const { return GroupBy() >= 0; }
  bool HasColumn(int column) const;
  const TGroup* GroupOfIndex(const QModelIndex& index) const;
  TEntry* EntryOf(const void* rec) const;
  // Frees the removed entries (none may be in a group any more).
  void DropDead();

  const IReportSource& fSource;
  int fActive = -1;
  int fSortField = -1;  // -1: insertion order
  Qt::SortOrder fSortOrder = Qt::AscendingOrder;
  int fDepth = 0;
  bool fDirty = false;
  bool fFull = false;  // the next layout keys and places everything
  bool fBatch = false;  // the layout closes an update bracket
  uint64_t fNextSeq = 0;
  // Grows without one long rehash while a large list arrives in batches.
  TGrowingMap<const void*, TEntry> fEntries;
  std::vector<std::unique_ptr<TEntry>> fGraveyard;
  // Every entry in the order it came, removed ones until DropDead: a
  // sliced layout walks it by position while items keep arriving.
  std::vector<TEntry*> fOrder;
  uint64_t fStamp = 0;
  std::vector<TEntry*> fPending;
  std::vector<std::unique_ptr<TGroup>> fGroups;  // display order; one group when not grouped
  std::unordered_map<int64_t, int> fGroupIndex;  // group reference -> position
  std::unordered_map<int64_t, bool> fCollapsed;  // group refs the user closed
  std::unique_ptr<TRebuild> fRebuild;
  std::unique_ptr<TFill> fFill;
  std::unique_ptr<TTrash> fTrash;
  QTimer fGatherTimer;
  bool fGathering = false;
  std::vector<std::function<void()>> fSettled;
};
