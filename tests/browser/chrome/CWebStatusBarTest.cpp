/*
 * Checks how the status bar divides its width into panels, which panel lies under a point, and
 * what is drawn and hinted there. Tests add panels through the fixture, then read the part
 * rectangles, grab the bar as an image or send it mouse events directly. Without panels, or in
 * simple mode, the bar has one part that belongs to no panel, so PanelAt gives -1.
 */
#include "browser/chrome/CWebStatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

namespace {

// Sends the event straight to the bar, so the real mouse pointer plays no role. Height 8 lies
// inside the 19 pixel bar.
void MoveMouseOverBar(TWebStatusBar& bar, int x) {
  QMouseEvent move(QEvent::MouseMove, QPointF(x, 8), bar.mapToGlobal(QPointF(x, 8)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
}

class WebStatusBar : public testing::Test {
 protected:
  void SetUp() override { bar.resize(400, 19); }
  TWebStatusPanel& AddPanel(int width, const QString& hint = {}) {
    TWebStatusPanel& panel = bar.Panels().Add();
    panel.SetWidth(width);
    panel.SetHint(hint);
    return panel;
  }
  TWebStatusBar bar;
};

}  // namespace

TEST_F(WebStatusBar, NoPanelsShowOneEmptyPartAcrossTheBar) {
  const std::vector<QRect> parts = bar.PartRects();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].left(), 0);
  EXPECT_EQ(parts[0].width(), 400);
  EXPECT_EQ(bar.PanelAt(10), -1);
  EXPECT_FALSE(bar.grab().toImage().isNull());
}

TEST_F(WebStatusBar, PanelsTakeTheirWidthsAndTheLastReachesTheEnd) {
  for (int width : {18, 18, 30, 0, 98}) AddPanel(width);
  const std::vector<QRect> parts = bar.PartRects();
  ASSERT_EQ(parts.size(), 5u);
  // Each left edge is the sum of the widths before it: 18 + 18 + 30 = 66. The panel of width 0
  // takes no room, so the last one starts at 66 too and gets the remaining 334 pixels instead of
  // its own 98.
  const int lefts[] = {0, 18, 36, 66, 66};
  const int widths[] = {18, 18, 30, 0, 400 - 66};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].left(), lefts[i]) << i;
    EXPECT_EQ(parts[i].width(), widths[i]) << i;
  }
  // A left edge belongs to its panel and the right end does not: 17 is still panel 0, 18 is
  // already panel 1.
  EXPECT_EQ(bar.PanelAt(17), 0);
  EXPECT_EQ(bar.PanelAt(18), 1);
  EXPECT_EQ(bar.PanelAt(399), 4);
}

TEST_F(WebStatusBar, APanelPastTheLimitIsNotShownNorDrawn) {
  std::vector<int> drawn;
  bar.SetOnDrawPanel([&](TWebStatusBar&, TWebStatusPanel& panel, QPainter&, const QRect&) { drawn.push_back(panel.Index()); });
  // All 129 panels need 387 pixels and the bar has 397, so the last one is missing because of the
  // limit and not for lack of room.
  bar.resize(129 * 3 + 10, 19);
  for (int i = 0; i < TWebStatusBar::kMaxShownPanels + 1; ++i) {
    AddPanel(3).SetStyle(TStatusPanelStyle::OwnerDraw);
    bar.Panels().Items(i).SetBevel(TStatusPanelBevel::None);
  }
  EXPECT_EQ(bar.PartRects().size(), 128u);
  EXPECT_TRUE(bar.PanelRect(128).isEmpty());
  EXPECT_FALSE(bar.PanelRect(127).isEmpty());
  bar.grab();
  // Fatal, since back() on an empty vector is undefined.
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.size(), 128u);
  EXPECT_EQ(drawn.back(), 127);
}

TEST_F(WebStatusBar, HintFollowsThePanelUnderTheMouseElseTheBarsOwn) {
  bar.SetHint("bar|own");
  AddPanel(20, "first");
  AddPanel(30);  // no hint of its own
  AddPanel(40, "third|long");
  const struct {
    int X;
    // The panels cover 0 to 19, 20 to 49 and 50 to 89. From 90 on the bar's own hint returns, so
    // for hints the last panel ends at its own width although its part reaches the end of the bar.
    const char* Hint;
  } cases[] = {{0, "first"}, {19, "first"}, {20, "bar|own"}, {49, "bar|own"}, {50, "third|long"},
               {89, "third|long"}, {90, "bar|own"}, {300, "bar|own"}, {5, "first"}};
  for (const auto& c : cases) {
    MoveMouseOverBar(bar, c.X);
    EXPECT_EQ(bar.Hint(), QString(c.Hint)) << "x=" << c.X;
  }
  MoveMouseOverBar(bar, 60);
  EXPECT_EQ(bar.toolTip(), QString("third")) << "the tooltip is the short part";
}

TEST_F(WebStatusBar, OwnerDrawWithoutHandlerFillsWithTheButtonFace) {
  TWebStatusPanel& panel = AddPanel(50);
  panel.SetStyle(TStatusPanelStyle::OwnerDraw);
  panel.SetBevel(TStatusPanelBevel::None);
  panel.SetText("never drawn as text");
  // Keeps the first panel from being the last, which would stretch it past the 50 columns checked
  // below.
  AddPanel(20);
  const QImage shown = bar.grab().toImage();
  const QRgb face = bar.palette().button().color().rgb();
  for (int y = 2; y < 19; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(shown.pixel(x, y), face) << x << "," << y;
}

TEST_F(WebStatusBar, TextPanelShowsTheSecondaryTextWhileTheTextIsEmpty) {
  TWebStatusPanel& panel = AddPanel(200);
  // Holds panel 0 at its 200 pixels. The reference to it is used after this call, so adding a
  // panel must not move the earlier ones.
  AddPanel(20);
  auto drawnPart = [&] { return bar.grab().toImage().copy(bar.PanelRect(0)); };
  panel.SetSecondaryText("tab status");
  const QImage secondary = drawnPart();
  panel.SetText("application hint");
  const QImage primary = drawnPart();
  EXPECT_NE(primary, secondary);
  panel.SetText("");
  EXPECT_EQ(drawnPart(), secondary);
  panel.SetSecondaryText("");
  panel.SetText("tab status");
  // Pixel equality also shows that both fields share one font, colour and position.
  EXPECT_EQ(drawnPart(), secondary) << "the same text looks the same from either field";
}

TEST_F(WebStatusBar, ClicksReportTheirPositionInBarCoordinates) {
  AddPanel(20);
  QPoint clicked;
  bar.OnMouseDown = [&](Qt::MouseButton, QPoint pos) { clicked = pos; };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 9), bar.mapToGlobal(QPointF(12, 9)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  EXPECT_EQ(clicked, QPoint(12, 9));
}

TEST_F(WebStatusBar, AssignCopiesThePanelsLayoutButNotItsOwner) {
  TWebStatusBar other;
  TWebStatusPanel& source = other.Panels().Add();
  source.SetText("t");
  source.SetSecondaryText("s");
  source.SetWidth(77);
  source.SetAlignment(TStatusPanelAlignment::Right);
  source.SetBevel(TStatusPanelBevel::Raised);
  source.SetStyle(TStatusPanelStyle::OwnerDraw);
  bar.SetPanels(other.Panels());
  ASSERT_EQ(bar.Panels().Count(), 1);
  const TWebStatusPanel& copy = bar.Panels().Items(0);
  EXPECT_EQ(copy.Text(), "t");
  EXPECT_EQ(copy.SecondaryText(), "s");
  EXPECT_EQ(copy.Width(), 77);
  EXPECT_EQ(copy.Alignment(), TStatusPanelAlignment::Right);
  EXPECT_EQ(copy.Bevel(), TStatusPanelBevel::Raised);
  EXPECT_EQ(copy.Style(), TStatusPanelStyle::OwnerDraw);
  // The index comes from the place in the new collection, which held no panels before.
  EXPECT_EQ(copy.Index(), 0);
  EXPECT_EQ(copy.DisplayName(), "t");
}

TEST_F(WebStatusBar, SimplePanelShowsOnePartWithItsText) {
  AddPanel(20);
  AddPanel(20);
  bar.SetSimpleText("simple");
  const QImage panels = bar.grab().toImage();
  bar.SetSimplePanel(true);
  EXPECT_EQ(bar.PartRects().size(), 1u);
  // Position 5 lies in the first panel's 20 pixels, yet no panel is reported in simple mode.
  EXPECT_EQ(bar.PanelAt(5), -1);
  EXPECT_NE(bar.grab().toImage(), panels);
}
