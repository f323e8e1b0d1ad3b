// The Qt side of the history lists: a flat model whose rows are the record
// pointers an adapter keeps, a delegate that paints a row as the lists show
// it, and the control glue that puts both on a QListView and reports what
// the user does there.
//
// The list behaves like a virtual list box: the adapter changes its row
// array and then says "rows changed" (a model reset); the selected index is
// an index, kept across such a change while it is still a row, so the
// adapter decides what a changed row under the selection means.
//
// Row painting: the icon of the shared project image list at the row's left
// (with the state image as overlay 3 when there is one), the text 18 pixels
// further, elided at its end, "&" shown as written. A row marked "same site
// as the row above" is painted in the disabled text colour unless selected.
//
// GUI thread only. The view is not owned; the control hands it back with the
// model and delegate it had.
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QListView>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;

constexpr int kStateOverlay = 3;  // the overlay slot the state image takes while a row paints
constexpr int kListTextOffset = 18;

// What one row shows.
struct THistoryRowLook {
  std::string Text;
  int32_t Image = -1;
  int32_t StateImage = -1;  // -1: no overlay
  bool SameSiteAsAbove = false;
};

class THistoryListModel : public QAbstractListModel {
 public:
  enum Role { ImageRole = Qt::UserRole + 1, StateImageRole, SameSiteRole, RecordRole };
  using TLookFn = std::function<THistoryRowLook(int row)>;

  THistoryListModel(const std::vector<void*>* rows, TLookFn look, QObject* parent = nullptr);

  // The row count is taken here, as a list box's item count is set.
  void RowsChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const std::vector<void*>* fRows;
  TLookFn fLook;
  int fCount = 0;
};

class THistoryListDelegate : public QStyledItemDelegate {
 public:
  explicit THistoryListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void SetRowHeight(int height) { fRowHeight = height; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int fRowHeight = 17;
};

class THistoryListControl : public QObject {
 public:
  THistoryListControl(QListView* view, const std::vector<void*>* rows, THistoryListModel::TLookFn look);
  ~THistoryListControl() override;

  QListView* View() const { return fView; }
  THistoryListModel* Model() const { return fModel; }

  // After the adapter changed its rows: the new count, a repaint, and the
  // selected index kept while it is still a row.
  void RowsChanged();
  int SelectedIndex() const { return fSelected; }
  // Selects a row (-1: none) without reporting it as the user's choice,
  // scrolled into view when asked.
  void SelectIndex(int row, bool scroll = true);
  void SetRowHeight(int pixels);
  void SetFontPoints(int points);
  // The row at a point of the viewport, -1 past the last row; the rectangle
  // of a row in viewport coordinates.
  int RowAt(const QPoint& point) const;
  QRect RowRect(int row) const;

  // The user selected a row (a click or a key moving the selection).
  std::function<void(int row)> OnUserSelect;
  // A key reached the list; true when taken.
  std::function<bool(QKeyEvent* event)> OnKey;
  // The tip of the row under a viewport point: text (empty: none) and its rectangle.
  std::function<void(const QPoint& point, QRect& rect, std::string& text)> OnTip;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectionChanged();

  QPointer<QListView> fView;  // may go before the adapter that drives it
  THistoryListModel* fModel;
  THistoryListDelegate* fDelegate;
  QPointer<QAbstractItemModel> fOldModel;
  QPointer<QAbstractItemDelegate> fOldDelegate;
  int fSelected = -1;
  bool fSelecting = false;  // our own selection change, not the user's
};
