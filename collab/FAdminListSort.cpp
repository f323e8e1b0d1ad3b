#include "collab/FAdminListSort.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>
#include <vector>

TAdminListSort::TAdminListSort(QTreeWidget* view, bool& ascending, bool toggles)
    : QObject(view), fView(view), fAscending(ascending), fToggles(toggles) {
  fView->setSortingEnabled(false);
  fView->header()->setSectionsClickable(true);
  fView->header()->setSortIndicatorShown(true);
  connect(fView->header(), &QHeaderView::sectionClicked, this, &TAdminListSort::HeaderClicked);
  connect(fView->model(), &QAbstractItemModel::rowsInserted, this, [this] { Queue(); });
  connect(fView->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            if (from.column() == 0) Queue();
          });
  Sort();
}

void TAdminListSort::Queue() {
  if (fSorting || fQueued) return;
  fQueued = true;
  QTimer::singleShot(0, this, [this] {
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

void TAdminListSort::Sort() {
  fQueued = false;
  fSorting = true;
  QTreeWidgetItem* current = fView->currentItem();
  const QList<QTreeWidgetItem*> selected = fView->selectedItems();
  {
    const QSignalBlocker viewSignals(fView);
    const QSignalBlocker selectionSignals(fView->selectionModel());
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
    if (current) fView->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);
  }
  fView->header()->setSortIndicator(0, fAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  fView->viewport()->update();
  fSorting = false;
}
