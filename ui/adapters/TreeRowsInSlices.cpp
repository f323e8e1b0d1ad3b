/*
 * Makes rows from ids under a time budget, sorts them if the view shows an order, and gives them
 * to the view in one call. A long list runs through Slice, which asks for its own next turn until
 * the rows are made and sorted, then queues HandOver. All turns are asked for under the filler's
 * address, so one Cancel drops whichever stage waits. Until the hand-over fMade owns the rows;
 * fSort only points at them.
 */
#include "ui/adapters/TreeRowsInSlices.h"

#include <QElapsedTimer>
#include <QHeaderView>

#include <utility>

#include "ui/adapters/SlicedSort.h"
#include "ui/adapters/TurnQueue.h"

bool TTreeRowsInSlices::TOrder::operator()(const TKeyed& a, const TKeyed& b) const {
  const int order = Ascending ? a.Key.compare(b.Key) : b.Key.compare(a.Key);
  // Equal captions fall back to the order made in both directions: rows 0 and 1 named alike stay
  // 0, 1 when descending too, since only the keys swap sides.
  return order != 0 ? order < 0 : a.At < b.At;
}

class TTreeRowsInSlices::TSort : public TSlicedSort<TKeyed, TOrder> {
 public:
  using TSlicedSort::TSlicedSort;
};

namespace {

// The first column's order the view shows, if any.
bool ShownOrder(QTreeWidget* view, bool& ascending) {
  const QHeaderView* header = view->header();
  if (!header->isSortIndicatorShown() || header->sortIndicatorSection() != 0) return false;
  ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
  return true;
}

}  // namespace

TTreeRowsInSlices::TTreeRowsInSlices(QTreeWidget* view, TMake make, TDone done)
    : fView(view), fMake(std::move(make)), fDone(std::move(done)) {}

TTreeRowsInSlices::~TTreeRowsInSlices() { Cancel(); }

void TTreeRowsInSlices::Start(std::vector<int32_t> ids) {
  Cancel();
  fIds = std::move(ids);
  fNext = 0;
  fRunning = true;
  if (fIds.size() <= AtOnce) {
    // A short list calls fDone before Start returns, and skips keys and sort because Cancel left
    // fKeyed false.
    MakeSome(fIds.size());
    HandOver();
    return;
  }
  bool ascending = true;
  fKeyed = fView && ShownOrder(fView, ascending);
  if (fKeyed) fKeys.reserve(fIds.size());
  TTurnQueue::Gui().Request(this, [this] { Slice(); });
}

bool TTreeRowsInSlices::Touch(int32_t id) {
  if (!fRunning) return false;
  if (fTouchedSet.insert(id).second) fTouched.push_back(id);
  return true;
}

void TTreeRowsInSlices::Cancel() {
  TTurnQueue::Gui().Cancel(this);
  fSort.reset();
  qDeleteAll(fMade);
  fMade.clear();
  fKeys.clear();
  fKeyed = false;
  fIds.clear();
  fTouched.clear();
  fTouchedSet.clear();
  fRunning = false;
}

void TTreeRowsInSlices::MakeSome(size_t count) {
  for (const size_t end = std::min(fIds.size(), fNext + count); fNext < end; ++fNext)
    if (QTreeWidgetItem* row = fMake(fIds[fNext])) {
      fMade.append(row);
      // Pushed only for a row that exists, so fKeys[i] stays the caption of fMade[i] when fMake
      // returns null.
      if (fKeyed) fKeys.push_back(row->text(0).toCaseFolded());
    }
}

bool TTreeRowsInSlices::StartSort() {
  bool ascending = true;
  // The direction is read anew, so a change since Start counts; an order first shown after Start
  // has no keys and is not applied here.
  if (!fKeyed || !fView || !ShownOrder(fView, ascending)) return false;
  std::vector<TKeyed> keyed;
  keyed.reserve(static_cast<size_t>(fMade.size()));
  for (int i = 0; i < fMade.size(); ++i) keyed.push_back({std::move(fKeys[static_cast<size_t>(i)]), i, fMade[i]});
  fKeys.clear();
  fSort = std::make_unique<TSort>(std::move(keyed), TOrder{ascending});
  return true;
}

void TTreeRowsInSlices::Slice() {
  QElapsedTimer clock;
  clock.start();
  // A few rows between looks at the clock: one row costs some microseconds.
  while (fNext < fIds.size() && clock.elapsed() < kSliceBudgetMs) MakeSome(32);
  if (fNext < fIds.size()) {
    TTurnQueue::Gui().Request(this, [this] { Slice(); });
    return;
  }
  if (!fSort && StartSort()) {
    TTurnQueue::Gui().Request(this, [this] { Slice(); });
    return;
  }
  if (fSort) {
    while (!fSort->Done() && clock.elapsed() < kSliceBudgetMs) fSort->Step();
    if (!fSort->Done()) {
      TTurnQueue::Gui().Request(this, [this] { Slice(); });
      return;
    }
    const std::vector<TKeyed> sorted = fSort->Take();
    fSort.reset();
    for (size_t i = 0; i < sorted.size(); ++i) fMade[static_cast<int>(i)] = sorted[i].Row;
  }
  // The hand-over gets a turn of its own.
  TTurnQueue::Gui().Request(this, [this] { HandOver(); });
}

void TTreeRowsInSlices::HandOver() {
  // The members are emptied before the view or fDone is called, so fDone may call Start again, and
  // Touch already returns false in it.
  const QList<QTreeWidgetItem*> rows = std::exchange(fMade, {});
  std::vector<int32_t> touched = std::exchange(fTouched, {});
  fTouchedSet.clear();
  fIds.clear();
  fKeys.clear();
  fKeyed = false;
  fRunning = false;
  if (!fView) {
    qDeleteAll(rows);
    return;
  }
  fView->addTopLevelItems(rows);
  if (fDone) fDone(touched);
}
