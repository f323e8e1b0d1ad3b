// What the comment tab strip paints, read back from grabs: the items in
// their places with the current one in the window colours, captions clipped
// to their items, the buttons' four looks, the focus rectangle, and a
// background piece stretched over the strip. One grab of it is kept in
// test-artefacts for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>

#include "LittleTabsOnScreen.h"
#include "ui/pictures/OSkin.h"
#include "workspace/LittleHorzTabs.h"

namespace littletabslook {
namespace {

using TSide = TLittleHorzTabs::TSide;

// The colours lie at least 20 apart in some channel, well beyond the slack of 10 in Near, so a
// pixel that matches one of them cannot match another. The strip's grey and the window's white,
// for instance, differ by 55 in each channel.
const QColor kStripBackground(200, 200, 200);
const QColor kWindowColour(255, 255, 255);
const QColor kWindowText(0, 0, 255);
const QColor kFontColour(255, 0, 0);
// The piece of the background picture: two halves, and another colour
// everywhere else in the picture.
const QRect kPiece(310, 45, 8, 8);
const QColor kPieceLeft(220, 180, 60), kPieceRight(60, 160, 60), kElsewhere(40, 40, 90);

// The current caption is checked against the Text role and the other captions against WindowText,
// so kWindowText goes into the first and kFontColour into the second. Both the active and the
// inactive group are set, so the expected colours do not depend on whether the test window happens
// to be active.
void PaintStripColours(TLittleHorzTabs& tabs) {
  QPalette palette = tabs.palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, kStripBackground);
    palette.setColor(group, QPalette::Base, kWindowColour);
    palette.setColor(group, QPalette::Text, kWindowText);
    palette.setColor(group, QPalette::WindowText, kFontColour);
  }
  tabs.setPalette(palette);
}

// One fixed 32-bit format makes pixel reads and whole-image comparisons independent of the format
// the platform grabs in.
QImage GrabStrip(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Compares channel by channel. qRed and its fellows return int, so the differences can go negative
// before std::abs. With the default slack a grey of 190 to 210 passes for the strip background.
bool Near(QRgb pixel, const QColor& colour, int slack = 10) {
  return std::abs(qRed(pixel) - colour.red()) <= slack && std::abs(qGreen(pixel) - colour.green()) <= slack &&
         std::abs(qBlue(pixel) - colour.blue()) <= slack;
}

// Pixels of `rect` in the image for which `test` holds.
int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test) {
  // QRect's right() and bottom() are the last column and row inside the rectangle, hence the <= in
  // both loops. An empty rectangle counts 0. Nothing is clipped here, so the rectangle must lie
  // within the image.
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (test(image.pixel(x, y))) ++count;
  return count;
}

// The margin of 80 lets partly covered glyph edges count while greys and white, whose channels are
// equal, do not. Blue text at half cover on white gives about (128, 128, 255), and 255 > 208
// passes. Red at half cover on the strip's 200 grey gives about (228, 100, 100), which passes
// Reddish in the same way.
bool Bluish(QRgb p) { return qBlue(p) > qRed(p) + 80 && qBlue(p) > qGreen(p) + 80; }
bool Reddish(QRgb p) { return qRed(p) > qBlue(p) + 80 && qRed(p) > qGreen(p) + 80; }

// The piece covers columns 310 to 317 and rows 45 to 52, with the colour change between columns
// 313 and 314. It sits away from the picture's edges, so a wrong source offset brings in
// kElsewhere.
QPixmap BackgroundPicture() {
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(kElsewhere);
  QPainter painter(&picture);
  painter.fillRect(QRect(kPiece.left(), kPiece.top(), 4, 8), kPieceLeft);
  painter.fillRect(QRect(kPiece.left() + 4, kPiece.top(), 4, 8), kPieceRight);
  // The painter has to let go of the image before the image is turned into a pixmap.
  painter.end();
  return QPixmap::fromImage(picture);
}

// A strip of five items, "1".."4" and "+", the cursor on the second.
struct TPaintedStrip : TLittleTabsOnScreen {
  explicit TPaintedStrip(int items = 5, int width = 100) : TLittleTabsOnScreen(items, width) {
    PaintStripColours(*Tabs);
    Tabs->SetCursorItem(1);
  }
};

}  // namespace

TEST(LittleHorzTabsLook, TheCurrentItemIsInTheWindowColoursAndTheOthersOnTheBackground) {
  TPaintedStrip strip;
  const QImage image = GrabStrip(*strip.Tabs);
  // The tests read image pixels at widget coordinates, which holds only if the grab is not scaled.
  // A screen with a device pixel ratio other than 1 would stop the test here.
  ASSERT_EQ(image.size(), QSize(100, 16));
  // Items are 12 wide and the first starts at column 14, so the second covers columns 26 to 37. It
  // is 15 high in a strip of 16, which leaves row 15 to the background.
  const QRect current(26, 0, 12, 15);
  ASSERT_EQ(strip.Tabs->ItemRect(1), current);
  // The indent left of the caption and the item's corners: window colour.
  for (QPoint p : {current.topLeft(), current.bottomLeft(), current.topRight(), current.bottomRight(), QPoint(27, 7)})
    EXPECT_TRUE(Near(image.pixel(p), kWindowColour)) << p.x() << "," << p.y();
  // Just outside it: the background.
  for (QPoint p : {QPoint(25, 7), QPoint(38, 7), QPoint(30, 15), QPoint(13, 3), QPoint(86, 3)})
    EXPECT_TRUE(Near(image.pixel(p), kStripBackground)) << p.x() << "," << p.y();
  // Glyph shapes vary with the font, so captions are checked by a small minimum of coloured pixels
  // and not by an exact count.
  EXPECT_GT(CountPixels(image, current, Bluish), 3) << "the current caption in the window-text colour";
  EXPECT_EQ(CountPixels(image, current, Reddish), 0);
  const QRect first = strip.Tabs->ItemRect(0);
  EXPECT_GT(CountPixels(image, first, Reddish), 3) << "the others in the font colour";
  EXPECT_EQ(CountPixels(image, first, Bluish), 0);
  EXPECT_EQ(CountPixels(image, first, [](QRgb p) { return Near(p, kWindowColour); }), 0);
  EXPECT_EQ(CountPixels(image, QRect(first.left(), 0, 3, 15), Reddish), 0) << "captions start 3 pixels in";
}

// Six items of 12 pixels fit into columns 14 to 85, so items 2 and 3 are both in view. Neither is
// the current item, so their captions would be red.
TEST(LittleHorzTabsLook, CaptionsStayInTheirItemsAndItemsInTheirArea) {
  TPaintedStrip strip(20);
  TLittleHorzTabs& tabs = *strip.Tabs;
  for (int i = 0; i < 20; ++i) tabs.SetItemCaption(i, "WWWWWW");
  // With its own caption empty, red inside item 3 could only have spilled over from item 2.
  tabs.SetItemCaption(3, "");
  const QImage image = GrabStrip(tabs);
  EXPECT_GT(CountPixels(image, tabs.ItemRect(2), Reddish), 3);
  EXPECT_EQ(CountPixels(image, tabs.ItemRect(3), Reddish), 0) << "item 2's long caption is cut at its edge";
  EXPECT_EQ(CountPixels(image, QRect(86, 0, 2, 16), Reddish), 0) << "nothing between the items and the button";
  EXPECT_EQ(CountPixels(image, QRect(12, 0, 2, 16), Reddish), 0);
}

// Columns 14 and 15 are too few for a whole item of 12. Were the view still to start at item 0,
// they would show the background, so the window colour there means that item 1 has been brought
// into view. Both columns fall in the three-pixel indent, so no caption pixel disturbs the check.
TEST(LittleHorzTabsLook, ANarrowStripStillShowsTheCurrentItem) {
  TPaintedStrip strip(5, 30);  // two pixels between the buttons
  const QImage image = GrabStrip(*strip.Tabs);
  EXPECT_TRUE(Near(image.pixel(14, 8), kWindowColour));
  EXPECT_TRUE(Near(image.pixel(15, 8), kWindowColour));
}

TEST(LittleHorzTabsLook, TheButtonsShowDisabledPressedHotAndNormalLooks) {
  TPaintedStrip strip(5);
  TLittleHorzTabs& tabs = *strip.Tabs;
  // Grabs anew on each call, so the result is the button's look at that moment. The order below
  // matters: the normal look has to be taken before the pointer moves onto the button.
  const auto leftButton = [&] { return GrabStrip(tabs).copy(tabs.ButtonRect(TSide::Left)); };
  tabs.SetCursorItem(0);
  const QImage disabled = leftButton();
  // The press below steps the cursor from 3 to 2, which keeps the left button enabled. From 1 it
  // would land on 0, and the grab would show a disabled button instead of a pressed one.
  tabs.SetCursorItem(3);
  const QImage normal = leftButton();
  QTest::mouseMove(&tabs, strip.Button(TSide::Left));
  ASSERT_TRUE(tabs.ButtonHot(TSide::Left));
  const QImage hot = leftButton();
  QTest::mousePress(&tabs, Qt::LeftButton, {}, strip.Button(TSide::Left));
  ASSERT_TRUE(tabs.ButtonPressed(TSide::Left));
  ASSERT_TRUE(tabs.ButtonEnabled(TSide::Left));
  const QImage pressed = leftButton();
  QTest::mouseRelease(&tabs, Qt::LeftButton, {}, strip.Button(TSide::Left));
  const QImage looks[] = {disabled, pressed, hot, normal};
  const char* names[] = {"disabled", "pressed", "hot", "normal"};
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(looks[a], looks[b]) << names[a] << " looks like " << names[b];
  // The slack is cut to 2 here so that faint shading counts as painted: a grey of 204 would pass
  // for background with the default 10.
  for (const QImage& look : looks)
    EXPECT_GT(CountPixels(look, look.rect(), [](QRgb p) { return !Near(p, kStripBackground, 2); }), 10)
        << "a button is painted over the background";

  // The cursor is now on 2 of 5 and the pointer is over the left button, so the right one is
  // enabled and not hot. That makes it comparable with the left button's normal look.
  const QImage right = GrabStrip(tabs).copy(tabs.ButtonRect(TSide::Right));
  EXPECT_NE(right, normal) << "the right button's arrow points the other way";
}

TEST(LittleHorzTabsLook, TheFocusRectangleGoesAroundTheCurrentItem) {
  TPaintedStrip strip(5);
  TLittleHorzTabs& tabs = *strip.Tabs;
  // A widget reports hasFocus() only while its window is active, so the window is activated before
  // the two grabs, which then differ by the focus alone.
  ASSERT_TRUE(strip.Activate());
  tabs.clearFocus();
  const QImage without = GrabStrip(tabs);
  tabs.setFocus();
  ASSERT_TRUE(tabs.hasFocus());
  const QImage with = GrabStrip(tabs);
  const QRect current = tabs.ItemRect(1);
  int changedInside = 0, changedOnEdge = 0, changedOutside = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) {
      if (with.pixel(x, y) == without.pixel(x, y)) continue;
      if (!current.contains(x, y))
        ++changedOutside;
      else if (x == current.left() || x == current.right() || y == current.top() || y == current.bottom())
        ++changedOnEdge;
      else
        ++changedInside;
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_EQ(changedInside, 0) << "the inside keeps the window colour";
  // The outline of a 12 by 15 item has 2 * (12 + 15) - 4 = 50 pixels. A dotted line changes about
  // half of them, well over 12, while dots along a single side would not reach that number.
  EXPECT_GT(changedOnEdge, current.width()) << "a dotted frame along the item's edges";
  EXPECT_GT(CountPixels(with, QRect(current.left(), current.top(), current.width(), 1), Bluish), 3)
      << "in the window-text colour";
}

TEST(LittleHorzTabsLook, ABackgroundPieceIsStretchedOverTheStrip) {
  // Declared before the strip, so it is destroyed after the strip that is given its address.
  const QPixmap picture = BackgroundPicture();
  TPaintedStrip strip(0);
  TLittleHorzTabs& tabs = *strip.Tabs;
  // Stretching 8 columns over 100 pixels puts the colour change at x = 50. The samples at 45 and
  // 55 keep 5 pixels away from it, which leaves room for blending at the seam.
  const auto expectPiece = [&](const char* why) {
    SCOPED_TRACE(why);
    const QImage image = GrabStrip(tabs);
    EXPECT_TRUE(Near(image.pixel(20, 8), kPieceLeft));
    EXPECT_TRUE(Near(image.pixel(45, 15), kPieceLeft));
    EXPECT_TRUE(Near(image.pixel(55, 0), kPieceRight));
    EXPECT_TRUE(Near(image.pixel(80, 12), kPieceRight));
    EXPECT_EQ(CountPixels(image, image.rect(), [](QRgb p) { return Near(p, kElsewhere); }), 0)
        << "only the piece is painted";
  };
  tabs.SetBackground(&picture, kPiece);
  expectPiece("the caller's picture");

  tabs.SetNumItems(3);
  tabs.SetCursorItem(0);
  {
    const QImage image = GrabStrip(tabs);
    // Item 0 covers columns 14 to 25 and item 1 starts at 26, so both samples fall in the caption
    // indent, clear of any text. Column 27 is left of the middle, hence the left colour.
    EXPECT_TRUE(Near(image.pixel(15, 13), kWindowColour)) << "the current item over the piece";
    EXPECT_TRUE(Near(image.pixel(27, 13), kPieceLeft)) << "the others on it";
  }
  // The items have to go again because the later checks sample (20, 8), which lies inside item 0.
  tabs.SetNumItems(0);

  tabs.SetBackground(nullptr, kPiece);
  EXPECT_TRUE(Near(GrabStrip(tabs).pixel(20, 8), kStripBackground)) << "no picture, plain background";

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("skin.bmp");
  ASSERT_TRUE(picture.save(file, "BMP"));
  // The piece is chosen before a skin exists. The strip is not told again when the skin is set or
  // removed below, so it has to look the skin up when it paints.
  tabs.SetSkinBackground(kPiece);
  EXPECT_TRUE(Near(GrabStrip(tabs).pixel(20, 8), kStripBackground)) << "no skin, no piece";
  SetSkin(TSkin::Create(file.toStdString()));
  ASSERT_NE(Skin(), nullptr);
  expectPiece("the skin's picture");
  // The skin is held outside the strip and would outlast this test. expectPiece uses EXPECT
  // checks, which do not end the test, so a mismatch there still lets this line run.
  SetSkin(nullptr);
  EXPECT_TRUE(Near(GrabStrip(tabs).pixel(20, 8), kStripBackground)) << "the skin removed";
}

TEST(LittleHorzTabsLook, AGrabIsKeptForALook) {
  const QPixmap picture = BackgroundPicture();
  TPaintedStrip plain(5), onPiece(12), narrow(5, 30), empty(0);
  ASSERT_TRUE(plain.Activate());
  plain.Tabs->setFocus();
  onPiece.Tabs->SetBackground(&picture, kPiece);
  onPiece.Tabs->SetCursorItem(9);
  constexpr int kScale = 4;
  // Each strip takes 16 * 4 + 8 = 72 rows, so the sheet is 408 by 288 and the strips start at rows
  // 4, 76, 148 and 220.
  QImage sheet(100 * kScale + 8, 4 * (16 * kScale + 8), QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int y = 4;
  for (TPaintedStrip* strip : {&plain, &onPiece, &narrow, &empty}) {
    const QImage grab = GrabStrip(*strip->Tabs);
    // Fast scaling turns each pixel into a plain 4 by 4 block without blending, so the colours can
    // still be read back from the sheet.
    painter.drawImage(QPoint(4, y), grab.scaled(grab.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    y += 16 * kScale + 8;
  }
  painter.end();
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  // The directory and the file name are joined by the compiler, so CV_TEST_ARTEFACTS_DIR must be
  // defined as a string literal.
  EXPECT_TRUE(sheet.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/little-tabs.png"), "PNG"));
  // The plain strip's current item (the second) and the piece behind the other strip.
  EXPECT_TRUE(Near(sheet.pixel(4 + 27 * kScale, 4 + 7 * kScale), kWindowColour));
  // This is pixel (20, 14) of the second strip, at (84, 132) on the sheet.
  EXPECT_TRUE(Near(sheet.pixel(4 + 20 * kScale, 4 + 16 * kScale + 8 + 14 * kScale), kPieceLeft));
}

}  // namespace littletabslook
