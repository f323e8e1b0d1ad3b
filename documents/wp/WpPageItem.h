// One page behind the body's text on screen: paper, header, footer, frames
// and the screen-only marks, drawn by the page renderer.
#pragma once

#include <QGraphicsItem>

#include "documents/wp/PageRenderer.h"

class TWpDocument;

class TPageItem : public QGraphicsItem {
 public:
  TPageItem(const TWpDocument& document, int page);

  void SetPage(int page);
  void SetMarks(bool gridLines, bool controlChars);
  // Normal view shows the same lines without paper, header and footer.
  void SetPaperShown(bool shown);
  // The first page leaves the header and footer to the items that edit them.
  void SetPartsShownElsewhere(bool elsewhere);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  const TWpDocument& document_;
  TPageRenderer renderer_;
  int page_;
  bool gridLines_ = true;
  bool controlChars_ = false;
  bool paper_ = true;
  bool partsElsewhere_ = false;
};
