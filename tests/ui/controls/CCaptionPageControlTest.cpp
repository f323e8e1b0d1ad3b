/*
 * Drives a pane whose caption bar also carries its tabs: the tests check its geometry, read
 * painted pixels back from a grab and send mouse events. Expected widths are worked out from the
 * pane's own font metrics, so they do not depend on one font. The fixture writes both selection
 * callbacks into one string, which shows their order as well as their number. Scrolling is stepped
 * by calling the repeat tick by hand after a press, so no test waits for the timer.
 */
#include "ui/controls/CCaptionPageControl.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

namespace {

const QColor kMaroon(128, 0, 0);

// Gives each test a shown pane of 400 by 120 without tabs, with both selection callbacks wired to
// Events and the veto under the test's control.
class CaptionPageControl : public ::testing::Test {
 protected:
  void SetUp() override {
    pane_.resize(400, 120);
    pane_.SetColor(kMaroon);
    pane_.SetCaption("Search");
    pane_.OnChange = [this](TCaptionPageControl& sender) {
      Events += "change:" + std::to_string(sender.ActiveTabIndex()) + " ";
    };
    // allow is the answer handed back to the pane: with AllowChange false the log gets the
    // changing entry, and no change entry may follow.
    pane_.OnChanging = [this](TCaptionPageControl&, int index, bool& allow) {
      Events += "changing:" + std::to_string(index) + " ";
      allow = AllowChange;
    };
    pane_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane_));
  }
  // Text plus two X widths is the room a tab is expected to take, so tests can predict its edges
  // without asking the pane.
  int TabWidth(const QString& tab) const { return pane_.fontMetrics().horizontalAdvance(tab + "XX"); }
  // Tabs wider together than the strip: a narrower pane.
  void Crowd(int tabs) {
    QStringList names;
    for (int i = 0; i < tabs; ++i) names << QString("Engine number %1").arg(i);
    pane_.SetTabs(names);
    // The two arrows take 20 of the 30 pixels, so the strip holds the first tab and 10 pixels
    // more, too little for a second one.
    pane_.resize(pane_.Layout().titleWidth + TabWidth(names[0]) + 30, 120);
  }
  QRgb Pixel(QPoint p) { return pane_.grab().toImage().pixel(p); }
  // Presses without releasing, so the repeat stays active; the caller has to send the release
  // itself.
  void PressRightArrow() {
    QTest::mousePress(&pane_, Qt::LeftButton, {}, pane_.Layout().rightButton.center());
  }

  TCaptionPageControl pane_;
  std::string Events;
  bool AllowChange = true;
};

TEST_F(CaptionPageControl, NewPaneDefaults) {
  TCaptionPageControl fresh;
  EXPECT_EQ(fresh.size(), QSize(100, 50));
  EXPECT_EQ(fresh.TabAlignment(), TCaptionPageControl::taRight);
  EXPECT_EQ(fresh.ActiveTabIndex(), -1);
  EXPECT_EQ(fresh.CaptionFont(), fresh.font());
  EXPECT_FALSE(fresh.RepeatTimer().isActive());
  EXPECT_TRUE(fresh.Layout().strip.isEmpty());
  EXPECT_TRUE(fresh.VisibleTabs().empty());
}

TEST(CaptionPageControlColours, EdgesShiftEachChannelBy51Clamped) {
  // The last case clamps at both ends: 30 - 51 gives 0 and 230 + 51 gives 255, while 100 moves
  // freely to 49 or 151.
  const struct {
    QColor face, dark, light;
  } cases[] = {
      {kMaroon, QColor(77, 0, 0), QColor(179, 51, 51)},
      {QColor(255, 255, 255), QColor(204, 204, 204), QColor(255, 255, 255)},
      {QColor(0, 0, 0), QColor(0, 0, 0), QColor(51, 51, 51)},
      {QColor(30, 230, 100), QColor(0, 179, 49), QColor(81, 255, 151)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCaptionPageControl::Darker(c.face), c.dark) << c.face.name().toStdString();
    EXPECT_EQ(TCaptionPageControl::Lighter(c.face), c.light) << c.face.name().toStdString();
  }
}

TEST_F(CaptionPageControl, BodyAndCaptionBarColours) {
  const QImage shown = pane_.grab().toImage();
  const int top = pane_.Layout().caption.height();
  EXPECT_EQ(shown.pixelColor(200, 60), kMaroon);
  EXPECT_EQ(shown.pixelColor(0, 60), QColor(179, 51, 51)) << "light edge on the left";
  EXPECT_EQ(shown.pixelColor(200, top), QColor(179, 51, 51)) << "light edge under the caption";
  // Column 399 is the last, so the dark line lies one pixel in from it; row 118 of 120 is the same
  // at the bottom.
  EXPECT_EQ(shown.pixelColor(398, 60), QColor(77, 0, 0)) << "dark edge inside the right";
  EXPECT_EQ(shown.pixelColor(200, 118), QColor(77, 0, 0)) << "dark edge inside the bottom";
  EXPECT_EQ(shown.pixelColor(390, 2), pane_.palette().color(QPalette::Highlight)) << "the caption bar";
}

TEST_F(CaptionPageControl, CaptionAndTabMeasures) {
  const QFontMetrics caption(pane_.CaptionFont());
  // The bar is 120 percent of the text height, rounded to nearest by the 50: a height of 13 gives
  // 1610 / 100 = 16, one of 16 gives 1970 / 100 = 19.
  EXPECT_EQ(pane_.Layout().caption,
            QRect(0, 0, 400, (caption.size(Qt::TextSingleLine, "My").height() * 120 + 50) / 100));
  EXPECT_EQ(pane_.Layout().titleWidth, caption.horizontalAdvance("SearchXXX"));
  QFont bigger = pane_.CaptionFont();
  bigger.setPointSize(bigger.pointSize() * 2);
  pane_.SetCaptionFont(bigger);
  EXPECT_EQ(pane_.Layout().titleWidth, QFontMetrics(bigger).horizontalAdvance("SearchXXX"))
      << "the layout follows the font";
  pane_.SetCaption("Web");
  EXPECT_EQ(pane_.Layout().titleWidth, QFontMetrics(bigger).horizontalAdvance("WebXXX"));
}

TEST_F(CaptionPageControl, TabsThatFitFollowTheAlignment) {
  pane_.SetTabs({"Web", "News", "Images"});
  const int needed = TabWidth("Web") + TabWidth("News") + TabWidth("Images");
  auto tabs = pane_.VisibleTabs();
  ASSERT_EQ(tabs.size(), 3u);
  // Tab edges are half open: right is one past the last column, so neighbours share a number and
  // the row ends at 400, the pane's width.
  EXPECT_EQ(tabs[0].left, 400 - needed);
  EXPECT_EQ(tabs[2].right, 400) << "flush right";
  EXPECT_EQ(tabs[1].left, tabs[0].right);
  EXPECT_EQ(tabs[1].right - tabs[1].left, TabWidth("News"));
  EXPECT_TRUE(pane_.Layout().rightButton.isEmpty());
  // The drawn tab (in Color) and the bar beside it (the caption colour).
  const int low = pane_.Layout().caption.height() - 2;
  // Three pixels inside the tab and three outside it tell the face colour from the bar's
  // highlight, so the painting has to use the same edges as VisibleTabs.
  EXPECT_EQ(QColor(Pixel(QPoint(tabs[1].left + 3, low))), kMaroon);
  EXPECT_EQ(QColor(Pixel(QPoint(tabs[0].left - 3, low))), pane_.palette().color(QPalette::Highlight));

  pane_.SetTabAlignment(TCaptionPageControl::taLeft);
  tabs = pane_.VisibleTabs();
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].left, pane_.Layout().titleWidth) << "right after the title";
  EXPECT_EQ(QColor(Pixel(QPoint(tabs[0].left + 3, low))), kMaroon);
  EXPECT_EQ(QColor(Pixel(QPoint(tabs[2].right + 3, low))), pane_.palette().color(QPalette::Highlight));
}

TEST_F(CaptionPageControl, TabsThatDoNotFitGetArrows) {
  Crowd(3);
  const QRect strip = pane_.Layout().strip;
  EXPECT_EQ(strip.left(), pane_.Layout().titleWidth);
  // QRect::right() is the last column inside, hence the + 1; the 20 pixels kept free are the two
  // arrows of 10.
  EXPECT_EQ(strip.right() + 1, pane_.width() - 20);
  const int bottom = pane_.Layout().caption.height();
  EXPECT_EQ(pane_.Layout().leftButton, QRect(pane_.width() - 20, 1, 10, bottom - 2));
  EXPECT_EQ(pane_.Layout().rightButton, QRect(pane_.width() - 10, 1, 10, bottom - 2));
  ASSERT_EQ(pane_.VisibleTabs().size(), 1u);
  EXPECT_EQ(pane_.VisibleTabs()[0].index, 0);
}

TEST_F(CaptionPageControl, HoldingTheRightArrowScrollsUntilTheLastTabShows) {
  Crowd(4);
  PressRightArrow();
  EXPECT_EQ(pane_.FirstVisibleTab(), 1) << "one tab at once";
  EXPECT_TRUE(pane_.RepeatTimer().isActive());
  // The wait before the first repeat is twice the later one, which leaves time to let go after a
  // single step.
  EXPECT_EQ(pane_.RepeatTimer().interval(), 500);
  pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 2);
  EXPECT_EQ(pane_.RepeatTimer().interval(), 250);
  pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 3);
  EXPECT_EQ(pane_.VisibleTabs().back().index, 3);
  pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 3) << "the last tab shows: no further";
  QTest::mouseRelease(&pane_, Qt::LeftButton, {}, pane_.Layout().rightButton.center());
  EXPECT_FALSE(pane_.RepeatTimer().isActive());

  // Back with the left arrow; dragged off the arrow, the repeat pauses.
  QTest::mousePress(&pane_, Qt::LeftButton, {}, pane_.Layout().leftButton.center());
  EXPECT_EQ(pane_.FirstVisibleTab(), 2);
  // The button is still down here, so the press goes on, but a tick away from the arrow must not
  // scroll.
  QTest::mouseMove(&pane_, QPoint(5, 60));
  pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 2);
  QTest::mouseMove(&pane_, pane_.Layout().leftButton.center());
  pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 1);
  QTest::mouseRelease(&pane_, Qt::LeftButton, {}, pane_.Layout().leftButton.center());
  EXPECT_EQ(Events, "") << "scrolling selects nothing";
}

TEST_F(CaptionPageControl, FortyTabsScrollToTheEnd) {
  Crowd(40);
  PressRightArrow();
  // The press reaches tab 1 and 38 ticks reach 39; the other 22 must change nothing.
  for (int tick = 0; tick < 60; ++tick) pane_.RepeatTick();
  EXPECT_EQ(pane_.FirstVisibleTab(), 39);
  EXPECT_EQ(pane_.VisibleTabs().back().index, 39);
  QTest::mouseRelease(&pane_, Qt::LeftButton, {}, pane_.Layout().rightButton.center());
  const QImage shown = pane_.grab().toImage();
  const int low = pane_.Layout().caption.height() - 2;
  EXPECT_EQ(shown.pixelColor(pane_.Layout().strip.left() + 3, low), kMaroon) << "the last tab is drawn";
}

TEST_F(CaptionPageControl, ClickingATabSelectsItUnlessVetoed) {
  pane_.SetTabs({"Web", "News", "Images"});
  EXPECT_EQ(pane_.ActiveTabIndex(), 0);
  const auto tabs = pane_.VisibleTabs();
  const int y = pane_.Layout().caption.height() / 2;
  QTest::mouseClick(&pane_, Qt::LeftButton, {}, QPoint(tabs[2].left + 1, y));
  EXPECT_EQ(Events, "changing:2 change:2 ");
  Events.clear();
  AllowChange = false;
  QTest::mouseClick(&pane_, Qt::LeftButton, {}, QPoint(tabs[1].right - 1, y));
  EXPECT_EQ(Events, "changing:1 ");
  EXPECT_EQ(pane_.ActiveTabIndex(), 2);
  Events.clear();
  AllowChange = true;
  QTest::mouseClick(&pane_, Qt::LeftButton, {}, QPoint(tabs[0].left - 5, y));
  QTest::mouseClick(&pane_, Qt::LeftButton, {}, QPoint(tabs[2].left + 1, 60));
  // 2 is already active, while -1 and 3 lie just outside 0 to 2; none of them may even ask
  // OnChanging.
  for (int ignored : {2, -1, 3}) pane_.SetActiveTabIndex(ignored);
  EXPECT_EQ(Events, "") << "the title, the body, the current tab and indexes out of range";
}

TEST_F(CaptionPageControl, TabListChangesCorrectTheActiveTabSilently) {
  pane_.SetTabs({"Web", "News", "Images"});
  EXPECT_EQ(pane_.ActiveTabIndex(), 0) << "-1 becomes 0 when tabs arrive";
  pane_.SetActiveTabIndex(2);
  Events.clear();
  pane_.SetTabs({"Web", "News"});
  EXPECT_EQ(pane_.ActiveTabIndex(), 1) << "the new last tab";
  pane_.SetTabs({});
  EXPECT_EQ(pane_.ActiveTabIndex(), -1);
  EXPECT_TRUE(pane_.Layout().strip.isEmpty());
  EXPECT_EQ(Events, "");
}

TEST_F(CaptionPageControl, AShorterListDoesNotLeaveTheRowScrolledPastItsEnd) {
  Crowd(6);
  PressRightArrow();
  for (int tick = 0; tick < 6; ++tick) pane_.RepeatTick();
  QTest::mouseRelease(&pane_, Qt::LeftButton, {}, pane_.Layout().rightButton.center());
  ASSERT_EQ(pane_.FirstVisibleTab(), 5);
  pane_.SetTabs({"Web", "News"});
  // A first visible index of 5 kept with only two tabs would leave nothing to show, so the pane
  // has to pull it back.
  ASSERT_FALSE(pane_.VisibleTabs().empty());
  EXPECT_EQ(pane_.VisibleTabs().back().index, 1);
  EXPECT_FALSE(pane_.grab().isNull());
}

TEST_F(CaptionPageControl, LayoutReportsOnResizeOnlyWhenRedone) {
  int layouts = 0;
  pane_.OnResize = [&](TCaptionPageControl&) { ++layouts; };
  pane_.SetTabs({"Web"});
  pane_.VisibleTabs();
  pane_.VisibleTabs();
  // OnResize counts layouts, not reads: two reads after one change share one layout, and only the
  // resize asks for a second.
  EXPECT_EQ(layouts, 1);
  pane_.resize(300, 120);
  pane_.VisibleTabs();
  EXPECT_EQ(layouts, 2);
}

}  // namespace
