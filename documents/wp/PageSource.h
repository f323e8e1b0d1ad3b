// What the print routine and the print preview need of a paged document:
// how many pages it has, the paper they sit on, and a way to draw one of
// them. The text control implements it; tests use a small fake.
//
// GUI thread only.
#pragma once

#include <QSize>

class QPainter;
class QPrinter;

class TPageSource {
 public:
  virtual ~TPageSource() = default;

  // The number of pages as laid out now (a text control reports at least 1).
  virtual int PageCount() const = 0;

  // The paper of every page in twips (1440 per inch): width and height.
  virtual QSize PaperSizeTwips() const = 0;

  // Draws page `page` (from 1) onto the painter. The painter's user space is
  // twips with the paper's top-left corner at (0, 0); the caller has set the
  // mapping and the clip. Printing and preview both come through here, so
  // a page looks the same on paper and on screen. A page outside
  // 1..PageCount() draws nothing.
  virtual void DrawPage(int page, QPainter& painter) = 0;

  // The zoom in percent at which the shown page appears compared with its
  // printed size: the preview keeps it in step with what it shows and sets
  // it back to 100 when it closes or prints. The source only keeps it.
  virtual int PrintZoom() const = 0;
  virtual void SetPrintZoom(int percent) = 0;

  // The print dialog was answered with `printer` set up as the user chose,
  // before any page is counted or drawn for the job: a source whose pages
  // follow the paper lays them out again here. Nothing by default.
  virtual void PaperChosen(const QPrinter& printer) { (void)printer; }
};
