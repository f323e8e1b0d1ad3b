/*
 * Drives an image-strip button with synthetic mouse events and checks the face it picks, the
 * pixels it paints, its hit test, and its enter, leave, click and repeat behaviour. The fixture
 * gives each frame of the strip its own colour and sets the button on a yellow parent, so a single
 * pixel tells which face is shown. Callbacks count clicks in Clicks and log crossings in Events.
 * The separate hit tests use a bare button with no strip, because the frame size and the mask are
 * enough for HitTest().
 */
#include "ui/controls/EzRgnBtn.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <string>
#include <vector>

namespace ezrgnbtntest {

// Frames of 10 x 10 at (2, 1) of the strip: idle red, hover green, pressed
// blue, disabled grey; the button is 20 x 20, so each frame is stretched.
const QRgb kFaces[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)};
const QRgb kParent = qRgb(255, 255, 0);

QImage MakeStrip() {
  // The frames have two columns before them, three after, and one row above and below. These stay
  // white, so a wrong offset brings in a colour that no face has.
  QImage strip(2 + 4 * 10 + 3, 12, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  for (int i = 0; i < 4; ++i) painter.fillRect(2 + i * 10, 1, 10, 10, QColor(kFaces[i]));
  return strip;
}

class ImageStripButton : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(100, 100);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(kParent));
    parent_.setPalette(palette);
    parent_.setAutoFillBackground(true);
    button_ = new TEzRgnBtn(&parent_);
    button_->move(10, 10);
    button_->resize(20, 20);
    // After the strip come the offset of its first frame, the frame size, and the frame indexes
    // for idle, hover, pressed and disabled.
    button_->SetImageStrip(&strip_, 2, 1, 10, 10, 0, 1, 2, 3);
    button_->OnClick = [this](TEzRgnBtn&) { ++Clicks; };
    button_->OnMouseEnter = [this](TEzRgnBtn&, QPoint) { Events += "enter "; };
    button_->OnMouseLeave = [this](TEzRgnBtn&, QPoint) { Events += "leave "; };
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
    // Qt drops a move to where the pointer already is; start away from the button.
    QTest::mouseMove(&parent_, QPoint(90, 90));
  }
  // The colour the button shows, as the parent draws it.
  QRgb Shown() { return parent_.grab().toImage().pixel(25, 25); }
  void Move(QPoint p) { QTest::mouseMove(button_, p); }
  void Press(QPoint p) { QTest::mousePress(button_, Qt::LeftButton, {}, p); }
  void Release(QPoint p) { QTest::mouseRelease(button_, Qt::LeftButton, {}, p); }

  // Declared before parent_ and so destroyed after it and the button, which was given a pointer to
  // this image.
  QImage strip_ = MakeStrip();
  QWidget parent_;
  TEzRgnBtn* button_;
  int Clicks = 0;
  std::string Events;
};

// In button coordinates: the first hits the 10 by 10 frame, the second is in the control but past
// the frame, and the third is outside the control.
const QPoint kInside(5, 5), kBeyondFrame(15, 5), kOutside(50, 5);

TEST_F(ImageStripButton, NewButtonDefaults) {
  TEzRgnBtn fresh;
  EXPECT_EQ(fresh.size(), QSize(15, 15));
  EXPECT_TRUE(fresh.Scale);
  EXPECT_TRUE(fresh.Enabled());
  EXPECT_FALSE(fresh.AutoRepeat());
  EXPECT_EQ(fresh.RepeatTimer().interval(), 300);
}

TEST_F(ImageStripButton, FaceFollowsTheState) {
  // Disabled wins over everything. Otherwise a press held inside reverses the latched look: an
  // unlatched button shows the pressed face, a latched one the hover face. Dragged out, a latched
  // button shows pressed again, and an unlatched one shows hover, not idle, while held.
  const struct {
    const char* name;
    bool down, press;
    QPoint pointer;  // where the pointer ends (with the button held when press)
    bool disabled;
    int face;
  } cases[] = {
      {"idle", false, false, kOutside, false, 0},
      {"hover", false, false, kInside, false, 1},
      {"down", true, false, kOutside, false, 2},
      {"down and hover", true, false, kInside, false, 2},
      {"pressed inside", false, true, kInside, false, 2},
      {"pressed, dragged out", false, true, kBeyondFrame, false, 1},
      {"latched, pressed inside", true, true, kInside, false, 1},
      {"latched, pressed, dragged out", true, true, kOutside, false, 2},
      {"disabled while hovered", false, false, kInside, true, 3},
      {"disabled while pressed", true, true, kInside, true, 3},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left behind: hover, the disabled state and the latch.
    Move(kOutside);
    button_->SetEnabled(true);
    button_->SetDown(c.down);
    if (c.press) Press(kInside);
    Move(c.pointer);
    // Disabling comes last, so that hover or a press is in force when it happens.
    button_->SetEnabled(!c.disabled);
    EXPECT_EQ(button_->FaceIndex(), c.face) << c.name;
    EXPECT_EQ(Shown(), kFaces[c.face]) << c.name;
    if (c.press) Release(kOutside);
  }
}

TEST_F(ImageStripButton, FrameStretchedOverTheWholeControl) {
  const QImage shown = parent_.grab().toImage();
  // Three corners of the control, all red, show the 10 by 10 frame doubled both ways.
  for (QPoint p : {QPoint(10, 10), QPoint(29, 29), QPoint(29, 10)}) EXPECT_EQ(shown.pixel(p), kFaces[0]);
  EXPECT_EQ(shown.pixel(30, 30), kParent);
}

TEST_F(ImageStripButton, NoStripOrAFrameOutsideItPaintsNothing) {
  // Frame 4 would start at column 2 + 4 * 10 = 42 and need ten columns, but the strip ends after
  // 45.
  button_->SetImageStrip(&strip_, 2, 1, 10, 10, 4, 1, 2, 3);  // idle frame beyond the strip
  EXPECT_EQ(Shown(), kParent);
  // From row 5 a frame would reach row 14, and the strip has 12 rows.
  button_->SetImageStrip(&strip_, 2, 5, 10, 10, 0, 1, 2, 3);  // frames taller than the strip
  EXPECT_EQ(Shown(), kParent);
  button_->SetImageStrip(nullptr, 2, 1, 10, 10, 0, 1, 2, 3);
  EXPECT_EQ(Shown(), kParent);
}

class TPaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    // Returning false passes the event on, so the button still paints while it is counted.
    return false;
  }
};

TEST_F(ImageStripButton, OnlyAChangeOfFaceRepaints) {
  TPaintCounter counter;
  // Lets paints left over from SetUp() finish before counting starts.
  QCoreApplication::processEvents();
  button_->installEventFilter(&counter);
  button_->SetIdleIndex(0);
  button_->SetEnabled(true);
  button_->SetPaintMode(TEzRgnBtn::pmTransparent);
  Move(kBeyondFrame);  // inside the control, outside the hit region
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 0);
  Move(kInside);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 1);
  Move(kInside + QPoint(1, 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 1);
}

TEST_F(ImageStripButton, EnterAndLeaveFollowTheHitRegion) {
  Move(kBeyondFrame);
  Move(kInside);
  Move(kInside + QPoint(2, 0));
  Move(kBeyondFrame);
  Move(kInside);
  QEvent leave(QEvent::Leave);
  // The first Leave ends the second hover; the repeated one finds the pointer already out and
  // reports nothing.
  QCoreApplication::sendEvent(button_, &leave);
  QCoreApplication::sendEvent(button_, &leave);
  EXPECT_EQ(Events, "enter leave enter leave ");
  EXPECT_FALSE(button_->Hover());
}

TEST_F(ImageStripButton, ClicksOnReleaseInsideOnlyWhenEnabled) {
  QTest::mouseClick(button_, Qt::LeftButton, {}, kInside);
  EXPECT_EQ(Clicks, 1);
  QTest::mouseClick(button_, Qt::LeftButton, {}, kBeyondFrame);
  EXPECT_EQ(Clicks, 2) << "without a mask the whole control clicks";
  Press(kInside);
  Release(kOutside);
  EXPECT_EQ(Clicks, 2) << "released outside the control";
  Move(kInside);
  button_->SetEnabled(false);
  QTest::mouseClick(button_, Qt::LeftButton, {}, kInside);
  EXPECT_EQ(Clicks, 2) << "disabled";
  EXPECT_EQ(button_->FaceIndex(), 3);
}

// Qt delivers a double click as press, release, press, double click,
// release; some platforms leave out the second press.
TEST_F(ImageStripButton, DoubleClickIsOneClick) {
  for (bool secondPress : {true, false}) {
    Clicks = 0;
    QTest::mouseClick(button_, Qt::LeftButton, {}, kInside);
    if (secondPress) Press(kInside);
    QTest::mouseDClick(button_, Qt::LeftButton, {}, kInside);
    Release(kInside);
    // The first release has given the one click; the double click and its release add none, with
    // or without the press before them.
    EXPECT_EQ(Clicks, 1) << secondPress;
  }
}

TEST_F(ImageStripButton, BlackMaskPixelsNeitherPressNorClick) {
  QImage mask(10, 10, QImage::Format_RGB32);
  mask.fill(Qt::white);
  mask.setPixel(5, 5, qRgb(0, 0, 0));
  // Mask and frame are the same size, so button point (5, 5) falls on the black pixel and (2, 2)
  // on a white one.
  button_->SetHitMask(&mask, 0, 0, 10, 10);
  Press(kInside);
  EXPECT_FALSE(button_->Pressed());
  EXPECT_EQ(Shown(), kFaces[0]);
  Release(kInside);
  EXPECT_EQ(Clicks, 0);
  QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(Clicks, 1);
  // This same point clicks while no mask is set; with a mask, clicks are confined to the hit
  // region.
  QTest::mouseClick(button_, Qt::LeftButton, {}, kBeyondFrame);
  EXPECT_EQ(Clicks, 1) << "beyond the frame never hits";
}

TEST(ImageStripHitTest, ScaledPointsRoundToNearest) {
  // Frame 10 x 10 over a 4 x 4 mask at (1, 1) of a 6 x 6 picture whose
  // mask column 1 is black.
  QImage mask(6, 6, QImage::Format_RGB32);
  mask.fill(Qt::white);
  for (int y = 0; y < 6; ++y) mask.setPixel(2, y, qRgb(0, 0, 0));
  TEzRgnBtn button;
  // A null strip still sets the frame size, which the hit test scales by.
  button.SetImageStrip(nullptr, 0, 0, 10, 10, 0, 1, 2, 3);
  button.SetHitMask(&mask, 1, 1, 4, 4);
  // x becomes x * 4 / 10, rounded: 1 gives 0.4, column 0; 2 and 3 give 0.8 and 1.2, the black
  // column 1; 4 gives 1.6, column 2. At 9, 3.6 rounds to 4, one past the last column, so it misses
  // although it is inside the frame.
  const struct {
    int x;
    bool hit;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {6, true}, {8, true}, {9, false}, {10, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(button.HitTest({c.x, 3}), c.hit) << "x=" << c.x;
  // Unscaled, x is the mask column itself: 1 is the black one, and 4 lies past columns 0 to 3.
  button.Scale = false;
  EXPECT_FALSE(button.HitTest({1, 3}));
  EXPECT_FALSE(button.HitTest({4, 3})) << "beyond the mask's width";
}

TEST(ImageStripHitTest, LargeFramesScaleIn64Bits) {
  const int wide = 70000;
  QImage mask(wide, 1, QImage::Format_RGB32);
  mask.fill(Qt::white);
  mask.setPixel(wide - 1, 0, qRgb(0, 0, 0));
  TEzRgnBtn button;
  button.SetImageStrip(nullptr, 0, 0, wide, 1, 0, 1, 2, 3);
  button.SetHitMask(&mask, 0, 0, wide, 1);
  // Scaling this point multiplies 69999 by 70000, which is 4899930000 and more than 32 bits can
  // hold.
  EXPECT_FALSE(button.HitTest({wide - 1, 0}));
  EXPECT_TRUE(button.HitTest({wide - 2, 0}));
}

TEST(ImageStripHitTest, MaskSmallerThanItsRectangleMissesOutside) {
  QImage mask(2, 2, QImage::Format_RGB32);
  mask.fill(Qt::white);
  TEzRgnBtn button;
  button.SetImageStrip(nullptr, 0, 0, 8, 8, 0, 1, 2, 3);
  // The rectangle claims 8 by 8 while the image has only 2 by 2 pixels. Points map one to one, so
  // (5, 1) and (1, 7) are in the rectangle but off the image, and count as misses.
  button.SetHitMask(&mask, 0, 0, 8, 8);
  EXPECT_TRUE(button.HitTest({1, 1}));
  EXPECT_FALSE(button.HitTest({5, 1}));
  EXPECT_FALSE(button.HitTest({1, 7}));
}

// The timer needs three things at once: auto repeat on, the pointer in the hit region, and the
// button latched. Each is missing in turn here.
TEST_F(ImageStripButton, AutoRepeatRunsWhileHoveredAndLatched) {
  button_->SetAutoRepeat(true);
  EXPECT_FALSE(button_->RepeatTimer().isActive());
  Move(kInside);
  EXPECT_FALSE(button_->RepeatTimer().isActive()) << "not latched";
  button_->SetDown(true);
  EXPECT_TRUE(button_->RepeatTimer().isActive());
  // Ticks are called directly, so the test doesn't wait for the timer; each one gives a click.
  button_->RepeatTick();
  button_->RepeatTick();
  EXPECT_EQ(Clicks, 2);
  Move(kBeyondFrame);
  EXPECT_FALSE(button_->RepeatTimer().isActive()) << "pointer left";
  Move(kInside);
  button_->SetAutoRepeat(false);
  EXPECT_FALSE(button_->RepeatTimer().isActive());
}

}  // namespace ezrgnbtntest
