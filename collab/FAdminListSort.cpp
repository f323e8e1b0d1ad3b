#include "collab/FAdminListSort.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "ui/adapters/TurnQueue.h"

TAdminListSort::TAdminListSort(QTreeWidget* view, bool& ascending, bool toggles)
    : QObject(view), fView(view), fAscending(ascending), fToggles(toggles) {
  fView->setSortingEnabled(false);
  fView->header()->setSectionsClickable(true);
  fView->header()->setSortIndicatorShown(true);
  connect(fView->header(), &QHeaderView::sectionClicked, this, &TAdminListSort::HeaderClicked);
  connect(fView->model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid()) Mark(first, last, false);
          });
  connect(fView->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid()) Mark(first, last, true);
          });
  // A cleared list (a reset) holds none of the rows noted.
  connect(fView->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { fChanged.clear(); });
  connect(fView->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            if (from.column() == 0 && !from.parent().isValid()) Mark(from.row(), to.row(), false);
          });
  Sort();
}

TAdminListSort::~TAdminListSort() { TTurnQueue::Gui().Cancel(this); }

void TAdminListSort::Mark(int first, int last, bool gone) {
  if (fSorting) return;
  for (int row = first; row <= last; ++row) {
    QTreeWidgetItem* item = fView->topLevelItem(row);
    if (gone) fChanged.erase(item);
    else if (item) fChanged.insert(item);
  }
  if (!gone) Queue();
}

void TAdminListSort::Queue() {
  if (fSorting || fQueued) return;
  fQueued = true;
  // On the turn queue: the window's lists sort in turns of their own, not
  // all in one.
  TTurnQueue::Gui().Request(this, [this] {
    if (fQueued) Sort();
  });
}

void TAdminListSort::HeaderClicked(int column) {
  if (column == 0) {
    if (fToggles) fAscending = !fAscending;
    Sort();
  } else {
    // The header moved its indicator to the clicked column: it goes back.
    fView->header()->setSortIndicator(0, fAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

bool TAdminListSort::Before(const QString& key, QTreeWidgetItem* row) const {
  const int order = key.compare(row->text(0).toCaseFolded());
  return fAscending ? order < 0 : order > 0;
}

void TAdminListSort::PlaceChanged() {
  std::vector<int> at;
  at.reserve(fChanged.size());
  for (QTreeWidgetItem* row : fChanged) at.push_back(fView->indexOfTopLevelItem(row));
  fChanged.clear();
  std::sort(at.begin(), at.end(), std::greater<int>());
  std::vector<QTreeWidgetItem*> taken;
  for (int index : at)
    if (index >= 0) taken.push_back(fView->takeTopLevelItem(index));
  // The others are in order: each taken row goes after its equals, as a
  // stable sort of the rows added at the end would put it.
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    const QString key = (*it)->text(0).toCaseFolded();
    int low = 0, high = fView->topLevelItemCount();
    while (low < high) {
      const int middle = (low + high) / 2;
      if (Before(key, fView->topLevelItem(middle))) high = middle;
      else low = middle + 1;
    }
    fView->insertTopLevelItem(low, *it);
  }
}

bool TAdminListSort::InOrder() const {
  QString before;
  for (int i = 0; i < fView->topLevelItemCount(); ++i) {
    QString key = fView->topLevelItem(i)->text(0).toCaseFolded();
    if (i > 0) {
      const int order = before.compare(key);
      if (fAscending ? order > 0 : order < 0) return false;
    }
    before = std::move(key);
  }
  return true;
}

void TAdminListSort::SortAll() {
  fChanged.clear();
  // Rows handed over in order (a long fill puts them so) stay as they are.
  if (InOrder()) return;
  const QList<QTreeWidgetItem*> taken = fView->invisibleRootItem()->takeChildren();
  // Each caption folded once, not once a comparison.
  std::vector<std::pair<QString, QTreeWidgetItem*>> keyed;
  keyed.reserve(taken.size());
  for (QTreeWidgetItem* row : taken) keyed.emplace_back(row->text(0).toCaseFolded(), row);
  const bool ascending = fAscending;
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    const int order = a.first.compare(b.first);
    return ascending ? order < 0 : order > 0;
  });
  QList<QTreeWidgetItem*> rows;
  rows.reserve(taken.size());
  for (const auto& entry : keyed) rows.append(entry.second);
  fView->addTopLevelItems(rows);
}

void TAdminListSort::Sort() {
  fQueued = false;
  fSorting = true;
  QTreeWidgetItem* current = fView->currentItem();
  const QList<QTreeWidgetItem*> selected = fView->selectedItems();
  {
    const QSignalBlocker viewSignals(fView);
    const QSignalBlocker selectionSignals(fView->selectionModel());
    // A few rows out of place among many: each goes to its place.
    if (!fChanged.empty() && fChanged.size() * 8 < static_cast<size_t>(fView->topLevelItemCount()))
      PlaceChanged();
    else
      SortAll();
    if (current) fView->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);
  }
  fView->header()->setSortIndicator(0, fAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  fView->viewport()->update();
  fSorting = false;
}
