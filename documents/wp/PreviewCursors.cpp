/*
 * Paints the two cursors as 32 by 32 pixmaps. Each shape is built from painter paths and gets its
 * outline from Stroke. The accessors draw on their first call and return the same static cursor
 * afterwards, so the GUI application must exist before that call.
 */
#include "documents/wp/PreviewCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSide = 32;

QPixmap Blank() {
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// White under black, so the shape shows on dark and light ground alike.
void Stroke(QPainter& painter, const QPainterPath& path, double width) {
  painter.strokePath(path, QPen(Qt::white, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QCursor DrawMagnifier() {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath lens;
  lens.addEllipse(QPointF(12, 12), 8, 8);
  painter.fillPath(lens, QColor(255, 255, 255, 160));
  Stroke(painter, lens, 2);
  QPainterPath handle;
  handle.moveTo(18, 18);
  handle.lineTo(27, 27);
  Stroke(painter, handle, 4);
  QPainterPath plus;
  plus.moveTo(8, 12);
  plus.lineTo(16, 12);
  plus.moveTo(12, 8);
  plus.lineTo(12, 16);
  Stroke(painter, plus, 1.5);
  painter.end();
  // The hot spot is the centre of the lens, so the point zoomed at is the one under the plus.
  return QCursor(pixmap, 12, 12);
}

QCursor DrawHand() {
  QPixmap pixmap = Blank();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath palm;
  palm.addRoundedRect(QRectF(8, 14, 16, 13), 5, 5);
  // The fingers start at x 8, 12, 16 and 20; finger % 3 is 0 for the first and last, which begin
  // at y 7, the middle two at y 5.
  for (int finger = 0; finger < 4; ++finger) palm.addRoundedRect(QRectF(8 + finger * 4, 5 + (finger % 3 ? 0 : 2), 4, 12), 2, 2);
  palm.addRoundedRect(QRectF(3, 15, 7, 4), 2, 2);  // the thumb
  // Merges the overlapping pieces; otherwise every rectangle's own outline would be stroked across
  // the palm.
  palm = palm.simplified();
  painter.fillPath(palm, Qt::white);
  Stroke(painter, palm, 1.2);
  painter.end();
  return QCursor(pixmap, 16, 16);
}

}  // namespace

const QCursor& MagnifierCursor() {
  static const QCursor cursor = DrawMagnifier();
  return cursor;
}

const QCursor& HandCursor() {
  static const QCursor cursor = DrawHand();
  return cursor;
}
