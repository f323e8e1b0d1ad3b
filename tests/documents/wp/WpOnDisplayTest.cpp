// The text control and the print preview on a real X display (CTest label
// xvfb): captured from the screen into test-artefacts and probed where the
// page layout says its parts are.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <cstdlib>
#include <functional>
#include <set>

#include "BarsWindow.h"
#include "OnDisplayShots.h"
#include "WpTestSupport.h"
#include "documents/wp/FPrintPreview.h"
#include "documents/wp/PrintPreviewer.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"

namespace {

using ondisplay::Capture;
using ondisplay::Colours;
using ondisplay::CountPixels;
using ondisplay::OnDisplay;
using ondisplay::SaveArtefact;

// A header, a heading, a framed paragraph, a table drawn without borders
// (so its grid lines show), a numbered list, and text for three pages.
QByteArray SampleRtf() {
  QByteArray rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs22{\\header Draft header}{\\footer Footer line}"
      "{\\pard\\b\\fs32 Layout sample\\b0\\fs22\\par}"
      "{\\pard\\brdrl\\brdrw30\\brdrt\\brdrw30\\brdrr\\brdrw30\\brdrb\\brdrw30 A framed paragraph with a few words "
      "inside its box.\\par}"
      "{\\pard\\par}"
      "\\trowd\\cellx3000\\cellx6000\\intbl Cell one\\cell Cell two\\cell\\row"
      "\\trowd\\cellx3000\\cellx6000\\intbl Cell three\\cell Cell four\\cell\\row"
      "{\\pard\\par}";
  for (int i = 1; i <= 4; ++i)
    rtf += "{\\pard{\\pntext " + QByteArray::number(i) + ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}numbered item " +
           QByteArray::number(i) + "\\par}";
  for (int page = 2; page <= 3; ++page)
    rtf += "{\\pard\\page Page " + QByteArray::number(page) + " of the sample.\\par}";
  return rtf + "}";
}

bool Dark(QRgb c) { return qGray(c) < 100; }
// The dotted grey of grid lines, lightened or darkened a little by smoothing.
bool Greyish(QRgb c) {
  return qGray(c) > 110 && qGray(c) < 230 && std::abs(qRed(c) - qBlue(c)) < 12 && std::abs(qRed(c) - qGreen(c)) < 12;
}

// Where a point or box of the page (layout pixels at 100 %) shows in the window.
QPoint OnScreen(const TBarsWindow& editor, QPointF pagePoint) {
  auto* view = static_cast<QGraphicsView*>(editor.control->focusProxy());
  return view->mapTo(&editor.window, view->mapFromScene(pagePoint));
}
QRect OnScreen(const TBarsWindow& editor, const QRectF& pageRect) {
  return QRect(OnScreen(editor, pageRect.topLeft()), OnScreen(editor, pageRect.bottomRight()));
}

class WpOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnDisplay()) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
    ASSERT_TRUE(WriteBytes(Dir.filePath("sample.rtf"), SampleRtf()));
  }
  QTemporaryDir Dir;
};

TEST_F(WpOnDisplay, PageLayoutAtThreeQuartersShowsTableListFrameHeaderRulerAndButtons) {
  TBarsWindow editor;
  ASSERT_TRUE(editor.control->Load(Dir.filePath("sample.rtf"), 0, kWpFormatRtf));
  editor.control->SetViewMode(2);
  editor.control->SetZoomFactor(75);
  editor.control->SetTableGridLines(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.window));
  const QImage shot = Capture(editor.window);
  SaveArtefact(shot, "wp-page-layout.png");
  ASSERT_EQ(shot.width(), editor.window.width());

  const TWpDocument& document = editor.control->Document();
  QTextDocument& body = *document.Body();
  QAbstractTextDocumentLayout* layout = body.documentLayout();
  const QPoint paper = OnScreen(editor, QPointF(0, 0));
  const QPoint far = OnScreen(editor, QPointF(100, 0));
  EXPECT_NEAR(far.x() - paper.x(), 75, 1) << "three quarters of the page's size";
  // The desk left of the paper, white paper in the left margin.
  EXPECT_EQ(shot.pixel(paper.x() - 8, paper.y() + 60), qRgb(128, 128, 128));
  EXPECT_EQ(shot.pixel(paper.x() + 20, paper.y() + 200), qRgb(255, 255, 255));

  // The header in the top margin.
  const QRect header = OnScreen(editor, document.HeaderRect());
  EXPECT_GT(CountPixels(shot, header, Dark), 20) << "the header's words";

  // The framed paragraph: its left line runs down the block.
  const QTextBlock framed = body.find("framed paragraph").block();
  const QRect frame = OnScreen(editor, layout->blockBoundingRect(framed));
  EXPECT_GT(CountPixels(shot, QRect(frame.left() - 6, frame.top(), 8, frame.height()), Dark), frame.height() / 2)
      << "the frame's left line";

  // The table without borders: its cells' grid lines, dotted grey.
  QTextCursor inTable = body.find("Cell one");
  QTextTable* table = inTable.currentTable();
  ASSERT_NE(table, nullptr);
  const QRectF cell = layout->blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block());
  const QRect cellOnScreen = OnScreen(editor, cell);
  EXPECT_GT(CountPixels(shot, QRect(cellOnScreen.left(), cellOnScreen.top() - 1, cellOnScreen.width(), 3), Greyish),
            cellOnScreen.width() / 4)
      << "the cell's top grid line";

  // The numbered list: a number left of each item's text.
  const QTextBlock item = body.find("numbered item 2").block();
  ASSERT_NE(item.textList(), nullptr);
  const QRectF itemRect = layout->blockBoundingRect(item);
  ASSERT_GT(item.layout()->lineCount(), 0);
  const qreal textLeft = itemRect.left() + item.layout()->lineAt(0).cursorToX(0);
  const QRect number = OnScreen(editor, QRectF(textLeft - 30, itemRect.top(), 28, itemRect.height()));
  const QRect text = OnScreen(editor, QRectF(textLeft, itemRect.top(), 60, itemRect.height()));
  EXPECT_GT(CountPixels(shot, number, Dark), 5) << "the item's number";
  EXPECT_GT(CountPixels(shot, text, Dark), 10) << "the item's text";

  // The ruler and the button bar above the page: drawn, not empty bands.
  const QRect ruler(editor.ruler->mapTo(&editor.window, QPoint(0, 0)), editor.ruler->size());
  const QRect buttons(editor.buttons->mapTo(&editor.window, QPoint(0, 0)), editor.buttons->size());
  EXPECT_GT(ruler.height(), 10);
  EXPECT_GT(buttons.height(), 15);
  EXPECT_GT(Colours(shot, ruler), 3);
  EXPECT_GT(CountPixels(shot, buttons, Dark), 40) << "the buttons' captions and the font's name";
  // The ruler marks the left margin where the page shows it.
  const int marginX = int(editor.ruler->XOfTwips(editor.control->PageMarginL()));
  EXPECT_NEAR(marginX + ruler.left(), OnScreen(editor, QPointF(96, 0)).x(), 2);
}

TEST_F(WpOnDisplay, PrintPreviewShowsTheFullPageWithItsShadow) {
  TTXTextControl control;
  ASSERT_TRUE(control.Load(Dir.filePath("sample.rtf"), 0, kWpFormatRtf));
  ASSERT_EQ(control.CurrentPages(), 3);
  TPrintPreviewForm form;
  form.SetPageSource(&control);
  form.resize(900, 760);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QImage shot = Capture(form);
  SaveArtefact(shot, "wp-print-preview.png");

  EXPECT_EQ(form.ppPreviewer->PreviewMode(), pm_Full);
  EXPECT_EQ(form.panelPage->text(), "Page 1 of 3");
  const QRect status(form.panelPage->mapTo(&form, QPoint(0, 0)), form.panelPage->size());
  EXPECT_GT(CountPixels(shot, status, Dark), 30) << "the status text is drawn";

  QWidget* viewport = form.ppPreviewer->viewport();
  const QRect page(viewport->mapTo(&form, form.ppPreviewer->PageRect().topLeft()), form.ppPreviewer->PageRect().size());
  const int shadow = form.ppPreviewer->ShadowSize();
  ASSERT_GT(shadow, 0);
  // The whole page inside the client, white at a margin corner.
  EXPECT_TRUE(QRect(viewport->mapTo(&form, QPoint(0, 0)), viewport->size()).contains(page));
  EXPECT_EQ(shot.pixel(page.left() + 4, page.top() + 4), qRgb(255, 255, 255));
  // The shadow right of and below the page, black; the background beyond it.
  const QRgb background = form.ppPreviewer->palette().color(QPalette::Dark).rgb();
  EXPECT_EQ(shot.pixel(page.right() + 1 + shadow / 2 + 1, page.center().y()), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(page.center().x(), page.bottom() + 1 + shadow / 2 + 1), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(page.right() + shadow + 8, page.center().y()), background);
  // No shadow at the top right corner's upper part: it falls down and right.
  EXPECT_EQ(shot.pixel(page.right() + 1 + shadow / 2 + 1, page.top() - 1), background);
  // The page's words drawn on it.
  EXPECT_GT(CountPixels(shot, page, Dark), 100);
}

}  // namespace
