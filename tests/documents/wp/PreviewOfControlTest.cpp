// The preview window and the print routine over the real text control:
// its pages, its print zoom kept in step, and its pages printed to a PDF
// in the right order.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "PdfOracle.h"
#include "PrintDialogInput.h"
#include "WpInput.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/PrintPages.h"
#include "documents/wp/PrintPreviewer.h"
#include "documents/wp/TXTextControl.h"

namespace {

// Three pages, each starting with its own words.
void FillThreePages(TTXTextControl& control) {
  // The form feeds force the page breaks, so the page count does not depend on fonts or on how
  // much text fits.
  control.SetSelText(QStringLiteral("Alpha page\n\fBravo page\n\fCharlie page"));
}

TEST(PreviewOfControl, PagesZoomAndPagePrint) {
  // The answer queued below must be the first one taken, so the test stops if an earlier one is
  // still waiting.
  ASSERT_EQ(ClearModalAnswers(), 0u);
  QTemporaryDir dir;
  TTXTextControl control;
  FillThreePages(control);
  ASSERT_EQ(control.CurrentPages(), 3);
  TPrintPreviewForm form;
  form.SetPageSource(&control);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath("page.pdf");
  printer.setOutputFileName(pdf);
  form.SetPrinter(&printer);
  QString status;
  int zoomShown = 0;
  // The answer is queued before RunModal because that call returns after the dialog has closed;
  // the clicks run while it is open.
  AnswerNextModal([&](QDialog&) {
    Click(form.btnNext);
    status = form.panelPage->text();
    // Read while the preview is open, since closing it puts the control's print zoom back to 100.
    zoomShown = control.PrintZoom();
    Click(form.btnPrintPage);
    Click(form.btnClose);
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(status, "Page 2 of 3");
  EXPECT_EQ(zoomShown, form.ZoomPercent());
  EXPECT_GT(zoomShown, 10);
  EXPECT_LT(zoomShown, 100);
  EXPECT_EQ(control.PrintZoom(), 100);
  // The page button prints the page on show, one sheet holding page 2, and not the whole text.
  EXPECT_EQ(ReadPdfFacts(pdf).Pages, 1);
  EXPECT_TRUE(PdfPageText(pdf, 1).contains("Bravo page"));
  EXPECT_FALSE(PdfPageText(pdf, 1).contains("Alpha"));
}

TEST(PreviewOfControl, PrintRoutinePrintsTheControlsPages) {
  QTemporaryDir dir;
  TTXTextControl control;
  FillThreePages(control);
  control.SetPageWidth(15840);  // Letter across
  control.SetPageHeight(12240);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath("all.pdf");
  printer.setOutputFileName(pdf);
  // Two copies of pages 2 to 3, so 2 × 2 = 4 sheets.
  AnswerNextModal([](QDialog& dialog) { return AnswerPrintDialog(dialog, {2, 2, 3, true}); });
  EXPECT_EQ(PrintWithDialog(control, printer), TPrintOutcome::Printed);
  const TPdfFacts facts = ReadPdfFacts(pdf);
  EXPECT_EQ(facts.Pages, 4);
  // A point is 20 twips, so 15840 twips make 792 points and 12240 make 612.
  EXPECT_NEAR(facts.WidthPt, 792, 1);
  EXPECT_NEAR(facts.HeightPt, 612, 1);
  // The range is repeated as a whole for the second copy: 2, 3, 2, 3 and not 2, 2, 3, 3.
  const char* firstWords[] = {"Bravo", "Charlie", "Bravo", "Charlie"};
  for (int sheet = 1; sheet <= 4; ++sheet)
    EXPECT_TRUE(PdfPageText(pdf, sheet).startsWith(firstWords[sheet - 1])) << PdfPageText(pdf, sheet).toStdString();
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

}  // namespace
