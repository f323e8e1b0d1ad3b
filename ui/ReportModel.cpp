/*
 * Turns a set of record pointers into the sorted, filtered and optionally grouped rows of a Qt
 * item model. Each record has an entry in fEntries with its filter result and keys, computed by
 * the source; RebuildGroups makes fGroups and fPositions from these, and the reading methods work
 * on those two. Changes go through Changed, which lays out at once or, inside BeginUpdate and
 * EndUpdate, once at the end. Until that layout the rows can still name records already removed,
 * which is why readers test Live. The records themselves are never read here, only passed to the
 * source.
 */
#include "ui/ReportModel.h"

#include <algorithm>

TReportModel::TReportModel(const IReportSource& source, QObject* parent) : QAbstractItemModel(parent), fSource(source) {}

TReportModel::~TReportModel() = default;

// --- structure --------------------------------------------------------------

const TReportViewDef* TReportModel::ActiveViewDef() const {
  // The pointer leads into Views, so it holds only until that vector changes.
  return fActive >= 0 && fActive < static_cast<int>(Views.size()) ? &Views[static_cast<size_t>(fActive)] : nullptr;
}

bool TReportModel::SetActiveView(const std::string& name) {
  auto it = std::find_if(Views.begin(), Views.end(), [&](const TReportViewDef& v) { return v.Name == name; });
  if (it == Views.end()) return false;
  // A full reset rather than a layout change, since another view may have other columns.
  beginResetModel();
  fActive = static_cast<int>(it - Views.begin());
  fSortField = -1;
  fSortOrder = Qt::AscendingOrder;
  const auto& fields = it->ViewFields;
  // DefaultSortColumn counts all view fields, grouped ones too, unlike the columns on screen. With
  // a grouped field first and two plain ones after it, 1 means the first plain field, which is
  // shown as column 0.
  if (it->DefaultSortColumn >= 0 && it->DefaultSortColumn < static_cast<int>(fields.size())) {
    const TReportViewField& f = fields[static_cast<size_t>(it->DefaultSortColumn)];
    if (!f.GroupBy) fSortField = f.FieldIndex;
  }
  // Filter, group and sort field all depend on the view, so every entry is computed anew before
  // the groups are built.
  for (auto& [rec, entry] : fEntries) ComputeKeys(rec, entry);
  RebuildGroups();
  // The rows are up to date now, so an update still open need not lay them out again for earlier
  // changes.
  fDirty = false;
  endResetModel();
  Q_EMIT LayoutApplied();
  return true;
}

void TReportModel::DeleteView(int index) {
  if (index < 0 || index >= static_cast<int>(Views.size())) return;
  if (index == fActive) {
    beginResetModel();
    Views.erase(Views.begin() + index);
    // Without an active view there are no rows or columns, but the entries stay for the next
    // SetActiveView.
    fActive = -1;
    RebuildGroups();
    endResetModel();
    return;
  }
  Views.erase(Views.begin() + index);
  // Keeps the same view active after the shift: with view 3 active, deleting view 1 makes it
  // number 2.
  if (index < fActive) --fActive;
}

// Only the first field marked GroupBy groups the rows; any further one merely has no column.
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

// Maps a column on screen to its view field by skipping grouped ones: with plain, grouped, plain,
// column 1 is the third field.
const TReportViewField* TReportModel::ViewFieldOfColumn(int column) const {
  const TReportViewDef* v = ActiveViewDef();
  if (!v || column < 0) return nullptr;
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
  // A field that cannot be sorted leaves both the sort field and the direction as they were.
  if (field >= 0 && field < static_cast<int>(Fields.size()) && !Fields[static_cast<size_t>(field)].CanSort) return;
  fSortField = field;
  fSortOrder = order;
  for (auto& [rec, entry] : fEntries) ComputeKeys(rec, entry);
  Changed();
}

// --- data items ---------------------------------------------------------------

void TReportModel::ComputeKeys(const void* rec, TEntry& entry) const {
  // Keys are stored so that sorting need not ask the source at each comparison. A hidden entry
  // keeps old keys, which go unread until a later call shows it again.
  entry.Shown = fSource.Filter(rec, FilterIndex());
  if (!entry.Shown) return;
  const int group = GroupBy();
  if (group >= 0) {
    entry.Group = fSource.GroupRef(rec, group);
    entry.GroupKey = fSource.SortKey(rec, group);
  }
  if (fSortField >= 0) entry.Key = fSource.SortKey(rec, fSortField);
}

void TReportModel::BeginUpdate() { ++fDepth; }

// Updates nest: after two BeginUpdate calls and some changes, only the second EndUpdate lays out,
// and only if something changed. A surplus call is ignored, so the depth never falls below 0.
void TReportModel::EndUpdate() {
  if (fDepth == 0) return;
  if (--fDepth == 0 && fDirty) ApplyLayout();
}

void TReportModel::Changed() {
  if (fDepth > 0) {
    fDirty = true;
    return;
  }
  ApplyLayout();
}

void TReportModel::AddItem(const void* rec) {
  // A known record is not computed again here; ItemChanged does that.
  if (!rec || fEntries.count(rec)) return;
  TEntry& entry = fEntries[rec];
  entry.Seq = fNextSeq++;
  ComputeKeys(rec, entry);
  Changed();
}

void TReportModel::ItemChanged(const void* rec) {
  auto it = fEntries.find(rec);
  if (it == fEntries.end()) return;
  ComputeKeys(rec, it->second);
  Changed();
}

void TReportModel::RemoveItem(const void* rec) {
  if (fEntries.erase(rec)) Changed();
}

void TReportModel::RemoveAll() {
  if (fEntries.empty() && fGroups.empty()) return;
  fEntries.clear();
  Changed();
}

// Sends the signal only; Refresh is the call that asks the source again for filter and keys.
void TReportModel::Invalidate() { Q_EMIT Invalidated(); }

void TReportModel::Refresh() {
  for (auto& [rec, entry] : fEntries) ComputeKeys(rec, entry);
  Changed();
}

// --- layout -------------------------------------------------------------------

void TReportModel::RebuildGroups() {
  // Destroys the old groups, whose addresses are held in model indexes, so callers must wrap this
  // in a model reset or a layout change.
  std::vector<std::pair<const void*, const TEntry*>> shown;
  shown.reserve(fEntries.size());
  for (const auto& [rec, entry] : fEntries)
    if (entry.Shown) shown.emplace_back(rec, &entry);
  const bool descending = fSortOrder == Qt::DescendingOrder;
  // Descending reverses only the key comparison; equal keys stay in order of arrival. Keys b, a, b
  // arriving as 0, 1, 2 give 1, 0, 2 ascending and 0, 2, 1 descending. The unique Seq also makes
  // the result repeatable, as std::sort is not stable.
  std::sort(shown.begin(), shown.end(), [descending](const auto& a, const auto& b) {
    const TEntry& x = *a.second;
    const TEntry& y = *b.second;
    if (x.Key < y.Key) return !descending;
    if (y.Key < x.Key) return descending;
    return x.Seq < y.Seq;
  });
  fGroups.clear();
  fPositions.clear();
  fPositions.reserve(shown.size());
  if (fActive < 0) return;
  if (!Grouped()) {
    // An ungrouped view is one hidden group with all rows; it exists even when there are none.
    auto all = std::make_unique<TGroup>();
    all->Rows.reserve(shown.size());
    for (const auto& [rec, entry] : shown) {
      fPositions[rec] = {0, static_cast<int>(all->Rows.size())};
      all->Rows.push_back(rec);
    }
    fGroups.push_back(std::move(all));
    return;
  }
  // Groups in the order of their key; the rows keep the sorted order.
  std::unordered_map<int64_t, TGroup*> byRef;
  std::vector<std::pair<const TEntry*, std::unique_ptr<TGroup>>> groups;
  for (const auto& [rec, entry] : shown) {
    // A Ref seen for the first time yields a null slot, filled through this reference.
    TGroup*& g = byRef[entry->Group];
    if (!g) {
      auto made = std::make_unique<TGroup>();
      made->Ref = entry->Group;
      // The group objects are new at each rebuild, so the collapsed state is looked up by Ref.
      made->Expanded = !fCollapsed.count(entry->Group);
      g = made.get();
      // The first entry lends the group its GroupKey, so records with the same Ref should have the
      // same key, or the group's place would depend on the row sort.
      groups.emplace_back(entry, std::move(made));
    }
    g->Rows.push_back(rec);
  }
  // Groups always ascend by key, whatever the sort direction of the rows; equal keys go by Ref.
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    if (a.first->GroupKey < b.first->GroupKey) return true;
    if (b.first->GroupKey < a.first->GroupKey) return false;
    return a.second->Ref < b.second->Ref;
  });
  for (auto& [first, group] : groups) {
    const int g = static_cast<int>(fGroups.size());
    // Positions wait until here because the group numbers are settled only by the sort above.
    for (size_t r = 0; r < group->Rows.size(); ++r) fPositions[group->Rows[r]] = {g, static_cast<int>(r)};
    fGroups.push_back(std::move(group));
  }
}

void TReportModel::ApplyLayout() {
  fDirty = false;
  // Sent before the persistent indexes are read, since views may create some in answer to this
  // signal.
  Q_EMIT layoutAboutToBeChanged();
  // What each persistent index refers to, read before the groups go.
  const QModelIndexList before = persistentIndexList();
  struct TRef {
    const void* Rec = nullptr;
    int64_t Group = 0;
    bool IsGroup = false;
    int Column = 0;
  };
  std::vector<TRef> refs;
  refs.reserve(static_cast<size_t>(before.size()));
  for (const QModelIndex& i : before) {
    TRef r;
    r.Column = i.column();
    if (IsGroupRow(i)) {
      r.IsGroup = true;
      // Noted by Ref, because the group object will not survive the rebuild.
      r.Group = fGroups[static_cast<size_t>(i.row())]->Ref;
    } else {
      r.Rec = RecordAt(i);
    }
    refs.push_back(r);
  }
  RebuildGroups();
  QModelIndexList after;
  after.reserve(before.size());
  for (const TRef& r : refs) {
    if (!r.IsGroup) {
      // A record removed or filtered out gets an invalid index, which tells Qt that its row is
      // gone.
      after.push_back(r.Rec && Live(r.Rec) ? IndexOf(r.Rec, r.Column) : QModelIndex());
      continue;
    }
    QModelIndex found;
    for (size_t g = 0; g < fGroups.size(); ++g)
      if (fGroups[g]->Ref == r.Group) found = createIndex(static_cast<int>(g), r.Column, nullptr);
    after.push_back(found);
  }
  // Both lists must match entry by entry, which is why lost rows were given a place in the second
  // too.
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
  Q_EMIT LayoutApplied();
}

// --- reading ------------------------------------------------------------------

std::vector<const void*> TReportModel::Enumerate() const {
  // Follows the order on screen, and includes the rows of collapsed groups.
  std::vector<const void*> out;
  for (const auto& g : fGroups)
    for (const void* rec : g->Rows)
      if (Live(rec)) out.push_back(rec);
  return out;
}

QModelIndex TReportModel::IndexOf(const void* rec, int column) const {
  auto it = fPositions.find(rec);
  if (it == fPositions.end() || !Live(rec)) return {};
  TGroup* group = fGroups[static_cast<size_t>(it->second.first)].get();
  return createIndex(it->second.second, column, group);
}

// A record row carries its group in the index's internal pointer; a group row carries null and is
// found by its row number.
const TReportModel::TGroup* TReportModel::GroupOfIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  if (index.internalPointer()) return static_cast<const TGroup*>(index.internalPointer());
  if (!Grouped() || index.row() >= static_cast<int>(fGroups.size())) return nullptr;
  return fGroups[static_cast<size_t>(index.row())].get();
}

const void* TReportModel::RecordAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || !index.internalPointer()) return nullptr;
  // The pointer is followed as it is, so an index kept across a layout must be a persistent one.
  const auto* group = static_cast<const TGroup*>(index.internalPointer());
  if (index.row() >= static_cast<int>(group->Rows.size())) return nullptr;
  const void* rec = group->Rows[static_cast<size_t>(index.row())];
  return Live(rec) ? rec : nullptr;
}

bool TReportModel::IsGroupRow(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && !index.internalPointer() && Grouped() &&
         index.row() < static_cast<int>(fGroups.size());
}

const void* TReportModel::GroupFirst(const QModelIndex& index) const {
  if (!IsGroupRow(index)) return nullptr;
  for (const void* rec : fGroups[static_cast<size_t>(index.row())]->Rows)
    if (Live(rec)) return rec;
  return nullptr;
}

// Counts live records only, so during an update the number can be below rowCount, which still
// counts the rows of the last layout.
int TReportModel::GroupRowCount(const QModelIndex& index) const {
  if (!IsGroupRow(index)) return 0;
  int n = 0;
  for (const void* rec : fGroups[static_cast<size_t>(index.row())]->Rows) n += Live(rec) ? 1 : 0;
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
  // Remembered by Ref for the next rebuild; a group never collapsed starts out expanded.
  if (expanded)
    fCollapsed.erase(g.Ref);
  else
    fCollapsed[g.Ref] = true;
}

// --- QAbstractItemModel -------------------------------------------------------

QModelIndex TReportModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount()) return {};
  if (!parent.isValid()) {
    if (Grouped()) return row < static_cast<int>(fGroups.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    if (fGroups.empty() || row >= static_cast<int>(fGroups[0]->Rows.size())) return {};
    return createIndex(row, column, fGroups[0].get());
  }
  if (!IsGroupRow(parent)) return {};
  TGroup* g = fGroups[static_cast<size_t>(parent.row())].get();
  return row < static_cast<int>(g->Rows.size()) ? createIndex(row, column, g) : QModelIndex();
}

QModelIndex TReportModel::parent(const QModelIndex& child) const {
  // Rows of an ungrouped view carry the hidden group's pointer too, but their parent is the root.
  if (!child.isValid() || !child.internalPointer() || !Grouped()) return {};
  const auto* g = static_cast<const TGroup*>(child.internalPointer());
  for (size_t i = 0; i < fGroups.size(); ++i)
    if (fGroups[i].get() == g) return createIndex(static_cast<int>(i), 0, nullptr);
  return {};
}

int TReportModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) {
    if (Grouped()) return static_cast<int>(fGroups.size());
    return fGroups.empty() ? 0 : static_cast<int>(fGroups[0]->Rows.size());
  }
  // By Qt's convention only column 0 has children; record rows have none.
  if (parent.column() != 0 || !IsGroupRow(parent)) return 0;
  return static_cast<int>(fGroups[static_cast<size_t>(parent.row())]->Rows.size());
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
  if (role == RecordRole) return QVariant::fromValue(const_cast<void*>(rec));
  if (role != Qt::DisplayRole) return {};
  const TReportViewField* f = ViewFieldOfColumn(index.column());
  // Owner-drawn fields give no text here, so the default painting has nothing to write.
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
  // Group rows cannot be selected, so a selection holds record rows only.
  if (IsGroupRow(index)) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
