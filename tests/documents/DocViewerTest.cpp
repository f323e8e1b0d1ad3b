// The document viewer offscreen: a document shown read-only from its top
// margin, its context menu through the events a right click sends, and
// print, page setup and failures, none of which write the file.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QGraphicsView>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

#include "DocFileSupport.h"
#include "documents/FDocViewer.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/FPageSetup.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"
#include "wp/PdfOracle.h"

using namespace docfile;

namespace {

class DocViewer : public DocFileTest {
 protected:
  // The viewer gets its size before SetupControl, and the first test expects the control to fill
  // it. It is shown and made the active window so that focus and key events reach its widgets.
  void SetUp() override {
    DocFileTest::SetUp();
    Viewer.resize(520, 420);
    Viewer.SetupControl();
    Viewer.show();
    QApplication::setActiveWindow(&Viewer);
  }
  void TearDown() override {
    // An answer left in the queue means that a dialog the test counted on never opened. It is also
    // dropped here, so it cannot answer a dialog of the next test.
    EXPECT_EQ(ClearModalAnswers(), 0u);
    DocFileTest::TearDown();
  }
  // A document of a few paragraphs on a Letter page with a deep top margin,
  // written by the editor.
  QString SavedDocument() {
    // Goes through the fixture's own Control and Io, not the viewer, so the viewer meets the
    // document only as a file. The top margin of 2880 is two inches, twice the default, which
    // makes the scroll position easy to tell apart.
    Control.SetSelText(QStringLiteral("first paragraph\nsecond paragraph\nthird paragraph"));
    Control.SetPageWidth(12240);
    Control.SetPageHeight(15840);
    Control.SetPageMarginT(2880);
    Page.PaperIndex = 3;
    const QString file = Path("shown.txw");
    EXPECT_TRUE(Io.SaveDocument(file, kWpFormatOwn));
    return file;
  }
  QString Shown() const { return Viewer.TX->Document().Body()->toPlainText(); }
  // What a right click on the page sends.
  void RightClick() {
    // A graphics view receives its mouse and context menu events through its viewport, so the
    // event goes there, with the same point given in local and in screen coordinates.
    QWidget* viewport = Viewer.TX->findChild<QGraphicsView*>()->viewport();
    const QPoint at(100, 100);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // Waits for the menu instead of expecting it at once. A failing ASSERT ends this helper only;
    // the calling test runs on.
    ASSERT_TRUE(testsupport::Pump([&] { return Viewer.menuDocument->isVisible(); }));
  }
  void Choose(Qt::Key key) {
    // The first key moves the highlight from nowhere, Up to the last item and Down to the first
    // enabled one, and Return then triggers it.
    QTest::keyClick(Viewer.menuDocument, key);
    QTest::keyClick(Viewer.menuDocument, Qt::Key_Return);
    ASSERT_TRUE(testsupport::Pump([&] { return !Viewer.menuDocument->isVisible(); }));
  }

  TDocViewerFrame Viewer;
};

// Types the copies into the print dialog and clicks its Print button.
int PrintCopies(QDialog& dialog, int copies) {
  // The print dialog may keep its settings folded away, so the Options button is clicked first to
  // bring the copies box within reach.
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text().contains(QStringLiteral("Options"))) QTest::mouseClick(button, Qt::LeftButton);
  // Found by its object name inside Qt's dialog. If there is no such box, the number of copies
  // stays as the dialog has it.
  if (QSpinBox* spin = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
    spin->setFocus();
    // Selects the old number so that typing replaces it: without this a 2 typed beside a 1 would
    // not give 2. Tab then leaves the box, which commits the value.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(copies));
    QTest::keyClick(spin, Qt::Key_Tab);
  }
  // Picks the button by its role and not its caption, which may differ with language. The click
  // finishes the dialog, so the function returns at once and does not go on through its widgets.
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
        QTest::mouseClick(button, Qt::LeftButton);
        return QDialog::Accepted;
      }
  return QDialog::Accepted;
}

}  // namespace

TEST_F(DocViewer, ShowsADocumentReadOnlyFromItsTopMargin) {
  // Before any document is loaded the control already has an A4 page, 11906 by 16837, from
  // SetupControl.
  EXPECT_EQ(Viewer.TX->PageWidth(), 11906);
  EXPECT_EQ(Viewer.TX->PageHeight(), 16837);
  EXPECT_EQ(Viewer.TX->ViewMode(), 2);
  EXPECT_EQ(Viewer.TX->ScrollBars(), 3);
  EXPECT_EQ(Viewer.TX->size(), Viewer.size());

  const QString file = SavedDocument();
  // Kept to compare at the end: neither loading nor typing may change a byte of the file.
  const QByteArray bytes = GetBytes(file);
  ASSERT_TRUE(Viewer.LoadDocument(file, kWpFormatOwn));
  EXPECT_EQ(Viewer.Title(), file);
  EXPECT_EQ(Shown(), QStringLiteral("first paragraph\nsecond paragraph\nthird paragraph"));
  EXPECT_EQ(Viewer.TX->PageWidth(), 12240);
  EXPECT_EQ(Viewer.PageRecord().PaperIndex, 3);
  // The view starts at the top margin (as near as a screen pixel shows it).
  EXPECT_NEAR(Viewer.TX->ScrollPosY(), 2880, 20);

  // Keys reach the control and change nothing.
  Viewer.TX->setFocus();
  // The keys are sent to the viewport inside the control, where real typing would arrive, so it is
  // the control that has to refuse them.
  QTest::keyClicks(Viewer.TX->findChild<QGraphicsView*>()->viewport(), "typed");
  QTest::keyClick(Viewer.TX->findChild<QGraphicsView*>()->viewport(), Qt::Key_Delete);
  EXPECT_EQ(Shown(), QStringLiteral("first paragraph\nsecond paragraph\nthird paragraph"));
  EXPECT_EQ(GetBytes(file), bytes);
  EXPECT_TRUE(Reported.empty());
}

TEST_F(DocViewer, TheContextMenuCopiesAndSelectsOnly) {
  ASSERT_TRUE(Viewer.LoadDocument(SavedDocument(), kWpFormatOwn));
  RightClick();
  EXPECT_FALSE(Viewer.miCut->isEnabled());
  EXPECT_FALSE(Viewer.miCopy->isEnabled()) << "nothing selected";
  EXPECT_FALSE(Viewer.miPaste->isEnabled());
  EXPECT_FALSE(Viewer.miDelete->isEnabled());
  Choose(Qt::Key_Up);  // the last item: Select All
  EXPECT_GT(Viewer.TX->SelLength(), 0);

  // Does two jobs: the copy below must replace this text to pass, and with text on the clipboard a
  // disabled Paste cannot be put down to an empty one.
  QApplication::clipboard()->setText(QStringLiteral("something else"));
  RightClick();
  EXPECT_TRUE(Viewer.miCopy->isEnabled());
  EXPECT_FALSE(Viewer.miCut->isEnabled());
  EXPECT_FALSE(Viewer.miPaste->isEnabled());
  EXPECT_FALSE(Viewer.miDelete->isEnabled());
  Choose(Qt::Key_Down);  // the first item that works: Copy
  // Compares only the start, which leaves open how the paragraphs are separated on the clipboard.
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("first paragraph")));
  EXPECT_EQ(Shown(), QStringLiteral("first paragraph\nsecond paragraph\nthird paragraph"));
}

TEST_F(DocViewer, OtherFormatsAndFailures) {
  const QString rtf = Write("page.rtf", "{\\rtf1\\ansi\\paperw12240\\margt2000 rich text}");
  ASSERT_TRUE(Viewer.LoadDocument(rtf, kWpFormatRtf));
  EXPECT_EQ(Shown(), QStringLiteral("rich text"));
  EXPECT_EQ(Viewer.TX->PageWidth(), 12240);
  // The file gives a width and a top margin but no height, so the height stays at the 16837 the
  // control was set up with.
  EXPECT_EQ(Viewer.TX->PageHeight(), 16837);
  EXPECT_EQ(Viewer.TX->SelStart(), 0);
  EXPECT_NEAR(Viewer.TX->ScrollPosY(), 2000, 20);

  // One file exists with useless content and the other does not exist at all. Both must give a
  // single report under the viewer's own code, not the editor's kDocOpenFailed.
  for (const QString& file : {Write("junk.txw", "neither a header nor RTF"), Path("missing.txw")}) {
    SCOPED_TRACE(file.toStdString());
    Reported.clear();
    EXPECT_FALSE(Viewer.LoadDocument(file, kWpFormatOwn));
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0].Code, kDocViewerOpenFailed);
    EXPECT_EQ(Reported[0].Text.rfind("Unable to open document '" + file.toStdString() + "' (", 0), 0u)
        << Reported[0].Text;
    // The title names the file even though it could not be opened.
    EXPECT_EQ(Viewer.Title(), file);
  }
}

TEST_F(DocViewer, PageSetupChangesThePageShownAndNeverTheFile) {
  const QString file = SavedDocument();
  const QByteArray bytes = GetBytes(file);
  ASSERT_TRUE(Viewer.LoadDocument(file, kWpFormatOwn));
  // Starts at a value no list index can have, so the check below also fails if the dialog never
  // opened.
  int offered = -1;
  AnswerNextModal([&](QDialog& dialog) {
    // A cast to a reference throws if some other dialog turns up, so the answer cannot be spent on
    // the wrong one.
    auto& form = dynamic_cast<TPageSetupForm&>(dialog);
    offered = form.cboPaperSize->currentIndex();
    form.cboPaperSize->setFocus();
    QTest::keyClick(form.cboPaperSize, Qt::Key_Home);  // A4
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  Viewer.PageSetup();
  // The dialog opens on the paper index read from the file, 3. Home then moves to index 0, and the
  // page takes the upright A4 size.
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(Viewer.PageRecord().PaperIndex, 0);
  EXPECT_EQ(Viewer.TX->PageWidth(), 11906);
  EXPECT_EQ(Viewer.TX->PageHeight(), 16837);
  EXPECT_EQ(GetBytes(file), bytes);
  EXPECT_EQ(Entries(fFolder), QStringList{QStringLiteral("shown.txw")});
}

TEST_F(DocViewer, PrintsEveryCopyOfThePages) {
  ASSERT_TRUE(Viewer.LoadDocument(SavedDocument(), kWpFormatOwn));
  const QString pdf = Path("printed.pdf");
  // The printer writes a PDF file, so the test needs no real printer and can count the sheets
  // afterwards.
  Viewer.Printer().setOutputFormat(QPrinter::PdfFormat);
  Viewer.Printer().setOutputFileName(pdf);
  AnswerNextModal([](QDialog& dialog) { return PrintCopies(dialog, 2); });
  Viewer.Print();
  const TPdfFacts facts = ReadPdfFacts(pdf);
  // A negative page count means that the PDF could not be examined, so the test is skipped instead
  // of failing on a missing tool.
  if (facts.Pages < 0) GTEST_SKIP() << "pdfinfo is not installed";
  EXPECT_EQ(facts.Pages, 2 * Viewer.TX->CurrentPages());
  // A width of 12240 twentieths of a point is 612 points.
  EXPECT_NEAR(facts.WidthPt, 612, 1);  // Letter
  EXPECT_TRUE(Reported.empty());
}

// A paper turned in the print dialog lays the document out on it before a
// page is printed: every line reaches a sheet, none is cut off at the foot
// of a page laid out for the upright paper, and the pages are counted on
// the turned paper.
TEST_F(DocViewer, APaperTurnedInThePrintDialogPrintsEveryLineOnIt) {
  QStringList lines;
  // The "end" closes each number, so that a search for "line1end" cannot be satisfied by
  // "line10end".
  for (int n = 1; n <= 90; ++n) lines << QString("line%1end").arg(n);
  Control.SetSelText(lines.join('\n'));
  const QString file = Path("long.txw");
  ASSERT_TRUE(Io.SaveDocument(file, kWpFormatOwn));
  ASSERT_TRUE(Viewer.LoadDocument(file, kWpFormatOwn));
  // The test rests on the page being upright at first; otherwise turning the paper to landscape
  // would prove nothing.
  ASSERT_LT(Viewer.TX->PageWidth(), Viewer.TX->PageHeight());
  const int uprightPages = Viewer.TX->CurrentPages();

  const QString pdf = Path("turned.pdf");
  Viewer.Printer().setOutputFormat(QPrinter::PdfFormat);
  Viewer.Printer().setOutputFileName(pdf);
  AnswerNextModal([](QDialog& dialog) {
    // Turns the printer the dialog works on while the dialog is still open, as a user would with
    // its settings, and only then presses Print.
    static_cast<QPrintDialog&>(dialog).printer()->setPageOrientation(QPageLayout::Landscape);
    return PrintCopies(dialog, 1);
  });
  Viewer.Print();
  EXPECT_TRUE(Reported.empty());
  EXPECT_GT(Viewer.TX->PageWidth(), Viewer.TX->PageHeight()) << "the page shown turns with the paper";
  // The page record has to follow the control, or the two would disagree about the width after
  // printing.
  EXPECT_EQ(Viewer.PageRecord().Width, Viewer.TX->PageWidth());
  EXPECT_GT(Viewer.TX->CurrentPages(), uprightPages) << "the turned page holds fewer lines";

  const TPdfFacts facts = ReadPdfFacts(pdf);
  if (facts.Pages < 0) GTEST_SKIP() << "pdfinfo is not installed";
  EXPECT_GT(facts.WidthPt, facts.HeightPt);
  // The count is compared with the layout after the turn, so the sheets printed and the pages
  // shown must agree on the landscape paper.
  EXPECT_EQ(facts.Pages, Viewer.TX->CurrentPages());
  // NotPrinted gives back the lines it did not find. Joined into one string, they appear by name
  // in the failure message.
  EXPECT_EQ(NotPrinted(pdf, lines).join(' ').toStdString(), "") << "every line reaches a sheet";
}

TEST_F(DocViewer, ThePreviewsPrintButtonPrintsTheDocument) {
  ASSERT_TRUE(Viewer.LoadDocument(SavedDocument(), kWpFormatOwn));
  const QString pdf = Path("previewed.pdf");
  Viewer.Printer().setOutputFormat(QPrinter::PdfFormat);
  Viewer.Printer().setOutputFileName(pdf);
  bool previewed = false;
  // Two answers are queued in the order the dialogs open. Clicking Print in the preview opens the
  // print dialog while this first answer is still running, so the second must be in the queue
  // before PrintPreview is called.
  AnswerNextModal([&](QDialog& dialog) {
    auto& preview = dynamic_cast<TPrintPreviewForm&>(dialog);
    previewed = true;
    QTest::mouseClick(preview.btnPrint, Qt::LeftButton);
    // Closes the preview once the nested print dialog is done. The document has been printed by
    // then, so rejecting the preview does not undo it.
    return int(QDialog::Rejected);
  });
  AnswerNextModal([](QDialog& dialog) { return PrintCopies(dialog, 1); });
  Viewer.PrintPreview();
  EXPECT_TRUE(previewed);
  const TPdfFacts facts = ReadPdfFacts(pdf);
  if (facts.Pages < 0) GTEST_SKIP() << "pdfinfo is not installed";
  EXPECT_EQ(facts.Pages, Viewer.TX->CurrentPages());
}
