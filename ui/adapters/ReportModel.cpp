/*
 * Keeps the rows of a tree view filtered, grouped and sorted, working on record pointers it does
 * not own. Changes to items are noted in fPending, fGraveyard or fFull and normally pass through
 * Changed, which waits for the end of an update bracket or goes on to ApplyLayout. That method
 * chooses between laying out now, in slices, or after a short wait; a layout made now runs inside
 * Relayout, through RebuildGroups or ApplyPending. Group rows are raw pointers to entries, so a
 * removed entry must outlive the rows that name it.
 */
#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportModelWork.h"
#include "ui/adapters/TurnQueue.h"

#include <algorithm>



// --- structure --------------------------------------------------------------

const TReportViewDef* TReportModel::ActiveViewDef() const {
  // The range test also covers fActive == -1. The pointer leads into Views, so it must not be kept
  // across a change to that vector.
  return fActive >= 0 && fActive < static_cast<int>(Views.size()) ? &Views[static_cast<size_t>(fActive)] : nullptr;
}

// An unknown name returns before the reset begins and leaves the layout alone; with duplicate
// names the first view wins. The switch is a model reset, not a layout change, so persistent
// indexes do not survive it.
bool TReportModel::SetActiveView(const std::string& name) {
  auto it = std::find_if(Views.begin(), Views.end(), [&](const TReportViewDef& v) { return v.Name == name; });
  if (it == Views.end()) return false;
  beginResetModel();
  fActive = static_cast<int>(it - Views.begin());
  fSortField = -1;
  fSortOrder = Qt::AscendingOrder;
  const auto& fields = it->ViewFields;
  // DefaultSortColumn counts positions in ViewFields, the group field included, and so is not a
  // model column. With fields A, G (GroupBy), C, the value 2 selects C, which is model column 1.
  // If it names a GroupBy field or is out of range, fSortField stays -1 and rows keep insertion
  // order.
  if (it->DefaultSortColumn >= 0 && it->DefaultSortColumn < static_cast<int>(fields.size())) {
    const TReportViewField& f = fields[static_cast<size_t>(it->DefaultSortColumn)];
    if (!f.GroupBy) fSortField = f.FieldIndex;
  }
  // Done in one step whatever the list's size, because the reset must end with finished rows. It
  // also places the changes noted in an open bracket, which is why fDirty can be cleared next.
  RebuildGroups();
  fDirty = false;
  endResetModel();
  Q_EMIT LayoutApplied();
  RunSettled();
  return true;
}

void TReportModel::DeleteView(int index) {
  if (index < 0 || index >= static_cast<int>(Views.size())) return;
  if (index == fActive) {
    beginResetModel();
    Views.erase(Views.begin() + index);
    // Without an active view RebuildGroups leaves no groups, so the model shows no rows, but the
    // entries stay and can be laid out by a later SetActiveView.
    fActive = -1;
    RebuildGroups();
    endResetModel();
    RunSettled();
    return;
  }
  Views.erase(Views.begin() + index);
  // The active view has moved down one place: with fActive 3 and index 1 deleted, it is now at 2.
  // The rows do not change, so no reset is needed.
  if (index < fActive) --fActive;
}

// The first GroupBy field decides the grouping. Further ones have no effect here, yet
// ViewFieldOfColumn and columnCount leave them out of the columns as well.
int TReportModel::GroupBy() const {
  if (const TReportViewDef* v = ActiveViewDef())
    for (const auto& f : v->ViewFields)
      if (f.GroupBy) return f.FieldIndex;
  return -1;
}

int TReportModel::FilterIndex() const {
  const TReportViewDef* v = ActiveViewDef();
  return v ? v->FilterIndex : -1;
}

const TReportViewField* TReportModel::ViewFieldOfColumn(int column) const {
  const TReportViewDef* v = ActiveViewDef();
  if (!v || column < 0) return nullptr;
  // Counts only the fields that become columns. With fields A, G (GroupBy), C and column 1, A
  // takes 0, G is skipped and C is returned.
  int at = 0;
  for (const auto& f : v->ViewFields) {
    if (f.GroupBy) continue;
    if (at++ == column) return &f;
  }
  return nullptr;
}

int TReportModel::FieldOfColumn(int column) const {
  const TReportViewField* f = ViewFieldOfColumn(column);
  return f ? f->FieldIndex : -1;
}

int TReportModel::SortColumn() const {
  for (int c = 0; c < columnCount(); ++c)
    if (FieldOfColumn(c) == fSortField) return c;
  return -1;
}

void TReportModel::sort(int column, Qt::SortOrder order) {
  const int field = FieldOfColumn(column);
  // A column outside the view gives field -1, which passes this test and puts the rows back in
  // insertion order. Only a known field with CanSort off is refused.
  if (field >= 0 && field < static_cast<int>(Fields.size()) && !Fields[static_cast<size_t>(field)].CanSort) return;
  fSortField = field;
  fSortOrder = order;
  // Every entry's Key belongs to the field sorted by before, so a partial layout would compare
  // keys of different fields.
  fFull = true;
  Changed();
}

// --- data items ---------------------------------------------------------------

void TReportModel::ComputeKeys(TEntry& entry) const {
  entry.Shown = fSource.Filter(entry.Rec, FilterIndex());
  // A filtered-out entry keeps its old Group and Key; they mean nothing until it is shown again.
  if (!entry.Shown) return;
  const int group = GroupBy();
  // This overwrites the group the entry was last placed in, so a placed entry must leave its old
  // rows before its keys are computed again.
  entry.Group = group >= 0 ? fSource.GroupRef(entry.Rec, group) : 0;
  entry.Key = fSortField >= 0 ? fSource.SortKey(entry.Rec, fSortField) : TReportSortKey{};
}

// Descending order reverses the keys but not the tie-break. Keys 5, 5, 7 with Seq 1, 2, 3 come out
// as Seq 1, 2, 3 ascending and 3, 1, 2 descending.
bool TReportModel::RowLess(const TEntry* a, const TEntry* b) const {
  if (a->Key < b->Key) return fSortOrder == Qt::AscendingOrder;
  if (b->Key < a->Key) return fSortOrder == Qt::DescendingOrder;
  return a->Seq < b->Seq;
}

TReportModel::TEntry* TReportModel::EntryOf(const void* rec) const {
  return fEntries.Find(rec);
}

void TReportModel::BeginUpdate() { ++fDepth; }

void TReportModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the depth never goes below zero.
  if (fDepth == 0) return;
  if (--fDepth == 0 && fDirty) {
    // Set only for this call: ApplyLayout then uses the lower GatherRows limit when it decides
    // whether to wait.
    fBatch = true;
    ApplyLayout();
    fBatch = false;
  }
}

void TReportModel::Changed() {
  if (fDepth > 0) {
    fDirty = true;
    return;
  }
  ApplyLayout();
}

TReportModel::TEntry* TReportModel::NewEntry(const void* rec, uint64_t seq) {
  auto made = std::make_unique<TEntry>();
  made->Rec = rec;
  made->Seq = seq;
  // The map owns the entry while fOrder, fPending and group rows hold plain pointers to it. Each
  // entry is its own allocation, so growth of the map does not move it.
  TEntry* entry = fEntries.Insert(rec, std::move(made));
  fOrder.push_back(entry);
  // The look-up table's larger buckets are made at a spare moment, not in
  // the batch whose record crosses the line.
  if (fEntries.NearsGrowth()) TTurnQueue::Gui().RequestSpare(&fEntries, [this] { fEntries.PrepareGrowth(); });
  return entry;
}

void TReportModel::AddItem(const void* rec) {
  // Null and records already present are ignored; a repeated AddItem does not refresh keys, which
  // is the task of ItemChanged.
  if (!rec || fEntries.Contains(rec)) return;
  TEntry* entry = NewEntry(rec, fNextSeq++);
  entry->Pending = true;
  fPending.push_back(entry);
  Changed();
}

void TReportModel::ItemChanged(const void* rec) {
  TEntry* entry = EntryOf(rec);
  if (!entry) return;
  // The flag keeps an entry in fPending at most once; a second mention would put its row into the
  // group twice. The keys are left alone here, because the current rows are still ordered by the
  // old ones and IndexOf searches by them.
  if (!entry->Pending) {
    entry->Pending = true;
    fPending.push_back(entry);
  }
  Changed();
}

void TReportModel::RemoveItem(const void* rec) {
  // Noted even when the model has no entry for the record, since the fill may still have it ahead
  // in its list.
  if (fFill) fFill->Removed.insert(rec);
  std::unique_ptr<TEntry> gone = fEntries.Take(rec);
  if (!gone) return;
  gone->Live = false;
  // Group rows and fOrder may still point at the entry, so it is parked here and not freed. If the
  // same record is added again before the next layout, it gets a fresh entry beside this dead one.
  fGraveyard.push_back(std::move(gone));
  Changed();
}

void TReportModel::RemoveAll() {
  CancelFill();
  if (fEntries.Empty() && fGroups.empty()) return;
  if (fDepth == 0) {
    DropEverything();
    return;
  }
  fEntries.ForEach([this](const void*, std::unique_ptr<TEntry>& entry) {
    entry->Live = false;
    fGraveyard.push_back(std::move(entry));
  });
  // The loop has moved the entries out, leaving null pointers under their keys, so the map must be
  // emptied before anything looks a record up.
  fEntries.Clear();
  fPending.clear();
  fFull = true;
  Changed();
}

void TReportModel::ReplaceAll(const std::vector<const void*>& records) {
  // Read before CancelFill, which ends the fill this test asks about.
  const bool wasFilling = fFill != nullptr;
  CancelFill();
  // The lower bound of 1 keeps a zero or negative FillSlice from turning into a wrong or huge
  // limit in the cast. With 4096, a list of 4097 records is filled in slices and one of 4096 is
  // taken directly. Inside a bracket the direct way is always used.
  if (fDepth == 0 && records.size() > static_cast<size_t>(std::max(1, FillSlice)) &&
      (wasFilling || fEntries.Empty())) {
    // What a fill took so far is dropped: the new list names it again.
    if (!fEntries.Empty() || !fGroups.empty()) DropEverything();
    StartFill(records);
    return;
  }
  // Entries are looked up in place, not moved to a new map: a reload of a
  // large list then costs one look-up per record.
  const uint64_t stamp = ++fStamp;
  // Marks the entries to keep, then sweeps the rest. With A, B, C present and the records B, D, B
  // and the new D get this stamp while A and C go to the graveyard. A record listed twice is
  // merely stamped twice. Kept entries also keep their Seq, so ties follow first arrival and not
  // the order of the new list.
  for (const void* rec : records) {
    if (!rec) continue;
    TEntry* entry = fEntries.Find(rec);
    if (!entry) entry = NewEntry(rec, fNextSeq++);
    entry->Stamp = stamp;
  }
  for (TEntry* entry : fOrder) {
    if (!entry->Live || entry->Stamp == stamp) continue;
    entry->Live = false;
    fGraveyard.push_back(fEntries.Take(entry->Rec));
  }
  fFull = true;
  Changed();
}

void TReportModel::Invalidate() { Q_EMIT Invalidated(); }

void TReportModel::Refresh() {
  fFull = true;
  Changed();
}

// --- layout -------------------------------------------------------------------

void TReportModel::SortGroups() {
  // Groups are always ascending by their key, whatever fSortOrder says; the reference settles ties
  // so the order is definite.
  std::sort(fGroups.begin(), fGroups.end(), [](const auto& a, const auto& b) {
    if (a->Key < b->Key) return true;
    if (b->Key < a->Key) return false;
    return a->Ref < b->Ref;
  });
  // Sorting moves the groups, so every stored position has to be made again.
  fGroupIndex.clear();
  for (size_t g = 0; g < fGroups.size(); ++g) fGroupIndex[fGroups[g]->Ref] = static_cast<int>(g);
}

std::unique_ptr<TReportModel::TGroup> TReportModel::NewGroup(int64_t ref, const void* firstRec) const {
  // A group sorts by its first member's key of the group field: every
  // member of a group shares that field's value.
  auto made = std::make_unique<TGroup>();
  made->Ref = ref;
  const int field = GroupBy();
  if (field >= 0) made->Key = fSource.SortKey(firstRec, field);
  // The closed state is looked up by reference, so a group the user closed stays closed when its
  // object is made anew.
  made->Expanded = !fCollapsed.count(ref);
  return made;
}

void TReportModel::RebuildGroups() {
  // Everything is placed here and now: a sliced layout under way is moot.
  CancelRebuild();
  fPending.clear();
  // From here until fGroups is cleared, the old rows may name freed entries, so nothing in between
  // may read them.
  DropDead();
  fFull = false;
  std::vector<TEntry*> shown;
  shown.reserve(fOrder.size());
  for (TEntry* entry : fOrder) {
    entry->Pending = false;
    entry->Placed = false;
    ComputeKeys(*entry);
    if (entry->Shown) shown.push_back(entry);
  }
  std::sort(shown.begin(), shown.end(), [this](const TEntry* a, const TEntry* b) { return RowLess(a, b); });
  fGroups.clear();
  fGroupIndex.clear();
  if (fActive < 0) return;
  std::unordered_map<int64_t, TGroup*> byRef;
  // The entries arrive already sorted, so each group receives its rows in order and needs no sort
  // of its own.
  for (TEntry* entry : shown) {
    TGroup*& g = byRef[entry->Group];
    if (!g) {
      auto made = NewGroup(entry->Group, entry->Rec);
      g = made.get();
      fGroups.push_back(std::move(made));
    }
    g->Rows.push_back(entry);
    entry->Placed = true;
  }
  SortGroups();
}

void TReportModel::ApplyPending() {
  // Rows that go or move leave their groups in one pass per group.
  std::unordered_map<int64_t, bool> touched;
  // Group still names the place where the row sits now, so the affected groups are collected
  // before ComputeKeys changes it.
  for (const auto& dead : fGraveyard)
    if (dead->Placed) touched[dead->Group] = true;
  for (TEntry* entry : fPending)
    if (entry->Placed) touched[entry->Group] = true;
  for (const auto& [ref, unused] : touched) {
    auto at = fGroupIndex.find(ref);
    if (at == fGroupIndex.end()) continue;
    auto& rows = fGroups[static_cast<size_t>(at->second)]->Rows;
    // Dead rows must go before DropDead frees their entries. Pending rows go too, even if they
    // will return to the same group, since their place may change.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](TEntry* e) { return !e->Live || e->Pending; }), rows.end());
  }
  DropDead();
  // The rest join their groups: each batch sorted, then merged once.
  std::unordered_map<int64_t, std::vector<TEntry*>> batches;
  for (TEntry* entry : fPending) {
    // An item added and removed within one bracket: its record may be gone.
    if (!entry->Live) continue;
    entry->Pending = false;
    entry->Placed = false;
    // Safe for the order only now that the entry is out of its old rows: the rows left behind keep
    // the keys they were sorted by, as the search below requires.
    ComputeKeys(*entry);
    if (entry->Shown) batches[entry->Group].push_back(entry);
  }
  fPending.clear();
  bool groupsChanged = false;
  auto less = [this](const TEntry* a, const TEntry* b) { return RowLess(a, b); };
  for (auto& [ref, batch] : batches) {
    std::sort(batch.begin(), batch.end(), less);
    TGroup* group = nullptr;
    if (auto at = fGroupIndex.find(ref); at != fGroupIndex.end()) {
      group = fGroups[static_cast<size_t>(at->second)].get();
    } else {
      auto made = NewGroup(ref, batch.front()->Rec);
      group = made.get();
      fGroups.push_back(std::move(made));
      fGroupIndex[ref] = static_cast<int>(fGroups.size()) - 1;
      groupsChanged = true;
    }
    // Each new row's place is searched for, and the rows between two places
    // are copied without a comparison: a merge would compare every row of
    // the group, and a long list takes many small batches.
    std::vector<TEntry*> merged;
    merged.reserve(group->Rows.size() + batch.size());
    // The batch is sorted, so each search can start where the last one ended. Rows 10, 20, 40 with
    // batch 15, 30: 10 is copied and 15 added, 20 is copied and 30 added, then the tail 40
    // follows.
    auto from = group->Rows.begin();
    for (TEntry* entry : batch) {
      const auto place = std::upper_bound(from, group->Rows.end(), entry, less);
      merged.insert(merged.end(), from, place);
      merged.push_back(entry);
      from = place;
    }
    merged.insert(merged.end(), from, group->Rows.end());
    group->Rows = std::move(merged);
    for (TEntry* entry : batch) entry->Placed = true;
  }
  const size_t before = fGroups.size();
  // Emptied groups are dropped only now, so a group whose sole row was changed and came back keeps
  // its object. The size test notices dropped groups and groupsChanged the new ones; either makes
  // the positions in fGroupIndex stale.
  fGroups.erase(std::remove_if(fGroups.begin(), fGroups.end(), [](const auto& g) { return g->Rows.empty(); }),
                fGroups.end());
  if (groupsChanged || fGroups.size() != before) SortGroups();
}

void TReportModel::ApplyLayout() {
  fDirty = false;
  // A fill under way ends in a full layout that places every change.
  if (fFill) return;
  // A sliced layout already under way is started again even if the list has since shrunk below
  // SyncRows, because its keys or order may be out of date.
  if (fFull && fActive >= 0 && (fRebuild || fEntries.Size() > static_cast<size_t>(SyncRows))) {
    StartRebuild();
    return;
  }
  // A sliced layout under way places the pending changes when it is published.
  if (fRebuild) return;
  // A batch (a download's chunk, a slice of the cache) into a list that is
  // already long waits too: the view lays every row out again for each
  // layout change, so one per arriving batch would cost far more than the
  // batches themselves.
  const size_t gatherAbove = static_cast<size_t>(fBatch ? std::min(GatherRows, SyncRows) : SyncRows);
  if (!fFull && fActive >= 0 && fEntries.Size() > gatherAbove) {
    // The timer is not restarted by later changes, so a steady stream of them cannot put the
    // layout off again and again.
    if (!fGathering) {
      fGathering = true;
      fGatherTimer.start(GatherMs);
    }
    return;
  }
  // Laid out now, the gathered changes with it.
  if (fGathering) {
    fGathering = false;
    fGatherTimer.stop();
  }
  Relayout([this] {
    if (fFull || fActive < 0)
      RebuildGroups();
    else
      ApplyPending();
  });
}

void TReportModel::Relayout(const std::function<void()>& change) {
  Q_EMIT layoutAboutToBeChanged();
  // What each persistent index refers to, read before the rows move.
  const QModelIndexList before = persistentIndexList();
  struct TRef {
    const void* Rec = nullptr;
    int64_t Group = 0;
    bool IsGroup = false;
    int Column = 0;
  };
  // Rows are remembered by record and groups by reference, because the change may free the entries
  // and groups that the old indexes point into.
  std::vector<TRef> refs;
  refs.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& i : before) {
    TRef r;
    r.Column = i.column();
    if (IsGroupRow(i)) {
      r.IsGroup = true;
      r.Group = fGroups[static_cast<size_t>(i.row())]->Ref;
    } else {
      r.Rec = RecordAt(i);
    }
    refs.push_back(r);
  }
  change();
  QModelIndexList after;
  after.reserve(before.size());
  for (const TRef& r : refs) {
    if (!r.IsGroup) {
      // A dead row had no record to remember, and a filtered-out one is no longer found; both get
      // an invalid index, which still fills its slot so that the two lists match pair by pair.
      after.push_back(r.Rec ? IndexOf(r.Rec, r.Column) : QModelIndex());
      continue;
    }
    auto at = fGroupIndex.find(r.Group);
    after.push_back(at != fGroupIndex.end() && Grouped() ? createIndex(at->second, r.Column, nullptr) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
  Q_EMIT LayoutApplied();
}

// --- reading ------------------------------------------------------------------

std::vector<const void*> TReportModel::Enumerate() const {
  std::vector<const void*> out;
  // Rows of collapsed groups are included. Items that are filtered out or not yet placed are
  // missing.
  for (const auto& g : fGroups)
    for (const TEntry* e : g->Rows)
      if (e->Live) out.push_back(e->Rec);
  return out;
}

QModelIndex TReportModel::IndexOf(const void* rec, int column) const {
  TEntry* entry = EntryOf(rec);
  if (!entry || !entry->Placed) return {};
  auto at = fGroupIndex.find(entry->Group);
  if (at == fGroupIndex.end()) return {};
  TGroup* group = fGroups[static_cast<size_t>(at->second)].get();
  // A binary search, which works because rows are ordered by RowLess. The check that follows means
  // a wrong row is never returned, for instance while fSortOrder already names an order the rows
  // have not taken yet.
  auto row = std::lower_bound(group->Rows.begin(), group->Rows.end(), entry,
                              [this](const TEntry* a, const TEntry* b) { return RowLess(a, b); });
  if (row == group->Rows.end() || *row != entry) return {};
  return createIndex(static_cast<int>(row - group->Rows.begin()), column, group);
}

const TReportModel::TGroup* TReportModel::GroupOfIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  // A data row's index carries its group, while a group row's index carries null and is found by
  // position.
  if (index.internalPointer()) return static_cast<const TGroup*>(index.internalPointer());
  if (!Grouped() || index.row() >= static_cast<int>(fGroups.size())) return nullptr;
  return fGroups[static_cast<size_t>(index.row())].get();
}

const void* TReportModel::RecordAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || !index.internalPointer()) return nullptr;
  const auto* group = static_cast<const TGroup*>(index.internalPointer());
  if (index.row() >= static_cast<int>(group->Rows.size())) return nullptr;
  const TEntry* entry = group->Rows[static_cast<size_t>(index.row())];
  // A removed record may no longer exist, so a dead row answers null until the next layout takes
  // it away.
  return entry->Live ? entry->Rec : nullptr;
}

bool TReportModel::IsGroupRow(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && !index.internalPointer() && Grouped() &&
         index.row() < static_cast<int>(fGroups.size());
}

const void* TReportModel::GroupFirst(const QModelIndex& index) const {
  if (!IsGroupRow(index)) return nullptr;
  for (const TEntry* e : fGroups[static_cast<size_t>(index.row())]->Rows)
    if (e->Live) return e->Rec;
  return nullptr;
}

int TReportModel::GroupRowCount(const QModelIndex& index) const {
  if (!IsGroupRow(index)) return 0;
  int n = 0;
  // Dead rows are left out, so this can be less than rowCount for the same group until the next
  // layout.
  for (const TEntry* e : fGroups[static_cast<size_t>(index.row())]->Rows) n += e->Live ? 1 : 0;
  return n;
}

bool TReportModel::IsExpanded(int groupRow) const {
  return Grouped() && groupRow >= 0 && groupRow < static_cast<int>(fGroups.size()) &&
         fGroups[static_cast<size_t>(groupRow)]->Expanded;
}

void TReportModel::SetExpanded(int groupRow, bool expanded) {
  if (!Grouped() || groupRow < 0 || groupRow >= static_cast<int>(fGroups.size())) return;
  TGroup& g = *fGroups[static_cast<size_t>(groupRow)];
  g.Expanded = expanded;
  // Remembered by reference as well as in the group, because a full layout replaces the group
  // objects. No signal is sent.
  if (expanded)
    fCollapsed.erase(g.Ref);
  else
    fCollapsed[g.Ref] = true;
}

// --- QAbstractItemModel -------------------------------------------------------

QModelIndex TReportModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0) return {};
  if (!HasColumn(column)) return {};
  if (!parent.isValid()) {
    if (Grouped()) return row < static_cast<int>(fGroups.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    // Without grouping, all rows share the single group 0. Its pointer goes into the index all the
    // same, so RecordAt needs no separate case.
    if (fGroups.empty() || row >= static_cast<int>(fGroups[0]->Rows.size())) return {};
    return createIndex(row, column, fGroups[0].get());
  }
  if (!IsGroupRow(parent)) return {};
  TGroup* g = fGroups[static_cast<size_t>(parent.row())].get();
  return row < static_cast<int>(g->Rows.size()) ? createIndex(row, column, g) : QModelIndex();
}

QModelIndex TReportModel::parent(const QModelIndex& child) const {
  // Without grouping a data index carries a group pointer too, but it is a top-level row and must
  // report no parent.
  if (!child.isValid() || !child.internalPointer() || !Grouped()) return {};
  const auto* g = static_cast<const TGroup*>(child.internalPointer());
  auto at = fGroupIndex.find(g->Ref);
  return at == fGroupIndex.end() ? QModelIndex() : createIndex(at->second, 0, nullptr);
}

int TReportModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) {
    if (Grouped()) return static_cast<int>(fGroups.size());
    return fGroups.empty() ? 0 : static_cast<int>(fGroups[0]->Rows.size());
  }
  if (parent.column() != 0 || !IsGroupRow(parent)) return 0;
  // Dead rows still count: the view may only see the number change as part of a layout change.
  return static_cast<int>(fGroups[static_cast<size_t>(parent.row())]->Rows.size());
}

bool TReportModel::HasColumn(int column) const {
  if (column > 0) return column < columnCount();
  // The tree view asks for column 0 of every row it lays out: the first
  // field that is not the group field answers, without counting them all.
  const TReportViewDef* v = ActiveViewDef();
  return column == 0 && v &&
         std::any_of(v->ViewFields.begin(), v->ViewFields.end(), [](const TReportViewField& f) { return !f.GroupBy; });
}

int TReportModel::columnCount(const QModelIndex&) const {
  const TReportViewDef* v = ActiveViewDef();
  if (!v) return 0;
  return static_cast<int>(std::count_if(v->ViewFields.begin(), v->ViewFields.end(),
                                        [](const TReportViewField& f) { return !f.GroupBy; }));
}

QVariant TReportModel::data(const QModelIndex& index, int role) const {
  if (IsGroupRow(index)) {
    if (role != Qt::DisplayRole || index.column() != 0) return {};
    const void* first = GroupFirst(index);
    if (!first) return QString();
    return QString::fromStdString(fSource.GroupCaption(first, GroupBy(), GroupRowCount(index)));
  }
  const void* rec = RecordAt(index);
  if (!rec) return {};
  // Answered before the column is looked at, so every cell of a data row gives the record,
  // owner-drawn ones included.
  if (role == RecordRole) return QVariant::fromValue(const_cast<void*>(rec));
  if (role != Qt::DisplayRole) return {};
  const TReportViewField* f = ViewFieldOfColumn(index.column());
  if (!f || f->OwnerDraw) return {};
  return QString::fromStdString(fSource.FieldText(rec, f->FieldIndex));
}

QVariant TReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const int field = FieldOfColumn(section);
  if (field < 0 || field >= static_cast<int>(Fields.size())) return {};
  return QString::fromStdString(Fields[static_cast<size_t>(field)].Caption);
}

Qt::ItemFlags TReportModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Data rows never have children: the tree view then skips its expansion
  // look-up for each of them when it lays the rows out. It asks twice per
  // row of every layout, so a data row (it carries its group) is told
  // apart without looking at the view's fields.
  if (index.internalPointer() && index.model() == this)
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  // Group lines can be current-state targets for the view but not selected, so a selection holds
  // data rows only.
  if (IsGroupRow(index)) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
