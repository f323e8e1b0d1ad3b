#include "ui/adapters/TreeRowsInSlices.h"

#include <QElapsedTimer>

#include <utility>

#include "ui/adapters/TurnQueue.h"

TTreeRowsInSlices::TTreeRowsInSlices(QTreeWidget* view, TMake make, TDone done)
    : fView(view), fMake(std::move(make)), fDone(std::move(done)) {}

TTreeRowsInSlices::~TTreeRowsInSlices() { Cancel(); }

void TTreeRowsInSlices::Start(std::vector<int32_t> ids) {
  Cancel();
  fIds = std::move(ids);
  fNext = 0;
  fRunning = true;
  if (fIds.size() <= kAtOnce) {
    MakeSome(fIds.size());
    HandOver();
    return;
  }
  TTurnQueue::Gui().Request(this, [this] { Slice(); });
}

bool TTreeRowsInSlices::Touch(int32_t id) {
  if (!fRunning) return false;
  if (fTouchedSet.insert(id).second) fTouched.push_back(id);
  return true;
}

void TTreeRowsInSlices::Cancel() {
  TTurnQueue::Gui().Cancel(this);
  qDeleteAll(fMade);
  fMade.clear();
  fIds.clear();
  fTouched.clear();
  fTouchedSet.clear();
  fRunning = false;
}

void TTreeRowsInSlices::MakeSome(size_t count) {
  for (const size_t end = std::min(fIds.size(), fNext + count); fNext < end; ++fNext)
    if (QTreeWidgetItem* row = fMake(fIds[fNext])) fMade.append(row);
}

void TTreeRowsInSlices::Slice() {
  QElapsedTimer clock;
  clock.start();
  // A few rows between looks at the clock: one row costs some microseconds.
  while (fNext < fIds.size() && clock.elapsed() < kSliceBudgetMs) MakeSome(64);
  if (fNext < fIds.size()) {
    TTurnQueue::Gui().Request(this, [this] { Slice(); });
    return;
  }
  // The hand-over gets a turn of its own.
  TTurnQueue::Gui().Request(this, [this] { HandOver(); });
}

void TTreeRowsInSlices::HandOver() {
  const QList<QTreeWidgetItem*> rows = std::exchange(fMade, {});
  std::vector<int32_t> touched = std::exchange(fTouched, {});
  fTouchedSet.clear();
  fIds.clear();
  fRunning = false;
  if (!fView) {
    qDeleteAll(rows);
    return;
  }
  fView->addTopLevelItems(rows);
  if (fDone) fDone(touched);
}
