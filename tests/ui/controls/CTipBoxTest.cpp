/*
 * Renders a tip box inside a coloured parent and reads pixels to check its border, shadow strips,
 * picture and text lines. Parent, background and shadow have distinct colours, so a pixel tells
 * what was drawn there. SetUp() leaves the box without title or text; each fixture test changes
 * what it needs and then takes a fresh grab.
 */
#include "ui/controls/CTipBox.h"

#include <gtest/gtest.h>

namespace {

const QRgb kParent = qRgb(0, 200, 0), kBack = qRgb(255, 255, 255), kShadow = qRgb(0x80, 0x80, 0x80);

class TipBox : public ::testing::Test {
 protected:
  void SetUp() override {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(kParent));
    parent_.setPalette(palette);
    parent_.setAutoFillBackground(true);
    parent_.resize(200, 100);
    box_ = new TTipBox(&parent_);
    box_->resize(200, 100);
    box_->SetBGColor(QColor(kBack));
    box_->SetTextFont(box_->font(), Qt::black);
    box_->SetShowTitle(false);
    box_->SetText("");
  }
  QImage Shown() { return parent_.grab().toImage(); }
  // The bands of text rows in the text area.
  int TextLines() {
    const QImage shown = Shown();
    int lines = 0;
    bool inLine = false;
    // Scans an area clear of the border and shadow. A row with any pixel off the background colour
    // is ink, and a line is counted where ink follows a blank row, so lines need a blank row
    // between them.
    for (int y = 2; y < 90; ++y) {
      bool ink = false;
      for (int x = 11; x < 190 && !ink; ++x) ink = shown.pixel(x, y) != kBack;
      if (ink && !inLine) ++lines;
      inLine = ink;
    }
    return lines;
  }
  QWidget parent_;
  TTipBox* box_;
};

TEST_F(TipBox, BoxAndShadowStrips) {
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
  // The shadow is 5 wide here, which leaves a box of 195 by 95 whose last border pixel is (194,
  // 94).
  EXPECT_EQ(shown.pixel(194, 94), qRgb(0, 0, 0)) << "the box loses the shadow's width";
  EXPECT_EQ(shown.pixel(50, 50), kBack);
  EXPECT_EQ(shown.pixel(197, 50), kShadow);
  EXPECT_EQ(shown.pixel(50, 97), kShadow);
  EXPECT_EQ(shown.pixel(199, 99), kShadow);
  EXPECT_EQ(shown.pixel(197, 2), kParent) << "the shadow starts ShadowWidth down";
  EXPECT_EQ(shown.pixel(2, 97), kParent) << "and ShadowWidth right";
}

TEST_F(TipBox, WithoutShadowTheBoxFillsTheControl) {
  // The two ways to have no shadow: switched off with a width of 5, then switched on with a width
  // of 0.
  for (bool noShadow : {true, false}) {
    box_->SetShadow(!noShadow);
    box_->SetShadowWidth(noShadow ? 5 : 0);
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(199, 99), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(197, 50), kBack);
  }
}

TEST_F(TipBox, PictureAtSixSix) {
  QPixmap picture(4, 4);
  picture.fill(Qt::red);
  box_->SetPicture(picture);
  const QImage shown = Shown();
  // The 4 by 4 picture covers pixels 6 to 9 both ways, so 5 and 10 are background.
  EXPECT_EQ(shown.pixel(5, 5), kBack);
  EXPECT_EQ(shown.pixel(6, 6), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(9, 9), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(10, 10), kBack);
}

TEST_F(TipBox, BackslashNBreaksTheLine) {
  box_->SetText("First sentence.");
  EXPECT_EQ(TextLines(), 1);
  box_->SetText("First sentence.\\nSecond one.");
  EXPECT_EQ(TextLines(), 2);
  box_->SetText("First.\\NSecond.\\nThird.");
  EXPECT_EQ(TextLines(), 3);
  box_->SetText("&");
  EXPECT_EQ(TextLines(), 1) << "an ampersand is shown, not taken as a mnemonic";
  box_->SetShowTitle(true);
  box_->SetTitleFont(box_->font(), Qt::black);
  EXPECT_EQ(TextLines(), 2) << "the title is a line of its own";
}

TEST(TipBoxLines, EveryBackslashNInEitherCase) {
  // In the fourth case the text is two backslashes and an n: the first stays and the second forms
  // the break.
  const struct {
    const char *text, *lines;
  } cases[] = {{"a\\nb", "a\nb"}, {"a\\Nb\\nc", "a\nb\nc"}, {"a\\b", "a\\b"}, {"\\\\n", "\\\n"}, {"n\\", "n\\"}};
  for (const auto& c : cases) EXPECT_EQ(TipBoxLines(c.text), QString(c.lines)) << c.text;
}

}  // namespace
