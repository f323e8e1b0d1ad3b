// TAdminListSort: keeps the rows of one of the administration window's lists
// ordered by their first column without regard to case, in a direction the
// window holds. Its adapters add and re-add rows at the end; those are put
// in place once, when the event loop next turns: a few are taken out and
// put back where they belong among the others, which stay in order, and a
// burst of thousands of changes costs one sort. A click on the first
// column's header re-sorts (toggling the direction when the list owns it);
// other columns sort nothing.
//
// Sorting keeps the current and selected rows and tells nobody: to the
// list's selection handlers the rows never left. GUI thread only.
#pragma once

#include <QObject>
#include <unordered_set>

class QTreeWidget;
class QTreeWidgetItem;

class TAdminListSort : public QObject {
 public:
  // `ascending` is the window's direction byte; `toggles`: a first-column
  // click flips it.
  TAdminListSort(QTreeWidget* view, bool& ascending, bool toggles);
  ~TAdminListSort() override;

  void Sort();
  // A sort is queued for the next turn of the event loop.
  bool Queued() const { return fQueued; }

 private:
  void Queue();
  void HeaderClicked(int column);
  // The rows from `first` to `last` were added or changed (or go: `gone`).
  void Mark(int first, int last, bool gone);
  // Takes the changed rows out and puts each in its place.
  void PlaceChanged();
  void SortAll();
  // The rows are in the list's order already.
  bool InOrder() const;
  bool Before(const QString& key, QTreeWidgetItem* row) const;

  QTreeWidget* fView;
  std::unordered_set<QTreeWidgetItem*> fChanged;  // rows out of place since the last sort
  bool& fAscending;
  bool fToggles;
  bool fSorting = false;
  bool fQueued = false;
};
