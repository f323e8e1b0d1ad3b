// The control's page model and layout: defaults, page values, page count,
// view mode and zoom, and the page renderer drawing onto a painter in twips.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextFrame>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include "ControlInput.h"
#include "WpTestSupport.h"
#include "documents/wp/PageRenderer.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpUnits.h"

namespace {

// Drives a text control through its setters and checks the page values, the page count and the
// painted result. The tests build a fresh control, put text in through SetSelText, which replaces
// the selection, and then read the control itself, the Qt document behind Document().Body(), or an
// image painted at a known scale. The control counts in twips while the Qt document counts in
// pixels, so comparisons between the two divide by kTwipsPerPixel. The helper here joins numbered
// paragraphs with newlines to get a text longer than one page.
void FillParagraphs(TTXTextControl& control, int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QStringLiteral("Paragraph number %1 of the long document").arg(i);
  control.SetSelText(lines.join(QLatin1Char('\n')));
}

}  // namespace

// A twip is 1/1440 inch, so 11906 by 16837 twips is 210 by 297 mm. A control with no text still
// counts one page, not zero.
TEST(WpPageLayout, NewControlHasA4WithInchMarginsAndOnePage) {
  TTXTextControl control;
  EXPECT_EQ(control.PageWidth(), 11906);
  EXPECT_EQ(control.PageHeight(), 16837);
  EXPECT_EQ(control.PageMarginL(), 1440);
  EXPECT_EQ(control.PageMarginT(), 1440);
  EXPECT_EQ(control.PageMarginR(), 1440);
  EXPECT_EQ(control.PageMarginB(), 1440);
  EXPECT_EQ(control.CurrentPages(), 1);
  EXPECT_EQ(control.ViewMode(), 2);
  EXPECT_EQ(control.ZoomFactor(), 100);
}

TEST(WpPageLayout, BodyPageIsThePaperAndItsFrameMarginsAreThePageMargins) {
  TTXTextControl control;
  control.SetPageWidth(12240);
  control.SetPageHeight(15840);
  control.SetPageMarginL(1800);
  QTextDocument* body = control.Document().Body();
  // 12240 by 15840 twips is 8.5 by 11 inches. The whole paper is the body's page size, and the
  // margins are taken off inside it by the root frame.
  EXPECT_NEAR(body->pageSize().width(), 12240.0 / kTwipsPerPixel, 0.01);
  EXPECT_NEAR(body->pageSize().height(), 15840.0 / kTwipsPerPixel, 0.01);
  QTextFrameFormat root = body->rootFrame()->frameFormat();
  // The left margin was set and the top one was not, so this pair also shows that changing one
  // side leaves another at its 1440 default.
  EXPECT_NEAR(root.leftMargin(), 1800.0 / kTwipsPerPixel, 0.01);
  EXPECT_NEAR(root.topMargin(), 1440.0 / kTwipsPerPixel, 0.01);
}

// A width or height out of range leaves the value as it was, here the default, while a margin that
// is too wide is cut down. In the last row the left margin of 11000 stands and the right one
// becomes 11906 - 567 - 11000 = 339, which keeps 567 twips, about 1 cm, for the text.
TEST(WpPageLayout, PageValuesOutOfRangeAreIgnoredAndMarginsLeaveRoomForText) {
  struct Case {
    const char* what;
    int width, height, marginL, marginR;
    int expectWidth, expectHeight, expectL, expectR;
  } cases[] = {
      {"in range", 12240, 15840, 1000, 1000, 12240, 15840, 1000, 1000},
      {"too small", 566, 100, 1440, 1440, 11906, 16837, 1440, 1440},
      {"too large", 32768, 40000, 1440, 1440, 11906, 16837, 1440, 1440},
      {"largest", 32767, 32767, 1440, 1440, 32767, 32767, 1440, 1440},
      {"margins eat the page", 11906, 16837, 11000, 11000, 11906, 16837, 11000, 11906 - 567 - 11000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTXTextControl control;
    control.SetPageWidth(c.width);
    control.SetPageHeight(c.height);
    // Left goes in before right, and the last row expects the right margin to be the one that
    // gives way. A different order could move the cut to the other side.
    control.SetPageMarginL(c.marginL);
    control.SetPageMarginR(c.marginR);
    EXPECT_EQ(control.PageWidth(), c.expectWidth);
    EXPECT_EQ(control.PageHeight(), c.expectHeight);
    EXPECT_EQ(control.PageMarginL(), c.expectL);
    EXPECT_EQ(control.PageMarginR(), c.expectR);
  }
}

TEST(WpPageLayout, CurrentPagesFollowsTheTextAndThePageSize) {
  TTXTextControl control;
  FillParagraphs(control, 200);
  // The count is kept for comparison instead of being checked against a fixed number, because the
  // lines that fit on a page depend on the fonts of the machine.
  int portrait = control.CurrentPages();
  EXPECT_GT(portrait, 2);
  // Landscape: fewer lines per page, more pages.
  control.SetPageWidth(16837);
  control.SetPageHeight(11906);
  EXPECT_GT(control.CurrentPages(), portrait);
  // Taking the text away gives one page again.
  control.SetSelStart(0);
  // Start 0 with length -1 selects the whole text, so the empty string set next deletes all of it.
  control.SetSelLength(-1);
  control.SetSelText(QString());
  EXPECT_EQ(control.CurrentPages(), 1);
}

TEST(WpPageLayout, PageBreakStartsANewPage) {
  TTXTextControl control;
  // The newline ends the first paragraph and the form feed makes the next one start on a new page,
  // so two short words are enough for two pages.
  control.SetSelText(QStringLiteral("first\n\fsecond"));
  EXPECT_EQ(control.CurrentPages(), 2);
  control.SetSelStart(0);
  control.SetSelLength(-1);
  // The break must read back as the same characters that were put in, or text taken out and set
  // again would lose its pages.
  EXPECT_EQ(control.SelText(), QStringLiteral("first\n\fsecond"));
}

// Zoom is held between 30 and 200 by moving to the nearest limit: 29 and -5 become 30, and 201
// becomes 200. This differs from the page sizes, where a value out of range is ignored.
TEST(WpPageLayout, ZoomIsBoundedAndViewModeIsNormalOrPageLayout) {
  struct Case {
    int set, expect;
  } zooms[] = {{100, 100}, {29, 30}, {30, 30}, {75, 75}, {200, 200}, {201, 200}, {-5, 30}};
  TTXTextControl control;
  for (const Case& c : zooms) {
    control.SetZoomFactor(c.set);
    EXPECT_EQ(control.ZoomFactor(), c.expect) << c.set;
  }
  control.SetViewMode(0);
  EXPECT_EQ(control.ViewMode(), 0);
  control.SetViewMode(2);
  EXPECT_EQ(control.ViewMode(), 2);
}

TEST(WpPageLayout, ZoomScalesThePageNotTheLines) {
  TTXTextControl control;
  FillParagraphs(control, 120);
  int pages = control.CurrentPages();
  QTextBlock block = control.Document().Body()->findBlockByNumber(50);
  // The top of paragraph 50, well inside the 120, is noted before any zoom as a probe for the line
  // layout.
  qreal y = control.Document().Body()->documentLayout()->blockBoundingRect(block).top();
  control.SetZoomFactor(50);
  // The last zoom differs from the starting 100, so a layout that followed the zoom would show up
  // in the checks below.
  control.SetZoomFactor(200);
  EXPECT_EQ(control.CurrentPages(), pages);
  // The comparison is exact on purpose: laying the text out again at another scale would shift the
  // block at least a little.
  EXPECT_EQ(control.Document().Body()->documentLayout()->blockBoundingRect(block).top(), y);
}

TEST(WpPageLayout, RendererDrawsPaperHeaderBodyAndFooterInTwips) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("Body text on the first page"));
  control.Document().SetHeaderFooter(kHeaderBit | kFooterBit);
  // Header and footer get their text through a cursor of their own, since SetSelText above went to
  // the body.
  QTextCursor(control.Document().Header()).insertText(QStringLiteral("HEADER"));
  QTextCursor(control.Document().Footer()).insertText(QStringLiteral("FOOTER"));

  // One image pixel per 20 twips.
  QImage image =
      DrawnInTwips([&](QPainter& painter) { TPageRenderer(control.Document()).DrawPage(painter, 1); }, 20, Qt::gray);
  // Paper everywhere, text only where the parts go.
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  // At 20 twips to a pixel the 1440 twip margin is 72 rows, and the header starts 720 twips down,
  // at row 36.
  int marginRows = 1440 / 20;
  int headerTop = 720 / 20;
  EXPECT_GT(DarkRows(image, headerTop, marginRows), 0);   // header in the top margin
  EXPECT_EQ(DarkRows(image, 0, headerTop - 1), 0);        // nothing above it
  EXPECT_GT(DarkRows(image, marginRows, marginRows + 30), 0);  // body from the top margin
  // One line of body text ends well within 40 rows, so the stretch from there to the bottom margin
  // must be blank.
  EXPECT_EQ(DarkRows(image, marginRows + 40, image.height() - marginRows), 0);
  // The footer lies between the bottom margin and 720 twips from the paper's end, with one row
  // allowed for rounding.
  EXPECT_GT(DarkRows(image, image.height() - marginRows, image.height() - 720 / 20 + 1), 0);  // footer
  // Nothing left of the left margin.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < 1440 / 20 - 1; ++x) ASSERT_GE(qGray(image.pixel(x, y)), 128) << x << "," << y;
}

TEST(WpPageLayout, RendererDrawsEachPagesOwnSlice) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("one\n\ftwo\n\fthree"));
  // The loops below count on three pages, so a wrong count stops the test here.
  ASSERT_EQ(control.CurrentPages(), 3);
  // Index p holds page p + 1, so the fourth image asks for a page past the end.
  QImage pages[4];
  for (int p = 0; p <= 3; ++p)
    pages[p] = DrawnInTwips([&](QPainter& painter) { TPageRenderer(control.Document()).DrawPage(painter, p + 1); });
  for (int p = 0; p < 3; ++p) EXPECT_GT(DarkRows(pages[p], 0, pages[p].height()), 0) << p;
  // Dark rows alone would also be found if the first page were drawn three times. Comparing
  // neighbours shows that the slice moves on with the page number.
  EXPECT_NE(pages[0], pages[1]);
  EXPECT_NE(pages[1], pages[2]);
  EXPECT_EQ(DarkRows(pages[3], 0, pages[3].height()), 0);  // page 4 does not exist
}

TEST(WpPageLayout, PrintPageScalesByPrintZoom) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("Zoomed"));
  EXPECT_EQ(control.PrintZoom(), 100);
  control.SetPrintZoom(50);
  EXPECT_EQ(control.PrintZoom(), 50);
  // At 50 percent the paper covers the top left quarter of the image. The two probes sit 3 pixels
  // either side of the centre, clear of rounding at the paper's edge.
  QImage image = DrawnInTwips([&](QPainter& painter) { control.PrintPage(1, painter); }, 20, Qt::gray);
  // Half the page: paper ends in the middle.
  EXPECT_EQ(image.pixel(image.width() / 2 - 3, image.height() / 2 - 3), qRgb(255, 255, 255));
  // Past the paper's corner the gray background must still show, so the white paper has to shrink
  // along with the text.
  EXPECT_EQ(image.pixel(image.width() / 2 + 3, image.height() / 2 + 3), QColor(Qt::gray).rgb());
}
