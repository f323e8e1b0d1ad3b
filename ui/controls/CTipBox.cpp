/*
 * Paints a note box from stored settings: shadow, frame, picture, title and text share one
 * rectangle that shrinks as parts are placed. The setters only store a value and ask for a
 * repaint, so they can be called in any order, and the layout is worked out anew on each paint.
 */
#include "ui/controls/CTipBox.h"

#include <QPainter>
#include <QRegularExpression>

// fTextColor copies fTitleColor, so fTitleColor must stay declared before it in the class.
TTipBox::TTipBox(QWidget* parent)
    : QWidget(parent),
      fBGColor(palette().color(QPalette::ToolTipBase)),
      fTitleFont(font()),
      fTextFont(font()),
      fTitleColor(palette().color(QPalette::ToolTipText)),
      fTextColor(fTitleColor) {}

void TTipBox::SetBGColor(const QColor& color) { Store(fBGColor, color); }
// QPixmap has no equality operator, so this setter cannot go through Store and repaints every
// time.
void TTipBox::SetPicture(const QPixmap& picture) {
  fPicture = picture;
  update();
}
void TTipBox::SetTitleFont(const QFont& font, const QColor& color) {
  fTitleFont = font;
  fTitleColor = color;
  update();
}
void TTipBox::SetTextFont(const QFont& font, const QColor& color) {
  fTextFont = font;
  fTextColor = color;
  update();
}
void TTipBox::SetShadow(bool shadow) { Store(fShadow, shadow); }
void TTipBox::SetShadowWidth(int width) { Store(fShadowWidth, width); }
void TTipBox::SetShadowColor(const QColor& color) { Store(fShadowColor, color); }
void TTipBox::SetTitle(const QString& title) { Store(fTitle, title); }
void TTipBox::SetText(const QString& text) { Store(fText, text); }
void TTipBox::SetShowTitle(bool show) { Store(fShowTitle, show); }

QString TipBoxLines(QString text) {
  static const QRegularExpression lineBreak(R"(\\[nN])");
  return text.replace(lineBreak, "\n");
}

void TTipBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool shadow = fShadow && fShadowWidth > 0;
  QRect box = rect();
  if (shadow) box.adjust(0, 0, -fShadowWidth, -fShadowWidth);
  painter.fillRect(box, fBGColor);
  painter.setPen(Qt::black);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  if (shadow) {
    const int w = width(), h = height();
    // A 200 x 100 widget with shadow width 5 has a 195 x 95 box. This strip starts at x 195, y 5
    // and the lower one at x 5, y 95, which makes the shadow look shifted down and right.
    painter.fillRect(QRect(QPoint(box.right() + 1, fShadowWidth), QPoint(w - 1, h - 1)), fShadowColor);
    painter.fillRect(QRect(QPoint(fShadowWidth, box.bottom() + 1), QPoint(w - 1, h - 1)), fShadowColor);
  }
  if (!fPicture.isNull()) painter.drawPixmap(box.left() + 6, box.top() + 6, fPicture);

  // A null picture has width 0, so the text then starts 10 pixels from the left.
  QRect area = box.adjusted(10 + fPicture.width(), 1, -2, -1);
  if (fShowTitle) {
    painter.save();
    painter.setClipRect(area);
    painter.setFont(fTitleFont);
    painter.setPen(fTitleColor);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, fTitle);
    painter.restore();
    area.setTop(area.top() + 5 + QFontInfo(fTitleFont).pixelSize());
  }
  painter.setFont(fTextFont);
  painter.setPen(fTextColor);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, TipBoxLines(fText));
}
