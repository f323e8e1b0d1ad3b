// Header and footer: switched on by their bits, filled through the part
// that takes input, drawn on every page, typed into on screen.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include "ControlInput.h"
#include "documents/wp/PageRenderer.h"

namespace {

// Dark rows of the page drawn at one pixel per 20 twips, between two twips lines.
bool InkBetween(const TTXTextControl& control, int page, int fromTwips, int toTwips) {
  // The page size in twips, drawn at 20 twips to the pixel on white, gives an image of about 595
  // by 841 pixels for a page of 11906 by 16837.
  QImage image = DrawnInTwips([&](QPainter& painter) { TPageRenderer(control.Document()).DrawPage(painter, page); },
                               20, Qt::white, QSize(control.PageWidth(), control.PageHeight()));
  // Rows run from the first line up to but not including the second: 700 to 1440 twips are the
  // rows 35 to 71. The height test keeps the loop inside the image.
  for (int y = fromTwips / 20; y < toTwips / 20 && y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

}  // namespace

TEST(WpHeaderFooter, TheEditorsWayOfAddingThem) {
  TTXTextControl control;
  // Each form feed starts a new page and does not stay in the text as a character, as the body's
  // plain text further down shows.
  control.SetSelText(QStringLiteral("one\n\ftwo\n\fthree"));
  ASSERT_EQ(control.CurrentPages(), 3);
  struct Part {
    int bit;
    const char* text;
  } parts[] = {{kHeaderBit, "<add header here>"}, {kFooterBit, "<add footer here>"}};
  for (const Part& p : parts) {
    // Adding the bit works because the part is still off; added twice, it would carry into another
    // bit. The part has to be on before it is selected, as HeaderFooterSelect refuses one that is
    // off.
    control.SetHeaderFooter(control.HeaderFooter() + p.bit);
    ASSERT_TRUE(control.HeaderFooterSelect(p.bit));
    control.SetSelText(QString::fromLatin1(p.text));
    // Select decides where SetSelText writes, and 0 leads back to the body. Activate is the
    // separate step that gives the part the input.
    ASSERT_TRUE(control.HeaderFooterSelect(0));
    ASSERT_TRUE(control.HeaderFooterActivate(p.bit));
    EXPECT_EQ(control.HeaderFooterInput(), p.bit);
  }
  EXPECT_EQ(control.HeaderFooter(), kHeaderBit | kFooterBit);
  EXPECT_EQ(control.Document().Header()->toPlainText(), QStringLiteral("<add header here>"));
  EXPECT_EQ(control.Document().Footer()->toPlainText(), QStringLiteral("<add footer here>"));
  EXPECT_EQ(control.Document().Body()->toPlainText(), QStringLiteral("one\ntwo\nthree"));
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(InkBetween(control, page, 700, 1440));                        // header
    EXPECT_TRUE(InkBetween(control, page, 16837 - 1440, 16837 - 700));        // footer
  }
  // Switching the header off: nothing drawn there and it takes no input.
  control.SetHeaderFooter(control.HeaderFooter() - kHeaderBit);
  EXPECT_FALSE(InkBetween(control, 2, 0, 1440));
  EXPECT_FALSE(control.HeaderFooterSelect(kHeaderBit));
  // The footer was activated last in the loop, and switching the header off does not take the
  // input away from it. With all bits cleared the input returns to the body, reported as 0.
  EXPECT_EQ(control.HeaderFooterInput(), kFooterBit);
  control.SetHeaderFooter(0);
  EXPECT_EQ(control.HeaderFooterInput(), 0);
  EXPECT_FALSE(control.HeaderFooterSelect(2));
}

TEST(WpHeaderFooter, TypingGoesToTheActivePart) {
  auto control = ShownControl();
  control->SetHeaderFooter(kHeaderBit | kFooterBit);
  ASSERT_TRUE(control->HeaderFooterActivate(kHeaderBit));
  Type(*control, QStringLiteral("Draft"));
  EXPECT_EQ(control->Document().Header()->toPlainText(), QStringLiteral("Draft"));
  EXPECT_EQ(control->CanUndo(), kWpUndoInput);
  // One undo takes back the whole word, and it works on the header because that is the part with
  // the input.
  Press(*control, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(control->Document().Header()->toPlainText(), QString());
  ASSERT_TRUE(control->HeaderFooterActivate(0));
  Type(*control, QStringLiteral("body"));
  EXPECT_EQ(BodyText(*control), QStringLiteral("body"));

  // A click into the footer on screen: typing goes there.
  auto* view = static_cast<QGraphicsView*>(InputWidget(*control));
  QRectF footer = control->Document().FooterRect();
  // Scrolls to 3000 twips above the page's end so that the footer is in view. This has to happen
  // before mapFromScene, whose result depends on the scroll position.
  control->SetScrollPosY(16837 - 3000);
  QPoint at = view->mapFromScene(footer.topLeft() + QPointF(5, 5));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(control->HeaderFooterInput(), kFooterBit);
  Type(*control, QStringLiteral("foot"));
  EXPECT_EQ(control->Document().Footer()->toPlainText(), QStringLiteral("foot"));
  // The body keeps its text, so the click moved the input completely and did not write to both
  // parts.
  EXPECT_EQ(BodyText(*control), QStringLiteral("body"));
}
