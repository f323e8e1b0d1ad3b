/*
 * Shows a server log in a list widget whose items are empty placeholders. Hub events only add or
 * remove rows, and the delegate fetches each line from the log by row index when it paints. Row
 * numbers and log indexes must therefore stay in step. Without a log, or past its end, a row
 * paints a fallback text instead.
 */
#include "ui/adapters/StatusProxy.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <fmt/printf.h>

#include "core/debug.h"
#include "rpc/CollectionDisplay.h"
#include "ui/pictures/BgrColour.h"
#include "ui/pictures/images.h"

namespace {

constexpr int kTimeLeft = 24;
constexpr int kTextLeft = 84;

}  // namespace

// Reads the proxy's fLog on every paint, so it must be taken off the list before the proxy goes.
class TStatusProxy::TDelegate : public QStyledItemDelegate {
 public:
  explicit TDelegate(TStatusProxy& proxy) : fProxy(proxy) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, kRowHeight); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, selected ? option.palette.highlight() : QBrush(Qt::white));
    QColor text = selected ? option.palette.highlightedText().color() : QColor(Qt::black);
    TStatusItemRec line;
    std::string shown;
    if (fProxy.fLog && fProxy.fLog->GetItem(index.row(), line)) {
      // The low four bits are the kind, which picks both the image and the colour.
      const uint32_t kind = line.Kind & 0x0F;
      const QSize image = ServerImages().ImageSize();
      // Centres the image vertically: one 16 pixels high in an 18 pixel row starts 1 pixel down.
      ServerImages().Draw(*painter, r.left(), r.top() + (r.height() - image.height()) / 2, static_cast<int>(kind));
      // A selected row keeps the highlight text colour, and a kind without a colour stays black.
      if (!selected && KindColour(kind).isValid()) text = KindColour(kind);
      painter->setPen(text);
      if (!(line.Kind & kStatusNoTime))
        painter->drawText(r.adjusted(kTimeLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QString::fromStdString(FormatLocalDateTime("hh:nn:ss", line.Time)));
      shown = line.Text;
    } else {
      painter->setPen(text);
      shown = fProxy.RowText(index.row());
    }
    // The text starts at the same offset whether or not a time was drawn, which keeps the lines
    // aligned.
    painter->drawText(r.adjusted(kTextLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(shown));
    painter->restore();
  }

 private:
  TStatusProxy& fProxy;
};

TStatusProxy::TStatusProxy(QListWidget* list, THooks* hub)
    : THubAdapter(hub), fList(list), fDelegate(new TDelegate(*this)) {
  fList->setItemDelegate(fDelegate);
  // Lets Qt measure one row for all, which holds because sizeHint is the same for each.
  fList->setUniformItemSizes(true);
  QPalette palette = fList->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  fList->setPalette(palette);
}

// Hub events stop first, then the log is dropped so that a late paint cannot read it. The list
// does not own its delegate, so it is detached before being deleted; a delegate set by someone
// else is left in place.
TStatusProxy::~TStatusProxy() {
  Shutdown();
  fLog = nullptr;
  fList->clear();
  if (fList->itemDelegate() == fDelegate) fList->setItemDelegate(nullptr);
  delete fDelegate;
}

void TStatusProxy::SetData(TServerStatus* log) {
  // Leaves the old log before fLog changes, so its events are not applied to the new one.
  Detach();
  fLog = log;
  if (log) Attach(log, static_cast<int32_t>(log->HookId));
}

QColor TStatusProxy::KindColour(uint32_t kind) {
  // Red is in the low byte: kind 2, 0xFF0000, is blue and kind 3, 0x0000FF, is red. Kinds from 7
  // up give an invalid colour.
  static const uint32_t kColours[] = {0x800000, 0xC0C0C0, 0xFF0000, 0x0000FF, 0x008080, 0x808000, 0x000080};
  if (kind >= std::size(kColours)) return {};
  return QColorFromBgr(kColours[kind]);
}

std::string TStatusProxy::RowText(int row) const {
  TStatusItemRec line;
  if (fLog && fLog->GetItem(row, line)) return line.Text;
  const std::string text = fmt::sprintf("Out of range index %d", row);
  if (TraceOn) DS(text);
  return text;
}

void TStatusProxy::SelectAll() { fList->selectAll(); }

std::string TStatusProxy::GetSelectedText() const {
  std::string out;
  if (!fLog) return out;
  for (int row = 0; row < fList->count(); ++row) {
    if (!fList->item(row)->isSelected()) continue;
    TStatusItemRec line;
    // A selected row whose line has gone is left out of the copied text.
    if (!fLog->GetItem(row, line)) continue;
    out += fmt::sprintf("%s\t%s\r\n", FormatLocalDateTime("ddmmmyyyy hh:nn:ss", line.Time), line.Text);
  }
  return out;
}

void TStatusProxy::ClearLog() {
  if (fLog) fLog->Clear();
}

void TStatusProxy::AppendRows(int count) {
  while (fList->count() < count) fList->addItem(new QListWidgetItem());
}

// The data is used as the row count to reach, not an index: with 3 rows and data 5, two rows are
// added. A repeated event adds nothing.
void TStatusProxy::ItemAdded(intptr_t data) { AppendRows(static_cast<int>(data)); }

void TStatusProxy::ItemDeleted(intptr_t data) {
  const int row = static_cast<int>(data);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (row >= 0 && row < fList->count()) delete fList->takeItem(row);
}

void TStatusProxy::Cleared() { fList->clear(); }

void TStatusProxy::Loaded() {
  fList->clear();
  if (!fLog) return;
  // Updates are off while the rows are added, so a long log does not repaint the list for each
  // one.
  fList->setUpdatesEnabled(false);
  AppendRows(fLog->Count());
  fList->setUpdatesEnabled(true);
}
