/*
 * Forwards page counting, drawing and zoom to the text control, and swaps its page sides once if
 * the printer's orientation differs from the one noted at construction.
 */
#include "documents/wp/TurningPages.h"

#include <QPrinter>

#include "documents/wp/TXTextControl.h"

namespace {

QPageLayout::Orientation OrientationOf(const TTXTextControl& control) {
  // A square page counts as landscape.
  return control.PageWidth() < control.PageHeight() ? QPageLayout::Portrait : QPageLayout::Landscape;
}

}  // namespace

TTurningPages::TTurningPages(TTXTextControl& control, const QPrinter& printer)
    : fControl(control), fPrinter(printer), fBefore(OrientationOf(control)) {}

void TTurningPages::FollowPrinter() {
  // fBefore keeps the old orientation after a turn, so without fTurned a second call would swap
  // the sides back.
  if (fTurned || fPrinter.pageLayout().orientation() == fBefore) return;
  fTurned = true;
  // Both are read before either is set: 12240 by 15840 becomes 15840 by 12240, not a square.
  const int width = fControl.PageWidth(), height = fControl.PageHeight();
  fControl.SetPageWidth(height);
  fControl.SetPageHeight(width);
}

int TTurningPages::PageCount() const { return fControl.PageCount(); }

QSize TTurningPages::PaperSizeTwips() const { return fControl.PaperSizeTwips(); }

void TTurningPages::DrawPage(int page, QPainter& painter) { fControl.DrawPage(page, painter); }

int TTurningPages::PrintZoom() const { return fControl.PrintZoom(); }

void TTurningPages::SetPrintZoom(int percent) { fControl.SetPrintZoom(percent); }

// The orientation comes from the printer held since construction, so the dialog's choice must
// reach that one.
void TTurningPages::PaperChosen(const QPrinter&) { FollowPrinter(); }
