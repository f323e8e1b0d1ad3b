/*
 * Puts a painted caption line at the top of a pop-up menu. The menu's aboutToShow signal leads to
 * EnsureCaptionItem, which wraps a strip widget in a widget action and inserts it first. The strip
 * holds no copy of the settings: it reads the caption, font and colour from the menu whenever it
 * paints.
 */
#include "ui/controls/CCaptionPopupMenu.h"

#include <QPainter>
#include <QStyle>
#include <QWidgetAction>

namespace {

constexpr int kStripHeight = 20;
constexpr int kCaptionTextLeft = 6;
constexpr int kTextTop = 3;

// The strip itself: drawn from the menu's settings each time it paints.
class TCaptionStrip : public QWidget {
 public:
  explicit TCaptionStrip(TCaptionPopupMenu* menu) : QWidget(menu), fMenu(menu) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  QSize sizeHint() const override {
    return QSize(QFontMetrics(fMenu->CaptionFont).horizontalAdvance(fMenu->MenuCaption()) + 2 * kCaptionTextLeft, kStripHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), fMenu->CaptionColor);
    painter.setFont(fMenu->CaptionFont);
    // Names the Active group because the strip's action is disabled, and the disabled text colour
    // could differ.
    painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    // Past the column of item images, when the menu's items have images.
    bool images = false;
    for (QAction* action : fMenu->actions()) images = images || !action->icon().isNull();
    // With a small icon size of 16 the text starts at 6 + 16 = 22, otherwise at 6.
    const int left = kCaptionTextLeft + (images ? style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) : 0);
    painter.drawText(QRect(left, kTextTop, width() - left, height() - kTextTop), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     fMenu->MenuCaption());
    // An etched edge: a dark line over a light one.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, height() - 2, width() - 1, height() - 2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }

 private:
  TCaptionPopupMenu* fMenu;
};

}  // namespace

TCaptionPopupMenu::TCaptionPopupMenu(QWidget* parent) : QMenu(parent) {
  CaptionColor = palette().color(QPalette::Active, QPalette::Highlight);
  CaptionFont = font();
  // Every way of popping up (popup, exec) announces itself first.
  connect(this, &QMenu::aboutToShow, this, &TCaptionPopupMenu::EnsureCaptionItem);
}

void TCaptionPopupMenu::SetMenuCaption(const QString& caption) {
  fMenuCaption = caption;
  if (fCaptionItem && fCaptionItem->defaultWidget()) fCaptionItem->defaultWidget()->update();
}

void TCaptionPopupMenu::EnsureCaptionItem() {
  // An item taken out of the menu gets a successor at the next pop-up. A caption emptied later
  // does not remove the strip.
  if (fMenuCaption.isEmpty() || (fCaptionItem && actions().contains(fCaptionItem))) return;
  fCaptionItem = new QWidgetAction(this);
  fCaptionItem->setDefaultWidget(new TCaptionStrip(this));
  fCaptionItem->setEnabled(false);
  // A null position makes insertAction append, which in an empty menu is the first place too.
  insertAction(actions().isEmpty() ? nullptr : actions().first(), fCaptionItem);
}
