// A long document loaded into the control shows its first pages at once
// and lays the rest out between events: the pages follow the layout, a
// caret sent far down brings its page, and a page drawn before the layout
// got there (printing) is drawn whole.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "ControlInput.h"
#include "WpTestSupport.h"
#include "documents/wp/WpPageItem.h"

namespace {

constexpr int kLongPages = 120;

// kLongPages pages of 25 lines, a page break after each; with `framed`
// the last page's first paragraph has a box around it.
QByteArray LongRtf(bool framed) {
  QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (int page = 1; page <= kLongPages; ++page) {
    if (page == kLongPages && framed) rtf += "\\pard\\box\\brdrs\\brdrw30 ";
    rtf += "Page " + QByteArray::number(page) + "\\par\\pard ";
    for (int line = 0; line < 25; ++line) rtf += "A line of the long document, long enough to be seen.\\par ";
    if (page < kLongPages) rtf += "\\page ";
  }
  return rtf + "}";
}

std::unique_ptr<TTXTextControl> LoadedLong(const QTemporaryDir& dir, bool framed = false) {
  const QString path = dir.filePath(framed ? "framed.rtf" : "long.rtf");
  EXPECT_TRUE(WriteBytes(path, LongRtf(framed)));
  auto control = ShownControl();
  EXPECT_TRUE(control->Load(path, 0, kWpFormatRtf));
  return control;
}

int PageItemsShown(TTXTextControl& control) {
  int count = 0;
  for (QGraphicsItem* item : control.findChild<QGraphicsView*>()->scene()->items())
    if (dynamic_cast<TPageItem*>(item)) ++count;
  return count;
}

// The last page as printing draws it, at a tenth of its size.
QImage LastPageDrawn(TTXTextControl& control) {
  QImage image(control.PageWidth() / 10, control.PageHeight() / 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(0.1, 0.1);
  control.DrawPage(kLongPages, painter);
  return image;
}

int RowsWithInk(const QImage& image) { return DarkRows(image, 0, image.height()); }

}  // namespace

TEST(WpLongDocumentLoad, FirstPagesShowAtOnceAndTheOthersFollowTheLayout) {
  QTemporaryDir dir;
  auto control = LoadedLong(dir);
  const int atOnce = PageItemsShown(*control);
  EXPECT_GE(atOnce, 1);
  EXPECT_LT(atOnce, kLongPages) << "the load left the later pages to the layout between events";
  EXPECT_LT(control->ScrollPosY(), 1440) << "the first page shows";
  EXPECT_TRUE(QTest::qWaitFor([&] { return PageItemsShown(*control) == kLongPages; }, 20000))
      << PageItemsShown(*control) << " pages";
  EXPECT_EQ(control->CurrentPages(), kLongPages);
}

TEST(WpLongDocumentLoad, ACaretSentDownBringsItsPageBeforeTheLayoutGotThere) {
  QTemporaryDir dir;
  auto control = LoadedLong(dir);
  const int pageHeight = control->PageHeight();
  control->SetSelStart(control->Document().Body()->characterCount());  // the end
  EXPECT_GT(control->ScrollPosY(), (kLongPages - 2) * pageHeight) << "the last page's text comes into view";
  EXPECT_EQ(control->CurrentPages(), kLongPages);
}

TEST(WpLongDocumentLoad, APageDrawnBeforeTheLayoutGotThereIsDrawnWhole) {
  QTemporaryDir dir;
  auto plain = LoadedLong(dir);
  auto framed = LoadedLong(dir, true);
  // Both drawn straight after their loads, their last pages not laid out yet.
  const QImage text = LastPageDrawn(*plain);
  const QImage boxed = LastPageDrawn(*framed);
  EXPECT_GT(RowsWithInk(text), 10) << "the page's text is drawn";
  EXPECT_GT(RowsWithInk(boxed), RowsWithInk(text)) << "the paragraph's box is drawn on its page";
  EXPECT_EQ(text, LastPageDrawn(*plain)) << "drawn again once laid out: the same";
}
