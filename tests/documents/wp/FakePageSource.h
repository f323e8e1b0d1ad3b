// A page source for the printing and preview tests: paper of a given size,
// a number of pages, and each page drawn as a frame with its number in
// large letters, so a PDF shows which page landed on which sheet. It
// records the pages it drew and the painter's scale when it drew them.
#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QSize>
#include <vector>

#include "documents/wp/PageSource.h"

class TFakePageSource : public TPageSource {
 public:
  TFakePageSource(int pages, QSize paperTwips) : fPages(pages), fPaper(paperTwips) {}

  int PageCount() const override { return fPages; }
  QSize PaperSizeTwips() const override { return fPaper; }
  void DrawPage(int page, QPainter& painter) override {
    if (page < 1 || page > fPages) return;
    Drawn.push_back(page);
    DeviceRects.push_back(painter.transform().mapRect(QRectF(QPointF(0, 0), QSizeF(fPaper))));
    ZoomsWhenDrawn.push_back(fZoom);
    ToPrinter.push_back(painter.device() && painter.device()->devType() == QInternal::Printer);
    painter.setPen(QPen(Qt::black, 20));
    painter.drawRect(QRect(QPoint(720, 720), fPaper - QSize(1440, 1440)));
    QFont font("Liberation Sans");
    font.setPixelSize(480);  // a third of an inch in twips
    painter.setFont(font);
    painter.drawText(QPoint(1440, 2160), QString("Page %1").arg(page));
  }
  int PrintZoom() const override { return fZoom; }
  void SetPrintZoom(int percent) override {
    fZoom = percent;
    ZoomsSet.push_back(percent);
  }

  void SetPages(int pages) { fPages = pages; }
  void ForgetDrawing() {
    Drawn.clear();
    DeviceRects.clear();
    ZoomsWhenDrawn.clear();
    ToPrinter.clear();
  }

  std::vector<int> Drawn;           // pages in the order drawn
  std::vector<QRectF> DeviceRects;  // the paper in device pixels as each was drawn
  std::vector<int> ZoomsWhenDrawn;
  std::vector<bool> ToPrinter;      // drawn onto a printer, not the screen
  std::vector<int> ZoomsSet;

 private:
  int fPages;
  QSize fPaper;
  int fZoom = 100;
};

inline const QSize kA4Twips(11906, 16837);
