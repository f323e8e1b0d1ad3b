/*
 * Paints the corner bar's two special widgets with free functions that take plain rectangles,
 * colors and states. Each widget's paintEvent gathers its size, state and palette and hands them
 * over, so no drawing state is kept between paints. The button size comes from the style, for the
 * size hints as well as the painting.
 */
#include "browser/chrome/MenuBarPainting.h"

#include <QPainter>
#include <QStyle>

namespace {

// A horizontal or vertical line from `from` up to, but not including, `to`:
// the pen then stands on `to` for the next line.
void LineUpTo(QPainter& painter, QPoint& from, QPoint to) {
  // Each step is -1, 0 or 1 per axis, and the loop ends only on meeting `to` exactly, so both
  // points must share a row or a column.
  const int dx = (to.x() > from.x()) - (to.x() < from.x());
  const int dy = (to.y() > from.y()) - (to.y() < from.y());
  for (QPoint p = from; p != to; p += QPoint(dx, dy)) painter.drawPoint(p);
  from = to;
}

int MenuButtonSize(const QWidget* widget) {
  return widget->style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, widget);
}

}  // namespace

void DrawMenuDivider(QPainter& painter, const QRect& item, const QColor& highlight, const QColor& shadow) {
  const int top = item.top();
  const int bottom = item.top() + item.height();
  const int x = item.left() + item.width() / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(highlight, 1, Qt::SolidLine));
  // For an 8 by 18 item at 0,0, x is 4: the highlight fills column 3 from row 17 up to row 2, then
  // columns 3 and 4 of row 1. The shadow fills column 5 from row 1 to row 16, then columns 5 to 3
  // of row 17, covering the highlight's first pixel.
  QPoint pen(x - 1, bottom - 1);
  LineUpTo(painter, pen, {x - 1, top + 1});
  LineUpTo(painter, pen, {x + 1, top + 1});
  painter.setPen(QPen(shadow, 1, Qt::SolidLine));
  LineUpTo(painter, pen, {x + 1, bottom - 1});
  LineUpTo(painter, pen, {x - 2, bottom - 1});
  painter.restore();
}

QRect MenuCloseButtonRect(const QRect& item, int buttonWidth, int buttonHeight) {
  const int right = item.left() + item.width() - 2;
  // Adding the 2 back measures the width from the item's real right edge. A 20 wide item with a 16
  // by 16 button gives left 4, right 18, top 1 and bottom 15.
  const int left = right + 2 - buttonWidth;
  const int top = item.top() + 1;
  const int bottom = item.top() + buttonHeight - 1;
  // QRect's corner points are inclusive, hence the -1; the example gives a 14 by 14 square.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

TMenuCloseLook MenuCloseLookOf(bool enabled, bool selected, bool hot) {
  if (!enabled) return TMenuCloseLook::Disabled;
  if (selected) return TMenuCloseLook::Pressed;
  if (hot) return TMenuCloseLook::Hot;
  return TMenuCloseLook::Normal;
}

void DrawMenuCloseButton(QPainter& painter, const QRect& button, TMenuCloseLook look, const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const bool pressed = look == TMenuCloseLook::Pressed;
  painter.fillRect(button, look == TMenuCloseLook::Hot ? palette.color(QPalette::Highlight)
                                                       : palette.color(QPalette::Button));
  // A raised frame, sunken while pressed.
  const QColor light = palette.color(QPalette::Light), dark = palette.color(QPalette::Dark);
  painter.setPen(pressed ? dark : light);
  painter.drawLine(button.topLeft(), button.topRight());
  painter.drawLine(button.topLeft(), button.bottomLeft());
  // Drawn second, so the top right and bottom left corners, shared by both pairs of lines, take
  // this color.
  painter.setPen(pressed ? light : dark);
  painter.drawLine(button.bottomLeft(), button.bottomRight());
  painter.drawLine(button.topRight(), button.bottomRight());
  // The cross, one pixel down and right while pressed, greyed when disabled.
  const QColor cross = look == TMenuCloseLook::Disabled ? palette.color(QPalette::Disabled, QPalette::ButtonText)
                       : look == TMenuCloseLook::Hot    ? palette.color(QPalette::HighlightedText)
                                                        : palette.color(QPalette::ButtonText);
  // At least 3 pixels keep the cross clear of the frame on small buttons: a width of 14 gives 3, a
  // width of 20 gives 5.
  const int inset = std::max(3, button.width() / 4);
  const QRect mark = button.adjusted(inset, inset, -inset, -inset).translated(pressed ? 1 : 0, pressed ? 1 : 0);
  painter.setPen(QPen(cross, 2, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(mark.topLeft(), mark.bottomRight());
  painter.drawLine(mark.bottomLeft(), mark.topRight());
  painter.restore();
}

TMenuDivider::TMenuDivider(QWidget* parent) : QWidget(parent) {}

// With a width of 8 the groove takes columns 3 to 5, leaving space on both sides.
QSize TMenuDivider::sizeHint() const { return {8, MenuButtonSize(this)}; }

void TMenuDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawMenuDivider(painter, rect(), palette().color(QPalette::Light), palette().color(QPalette::Dark));
}

TMenuCloseButton::TMenuCloseButton(QWidget* parent) : QAbstractButton(parent) {
  // Makes Qt repaint as the pointer enters or leaves; Look() reads underMouse() only while
  // painting.
  setAttribute(Qt::WA_Hover);
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

QSize TMenuCloseButton::sizeHint() const {
  const int size = MenuButtonSize(this);
  return {size, size};
}

TMenuCloseLook TMenuCloseButton::Look() const { return MenuCloseLookOf(isEnabled(), isDown(), underMouse()); }

void TMenuCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int size = MenuButtonSize(this);
  DrawMenuCloseButton(painter, MenuCloseButtonRect(rect(), size, size), Look(), palette());
}
