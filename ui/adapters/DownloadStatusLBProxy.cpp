/*
 * Mirrors a transfer list into a list widget by index and paints each row straight from its live
 * entry. Added and deleted entries insert or remove a row at the same index, while an updated one
 * only starts the repaint timer, because the delegate fetches the entry through EntryAt at paint
 * time. Pointer events reach PointerMoved through the viewport's event filter, and it hands a
 * newly entered row to RebuildHint. That method's OnText call can come back through ItemUpdated,
 * so fRefreshingHint stops a second rebuild inside the first.
 */
#include "ui/adapters/DownloadStatusLBProxy.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kStatusTextLeft = 80;  // where the text and the bar start
// Measured from the row's left edge, past the icon; the clock gets 80 - 22 = 58 pixels.
constexpr int kTimeLeft = 22;
constexpr int kHintRight = 15, kHintBelow = 10, kHintWidth = 400;

// "hh:nn:ss" of a local date-time.
QString ClockText(double local) {
  const TDateFields f = DecodeDateTime(local);
  return QString::fromStdString(fmt::sprintf("%02d:%02d:%02d", f.Hour, f.Minute, f.Second));
}

// Ignores the item's own text, which is set when the row is inserted and not renewed by updates. A
// row without an entry stays unpainted.
class TTransferDelegate : public QStyledItemDelegate {
 public:
  TTransferDelegate(const TDownloadStatusLBProxy* proxy, QObject* parent) : QStyledItemDelegate(parent), fProxy(proxy) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TDownloadStatusRec* entry = fProxy->EntryAt(index.row());
    if (!entry) return;
    painter->save();
    painter->setFont(option.font);
    PaintTransferRow(*painter, option.rect, *entry, option.state & QStyle::State_Selected, option.palette);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {option.rect.width(), TDownloadStatusLBProxy::kRowHeight};
  }

 private:
  const TDownloadStatusLBProxy* fProxy;
};

}  // namespace

// Flag 0x10 wins over the low four bits: 0x1D gives 42, while 0x0D takes entry 13 of the table,
// image 8. Kinds 0 and 15 have no image, and bits above 0x10 are ignored.
int TransferImage(uint32_t kind) {
  if (kind & 0x10) return 42;
  static const int kImages[15] = {-1, 40, 38, 37, 49, 36, 39, 41, 30, 48, 44, 45, 47, 8, 55};
  const uint32_t k = kind & 0x0F;
  return k < 15 ? kImages[k] : -1;
}

// The selection colours only the left column with icon and clock; the bar area looks the same
// either way. The pen is left changed, so the caller saves and restores the painter.
void PaintTransferRow(QPainter& painter, const QRect& rect, const TDownloadStatusRec& entry, bool selected,
                      const QPalette& palette) {
  const int left = rect.left();
  const int right = rect.left() + rect.width();  // exclusive, as the bar's arithmetic counts it
  const int textLeft = left + kStatusTextLeft;
  painter.fillRect(QRect(left, rect.top(), kStatusTextLeft, rect.height()),
                   palette.brush(selected ? QPalette::Highlight : QPalette::Base));
  const int image = TransferImage(entry.Kind);
  if (image >= 0) {
    ProjectImages().Draw(painter, left, rect.top(), image);
    // Kind 13 without the flag gets a second picture over its own.
    if ((entry.Kind & 0x10) == 0 && (entry.Kind & 0x0F) == 13) ProjectImages().Draw(painter, left, rect.top(), 2);
  }
  painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter.drawText(QRect(left + kTimeLeft, rect.top() + 2, kStatusTextLeft - kTimeLeft, rect.height() - 2),
                   Qt::AlignLeft | Qt::AlignTop, ClockText(entry.StartTime));

  const QRect area(textLeft, rect.top(), right - textLeft, rect.height());
  // drawText shows an ampersand literally without the mnemonic flag, so a doubled one is folded:
  // "A && B" is drawn as "A & B".
  const QString name = QString::fromStdString(entry.Text).replace("&&", "&");
  // Without a positive total there is no share to show, and the divisions below would fail on
  // zero.
  if (entry.Total <= 0) {
    painter.fillRect(area, palette.brush(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
    return;
  }
  // Widened to 64 bits before multiplying, and truncated: 3 of 8 gives 37. The text may pass 100
  // when Done exceeds Total; only the bar is clamped.
  const int64_t percent = static_cast<int64_t>(entry.Done) * 100 / entry.Total;
  const QString text = QString("%1 (%2%)").arg(name).arg(percent);
  const int barEnd = textLeft + static_cast<int>(static_cast<int64_t>(right - textLeft) * entry.Done / entry.Total);
  // Centres the text, but never starts it left of the area: with textLeft 80, right 400 and a text
  // 100 wide it starts at 190; a text 400 wide would start at 40 and is moved to 82.
  const int textX = std::max(textLeft + 2, (right - painter.fontMetrics().horizontalAdvance(text) + textLeft) / 2);
  const QRect bar(textLeft, rect.top(), std::clamp(barEnd, textLeft, right) - textLeft, rect.height());
  const QRect rest(bar.left() + bar.width(), rect.top(), right - bar.left() - bar.width(), rect.height());
  const QRect textRect(textX, rect.top(), right - textX, rect.height());
  // The bar in the highlight colour, the rest in the highlight's text colour,
  // the text in the other colour of each part.
  for (const auto& [part, fill, ink] : {std::tuple{bar, QPalette::Highlight, QPalette::HighlightedText},
                                        std::tuple{rest, QPalette::HighlightedText, QPalette::Highlight}}) {
    if (part.width() <= 0) continue;
    painter.save();
    // Both passes draw the same text at the same place, and the clip lets each show only its part,
    // so a letter crossing the bar's end changes colour in the middle. At 0 or 100 percent one
    // part is empty and skipped.
    painter.setClipRect(part);
    painter.fillRect(part, palette.brush(fill));
    painter.setPen(palette.color(ink));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
  }
}

TDownloadStatusLBProxy::TDownloadStatusLBProxy(TDownloadStatus* transfers, QListWidget* list)
    : fTransfers(transfers), fList(list), fHint(std::make_unique<QLabel>()) {
  // The rows' pictures are read now, with the window: read in the first
  // transfer's paint they would stall it (the first picture file a process
  // reads loads the image readers, some 10 ms).
  ProjectImages();
  fHint->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  fHint->setStyleSheet("background-color: #FFFFC0;");
  fHint->setWordWrap(true);
  fHint->setMaximumWidth(kHintWidth);
  fRepaintTimer.setSingleShot(true);
  fRepaintTimer.setInterval(1000);
  QObject::connect(&fRepaintTimer, &QTimer::timeout, this, [this] { Repaint(); });
  fList->setItemDelegate(new TTransferDelegate(this, fList));
  // Lets the view measure one row for all, which holds because sizeHint gives each row the same
  // height.
  fList->setUniformItemSizes(true);
  // Without tracking, moves arrive only while a button is pressed. The filter sits on the viewport
  // because that widget, not the list, receives them.
  fList->setMouseTracking(true);
  fList->viewport()->installEventFilter(this);
  Attach(transfers, transfers ? static_cast<int32_t>(transfers->HookId) : hidTransfers);
}

// The widget must still exist here. It outlives the proxy, so the filter and the delegate, which
// holds a bare pointer to the proxy, are both replaced or removed.
TDownloadStatusLBProxy::~TDownloadStatusLBProxy() {
  Shutdown();
  fList->viewport()->removeEventFilter(this);
  fList->setItemDelegate(new QStyledItemDelegate(fList));
  fRepaintTimer.stop();
}

// Also covers "nothing selected": currentRow is then -1 and gives null.
const TDownloadStatusRec* TDownloadStatusLBProxy::EntryAt(int row) const {
  return fTransfers && row >= 0 && row < fList->count() ? fTransfers->GetItem(row) : nullptr;
}

bool TDownloadStatusLBProxy::CanStopSelected() const {
  const TDownloadStatusRec* entry = EntryAt(fList->currentRow());
  return entry && entry->OnCancel;
}

void TDownloadStatusLBProxy::StopSelected() {
  if (const TDownloadStatusRec* entry = EntryAt(fList->currentRow())) fTransfers->Cancel(entry->Owner);
}

void TDownloadStatusLBProxy::GetSelectedName(std::string& name) const {
  if (const TDownloadStatusRec* entry = EntryAt(fList->currentRow())) name = entry->Text;
}

void TDownloadStatusLBProxy::HideHint() { fHint->hide(); }

void TDownloadStatusLBProxy::ItemAdded(intptr_t index) {
  const TDownloadStatusRec* entry = fTransfers->GetItem(static_cast<int>(index));
  if (!entry) return;
  // An insert at count() appends, so that is the upper limit: index 7 in a list of 5 rows becomes
  // 5.
  const int row = std::clamp(static_cast<int>(index), 0, fList->count());
  fList->insertItem(row, QString::fromStdString(entry->Text));
}

void TDownloadStatusLBProxy::ItemUpdated(intptr_t index) {
  if (static_cast<int>(index) == fHintRow) RebuildHint();
  // A running timer is not restarted, or steady updates would keep pushing the repaint away.
  // Updates at 0, 300 and 900 ms give one repaint at 1000 ms.
  if (!fRepaintTimer.isActive()) fRepaintTimer.start();
}

void TDownloadStatusLBProxy::ItemDeleted(intptr_t index) {
  if (static_cast<int>(index) == fHintRow) fHintRow = -1;
  // takeItem hands the item over to the caller, so it is deleted here; for a row that does not
  // exist it returns null.
  delete fList->takeItem(static_cast<int>(index));
}

void TDownloadStatusLBProxy::Cleared() { fList->clear(); }

void TDownloadStatusLBProxy::Loaded() {
  fList->clear();
  for (int i = 0; fTransfers && i < fTransfers->Count(); ++i)
    fList->addItem(QString::fromStdString(fTransfers->GetItem(i)->Text));
}

void TDownloadStatusLBProxy::Repaint() {
  ++fRepaints;
  fList->viewport()->update();
}

bool TDownloadStatusLBProxy::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) PointerMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
  if (event->type() == QEvent::Leave) {
    // Forgotten so that coming back to the same row counts as entering it and shows the hint
    // again.
    fHintRow = -1;
    HideHint();
  }
  return false;
}

void TDownloadStatusLBProxy::PointerMoved(const QPoint& position) {
  QListWidgetItem* item = fList->itemAt(position);
  if (!item) {
    fHintRow = -1;
    HideHint();
    return;
  }
  const int row = fList->row(item);
  // Moves within one row change nothing: fPointer keeps the point where the row was entered, and
  // the hint stays there.
  if (row == fHintRow) return;
  fHintRow = row;
  fPointer = position;
  RebuildHint();
}

void TDownloadStatusLBProxy::RebuildHint() {
  const TDownloadStatusRec* entry = EntryAt(fHintRow);
  // A nested call during the refresh leaves the window alone, since the outer call is about to
  // fill it. An entry without OnText gets no hint.
  if (fRefreshingHint || !entry || !fList->viewport()->rect().contains(fPointer) || !entry->OnText) {
    if (!fRefreshingHint) HideHint();
    return;
  }
  // The entry's refresh puts its current progress text on the entry, which
  // announces an update of this row: that one is not rebuilt again.
  const std::string before = entry->Text;
  fRefreshingHint = true;
  entry->OnText(entry->Owner);
  fRefreshingHint = false;
  // Fetched again because the callback may have changed the list; the old pointer is not relied
  // on.
  entry = EntryAt(fHintRow);
  if (!entry) return HideHint();
  fHint->setText(QString::fromStdString(before + "\r\n" + entry->Text));
  fHint->adjustSize();
  fHint->move(fList->viewport()->mapToGlobal(fPointer + QPoint(kHintRight, kHintBelow)));
  fHint->show();
}
