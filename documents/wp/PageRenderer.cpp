#include "documents/wp/PageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include "documents/wp/WpDocument.h"
#include "documents/wp/WpFormats.h"
#include "documents/wp/WpUnits.h"

namespace {

void DrawDocument(QPainter& painter, QTextDocument* document, const QRectF& clip) {
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = clip;
  context.palette.setColor(QPalette::Text, Qt::black);
  document->documentLayout()->draw(&painter, context);
}

// One side of a paragraph frame; double lines are two thin lines a line
// width apart.
void FrameLine(QPainter& painter, QLineF line, qreal width, bool twice, QPointF inward) {
  if (!twice) {
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line);
    return;
  }
  qreal thin = qMax<qreal>(width / 3, 0.5);
  painter.setPen(QPen(Qt::black, thin, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(line);
  painter.drawLine(line.translated(inward * width));
}

// The first block that may reach into the slice. Blocks go down the page
// in their order (cells of a table row side by side), so a search by block
// number finds it without walking the document; a few blocks before it are
// taken too for the cells of a row that began higher up. The search widens
// from the start before it halves: asking for a block's place lays the
// document out down to it, and a slice near the top needs no more.
QTextBlock FirstBlockIn(QTextDocument* document, const QRectF& slice) {
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  const int last = document->blockCount() - 1;
  int low = 0, high = 0;
  while (high < last && layout->blockBoundingRect(document->findBlockByNumber(high)).bottom() < slice.top()) {
    low = high + 1;
    high = qMin(last, high * 2 + 1);
  }
  while (low < high) {
    int middle = (low + high) / 2;
    if (layout->blockBoundingRect(document->findBlockByNumber(middle)).bottom() < slice.top())
      low = middle + 1;
    else
      high = middle;
  }
  constexpr int kBlocksBack = 64;
  return document->findBlockByNumber(qMax(0, low - kBlocksBack));
}

bool PastSlice(QAbstractTextDocumentLayout* layout, const QTextBlock& block, const QRectF& slice) {
  return layout->blockBoundingRect(block).top() > slice.bottom();
}

}  // namespace

void TPageRenderer::DrawPage(QPainter& painter, int page, const TPageRenderOptions& options) const {
  // A page past those laid out so far (printing, while the screen's layout
  // still runs) has the layout finished first.
  if (page < 1 || (page > document_.LaidOutPageCount() && page > document_.PageCount())) return;
  painter.save();
  painter.scale(kTwipsPerPixel, kTwipsPerPixel);  // the documents are laid out in pixels
  const QRectF paper(0, 0, document_.PageWidthPx(), document_.PageHeightPx());
  if (options.Paper) painter.fillRect(paper, Qt::white);

  int bits = document_.HeaderFooter();
  if (options.Header && (bits & kHeaderBit)) {
    QRectF box = document_.HeaderRect();
    painter.save();
    painter.translate(box.topLeft());
    DrawDocument(painter, document_.Header(), QRectF(QPointF(0, 0), box.size()));
    painter.restore();
  }
  if (options.Footer && (bits & kFooterBit)) {
    QRectF box = document_.FooterRect();
    painter.save();
    painter.translate(box.topLeft());
    DrawDocument(painter, document_.Footer(), QRectF(QPointF(0, 0), box.size()));
    painter.restore();
  }

  // The body is one long layout; page p is its slice p-1 page heights down.
  const QRectF slice = document_.PageRect(page);
  painter.save();
  painter.translate(0, -slice.top());
  painter.setClipRect(slice, Qt::IntersectClip);
  if (options.Body) DrawDocument(painter, document_.Body(), slice);
  DrawFrames(painter, slice);
  if (options.GridLines) DrawGridLines(painter, slice);
  if (options.ControlChars) DrawControlChars(painter, slice);
  painter.restore();
  painter.restore();
}

void TPageRenderer::DrawFrames(QPainter& painter, const QRectF& slice) const {
  QTextDocument* body = document_.Body();
  QAbstractTextDocumentLayout* layout = body->documentLayout();
  for (QTextBlock block = FirstBlockIn(body, slice); block.isValid() && !PastSlice(layout, block, slice);
       block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    int style = format.intProperty(kFrameStyleProperty);
    if (!(style & kWpFrameLineBits)) continue;
    QRectF rect = layout->blockBoundingRect(block);
    if (!rect.intersects(slice)) continue;
    qreal width = TwipsToPixels(format.hasProperty(kFrameLineWidthProperty) ? format.intProperty(kFrameLineWidthProperty)
                                                                            : kDefaultFrameLineWidth);
    qreal distance = TwipsToPixels(format.intProperty(kFrameDistanceProperty));
    // The frame runs along the text column, widened by the distance.
    QRectF box(rect.left() + format.leftMargin() - distance, rect.top() - distance,
               rect.width() - format.leftMargin() - format.rightMargin() + 2 * distance, rect.height() + 2 * distance);
    bool twice = style & kWpFrameDoubleLines;
    if (style & kWpFrameLeft) FrameLine(painter, {box.topLeft(), box.bottomLeft()}, width, twice, {1, 0});
    if (style & kWpFrameRight) FrameLine(painter, {box.topRight(), box.bottomRight()}, width, twice, {-1, 0});
    if (style & kWpFrameTop) FrameLine(painter, {box.topLeft(), box.topRight()}, width, twice, {0, 1});
    if (style & kWpFrameBottom) FrameLine(painter, {box.bottomLeft(), box.bottomRight()}, width, twice, {0, -1});
    if (style & kWpFrameTabLines) {
      for (const QTextOption::Tab& tab : format.tabPositions()) {
        qreal x = rect.left() + format.leftMargin() + tab.position;
        FrameLine(painter, {QPointF(x, box.top()), QPointF(x, box.bottom())}, width, twice, {1, 0});
      }
    }
  }
}

void TPageRenderer::DrawGridLines(QPainter& painter, const QRectF& slice) const {
  QTextDocument* body = document_.Body();
  QAbstractTextDocumentLayout* layout = body->documentLayout();
  painter.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
  for (QTextBlock block = FirstBlockIn(body, slice); block.isValid() && !PastSlice(layout, block, slice);
       block = block.next()) {
    QTextCursor cursor(block);
    QTextTable* table = cursor.currentTable();
    if (!table || table->format().border() > 0) continue;
    QTextTableCell cell = table->cellAt(cursor);
    if (!cell.isValid() || cell.firstCursorPosition().block() != block) continue;
    // The cell's box: from its first block to its last.
    QRectF box = layout->blockBoundingRect(cell.firstCursorPosition().block())
                     .united(layout->blockBoundingRect(cell.lastCursorPosition().block()));
    if (box.intersects(slice)) painter.drawRect(box);
  }
}

void TPageRenderer::DrawControlChars(QPainter& painter, const QRectF& slice) const {
  QTextDocument* body = document_.Body();
  QAbstractTextDocumentLayout* layout = body->documentLayout();
  painter.setPen(QColor(90, 90, 200));
  for (QTextBlock block = FirstBlockIn(body, slice); block.isValid() && !PastSlice(layout, block, slice);
       block = block.next()) {
    QRectF rect = layout->blockBoundingRect(block);
    if (!rect.intersects(slice) || !block.layout() || block.layout()->lineCount() == 0) continue;
    QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
    QPointF at = rect.topLeft() + QPointF(last.x() + last.naturalTextWidth() + 1, last.y() + last.ascent());
    painter.setFont(block.charFormat().font());
    painter.drawText(at, QString(QChar(0x00B6)));
  }
}
