/*
 * Sends the pages of a TPageSource to a QPrinter. PrintWithDialog prepares the printer, runs the
 * dialog, lets the source lay its pages out for the chosen paper and only then reads the page
 * count for PrintPageRange. That function draws sheet by sheet in twips and records a failure with
 * SetLastErr.
 */
#include "documents/wp/PrintPages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "core/ErrorRec.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/PageSource.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace {


// The painter's user space becomes twips from the paper's top-left corner.
void MapToTwips(QPainter& painter, const QPrinter& printer) {
  // With 1440 twips to the inch, a 1200 dpi printer gets a scale of 1200 / 1440, about 0.83 dots
  // per twip.
  const double scale = double(printer.resolution()) / kTwipsPerInch;
  painter.resetTransform();
  painter.scale(scale, scale);
}

}  // namespace

void MatchPrinterPaper(const TPageSource& source, QPrinter& printer) {
  const QSize paper = source.PaperSizeTwips();
  if (paper.width() <= 0 || paper.height() <= 0) return;
  // The size is given short side first and the orientation turns it: 16837 by 11906 twips becomes
  // the 11906 by 16837 sheet plus Landscape.
  const QSizeF portrait(std::min(paper.width(), paper.height()) / double(kTwipsPerPoint),
                        std::max(paper.width(), paper.height()) / double(kTwipsPerPoint));
  printer.setPageSize(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
  printer.setPageOrientation(paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool PrintPageRange(TPageSource& source, QPrinter& printer, int from, int to, int copies) {
  from = std::max(from, 1);
  to = std::min(to, source.PageCount());
  printer.setCopyCount(1);
  // Pages are drawn from the paper's corner, as they are laid out.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) {
    SetLastErr(kPrintFailed, 0, "the printer could not start the job");
    return false;
  }
  bool first = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (int page = from; page <= to; ++page) {
      // A job starts with its first sheet ready, so a new one is asked for only before later
      // pages: pages 2 to 3 in two copies print 2, 3, 2, 3 with three calls.
      if (!first && !printer.newPage()) {
        painter.end();
        SetLastErr(kPrintFailed, 0, "the printer could not start a new sheet");
        return false;
      }
      first = false;
      // Keeps the mapping, and whatever the source sets while drawing, from reaching the next
      // page.
      painter.save();
      MapToTwips(painter, printer);
      source.DrawPage(page, painter);
      painter.restore();
    }
  }
  if (!painter.end()) {
    SetLastErr(kPrintFailed, 0, "the printer could not finish the job");
    return false;
  }
  return true;
}

TPrintOutcome PrintWithDialog(TPageSource& source, QPrinter& printer, QWidget* owner, bool* orientationChanged,
                              QObject* document) {
  // Cleared first, so a cancelled dialog reports no change.
  if (orientationChanged) *orientationChanged = false;
  const int last = std::max(source.PageCount(), 1);
  MatchPrinterPaper(source, printer);
  printer.setCopyCount(1);
  printer.setPrintRange(QPrinter::AllPages);
  printer.setFromTo(1, last);
  // Read after MatchPrinterPaper, so the later comparison shows only a turn made in the dialog.
  const QPageLayout::Orientation before = printer.pageLayout().orientation();

  {
    THeldForm<QPrintDialog> dialog(document, &printer, owner ? owner : DialogOwner());
    dialog->setMinMax(1, last);
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
    if (dialog.Run() != QDialog::Accepted) return TPrintOutcome::Cancelled;
  }

  if (orientationChanged) *orientationChanged = printer.pageLayout().orientation() != before;
  // Pages laid out again for the paper chosen may be more or fewer than
  // the dialog offered: no range chosen means every page as they are now.
  source.PaperChosen(printer);
  const bool range = printer.printRange() == QPrinter::PageRange;
  // Qt gives 0 for a page that was not set; the first or last page stands in for it.
  const int from = range && printer.fromPage() > 0 ? printer.fromPage() : 1;
  const int to = range && printer.toPage() > 0 ? printer.toPage() : source.PageCount();
  // Read before PrintPageRange, which sets the printer's own count back to 1.
  const int copies = std::max(printer.copyCount(), 1);
  return PrintPageRange(source, printer, from, to, copies) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}
