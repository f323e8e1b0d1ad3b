#include "workspace/HistoryListProxy.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "core/BinarySearch.h"
#include "ui/adapters/SlicedSort.h"
#include "ui/adapters/TurnQueue.h"

namespace {
constexpr const char* kNoUrlHint = "[no URL available]";
constexpr const char* kRefreshingText = "Refreshing folders...";
constexpr int kProgressEvery = 10;
// A sliced sort's steps stay small: a comparison may collate two titles.
constexpr size_t kSortRun = 256, kSortStep = 2048;
}  // namespace

// A row of a sliced rebuild and its place in the collection: among rows that
// compare equal the later record goes first, as inserting one by one puts it.
struct THistoryListProxy::TRebuild {
  struct TRow {
    void* Rec;
    int Order;
    TSortKey Key;
    bool Keyed = false;
  };
  struct TLess {
    const THistoryListProxy* List;
    bool operator()(const TRow& a, const TRow& b) const {
      const int order = a.Keyed ? List->CompareSortKeys(a.Key, b.Key) : List->CompareRows(a.Rec, b.Rec);
      return order < 0 || (order == 0 && a.Order > b.Order);
    }
  };
  // The rows of `records` (in collection order) with their keys.
  static std::vector<TRow> Rows(const THistoryListProxy& list, const std::vector<void*>& records) {
    std::vector<TRow> rows;
    rows.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) rows.push_back(Row(list, records[i], static_cast<int>(i)));
    return rows;
  }
  static TRow Row(const THistoryListProxy& list, void* rec, int order) {
    TRow row{rec, order, {}, false};
    row.Keyed = list.SortKeyOf(rec, row.Key);
    return row;
  }
  int Next = 0;  // the next record of the collection to gather
  int Reported = -1;
  std::vector<TRow> Shown;
  std::unique_ptr<TSlicedSort<TRow, TLess>> Sort;
  bool Sorting = false;  // every record gathered: the sort began
  // The sorted rows handed over a share a turn, their keys freed on the way:
  // the records the view will show.
  std::vector<TRow> Sorted;
  std::vector<void*> Shows;
};

THistoryListProxy::THistoryListProxy(QListView* view, THooks* hub)
    : THistoryProxyBase(TChangeRules::Lists, view, vmByVisit, hub),
      fControl(std::make_unique<THistoryListControl>(view, &fRows, [this](int row) { return LookOf(row); })),
      fFinder(&fRows, static_cast<IHistoryProxy*>(this)) {
  fFinder.OnFound = [this](TListFind&, int index) { SelectRow(index); };
  fControl->OnUserSelect = [this](int row) { UserSelected(row); };
  fControl->OnKey = [this](QKeyEvent* event) { return KeyPressed(event); };
  fControl->OnTip = [this](const QPoint& point, QRect& rect, std::string& text) { GetItemTip(point, rect, text); };
}

THistoryListProxy::~THistoryListProxy() { TTurnQueue::Gui().Cancel(this); }

void THistoryListProxy::ShutdownList() {
  StopRebuild();
  OnSelect = nullptr;
  OnOpen = nullptr;
  OnProgress = nullptr;
  SetOnChange(nullptr);
  fFinder.OnMatch = nullptr;
  fFinder.OnWrap = nullptr;
  DetachCollection();
}

// ---- selection and navigation ---------------------------------------------

void THistoryListProxy::GetSelection(TProxySelection& selection) {
  const int row = SelectedRow();
  if (row < 0) {
    selection.Id = -1;
    return;
  }
  const TProxySelection own = SelectionOf(fRows[row]);
  selection.Id = own.Id;
  if (SelectionHasStamp()) selection.Stamp = own.Stamp;
}

void THistoryListProxy::SetSelection(const TProxySelection& selection) {
  if (selection.Id < 0) return;
  fSelection = selection;
  const auto found = std::find_if(fRows.begin(), fRows.end(),
                                  [&](const void* rec) { return MatchesSelection(rec, selection); });
  if (found == fRows.end()) return;
  const int row = static_cast<int>(found - fRows.begin());
  fControl->SelectIndex(row);
  fSelection = SelectionOf(*found);
  RaiseSelect(RecordOf(*found));
}

void THistoryListProxy::SelectRow(int row) {
  if (row < 0 || row >= static_cast<int>(fRows.size())) return;
  fControl->SelectIndex(row);
  fSelection = SelectionOf(fRows[row]);
}

std::string THistoryListProxy::GetSelectedUrl() {
  const int row = SelectedRow();
  return row >= 0 ? UrlOf(fRows[row]) : std::string();
}

int THistoryListProxy::NeighbourRow(int delta) const {
  const int row = SelectedRow() + delta;
  return row >= 0 && row < static_cast<int>(fRows.size()) ? row : -1;
}

void THistoryListProxy::Go(int delta) {
  const int row = NeighbourRow(delta);
  if (row < 0) {
    ReportViewEnd(delta > 0 ? EndText() : StartText());
    return;
  }
  SelectRow(row);
  RaiseOpen(RecordOf(fRows[row]), nullptr);
}

void THistoryListProxy::GoNext() { Go(1); }
void THistoryListProxy::GoPrevious() { Go(-1); }

void THistoryListProxy::Hint(int delta, std::string& text) {
  text = kNoUrlHint;
  const int row = NeighbourRow(delta);
  if (row >= 0) text = "Visit " + HintNameOf(fRows[row]);
}

void THistoryListProxy::GetNextHint(std::string& text) { Hint(1, text); }
void THistoryListProxy::GetPreviousHint(std::string& text) { Hint(-1, text); }

bool THistoryListProxy::OpenSelected(void* param) {
  const int row = SelectedRow();
  if (row < 0 || !OnOpen) return false;
  RaiseOpen(RecordOf(fRows[row]), param);
  return true;
}

const void* THistoryListProxy::GetSelectedItem(int32_t& kind) {
  const int row = SelectedRow();
  kind = row >= 0 ? kSelectedItem : kSelectedNone;
  return row >= 0 ? fRows[row] : nullptr;
}

void THistoryListProxy::GetItemTip(const QPoint& point, QRect& rect, std::string& text) {
  text.clear();
  const int row = fControl->RowAt(point);
  if (row < 0 || row >= static_cast<int>(fRows.size())) return;
  text = TipOf(fRows[row]);
  const QRect rowRect = fControl->RowRect(row);
  rect.setTop(rowRect.top());
  rect.setBottom(rowRect.bottom());
  rect.setRight(ListView() ? ListView()->viewport()->width() : rowRect.right());
}

void THistoryListProxy::UserSelected(int row) {
  if (row < 0 || row >= static_cast<int>(fRows.size())) return;
  RaiseSelect(RecordOf(fRows[row]), ListView());
  fFinder.SetPosition(row);
}

bool THistoryListProxy::KeyPressed(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    const int row = SelectedRow();
    if (row >= 0) RaiseOpen(RecordOf(fRows[row]), nullptr);
    return true;
  }
  return ListKey(event);
}

// ---- rows -----------------------------------------------------------------

int THistoryListProxy::RowPosition(const void* rec) const {
  int index;
  BinarySearch(0, static_cast<int>(fRows.size()) - 1, index, [&](int i) { return CompareRows(fRows[i], rec); });
  return index;
}

bool THistoryListProxy::RemoveRow(const void* rec) {
  const auto found = std::find(fRows.begin(), fRows.end(), rec);
  if (found == fRows.end()) return false;
  fRows.erase(found);
  return true;
}

void THistoryListProxy::RowsChanged() {
  if (fNesting > 0) {
    fRowsDirty = true;
    return;
  }
  fRowsDirty = false;
  fControl->RowsChanged();
}

void THistoryListProxy::SortAtOnce(std::vector<void*>& records) const {
  // Inserting one by one puts a record before its equals: among equals the
  // later record comes first.
  std::vector<TRebuild::TRow> rows = TRebuild::Rows(*this, records);
  std::sort(rows.begin(), rows.end(), TRebuild::TLess{this});
  for (size_t i = 0; i < rows.size(); ++i) records[i] = rows[i].Rec;
}

void THistoryListProxy::ItemAdded(intptr_t data) {
  if (RestartRebuild()) return;
  auto* rec = reinterpret_cast<void*>(data);
  if (!rec || !Accepted(rec)) return;
  AddUser(UserOf(rec));
  if (!Tracks(rec)) {
    Track(rec);
    if (UserShown(UserOf(rec))) InsertRow(rec);
  }
  RowsChanged();
  RowsChangedNotify(false);
}

void THistoryListProxy::ItemDeleted(intptr_t data) {
  if (RestartRebuild()) return;
  auto* rec = reinterpret_cast<const void*>(data);
  if (!rec || !Tracks(rec)) return;
  Untrack(rec);
  RemoveRow(rec);
  RowsChanged();
  RowsChangedNotify(ChangesInsideBrackets());
}

void THistoryListProxy::ReportSelectedRow(const void* rec) {
  const int row = SelectedRow();
  if (row >= 0 && fRows[row] == rec) RaiseSelect(RecordOf(rec));
}

// ---- collection steps -----------------------------------------------------

int THistoryListProxy::SelectedRow() const {
  const int row = fControl->SelectedIndex();
  return row < static_cast<int>(fRows.size()) ? row : -1;
}

void THistoryListProxy::ClearView() {
  StopRebuild();
  if (Attaching()) {
    // Another collection: its brackets start afresh.
    fNesting = 0;
    fRowsDirty = false;
  }
  fRows.clear();
  // A long list's records are let go of over the next spare turns.
  ReleaseInTurns(std::move(fTracked));
  fTracked.clear();
  fFinder.Reset();
  RowsChanged();
  EmptyUserSet();
  RaiseOnChange();
}

void THistoryListProxy::Rebuild() {
  if (!Collection()) return;
  ClearView();
  RaiseSelect({});
  RaiseProgress(kProgressStart, kRefreshingText, 0);
  const int count = CollectionCount();
  if (count > kRebuildAtOnce) {
    // Begun on the next turn, so what asked for the rebuild is done first.
    fRebuild = std::make_unique<TRebuild>();
    TTurnQueue::Gui().Request(this, [this] { RebuildSlice(); });
    return;
  }
  // The rows are gathered in collection order and sorted once; the end of
  // the bracket and the last progress stage come also when a callback
  // throws, and the exception goes on to the caller.
  std::vector<void*> shown;
  try {
    shown.reserve(count);
    int counted = 0;
    for (int i = 0; i < count; ++i) {
      void* rec = CollectionItem(i);
      const bool accepted = Accepted(rec);
      if (accepted) {
        AddUser(UserOf(rec));
        Track(rec);
        if (UserShown(UserOf(rec))) shown.push_back(rec);
      }
      const bool counts = ProgressCountsShown() ? accepted && UserShown(UserOf(rec)) : true;
      if (counts && ++counted % kProgressEvery == 0)
        RaiseProgress(kProgressStep, {}, static_cast<int32_t>(std::lround(100.0 * i / count)));
    }
    SortAtOnce(shown);
  } catch (...) {
    fControl->RowsChanged();
    RaiseProgress(kProgressEnd, {}, 0);
    throw;
  }
  ShowRebuilt(std::move(shown), false);
}

// A long collection: gathered in collection order a share a turn, then
// sorted in steps, each turn's work within kSliceBudgetMs. A step of
// progress when the whole percent changes: each may repaint the window.
void THistoryListProxy::RebuildSlice() {
  TRebuild& build = *fRebuild;
  const int count = CollectionCount();
  QElapsedTimer clock;
  clock.start();
  const auto spent = [&] { return clock.elapsed() >= kSliceBudgetMs; };
  try {
    if (build.Next == 0) {
      // Room made at once: a vector grown by doubling copies every row
      // gathered so far (their keys cannot move) in the one turn it grows.
      fTracked.reserve(static_cast<size_t>(count));
      build.Shown.reserve(static_cast<size_t>(count));
    }
    while (build.Next < count && !spent()) {
      for (const int end = std::min(count, build.Next + 64); build.Next < end; ++build.Next) {
        void* rec = CollectionItem(build.Next);
        if (!Accepted(rec)) continue;
        AddUser(UserOf(rec));
        Track(rec);
        if (UserShown(UserOf(rec))) build.Shown.push_back(TRebuild::Row(*this, rec, build.Next));
      }
      const int32_t percent = static_cast<int32_t>(std::lround(100.0 * build.Next / count));
      if (percent != build.Reported) {
        build.Reported = percent;
        RaiseProgress(kProgressStep, {}, percent);
      }
    }
    if (build.Next >= count && !build.Sort && !build.Sorting) {
      build.Sort = std::make_unique<TSlicedSort<TRebuild::TRow, TRebuild::TLess>>(
          std::move(build.Shown), TRebuild::TLess{this}, kSortRun, kSortStep);
      build.Sorting = true;
    }
    while (build.Sort && !build.Sort->Done() && !spent()) build.Sort->Step();
  } catch (...) {
    StopRebuild();
    fControl->RowsChanged();
    throw;
  }
  if (build.Sort && build.Sort->Done()) {
    build.Sorted = build.Sort->Take();
    build.Sort.reset();
    build.Shows.reserve(build.Sorted.size());
  }
  while (build.Sorting && !build.Sort && build.Shows.size() < build.Sorted.size() && !spent()) {
    for (size_t end = std::min(build.Sorted.size(), build.Shows.size() + 1024); build.Shows.size() < end;) {
      TRebuild::TRow& row = build.Sorted[build.Shows.size()];
      row.Key.Text.reset();
      build.Shows.push_back(row.Rec);
    }
    MergeFreedBlocks();
  }
  if (!build.Sorting || build.Sort || build.Shows.size() < build.Sorted.size()) {
    TTurnQueue::Gui().Request(this, [this] { RebuildSlice(); });
    return;
  }
  ShowRebuilt(std::move(build.Shows), true);
}

void THistoryListProxy::ShowRebuilt(std::vector<void*> rows, bool sliced) {
  fRebuild.reset();
  fRows = std::move(rows);
  fControl->RowsChanged();
  RaiseProgress(kProgressEnd, {}, 0);
  fRowsDirty = false;
  // A selection asked for while the rows were gathered; one the user made
  // meanwhile stays.
  if (sliced && SelectedRow() < 0) SelectRemembered();
  RaiseOnChange();
}

void THistoryListProxy::StopRebuild() {
  if (!fRebuild) return;
  TTurnQueue::Gui().Cancel(this);
  fRebuild.reset();
  RaiseProgress(kProgressEnd, {}, 0);
}

bool THistoryListProxy::RestartRebuild() {
  if (!fRebuild) return false;
  Rebuild();
  return true;
}

void THistoryListProxy::BeginUpdate() { ++fNesting; }

void THistoryListProxy::EndUpdate() {
  if (fNesting == 0) return;  // an end without its begin
  if (--fNesting > 0) return;
  if (fRowsDirty) RowsChanged();
  RaiseOnChange();
}

void THistoryListProxy::ApplyFontSize(int32_t size) {
  fControl->SetRowHeight(ListRowHeight(size));
  fControl->SetFontPoints(ListFontPoints(size));
}
