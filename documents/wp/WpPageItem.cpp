/*
 * Draws one page at its place within the continuous body: shadow and outline here, the rest
 * through the page renderer. The setters store what to show and ask for a repaint, and paint turns
 * that into the renderer's options. The document is held by reference and must outlive the item.
 */
#include "documents/wp/WpPageItem.h"

#include <QPainter>

#include "documents/wp/WpDocument.h"
#include "documents/wp/WpUnits.h"

namespace {
constexpr qreal kShadow = 4;  // pixels of the page's shadow on the desk
}

TPageItem::TPageItem(const TWpDocument& document, int page) : document_(document), renderer_(document), page_(page) {
  setPos(document_.PageRect(page_).topLeft());
}

void TPageItem::SetPage(int page) {
  prepareGeometryChange();
  page_ = page;
  setPos(document_.PageRect(page_).topLeft());
  update();
}

void TPageItem::SetMarks(bool gridLines, bool controlChars) {
  gridLines_ = gridLines;
  controlChars_ = controlChars;
  update();
}

void TPageItem::SetPaperShown(bool shown) {
  paper_ = shown;
  update();
}

void TPageItem::SetPartsShownElsewhere(bool elsewhere) {
  partsElsewhere_ = elsewhere;
  update();
}

QRectF TPageItem::boundingRect() const {
  // Grown by the shadow, which paint sets off to the right and below.
  return QRectF(0, 0, document_.PageWidthPx() + kShadow, document_.PageHeightPx() + kShadow);
}

void TPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF paper(0, 0, document_.PageWidthPx(), document_.PageHeightPx());
  if (paper_) painter->fillRect(paper.translated(kShadow, kShadow), QColor(80, 80, 80));
  painter->save();
  // The renderer draws in twips: at 15 to the pixel, 11906 become about 794 pixels. restore() ends
  // this before the outline, which is in pixels again.
  painter->scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
  TPageRenderOptions options;
  options.Body = false;
  options.Paper = paper_;
  options.Header = options.Footer = paper_ && !partsElsewhere_;  // the text item above draws the body and its caret
  options.GridLines = gridLines_;
  options.ControlChars = controlChars_;
  renderer_.DrawPage(*painter, page_, options);
  painter->restore();
  if (!paper_) return;
  painter->setPen(QColor(120, 120, 120));
  painter->drawRect(paper);
}
