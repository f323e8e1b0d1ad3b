// The preview window over a page source, run modally and driven by clicks
// and keys: the buttons' states and the status line, the zoom buttons and
// their pressed look, the print zoom kept in step and set back on closing,
// printing the shown page alone, the request to print all, and its
// smallest size.
#include "documents/wp/FPrintPreview.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>

#include "FakePageSource.h"
#include "PdfOracle.h"
#include "WpInput.h"
#include "documents/wp/BitBtn1.h"
#include "documents/wp/PrintPreviewer.h"
#include "documents/wp/WpUnits.h"

namespace {

// Every test here follows one path: bind a fake page source to a form, show the form through Run,
// act on it inside the lambda, and copy what is seen into locals. Most checks come after Run
// returns, when the form has closed and the print zoom has been set back, so a value that exists
// only while the form is up must be read inside the lambda.
class PrintPreviewForm : public ::testing::Test {
 protected:
  // An answer still queued means a form that was expected to open did not. The call also clears
  // the queue, so a leftover cannot answer a dialog of the next test.
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // Runs the bound form; `input` works on it while it is shown, then it is
  // closed with `close` (nullptr: the answer's result).
  int Run(TPrintPreviewForm& form, const std::function<void()>& input, QWidget* close = nullptr) {
    // The answer is queued before RunModal because RunModal does not return until the form has
    // closed. The lambda is thus the one place where the test can act on the shown form.
    AnswerNextModal([&](QDialog&) {
      input();
      // A click on a closing button settles the result itself, and the Rejected returned below
      // does not override it: closing with btnPrint still gives kPreviewPrintAll.
      if (close) Click(close);
      return static_cast<int>(QDialog::Rejected);
    });
    return RunModal(&form);
  }

  // Gives the print zoom that fits the page now on screen: its width as a percentage of the A4
  // width at the form's resolution. There are 1440 twips to the inch, so 11906 twips at 96 dpi
  // make 793 pixels, and a page drawn 397 pixels wide gives 397 * 100 / 793, rounded to 50.
  static int Expected(const TPrintPreviewForm& form) {
    const int width100 = kA4Twips.width() * form.logicalDpiX() / 1440;
    return int(MulDivRounded(form.ppPreviewer->PageRect().width(), 100, width100));
  }
};

TEST_F(PrintPreviewForm, ButtonsAndStatusFollowThePage) {
  struct TState {
    const char* page;
    bool first, prev, next, last;
  };
  const struct {
    const char* name;
    int pages;
    // Pointers to members rather than to buttons, because each case builds a new form and the
    // table exists before any of them.
    std::vector<QPushButton* TPrintPreviewForm::*> clicks;
    TState state;
  } cases[] = {
      {"first-of-3", 3, {}, {"Page 1 of 3", false, false, true, true}},
      {"next", 3, {&TPrintPreviewForm::btnNext}, {"Page 2 of 3", true, true, true, true}},
      {"last", 3, {&TPrintPreviewForm::btnLast}, {"Page 3 of 3", true, true, false, false}},
      {"last-prev", 3, {&TPrintPreviewForm::btnLast, &TPrintPreviewForm::btnPrev}, {"Page 2 of 3", true, true, true, true}},
      {"last-first", 3, {&TPrintPreviewForm::btnLast, &TPrintPreviewForm::btnFirst}, {"Page 1 of 3", false, false, true, true}},
      {"single", 1, {}, {"Page 1 of 1", false, false, false, false}},
      {"none", 0, {}, {"", false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the form so that it is destroyed after it; the form works on the source
    // through the pointer it is given.
    TFakePageSource source(c.pages, kA4Twips);
    TPrintPreviewForm form;
    form.SetPageSource(&source);
    TState seen{};
    QString mode;
    std::string page;
    Run(
        form,
        [&] {
          for (auto button : c.clicks) Click(form.*button);
          page = form.panelPage->text().toStdString();
          // The page text stays out of this struct: its field is a bare pointer, and one taken
          // from the temporary string would dangle. The std::string above holds the text instead.
          seen = {"", form.btnFirst->isEnabled(), form.btnPrev->isEnabled(), form.btnNext->isEnabled(),
                  form.btnLast->isEnabled()};
          mode = form.panelMode->text();
        },
        form.btnClose);
    EXPECT_EQ(page, c.state.page);
    EXPECT_EQ(seen.first, c.state.first);
    EXPECT_EQ(seen.prev, c.state.prev);
    EXPECT_EQ(seen.next, c.state.next);
    EXPECT_EQ(seen.last, c.state.last);
    // No case touches a zoom button, so the mode stays at the whole page, even with no pages at
    // all.
    EXPECT_EQ(mode, "Full page");
  }
}

TEST_F(PrintPreviewForm, ZoomButtonsSwitchAndShowPressed) {
  TFakePageSource source(3, kA4Twips);
  TPrintPreviewForm form;
  form.SetPageSource(&source);
  // One snapshot per step. The expected table below leaves zoom out, so it is zero there and is
  // not compared.
  struct TSeen {
    TPreviewMode mode;
    QString status;
    bool zoomPressed, widthPressed;
    int zoom;
  };
  std::vector<TSeen> seen;
  QImage inverted, down, up;
  EXPECT_EQ(form.windowTitle(), "Preview");
  EXPECT_EQ(form.HelpContext(), 25000);
  Run(
      form,
      [&] {
        // Takes a snapshot and at once checks that the source's print zoom matches the page on
        // screen. The snapshot is pushed first, so the number in a failure message counts from 1.
        auto look = [&] {
          seen.push_back({form.ppPreviewer->PreviewMode(), form.panelMode->text(), form.btnZoomPage->Invert(),
                          form.btnZoomWidth->Invert(), source.PrintZoom()});
          EXPECT_EQ(source.PrintZoom(), Expected(form)) << seen.size();
        };
        look();
        // The picture of the raised button has to be taken before the first click, while the whole
        // page is still shown.
        up = form.btnZoomPage->grab().toImage();
        Click(form.btnZoomPage);
        look();
        EXPECT_EQ(form.focusWidget(), form.ppPreviewer) << "the previewer takes the keys after a zoom";
        // Pressed-looking while zoomed: as the button held down looks.
        inverted = form.btnZoomPage->grab().toImage();
        // Invert is switched off so that setDown alone makes the pressed look for the comparison.
        // Both are then put back, so the button agrees with the zoomed mode again before the next
        // click.
        form.btnZoomPage->SetInvert(false);
        form.btnZoomPage->setDown(true);
        down = form.btnZoomPage->grab().toImage();
        form.btnZoomPage->setDown(false);
        form.btnZoomPage->SetInvert(true);
        // A second click on the button of the current mode leads back to the whole page, where a
        // click on the other button switches straight over.
        Click(form.btnZoomPage);
        look();
        Click(form.btnZoomWidth);
        look();
        Click(form.btnZoomPage);  // from the width straight to the zoom
        look();
        Click(form.btnZoomWidth);
        look();
        Click(form.btnZoomWidth);
        look();
        // This mode change starts in the previewer and not at a button, so the status text and the
        // pressed look must follow the previewer's own changes too.
        QTest::mouseClick(form.ppPreviewer->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form.ppPreviewer->PageRect().center());
        look();
      },
      form.btnClose);
  // One look before any click and seven after make eight. The assertion stops the test here
  // because the loop below indexes the expected table by the same count.
  ASSERT_EQ(seen.size(), 8u);
  const TSeen expected[] = {
      {pm_Full, "Full page", false, false}, {pm_Zoom, "Zoom x 4", true, false},    {pm_Full, "Full page", false, false},
      {pm_Width, "Fit to width", false, true}, {pm_Zoom, "Zoom x 4", true, false}, {pm_Width, "Fit to width", false, true},
      {pm_Full, "Full page", false, false}, {pm_Zoom, "Zoom x 4", true, false},
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].mode, expected[i].mode) << i;
    EXPECT_EQ(seen[i].status, expected[i].status) << i;
    EXPECT_EQ(seen[i].zoomPressed, expected[i].zoomPressed) << i;
    EXPECT_EQ(seen[i].widthPressed, expected[i].widthPressed) << i;
  }
  // The zoom grows the page: its print zoom is four times the whole page's.
  EXPECT_GT(seen[1].zoom, seen[0].zoom * 3);
  EXPECT_EQ(inverted, down);
  // Without this, the comparison above would also pass if pressing changed nothing in the picture.
  EXPECT_NE(inverted, up);
  EXPECT_EQ(source.PrintZoom(), 100) << "set back on closing";
  // The history is checked as well as the current value: the last zoom the source was given is
  // 100.
  EXPECT_EQ(source.ZoomsSet.back(), 100);
}

TEST_F(PrintPreviewForm, PrintZoomFollowsResizes) {
  TFakePageSource source(2, kA4Twips);
  TPrintPreviewForm form;
  form.SetPageSource(&source);
  // Binding alone already sets the print zoom, before the form is ever shown.
  EXPECT_EQ(source.PrintZoom(), Expected(form)) << "after binding";
  std::vector<std::pair<int, int>> zooms;  // print zoom, expected
  Run(
      form,
      [&] {
        // Any maximised state is dropped first, so that the sizes below really become the window's
        // size.
        form.setWindowState(Qt::WindowNoState);
        // The window first shrinks and then grows, so the zoom has to follow in both directions.
        for (QSize size : {QSize(700, 560), QSize(500, 400), QSize(900, 700)}) {
          form.resize(size);
          // The resize and layout events have to be delivered before the page's rectangle can be
          // read.
          QCoreApplication::processEvents();
          zooms.push_back({source.PrintZoom(), Expected(form)});
        }
      },
      form.btnClose);
  ASSERT_EQ(zooms.size(), 3u);
  for (const auto& [zoom, expected] : zooms) EXPECT_EQ(zoom, expected);
  // Guards the loop above, which would also pass if the resizes had no effect and the zoom stayed
  // the same.
  EXPECT_NE(zooms[0].first, zooms[1].first) << "a smaller window shows a smaller page";
  EXPECT_EQ(source.PrintZoom(), 100);
}

TEST_F(PrintPreviewForm, PrintAllAsksTheCallerPrintPagePrintsTheShownPage) {
  QTemporaryDir dir;
  TFakePageSource source(3, kA4Twips);
  TPrintPreviewForm form;
  form.SetPageSource(&source);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = dir.filePath("page.pdf");
  printer.setOutputFileName(pdf);
  // Three copies are set on the printer, yet the PDF below must hold one sheet: printing the shown
  // page yields it once.
  printer.setCopyCount(3);
  form.SetPrinter(&printer);
  int zoomShown = 0, zoomAfter = 0;
  std::vector<int> printed;
  std::vector<int> zoomsWhilePrinting;
  const int result = Run(
      form,
      [&] {
        Click(form.btnNext);
        zoomShown = source.PrintZoom();
        // Drops the drawings made for the screen so far, so that what follows belongs to the print
        // click or to repaints after it.
        source.ForgetDrawing();
        Click(form.btnPrintPage);
        // Drawn, ToPrinter and ZoomsWhenDrawn run in step, one entry per drawing. ToPrinter sorts
        // out screen repaints that may fall in between.
        for (size_t i = 0; i < source.Drawn.size(); ++i)
          if (source.ToPrinter[i]) {
            printed.push_back(source.Drawn[i]);
            zoomsWhilePrinting.push_back(source.ZoomsWhenDrawn[i]);
          }
        // Read while the form is still open, since closing sets the zoom to 100 and would hide
        // whether printing put the shown zoom back.
        zoomAfter = source.PrintZoom();
      },
      form.btnPrint);
  // Print all is a request to the caller, made through the result; the PDF below still holds just
  // the one page.
  EXPECT_EQ(result, kPreviewPrintAll);
  EXPECT_EQ(printed, std::vector<int>({2}));
  EXPECT_EQ(zoomsWhilePrinting, std::vector<int>({100}));
  // Were the shown zoom 100 too, the next check could not tell a restored zoom from one left at
  // the printing value.
  EXPECT_NE(zoomShown, 100);
  EXPECT_EQ(zoomAfter, zoomShown);
  EXPECT_EQ(source.PrintZoom(), 100);
  const TPdfFacts facts = ReadPdfFacts(pdf);
  EXPECT_EQ(facts.Pages, 1);
  EXPECT_EQ(PdfPageText(pdf, 1), "Page 2");
  EXPECT_TRUE(RunPdfTool("pdfinfo", {pdf}).contains(QRegularExpression(R"(Title:\s+Corvallumen Browser)")));
}

TEST_F(PrintPreviewForm, SmallestSizeKeepsEveryButtonInSight) {
  TFakePageSource source(2, kA4Twips);
  TPrintPreviewForm form;
  form.SetPageSource(&source);
  EXPECT_GE(form.minimumWidth(), 200);
  EXPECT_GE(form.minimumHeight(), 280);
  EXPECT_GE(form.minimumWidth(), 4 * form.panel->sizeHint().width()) << "the page keeps room beside the buttons";
  QRect help, window;
  int pageWidth = 0;
  Run(
      form,
      [&] {
        form.setWindowState(Qt::WindowNoState);
        // Far below the minimum on purpose: Qt holds the window at its minimum size, and that is
        // the size examined.
        form.resize(50, 50);
        QCoreApplication::processEvents();
        window = form.rect();
        // The button's own position is relative to its parent, so it is mapped into the form's
        // coordinates before the two rectangles are compared.
        help = QRect(form.btnHelp->mapTo(&form, QPoint(0, 0)), form.btnHelp->size());
        pageWidth = form.ppPreviewer->PageRect().width();
      },
      form.btnClose);
  EXPECT_EQ(window.size(), form.minimumSize());
  EXPECT_TRUE(window.contains(help)) << "the help button stays in sight";
  EXPECT_GE(pageWidth, 200);
}

TEST_F(PrintPreviewForm, HintsOfTheButtonsShowInTheStatusLine) {
  TFakePageSource source(2, kA4Twips);
  TPrintPreviewForm form;
  form.SetPageSource(&source);
  // Starts as a mark that is not empty, so the check for a cleared hint cannot pass unless the
  // text was really read.
  QString hint, afterLeave = "?";
  Run(
      form,
      [&] {
        // The enter and leave events are sent straight to the button, with no need for a real
        // pointer. sendEvent handles them before it returns, so the hint can be read on the next
        // line.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(form.btnPrintPage, &enter);
        hint = form.panelHint->text();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(form.btnPrintPage, &leave);
        afterLeave = form.panelHint->text();
      },
      form.btnClose);
  EXPECT_EQ(hint, "Send current page to the printer");
  EXPECT_EQ(afterLeave, "");
}

}  // namespace
