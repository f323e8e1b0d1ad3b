/*
 * Tests a panel that paints part of a bitmap in three pieces: a left and a right edge of fixed
 * width and a middle that is stretched, centred or tiled. The test bitmap stores each column's
 * number in its red channel, so a painted pixel tells which source column it came from. ColumnAt
 * turns pixels back into column numbers, which the tests compare with the expected mapping.
 */
#include "ui/controls/CPaintPanel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A 200 x 80 bitmap whose part (10, 5, 165, 65) has red = the column in the
// part and green 100; everything else is blue.
QImage MakeSkin() {
  QImage skin(200, 80, QImage::Format_RGB32);
  // Blue has green 0, so a pixel read from outside the part fails the check for 100 in ColumnAt.
  skin.fill(qRgb(0, 0, 255));
  for (int y = 0; y < 65; ++y)
    for (int x = 0; x < 165; ++x) skin.setPixel(10 + x, 5 + y, qRgb(x, 100, 0));
  return skin;
}

const QRgb kColor = qRgb(1, 2, 3);

class PaintPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_.resize(400, 65);
    panel_.SetColor(QColor(kColor));
    panel_.SetBitmapRect(&skin_, 10, 5, 165, 65);
    panel_.SetFixedLeft(8);
    panel_.SetFixedRight(8);
  }
  // The source column shown at x (its red), or -1 for Color.
  int ColumnAt(const QImage& shown, int x, int y = 30) {
    const QRgb pixel = shown.pixel(x, y);
    if (pixel == kColor) return -1;
    EXPECT_EQ(qGreen(pixel), 100) << "x=" << x << " shows a pixel from outside the part";
    return qRed(pixel);
  }
  // Declared before panel_, so the bitmap is destroyed after the panel that was given its address.
  QImage skin_ = MakeSkin();
  TPaintPanel panel_;
};

TEST_F(PaintPanel, EdgesKeepTheirWidthAndTheMiddleStretches) {
  const QImage shown = panel_.grab().toImage();
  for (int y : {0, 64})
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(ColumnAt(shown, x, y), x);
      EXPECT_EQ(ColumnAt(shown, 392 + x, y), 157 + x);
    }
  // 165 - 8 - 8 leaves 149 source columns, 8 to 156, and each must show up somewhere in the 384
  // stretched pixels.
  std::set<int> middle;
  for (int x = 8; x < 392; ++x) middle.insert(ColumnAt(shown, x));
  EXPECT_EQ(middle.size(), 149u);
  EXPECT_EQ(*middle.begin(), 8);
  EXPECT_EQ(*middle.rbegin(), 156);
}

TEST_F(PaintPanel, UnstretchedMiddleIsCentredWithColorAround) {
  panel_.SetAutoSizeHorizontal(false);
  const QImage shown = panel_.grab().toImage();
  // (384 - 149) / 2 = 117 pixels stay free on the left, so the middle covers 125 to 273.
  const int left = 8 + (384 - 149) / 2;
  EXPECT_EQ(ColumnAt(shown, 8), -1);
  EXPECT_EQ(ColumnAt(shown, left - 1), -1);
  EXPECT_EQ(ColumnAt(shown, left), 8);
  EXPECT_EQ(ColumnAt(shown, left + 148), 156);
  EXPECT_EQ(ColumnAt(shown, left + 149), -1);
  EXPECT_EQ(ColumnAt(shown, 391), -1);
  EXPECT_EQ(ColumnAt(shown, 392), 157);
}

TEST_F(PaintPanel, TiledMiddleRepeatsFromItsLeftEdge) {
  panel_.SetAutoSizeHorizontal(false);
  panel_.SetTile(true);
  const QImage shown = panel_.grab().toImage();
  EXPECT_EQ(ColumnAt(shown, 8), 8);
  EXPECT_EQ(ColumnAt(shown, 156), 156);
  EXPECT_EQ(ColumnAt(shown, 157), 8);
  // 383 % 149 = 85, so the third tile is cut after source column 93.
  EXPECT_EQ(ColumnAt(shown, 391), 8 + (391 - 8) % 149);
  EXPECT_EQ(ColumnAt(shown, 392), 157) << "the tiles stop at the right edge";
}

TEST_F(PaintPanel, UnstretchedHeightIsCentredVertically) {
  panel_.resize(400, 100);
  panel_.SetAutoSizeVertical(false);
  const QImage shown = panel_.grab().toImage();
  // 17 rows stay free above, so the picture covers rows 17 to 81.
  const int top = (100 - 65) / 2;
  EXPECT_EQ(ColumnAt(shown, 3, top - 1), -1);
  EXPECT_EQ(ColumnAt(shown, 3, top), 3);
  EXPECT_EQ(ColumnAt(shown, 3, top + 64), 3);
  EXPECT_EQ(ColumnAt(shown, 3, top + 65), -1);
}

TEST_F(PaintPanel, NegativeEdgesCountAsZero) {
  panel_.SetFixedLeft(-5);
  panel_.SetFixedRight(-1);
  EXPECT_EQ(panel_.FixedLeft(), 0);
  EXPECT_EQ(panel_.FixedRight(), 0);
  const QImage shown = panel_.grab().toImage();
  EXPECT_EQ(ColumnAt(shown, 0), 0);
  EXPECT_EQ(ColumnAt(shown, 399), 164);
}

TEST_F(PaintPanel, EdgesWiderThanThePictureLeaveNoGarbage) {
  // 100 + 100 exceeds both the 165 source columns and the 150 pixels of the panel, so plain
  // subtraction would give the middle a negative width.
  panel_.SetFixedLeft(100);
  panel_.SetFixedRight(100);  // the middle has no width
  panel_.resize(150, 65);     // the edges overlap
  const QImage shown = panel_.grab().toImage();
  // Every pixel is Color or from the part (ColumnAt checks).
  for (int x = 0; x < 150; ++x) ColumnAt(shown, x);
}

TEST_F(PaintPanel, WithoutBitmapAPlainArea) {
  TPaintPanel plain;
  EXPECT_EQ(plain.size(), QSize(150, 150));
  plain.SetColor(QColor(kColor));
  const QImage shown = plain.grab().toImage();
  for (QPoint p : {QPoint(0, 0), QPoint(149, 149), QPoint(75, 20)}) EXPECT_EQ(shown.pixel(p), kColor);
}

}  // namespace
