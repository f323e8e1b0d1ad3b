#include "workspace/HistoryListProxy.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "core/BinarySearch.h"

namespace {
constexpr const char* kNoUrlHint = "[no URL available]";
constexpr const char* kRefreshingText = "Refreshing folders...";
constexpr int kProgressEvery = 10;
}  // namespace

THistoryListProxy::THistoryListProxy(QListView* view, THooks* hub)
    : THistoryProxyBase(TChangeRules::Lists, view, vmByVisit, hub),
      fControl(std::make_unique<THistoryListControl>(view, &fRows, [this](int row) { return LookOf(row); })),
      fFinder(&fRows, static_cast<IHistoryProxy*>(this)) {
  fFinder.OnFound = [this](TListFind&, int index) { SelectRow(index); };
  fControl->OnUserSelect = [this](int row) { UserSelected(row); };
  fControl->OnKey = [this](QKeyEvent* event) { return KeyPressed(event); };
  fControl->OnTip = [this](const QPoint& point, QRect& rect, std::string& text) { GetItemTip(point, rect, text); };
}

THistoryListProxy::~THistoryListProxy() = default;

void THistoryListProxy::ShutdownList() {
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
  // later record comes first, which a stable sort of the reversed list gives.
  std::reverse(records.begin(), records.end());
  std::stable_sort(records.begin(), records.end(),
                   [this](const void* a, const void* b) { return CompareRows(a, b) < 0; });
}

void THistoryListProxy::ItemAdded(intptr_t data) {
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
  if (Attaching()) {
    // Another collection: its brackets start afresh.
    fNesting = 0;
    fRowsDirty = false;
  }
  fRows.clear();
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
  // The rows are gathered in collection order and sorted once; the end of
  // the bracket and the last progress stage come also when a callback
  // throws, and the exception goes on to the caller.
  const auto finish = [this] {
    fControl->RowsChanged();
    RaiseProgress(kProgressEnd, {}, 0);
  };
  try {
    const int count = CollectionCount();
    std::vector<void*> shown;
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
    fRows = std::move(shown);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  fRowsDirty = false;
  RaiseOnChange();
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
