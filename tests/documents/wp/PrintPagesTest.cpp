// The print routine through Qt's print dialog filled in by real input:
// copies and page ranges become sheets in a PDF (read back with poppler),
// one page to a sheet on the source's paper; a cancel prints nothing; the
// orientation change of the dialog is told to the caller.
#include "documents/wp/PrintPages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>

#include "FakePageSource.h"
#include "PdfOracle.h"
#include "PrintDialogInput.h"
#include "core/ErrorRec.h"
#include "ui/forms/FBase.h"

namespace {

// Prints a fake page source to PDF files and compares three records of the job: the pages the
// source was asked to draw, what the printer object is left with, and what the PDF tools read
// back. An answer is queued first, then PrintWithDialog opens Qt's print dialog, the answer fills
// it in and closes it, and the outcome is checked. The last test calls PrintPageRange directly,
// with no dialog. The fixture gives every test its own temporary folder and fails a test that
// leaves an answer unused.
class PrintPages : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  QString PdfPath(const char* name) const { return Dir.filePath(name); }
  static void ToPdf(QPrinter& printer, const QString& path) {
    // The format is set outright because many of the paths here have no .pdf ending, from which
    // QPrinter would choose it by itself.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
  }

  QTemporaryDir Dir;
};

TEST_F(PrintPages, CopiesAndRangesBecomeSheetsInOrder) {
  const struct {
    const char* name;
    int pages;
    QSize paper;
    TPrintDialogInput input;
    // Expected page numbers in the order of the sheets. Two copies of three pages are 1, 2, 3, 1,
    // 2, 3, so a full set comes out before the next begins.
    std::vector<int> sheets;
    // Twips divided by 20: A4's 11906 gives 595.3 points.
    double widthPt, heightPt;
  } cases[] = {
      {"three-pages-two-copies", 3, kA4Twips, {2, 0, 0, true}, {1, 2, 3, 1, 2, 3}, 595.3, 841.9},
      {"range-two-to-four", 5, kA4Twips, {1, 2, 4, true}, {2, 3, 4}, 595.3, 841.9},
      {"range-twice", 5, kA4Twips, {2, 4, 5, true}, {4, 5, 4, 5}, 595.3, 841.9},
      {"letter-landscape", 2, QSize(15840, 12240), {1, 0, 0, true}, {1, 2}, 792, 612},
      {"one-page", 1, QSize(12240, 15840), {1, 0, 0, true}, {1}, 612, 792},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePageSource source(c.pages, c.paper);
    QPrinter printer;
    const QString pdf = PdfPath(c.name);
    ToPdf(printer, pdf);
    int copiesShown = -1, fromShown = -1, toShown = -1, toMax = -1;
    AnswerNextModal([&](QDialog& dialog) {
      // The fields are read before anything is typed, to see what the dialog offers at the start:
      // one copy and the range from 1 to the last page.
      copiesShown = dialog.findChild<QSpinBox*>("copies")->value();
      fromShown = dialog.findChild<QSpinBox*>("from")->value();
      toShown = dialog.findChild<QSpinBox*>("to")->value();
      toMax = dialog.findChild<QSpinBox*>("to")->maximum();
      return AnswerPrintDialog(dialog, c.input);
    });
    // Starts at the opposite of the expected answer, so the check below passes only if the call
    // writes it.
    bool turned = true;
    ASSERT_EQ(PrintWithDialog(source, printer, nullptr, &turned), TPrintOutcome::Printed);
    EXPECT_FALSE(turned);
    EXPECT_EQ(copiesShown, 1);
    EXPECT_EQ(fromShown, 1);
    EXPECT_EQ(toShown, c.pages);
    EXPECT_EQ(toMax, c.pages);
    EXPECT_EQ(source.Drawn, c.sheets);
    // The copies are made by drawing the pages again, as Drawn shows, so the printer's own count
    // must stay at 1 or the copies would multiply.
    EXPECT_EQ(printer.copyCount(), 1);

    const TPdfFacts facts = ReadPdfFacts(pdf);
    EXPECT_EQ(facts.Pages, int(c.sheets.size()));
    EXPECT_NEAR(facts.WidthPt, c.widthPt, 1.0);
    EXPECT_NEAR(facts.HeightPt, c.heightPt, 1.0);
    for (size_t i = 0; i < c.sheets.size(); ++i)
      EXPECT_EQ(PdfPageText(pdf, int(i) + 1), QString("Page %1").arg(c.sheets[i])) << "sheet " << i + 1;
    // Each page was drawn from the paper's corner at the printer's scale.
    for (const QRectF& rect : source.DeviceRects) {
      EXPECT_NEAR(rect.left(), 0, 0.5);
      EXPECT_NEAR(rect.top(), 0, 0.5);
      // Twips turn into device dots by resolution / 1440. At 1200 dots per inch, for example,
      // 11906 twips are about 9922 dots.
      EXPECT_NEAR(rect.width(), c.paper.width() * printer.resolution() / 1440.0, 1.0);
    }
  }
}

TEST_F(PrintPages, CancelPrintsNothing) {
  TFakePageSource source(3, kA4Twips);
  QPrinter printer;
  const QString pdf = PdfPath("cancelled.pdf");
  ToPdf(printer, pdf);
  // Two copies are typed before Cancel is clicked, so the typed input must have no effect either.
  AnswerNextModal([](QDialog& dialog) { return AnswerPrintDialog(dialog, {2, 0, 0, false}); });
  EXPECT_EQ(PrintWithDialog(source, printer), TPrintOutcome::Cancelled);
  EXPECT_TRUE(source.Drawn.empty());
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintPages, TellsWhenTheDialogTurnedThePaper) {
  const struct {
    QSize paper;
    QPageLayout::Orientation chosen;
    bool turned;
    // The sheet follows the orientation chosen in the dialog, not the source's paper: A4 turned
    // across is 16837 / 20 = 841.9 points wide.
    double widthPt;
  } cases[] = {{kA4Twips, QPageLayout::Landscape, true, 841.9},
               {kA4Twips, QPageLayout::Portrait, false, 595.3},
               {QSize(15840, 12240), QPageLayout::Portrait, true, 612}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    TFakePageSource source(1, c.paper);
    QPrinter printer;
    const QString pdf = PdfPath(("turn" + std::to_string(n++)).c_str());
    ToPdf(printer, pdf);
    AnswerNextModal([&](QDialog& dialog) {
      // Sets the orientation on the dialog's printer in place of clicks. The cast relies on the
      // print routine opening a QPrintDialog.
      static_cast<QPrintDialog&>(dialog).printer()->setPageOrientation(c.chosen);
      // The default input prints one copy of all pages.
      return AnswerPrintDialog(dialog, {});
    });
    bool turned = !c.turned;
    ASSERT_EQ(PrintWithDialog(source, printer, nullptr, &turned), TPrintOutcome::Printed);
    EXPECT_EQ(turned, c.turned);
    EXPECT_NEAR(ReadPdfFacts(pdf).WidthPt, c.widthPt, 1.0);
  }
}

TEST_F(PrintPages, APrinterThatCannotStartFails) {
  TFakePageSource source(2, kA4Twips);
  QPrinter printer;
  // A file in a folder that does not exist cannot be opened.
  ToPdf(printer, Dir.filePath("missing/folder/out.pdf"));
  // Cleared first so that an error code left by earlier code cannot satisfy the check below.
  ClearLastErr();
  EXPECT_FALSE(PrintPageRange(source, printer, 1, 2, 1));
  EXPECT_EQ(LastErr().Code, kPrintFailed);
  // The failure must come before the first page is drawn, not after the pages have gone nowhere.
  EXPECT_TRUE(source.Drawn.empty());
}

}  // namespace
