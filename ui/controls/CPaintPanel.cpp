/*
 * Paints part of a bitmap over a coloured panel in three slices side by side: left and right
 * slices of fixed width and a middle one that takes the rest. From the stored settings paintEvent
 * works out the source and destination of each slice, and DrawSlice stretches, centres or tiles
 * it.
 */
#include "ui/controls/CPaintPanel.h"

#include <QPainter>
#include <algorithm>

TPaintPanel::TPaintPanel(QWidget* parent) : QWidget(parent), fColor(palette().color(QPalette::Button)) {
  resize(150, 150);
  // Every pixel is painted: Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintPanel::SetBitmapRect(const QImage* bitmap, int left, int top, int width, int height) {
  // Only the pointer is kept, so the image has to stay alive while the panel may paint.
  fBitmap = bitmap;
  fSource = QRect(left, top, width, height);
  update();
}

void TPaintPanel::SetTile(bool tile) { Store(fTile, tile); }
void TPaintPanel::SetAutoSizeVertical(bool autoSize) { Store(fAutoSizeVertical, autoSize); }
void TPaintPanel::SetAutoSizeHorizontal(bool autoSize) { Store(fAutoSizeHorizontal, autoSize); }
void TPaintPanel::SetFixedLeft(int width) { Store(fFixedLeft, std::max(width, 0)); }
void TPaintPanel::SetFixedRight(int width) { Store(fFixedRight, std::max(width, 0)); }
void TPaintPanel::SetColor(const QColor& color) { Store(fColor, color); }

void TPaintPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Whatever no slice covers shows Color: the whole panel without a bitmap,
  // the sides of a centred slice, slices that draw nothing.
  painter.fillRect(rect(), fColor);
  if (!fBitmap) return;
  const int fl = fFixedLeft, fr = fFixedRight;
  const int sw = fSource.width(), h = height(), w = width();
  const auto part = [&](int x, int width) { return QRect(fSource.x() + x, fSource.y(), width, fSource.height()); };
  DrawSlice(painter, part(0, fl), QRect(0, 0, fl, h), true);
  // With a source 30 wide, fixed widths of 8 and 10 and a panel of 100, the 12 columns from 8 go
  // to the 82 pixels from 8; the right slice goes from 20 to 90.
  DrawSlice(painter, part(fl, sw - fl - fr), QRect(fl, 0, w - fl - fr, h), fAutoSizeHorizontal);
  DrawSlice(painter, part(sw - fr, fr), QRect(w - fr, 0, fr, h), true);
}

void TPaintPanel::DrawSlice(QPainter& painter, const QRect& source, const QRect& destination, bool stretch) const {
  const int drawnWidth = stretch ? destination.width() : source.width();
  const int drawnHeight = fAutoSizeVertical ? destination.height() : source.height();
  // Also keeps the tile loops below finite, since they step by the drawn size.
  if (drawnWidth <= 0 || drawnHeight <= 0 || destination.width() <= 0 || destination.height() <= 0) return;
  painter.save();
  painter.setClipRect(destination);
  if (fTile) {
    const QImage tile = fBitmap->copy(source).scaled(drawnWidth, drawnHeight);
    for (int y = destination.top(); y <= destination.bottom(); y += drawnHeight)
      for (int x = destination.left(); x <= destination.right(); x += drawnWidth) painter.drawImage(x, y, tile);
  } else {
    // A slice larger than its place gets a negative offset, and the clip leaves its middle
    // showing.
    const int x = destination.left() + (destination.width() - drawnWidth) / 2;
    const int y = destination.top() + (destination.height() - drawnHeight) / 2;
    painter.drawImage(QRect(x, y, drawnWidth, drawnHeight), *fBitmap, source);
  }
  painter.restore();
}
