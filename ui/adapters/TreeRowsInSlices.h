// TTreeRowsInSlices: makes the rows of a long list for a QTreeWidget a
// slice per turn of the GUI thread's turn queue (about 5 ms each), off the
// view, and hands them to the view's top level in one call once all are
// made. Making 10,000 rows at once stands the GUI thread still for tens of
// milliseconds; adding them made costs a few. A short list is made and
// handed over at once, as before.
//
// A long list whose view shows a sort indicator on its first column is put
// in that order (case-folded captions, equal ones in the order made) in
// slices too before the hand-over: the list's sort then finds it in order
// and has nothing to do, where sorting 10,000 rows at once stands the loop
// still.
//
// A record that comes, changes or goes while the rows are made is noted
// (Touch) and given back after the hand-over, for the owner to place as any
// later change; so news never wait for, nor restart, a long fill.
//
// The owner's `make(id)` builds the row of a record (null: no row; the owner
// may note the row as its own); `done(touched)` runs after the hand-over.
// Cancel (or the filler's end) deletes the rows made but not handed over.
// GUI thread only; the view is not owned.
#pragma once

#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TTreeRowsInSlices {
 public:
  using TMake = std::function<QTreeWidgetItem*(int32_t id)>;
  using TDone = std::function<void(const std::vector<int32_t>& touched)>;

  // Lists of at most this many records are made in one go (AtOnce; a test
  // lowers it to have a few records made in slices).
  static constexpr size_t kAtOnce = 400;
  static inline size_t AtOnce = kAtOnce;
  static constexpr int kSliceBudgetMs = 5;

  TTreeRowsInSlices(QTreeWidget* view, TMake make, TDone done);
  ~TTreeRowsInSlices();
  TTreeRowsInSlices(const TTreeRowsInSlices&) = delete;
  TTreeRowsInSlices& operator=(const TTreeRowsInSlices&) = delete;

  // Makes the rows of `ids` in their order (a fill already running is
  // dropped first).
  void Start(std::vector<int32_t> ids);
  // A record changed: noted while the rows are made (true: the owner leaves
  // its row until the hand-over), nothing otherwise (false).
  bool Touch(int32_t id);
  void Cancel();
  bool Running() const { return fRunning; }

 private:
  struct TKeyed {
    QString Key;
    int At;
    QTreeWidgetItem* Row;
  };
  struct TOrder {
    bool Ascending;
    bool operator()(const TKeyed& a, const TKeyed& b) const;
  };
  class TSort;

  void Slice();
  void MakeSome(size_t count);
  // Starts putting the made rows in the view's order; false: it shows none.
  bool StartSort();
  void HandOver();

  QPointer<QTreeWidget> fView;
  TMake fMake;
  TDone fDone;
  bool fRunning = false;
  std::vector<int32_t> fIds;
  size_t fNext = 0;
  QList<QTreeWidgetItem*> fMade;
  // The made rows' folded captions, while the view shows an order.
  bool fKeyed = false;
  std::vector<QString> fKeys;
  std::unique_ptr<TSort> fSort;
  std::vector<int32_t> fTouched;
  std::unordered_set<int32_t> fTouchedSet;
};
