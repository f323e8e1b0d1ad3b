#include "workspace/HistoryListModel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "ui/pictures/images.h"

// ---- model ----------------------------------------------------------------

THistoryListModel::THistoryListModel(const std::vector<void*>* rows, TLookFn look, QObject* parent)
    : QAbstractListModel(parent), fRows(rows), fLook(std::move(look)) {}

void THistoryListModel::RowsChanged() {
  beginResetModel();
  fCount = fRows ? static_cast<int>(fRows->size()) : 0;
  endResetModel();
}

int THistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fCount; }

QVariant THistoryListModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  // The rows may change between two resets (inside an update bracket): a
  // row that is gone shows nothing.
  if (!index.isValid() || !fRows || row < 0 || row >= static_cast<int>(fRows->size()) || !fLook) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(fLook(row).Text);
    case ImageRole:
      return fLook(row).Image;
    case StateImageRole:
      return fLook(row).StateImage;
    case SameSiteRole:
      return fLook(row).SameSiteAsAbove;
    case RecordRole:
      return QVariant::fromValue(static_cast<void*>((*fRows)[row]));
    default:
      return {};
  }
}

Qt::ItemFlags THistoryListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- delegate -------------------------------------------------------------

void THistoryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  if (!index.data(THistoryListModel::RecordRole).isValid()) return;
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& palette = option.palette;
  painter->save();
  if (selected) painter->fillRect(option.rect, palette.brush(QPalette::Active, QPalette::Highlight));

  // The state image is set as overlay 3 of the shared list just before the
  // icon is drawn, as every view that shows bookmark states does.
  TImageList& images = ProjectImages();
  const int state = index.data(THistoryListModel::StateImageRole).toInt();
  int overlay = 0;
  if (state >= 0 && images.SetOverlay(state, kStateOverlay)) overlay = kStateOverlay;
  images.Draw(*painter, option.rect.left(), option.rect.top(), index.data(THistoryListModel::ImageRole).toInt(),
              overlay);

  QColor colour = palette.color(QPalette::Active, QPalette::Text);
  if (selected)
    colour = palette.color(QPalette::Active, QPalette::HighlightedText);
  else if (index.data(THistoryListModel::SameSiteRole).toBool())
    colour = palette.color(QPalette::Disabled, QPalette::Text);
  painter->setPen(colour);
  painter->setFont(option.font);
  const QRect textRect = option.rect.adjusted(kListTextOffset, 0, 0, 0);
  const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                     textRect.width());
  // Plain text: no "&" mnemonic.
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

// Only the height is the row's own: the view stretches a row to its width,
// as a list box does, so a row measured once (uniform sizes) never keeps an
// old width and the list never scrolls sideways.
QSize THistoryListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {kListTextOffset, fRowHeight};
}

// ---- control --------------------------------------------------------------

THistoryListControl::THistoryListControl(QListView* view, const std::vector<void*>* rows,
                                         THistoryListModel::TLookFn look)
    : fView(view),
      fModel(new THistoryListModel(rows, std::move(look), this)),
      fDelegate(new THistoryListDelegate(this)),
      fOldModel(view->model()),
      fOldDelegate(view->itemDelegate()) {
  fView->setModel(fModel);
  fView->setItemDelegate(fDelegate);
  fView->setUniformItemSizes(true);
  fView->setSelectionMode(QAbstractItemView::SingleSelection);
  fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // no smooth scrolling
  fView->installEventFilter(this);
  fView->viewport()->installEventFilter(this);
  // The selection, not the current item: a view that takes the focus makes
  // its first row current without selecting it.
  connect(fView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection&, const QItemSelection&) { SelectionChanged(); });
  SetRowHeight(17);
}

THistoryListControl::~THistoryListControl() {
  if (!fView) return;
  fView->removeEventFilter(this);
  fView->viewport()->removeEventFilter(this);
  fView->setItemDelegate(fOldDelegate);
  // The view made a selection model for ours and keeps it past setModel.
  QItemSelectionModel* ours = fView->selectionModel();
  fView->setModel(fOldModel);
  if (ours && ours != fView->selectionModel()) delete ours;
}

void THistoryListControl::RowsChanged() {
  // A change of the rows leaves the list where the user scrolled it.
  const int keep = fSelected;
  const int scrolled = fView ? fView->verticalScrollBar()->value() : 0;
  fModel->RowsChanged();
  SelectIndex(keep < fModel->rowCount() ? keep : -1, false);
  if (fView) {
    fView->doItemsLayout();  // the scroll range of the new count
    fView->verticalScrollBar()->setValue(scrolled);
  }
}

void THistoryListControl::SelectIndex(int row, bool scroll) {
  if (row < 0 || row >= fModel->rowCount()) row = -1;
  fSelected = row;
  if (!fView) return;
  fSelecting = true;
  QItemSelectionModel* selection = fView->selectionModel();
  if (row < 0) {
    selection->clear();
  } else {
    const QModelIndex index = fModel->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (scroll) fView->scrollTo(index);
  }
  fSelecting = false;
}

void THistoryListControl::SelectionChanged() {
  if (fSelecting || !fView) return;
  const QModelIndexList selected = fView->selectionModel()->selectedIndexes();
  fSelected = selected.isEmpty() ? -1 : selected.first().row();
  if (fSelected >= 0 && OnUserSelect) OnUserSelect(fSelected);
}

void THistoryListControl::SetRowHeight(int pixels) {
  fDelegate->SetRowHeight(pixels);
  fModel->layoutChanged();
}

void THistoryListControl::SetFontPoints(int points) {
  if (!fView) return;
  QFont font = fView->font();
  font.setPointSize(points);
  fView->setFont(font);
}

int THistoryListControl::RowAt(const QPoint& point) const {
  if (!fView) return -1;
  const QModelIndex index = fView->indexAt(point);
  return index.isValid() ? index.row() : -1;
}

QRect THistoryListControl::RowRect(int row) const { return fView ? fView->visualRect(fModel->index(row)) : QRect(); }

bool THistoryListControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fView && event->type() == QEvent::KeyPress && OnKey)
    return OnKey(static_cast<QKeyEvent*>(event));
  if (watched == fView->viewport() && event->type() == QEvent::ToolTip && OnTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QRect rect;
    std::string text;
    OnTip(help->pos(), rect, text);
    if (text.empty()) {
      QToolTip::hideText();
    } else {
      // A tip's lines end in a line feed and a carriage return: one break.
      QString shown = QString::fromStdString(text);
      shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
      QToolTip::showText(help->globalPos(), shown, fView->viewport(), rect);
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}
