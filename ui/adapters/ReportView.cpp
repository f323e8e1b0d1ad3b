#include "ui/adapters/ReportView.h"

#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "ui/adapters/TurnQueue.h"

namespace {
// Paints owner-drawn cells through the model's source, others as the style
// does, with their texts laid out once: the style shapes and elides each
// cell's text anew on every repaint, and a list that grows while it is
// shown (a download, a cache start) repaints the same lines again and
// again, each time for longer than a frame.
class TReportDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const TReportModel*>(index.model());
    const TReportViewField* field = model ? model->ViewFieldOfColumn(index.column()) : nullptr;
    const void* rec = model ? model->RecordAt(index) : nullptr;
    if (!field || !rec) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    if (!field->OwnerDraw) {
      PaintText(painter, option, index);
      return;
    }
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    plain.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    painter->save();
    painter->setClipRect(option.rect);
    model->Source().DrawField(*painter, option.rect, rec, field->FieldIndex);
    painter->restore();
  }

 private:
  // A plain text cell: the style draws the cell without its text, then the
  // text goes where the style puts it (inside the focus frame's margin,
  // aligned as the cell says, cut at the right with an ellipsis), in the
  // colour the style gives it.
  void PaintText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    constexpr auto kOther = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::WrapText;
    if ((plain.features & kOther) || plain.textElideMode != Qt::ElideRight || plain.text.contains(QChar::LineFeed) ||
        plain.direction != Qt::LeftToRight || !plain.widget) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QString text = plain.text;
    plain.text.clear();
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = plain.widget->style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    if (text.isEmpty()) return;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, plain.widget) + 1;
    const QRect room = plain.rect.adjusted(margin, 0, -margin, 0);
    if (room.width() <= 0) return;
    const QStaticText& laid = Laid(text, room.width(), plain.font);
    const QSize size = laid.size().toSize();
    const QRect at = QStyle::alignedRect(Qt::LeftToRight, plain.displayAlignment, size, room);
    QPalette::ColorGroup group = plain.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(plain.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->save();
    painter->setClipRect(room, Qt::IntersectClip);
    painter->setFont(plain.font);
    painter->setPen(plain.palette.color(group, plain.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text));
    painter->drawStaticText(at.topLeft(), laid);
    painter->restore();
  }

  // The text cut to the width, laid out in the font; kept for the next
  // repaint (a screenful of lines, many times over).
  const QStaticText& Laid(const QString& text, int width, const QFont& font) const {
    if (!(font == fFont)) {
      fLaid.clear();
      fFont = font;
    }
    const TKey key{text, width};
    auto it = fLaid.find(key);
    if (it != fLaid.end()) return *it;
    if (fLaid.size() >= kLaidMax) fLaid.clear();
    const QString cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    QStaticText laid(cut);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return *fLaid.insert(key, laid);
  }

  struct TKey {
    QString Text;
    int Width = 0;
    friend bool operator==(const TKey& a, const TKey& b) { return a.Width == b.Width && a.Text == b.Text; }
    friend size_t qHash(const TKey& key, size_t seed = 0) { return qHashMulti(seed, key.Text, key.Width); }
  };
  static constexpr qsizetype kLaidMax = 4096;
  mutable QHash<TKey, QStaticText> fLaid;
  mutable QFont fFont;
};
}  // namespace

TReportView::TReportView(const std::string& name, QWidget* parent) : QTreeView(parent) {
  setObjectName(QString::fromStdString(name));
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // A click on a group line already opens or closes it.
  setExpandsOnDoubleClick(false);
  setItemDelegate(new TReportDelegate(this));
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!fModel) return;
    const Qt::SortOrder order = fModel->SortColumn() == column && fModel->SortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    fModel->sort(column, order);
    header()->setSortIndicator(column, order);
  });
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
    if (fModel && fModel->IsGroupRow(i)) fModel->SetExpanded(i.row(), true);
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
    if (fModel && fModel->IsGroupRow(i)) fModel->SetExpanded(i.row(), false);
  });
  // The first field of a group line opens and closes the group.
  connect(this, &QTreeView::clicked, this, [this](const QModelIndex& i) {
    if (fModel && fModel->IsGroupRow(i)) setExpanded(i, !isExpanded(i));
  });
}

TReportView::~TReportView() { TTurnQueue::Gui().Cancel(&fHeldPaint); }

void TReportView::timerEvent(QTimerEvent* event) {
  fInTimer = true;
  QTreeView::timerEvent(event);
  fInTimer = false;
}

void TReportView::doItemsLayout() {
  // Laying out a long list and painting it each take several milliseconds,
  // and the event loop runs both (with whatever was posted meanwhile)
  // before it next waits: the lines are painted on the next turn instead,
  // so that a list growing while it is shown never stalls a whole frame.
  // Only the layout the view put off to its timer waits so: one asked for
  // now (a look-up of a line, a grab) is painted as it always was. The
  // attribute is set as the view's own setUpdatesEnabled() sets it on its
  // children, so that a caller turning the view's updates off and on
  // meanwhile ends the wait rather than being overruled by it.
  QWidget* lines = viewport();
  const bool hold = fInTimer && isVisible() && lines->updatesEnabled();
  if (hold) lines->setAttribute(Qt::WA_UpdatesDisabled);
  fRows.BeforeLayout(Lines());
  QTreeView::doItemsLayout();
  if (!hold) return;
  TTurnQueue::Gui().Request(&fHeldPaint, [this, held = QPointer<QWidget>(lines)] {
    if (!held || !held->testAttribute(Qt::WA_UpdatesDisabled) || !updatesEnabled()) return;
    held->setAttribute(Qt::WA_UpdatesDisabled, false);
    held->update();
  });
}

void TReportView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!fModel || !fModel->IsGroupRow(index)) {
    QTreeView::drawRow(painter, option, index);
    return;
  }
  // A group line spans every column. It is painted here rather than marked
  // spanned: the tree view asks about spanning for every line of every
  // layout, which for a large list costs more than the layout itself.
  QStyleOptionViewItem line = option;
  style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &line, painter, this);
  const int left = header()->sectionViewportPosition(header()->logicalIndex(0));
  const QRect branch(left, option.rect.y(), indentation(), option.rect.height());
  drawBranches(painter, branch, index);
  const QRect text = option.rect.adjusted(branch.right() + 1 + 4, 0, 0, 0);
  const QString caption = index.siblingAtColumn(0).data().toString();
  painter->save();
  painter->setFont(option.font);
  painter->setPen(option.palette.color(QPalette::Text));
  painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    option.fontMetrics.elidedText(caption, Qt::ElideRight, text.width()));
  painter->restore();
}

void TReportView::SetReportModel(TReportModel* model) {
  if (fModel) disconnect(fModel, nullptr, this, nullptr);
  fModel = model;
  setModel(model);
  if (!model) return;
  connect(model, &TReportModel::Invalidated, this, [this] { viewport()->update(); });
  connect(model, &TReportModel::LayoutApplied, this, [this] {
    ApplyGroups();
    fRows.Expect(Lines());
  });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ApplyWidths(); });
  ApplyWidths();
  ApplyGroups();
}

void TReportView::ApplyGroups() {
  if (!fModel) return;
  const int groups = fModel->GroupBy() >= 0 ? fModel->rowCount() : 0;
  setRootIsDecorated(groups > 0);
  // Expanding lays the whole tree out at once and looks the line up, so a
  // group line whose state already holds is left alone: persistent indexes
  // carry the expansion through a layout change.
  for (int row = 0; row < groups; ++row) {
    const QModelIndex group = fModel->index(row, 0);
    if (isExpanded(group) != fModel->IsExpanded(row)) setExpanded(group, fModel->IsExpanded(row));
  }
}

qsizetype TReportView::Lines() const {
  if (!fModel) return 0;
  return fModel->ItemCount() + (fModel->GroupBy() >= 0 ? fModel->rowCount() : 0);
}

void TReportView::ApplyWidths() {
  if (!fModel) return;
  for (int c = 0; c < fModel->columnCount(); ++c) {
    const TReportViewField* f = fModel->ViewFieldOfColumn(c);
    if (!f) continue;
    setColumnWidth(c, f->Width);
    header()->setSectionResizeMode(c, f->AllowResize ? QHeaderView::Interactive : QHeaderView::Fixed);
  }
  const int sort = fModel->SortColumn();
  header()->setSortIndicator(sort, fModel->SortOrder());
}

const void* TReportView::CurrentRecord() const { return fModel ? fModel->RecordAt(currentIndex()) : nullptr; }

bool TReportView::ShowRecord(const void* rec) {
  if (!fModel) return false;
  const QModelIndex i = fModel->IndexOf(rec);
  if (!i.isValid()) return false;
  if (i.parent().isValid()) expand(i.parent());
  setCurrentIndex(i);
  scrollTo(i);
  return true;
}

std::vector<const void*> TReportView::SelectedRecords() const {
  std::vector<const void*> out;
  if (!fModel || !selectionModel()) return out;
  for (const QModelIndex& i : selectionModel()->selectedRows(0))
    if (const void* rec = fModel->RecordAt(i)) out.push_back(rec);
  return out;
}

void TReportView::SelectRecords(const std::vector<const void*>& records) {
  if (!fModel || !selectionModel()) return;
  QItemSelection selection;
  for (const void* rec : records) {
    const QModelIndex i = fModel->IndexOf(rec);
    if (i.isValid()) selection.select(i, i.siblingAtColumn(std::max(0, fModel->columnCount() - 1)));
  }
  selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TReportView::ClearSelection() {
  if (selectionModel()) selectionModel()->clearSelection();
}

int TReportView::HeaderHeight() const { return header()->isHidden() ? 0 : header()->height(); }

QModelIndex TReportView::LineIndex(int line) const {
  const QModelIndex top = indexAt(QPoint(0, 0));
  if (!top.isValid() || line < 0) return {};
  // Rows are of one height: the first visible line's number follows from
  // the scroll position, and every other line lies whole rows from it.
  const QRect first = visualRect(top);
  const int height = first.height();
  if (height <= 0) return {};
  const int value = verticalScrollBar()->value();
  const int firstLine = verticalScrollMode() == ScrollPerItem ? value : value / height;
  const QPoint at(0, first.top() + (line - firstLine) * height + height / 2);
  return viewport()->rect().contains(at) ? indexAt(at) : QModelIndex();
}
