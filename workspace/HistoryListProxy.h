// The mechanics both history lists share (navigation entries and
// bookmarks): a flat list of rows sorted by the sort mode, the records the
// adapter knows, a find cursor, the remembered selection, rebuild with
// progress, update brackets, navigation with its end report, hints and tips.
//
// Invariants:
//   - Rows holds the shown records in display order; every row is tracked,
//     and every tracked record is one the collection holds (the adapter
//     forgets a record on its delete event, before the collection frees it);
//   - a record enters Rows at the lower bound of its sort key (BinarySearch),
//     so it goes before the rows that compare equal; a rebuild sorts at once
//     into the same order (among equals, the later record first);
//   - the selected index is an index: it stays while it is a row.
//
// A rebuild of more than kRebuildAtOnce records goes on in slices on the
// GUI thread's turn queue (gathering, then a sliced merge sort), each well
// within one frame of the screen; the rows show once it is done. A change
// of the collection meanwhile starts it again.
//
// Each list gives its records' acceptance, user, sort compare, look, tip and
// texts through the virtual steps below. GUI thread only.
#pragma once

#include <QCollator>
#include <QListView>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/adapters/OListFind.h"
#include "workspace/HistoryListModel.h"
#include "workspace/HistoryProxyBase.h"

class THistoryListProxy : public THistoryProxyBase {
 public:
  // Rebuilds of up to this many records run at once; longer ones in slices
  // of about SliceBudgetMs.
  static constexpr int kRebuildAtOnce = 5000;
  static constexpr int kSliceBudgetMs = 5;

  THistoryListProxy(QListView* view, THooks* hub);
  ~THistoryListProxy() override;

  // --- IHistoryProxy, as both lists do it
  void GetSelection(TProxySelection& selection) override;
  void SetSelection(const TProxySelection& selection) override;
  std::string GetSelectedUrl() override;
  int32_t GetCount() override { return static_cast<int32_t>(fRows.size()); }
  void GoNext() override;
  void GoPrevious() override;
  void GetNextHint(std::string& text) override;
  void GetPreviousHint(std::string& text) override;
  bool FindNext() override { return fFinder.FindNext(); }
  bool FindPrevious() override { return fFinder.FindPrevious(); }
  bool OpenSelected(void* param) override;
  const void* GetSelectedItem(int32_t& kind) override;
  void GetItemTip(const QPoint& point, QRect& rect, std::string& text) override;

  // The window's match test and wrap question of the find cursor; the
  // question names the adapter by its IHistoryProxy pointer.
  void SetOnFindMatch(TListFind::TMatchFn handler) { fFinder.OnMatch = std::move(handler); }
  void SetOnFindWrap(TListFind::TWrapFn handler) { fFinder.OnWrap = std::move(handler); }

  const std::vector<void*>& Rows() const { return fRows; }
  // The selected row, -1 for none.
  int SelectedIndex() const { return SelectedRow(); }
  QListView* ListView() const { return fControl->View(); }
  THistoryListControl& Control() { return *fControl; }

 protected:
  // --- what a list says about its records
  virtual bool Accepted(const void* rec) = 0;
  virtual int32_t UserOf(const void* rec) const = 0;
  // Row minus key in the current sort mode (negative: the row sorts first).
  virtual int CompareRows(const void* row, const void* key) const = 0;
  // What a rebuild sorts a record by, made once per record where comparing
  // records would collate texts again at every comparison: a number, then
  // a collated text. False when the current sort mode has no such key (the
  // rebuild then compares with CompareRows).
  struct TSortKey {
    double Number = 0;
    std::optional<QCollatorSortKey> Text;
  };
  virtual bool SortKeyOf(const void* rec, TSortKey& key) const { return false; }
  // Two keys in the order CompareRows gives their records.
  virtual int CompareSortKeys(const TSortKey& a, const TSortKey& b) const { return 0; }
  // Puts the records (in collection order) into display order at once, as
  // inserting them one by one would: among equals the later record first.
  void SortAtOnce(std::vector<void*>& records) const;
  virtual TProxyRecord RecordOf(const void* rec) const = 0;
  virtual bool MatchesSelection(const void* rec, const TProxySelection& selection) const = 0;
  virtual TProxySelection SelectionOf(const void* rec) const = 0;
  // Whether GetSelection writes the stamp as well as the id.
  virtual bool SelectionHasStamp() const { return false; }
  virtual std::string UrlOf(const void* rec) const = 0;
  virtual std::string HintNameOf(const void* rec) const = 0;
  virtual std::string TipOf(const void* rec) const = 0;
  virtual THistoryRowLook LookOf(int row) const = 0;
  virtual std::string EndText() const = 0;
  virtual std::string StartText() const = 0;
  // Keys beyond Enter (the bookmark list's Delete); true when taken.
  virtual bool ListKey(QKeyEvent* event) { return false; }
  // The attached collection's records, in collection order.
  virtual int CollectionCount() const = 0;
  virtual void* CollectionItem(int index) const = 0;
  // Whether deletions (and updates) tell the window also inside a bracket.
  virtual bool ChangesInsideBrackets() const { return false; }
  // Progress of a rebuild counts the records shown (true) or every record
  // of the collection (false).
  virtual bool ProgressCountsShown() const { return true; }

  // --- shared steps
  void ClearView() override;
  void Rebuild() override;
  void Loaded() override { Rebuild(); }
  void SelectRemembered() override { SetSelection(fSelection); }
  void BeginUpdate() override;
  void EndUpdate() override;
  void ApplyFontSize(int32_t size) override;
  // Add and delete as both lists do them; each list updates its own way.
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;

  bool Tracks(const void* rec) const { return fTracked.count(rec) != 0; }
  void Track(const void* rec) { fTracked.insert(rec); }
  void Untrack(const void* rec) { fTracked.erase(rec); }
  // The sorted place of a record among the rows.
  int RowPosition(const void* rec) const;
  void InsertRow(void* rec) { fRows.insert(fRows.begin() + RowPosition(rec), rec); }
  bool RemoveRow(const void* rec);
  // Item count and repaint; inside a bracket, once at its end.
  void RowsChanged();
  // Inside the collection's update brackets.
  bool InBracket() const { return fNesting > 0; }
  // OnChange after a change of the rows: outside brackets, or always.
  void RowsChangedNotify(bool always) {
    if (always || !InBracket()) RaiseOnChange();
  }
  // OnSelect when the row at the selected index now shows the record.
  void ReportSelectedRow(const void* rec);
  // Selects a row and remembers it (the finder's found step).
  void SelectRow(int row);
  // For destructors: no event reaches the owner any more, the collection
  // is let go while the list's own steps still exist.
  void ShutdownList();
  // A change of the collection while a sliced rebuild runs: the rebuild
  // starts again, and the change needs nothing more (true).
  bool RestartRebuild();

 private:
  int SelectedRow() const;
  // The row a step goes to: selected index plus delta; -1 when there is none.
  int NeighbourRow(int delta) const;
  void Go(int delta);
  void Hint(int delta, std::string& text);
  void UserSelected(int row);
  bool KeyPressed(QKeyEvent* event);
  // The sliced rebuild: one turn's share, and its end.
  struct TRebuild;
  void RebuildSlice();
  void StopRebuild();
  void ShowRebuilt(std::vector<void*> rows, bool sliced);

  std::unique_ptr<TRebuild> fRebuild;
  std::vector<void*> fRows;
  std::unordered_set<const void*> fTracked;
  std::unique_ptr<THistoryListControl> fControl;
  TListFind fFinder;
  int fNesting = 0;
  bool fRowsDirty = false;
};
