/*
 * Tests a docked bar with a header of tabs, a close button, a sizing edge and a client area for
 * children, and also a helper that turns a painter's text. Layout and TabRects supply the
 * rectangles to aim at, so a test sends events to a computed point and then reads the bar's state,
 * size or painted pixels. Selection and close callbacks go into one event log. Drags from
 * elsewhere run through the bar's hover watcher, whose timer is fired by hand.
 */
#include "ui/controls/CPanelBar.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <string>

namespace {

const QStringList kTabs{"Explorer", "Project", "My Scrapbook"};

// Each test starts with a bar 300 high in a shown parent of 500 by 300, three tabs and an empty
// log. The parent's size matters because it limits how far the bar can be dragged.
class PanelBar : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(500, 300);
    // parent_ owns the bar and deletes it as its child, so the fixture has no clean-up of its own.
    bar_ = new TPanelBar(&parent_);
    bar_->OnTabChange = [this](TPanelBar& sender) {
      Events += "tab:" + std::to_string(sender.ActiveTabIndex()) + " ";
    };
    bar_->OnClose = [this](TPanelBar&) { Events += "close "; };
    bar_->SetTabs(kTabs);
    bar_->resize(bar_->width(), 300);
    Events.clear();
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }
  int TextWidth(const QString& text) const { return bar_->fontMetrics().horizontalAdvance(text); }
  // A move has no button of its own, so the pressed state travels in held: NoButton there makes a
  // hover, the default a drag. The point may lie outside the bar, which the sizing tests use.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, bar_->mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(bar_, &event);
  }
  // A drag from elsewhere: whether the panel took the event.
  template <typename Event>
  bool Drag(QPoint at) {
    Event event(at, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar_, &event);
    // A handler can accept the event and still answer IgnoreAction, so both are checked before the
    // drag counts as taken.
    return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
  }

  QWidget parent_;
  TPanelBar* bar_;
  QMimeData dragged_;
  std::string Events;
};

TEST_F(PanelBar, NewBarDefaults) {
  TPanelBar fresh;
  EXPECT_EQ(fresh.width(), 70);
  EXPECT_EQ(fresh.Align(), TPanelBar::alLeft);
  EXPECT_EQ(fresh.ActiveTabIndex(), -1);
  EXPECT_TRUE(fresh.Tabs().isEmpty());
  EXPECT_TRUE(fresh.acceptDrops());
  EXPECT_FALSE(fresh.DragHover().Tracking());
}

TEST_F(PanelBar, FirstTabAloneThenTheOthersSideBySide) {
  const int tabHeight = QFontInfo(bar_->font()).pixelSize() + 3 * TPanelBar::kEdge;
  ASSERT_EQ(bar_->Layout().tabHeight, tabHeight);
  const auto tabs = bar_->TabRects();
  ASSERT_EQ(tabs.size(), 3u);
  // Tabs start 2 pixels in and are 10 wider than their text; only the first sits in the upper row.
  EXPECT_EQ(tabs[0], QRect(2, 2, TextWidth("Explorer") + 10, tabHeight));
  EXPECT_EQ(tabs[1], QRect(2, 2 + tabHeight, TextWidth("Project") + 10, tabHeight));
  EXPECT_EQ(tabs[2], QRect(tabs[1].right() + 1, 2 + tabHeight, TextWidth("My Scrapbook") + 10, tabHeight));
  EXPECT_EQ(bar_->Layout().header.height(), 2 * tabHeight + 4);

  bar_->SetActiveTabIndex(1);
  const QImage shown = bar_->grab().toImage();
  const QColor active = bar_->palette().color(QPalette::Highlight), face = bar_->palette().color(QPalette::Button);
  EXPECT_EQ(shown.pixelColor(tabs[1].topLeft() + QPoint(3, 3)), active) << "the active tab";
  EXPECT_EQ(shown.pixelColor(tabs[0].topLeft() + QPoint(3, 3)), face);
  EXPECT_EQ(shown.pixelColor(tabs[2].topLeft() + QPoint(3, 3)), face);
  EXPECT_EQ(shown.pixelColor(tabs[0].right() + 3, tabs[0].top() + 3), face) << "the rest of the first row";
}

TEST_F(PanelBar, LayoutFollowsTheAlignment) {
  const int t = bar_->Layout().tabHeight, header = 2 * t + 4;
  // The 3 pixel sizing edge lies opposite the docked side: right for alLeft, left for alRight,
  // bottom for alTop, top for alBottom. On the left or right the header runs across, with the 14
  // pixel close button 2 from its right end (297 - 2 - 14 = 281). Along the top or bottom it
  // becomes a column of 14 + 2 + 2 = 18 pixels, and the client gets 300 - 18 = 282.
  const struct {
    TPanelBar::TAlign align;
    QRect body, edge, header, close, client;
  } cases[] = {
      {TPanelBar::alLeft, {0, 0, 297, 150}, {297, 0, 3, 150}, {0, 0, 297, header}, {281, 2, 14, 14},
       {0, header, 297, 150 - header}},
      {TPanelBar::alRight, {3, 0, 297, 150}, {0, 0, 3, 150}, {3, 0, 297, header}, {284, 2, 14, 14},
       {3, header, 297, 150 - header}},
      {TPanelBar::alTop, {0, 0, 300, 147}, {0, 147, 300, 3}, {0, 0, 18, 147}, {2, 2, 14, 14}, {18, 0, 282, 147}},
      {TPanelBar::alBottom, {0, 3, 300, 147}, {0, 0, 300, 3}, {0, 3, 18, 147}, {2, 5, 14, 14}, {18, 3, 282, 147}},
  };
  for (const auto& c : cases) {
    bar_->SetAlign(c.align);
    bar_->resize(300, 150);
    EXPECT_EQ(bar_->Layout().body, c.body) << c.align;
    EXPECT_EQ(bar_->Layout().edge, c.edge) << c.align;
    EXPECT_EQ(bar_->Layout().header, c.header) << c.align;
    EXPECT_EQ(bar_->Layout().close, c.close) << c.align;
    EXPECT_EQ(bar_->Layout().client, c.client) << c.align;
    EXPECT_EQ(bar_->contentsRect(), c.client) << c.align << ": children get the client area";
  }
}

TEST_F(PanelBar, NeverNarrowerThanItsTabs) {
  // The wider row decides: the lower one holds the second and third tabs, the upper one the first
  // tab and the close button.
  const int minimum =
      std::max(TextWidth("Project") + 11 + TextWidth("My Scrapbook") + 11 + 3, 24 + TextWidth("Explorer"));
  EXPECT_EQ(bar_->Layout().minimumWidth, minimum);
  // 70 is the width of a new bar, so SetTabs widens it only if the tabs need more.
  EXPECT_EQ(bar_->width(), std::max(70, minimum));
  bar_->resize(10, 100);
  EXPECT_EQ(bar_->width(), minimum);
  TPanelBar hidden;
  hidden.SetTabs({"A", "A much longer second tab than fits in seventy"});
  EXPECT_GT(hidden.width(), 70);
  EXPECT_EQ(hidden.width(), hidden.Layout().minimumWidth);
  hidden.SetAlign(TPanelBar::alTop);
  hidden.resize(10, 100);
  EXPECT_EQ(hidden.width(), 10) << "along the top the tabs are not shown";
}

TEST_F(PanelBar, ADragRestingOverATabActivatesIt) {
  const QPoint project = bar_->TabRects()[1].center();
  Drag<QDragEnterEvent>(QPoint(5, 200));
  EXPECT_TRUE(bar_->DragHover().Tracking());
  EXPECT_EQ(bar_->DragHover().Rect(), bar_->rect()) << "the whole panel is watched";
  EXPECT_FALSE(Drag<QDragMoveEvent>(project));
  const int periods = bar_->DragHover().PeriodsStarted();
  EXPECT_FALSE(Drag<QDragMoveEvent>(project + QPoint(3, 0)));
  EXPECT_EQ(bar_->DragHover().PeriodsStarted(), periods) << "3 pixels do not restart the wait";
  // This point is 9 pixels from the tab's centre and 6 from the last move; it must still lie on
  // the tab for the timer below to select it.
  EXPECT_FALSE(Drag<QDragMoveEvent>(project + QPoint(3, 0) + QPoint(6, 0)));
  EXPECT_EQ(bar_->DragHover().PeriodsStarted(), periods + 1) << "6 pixels do";
  EXPECT_EQ(Events, "");
  // Stands for the wait running out while the drag rests; the tab changes now, not during the
  // moves.
  bar_->DragHover().TimerFired();
  EXPECT_EQ(Events, "tab:1 ");
  EXPECT_EQ(bar_->ActiveTabIndex(), 1);

  // Resting over the client area changes nothing; the drop is refused and
  // ends the watch.
  EXPECT_FALSE(Drag<QDragMoveEvent>(QPoint(10, 200)));
  bar_->DragHover().TimerFired();
  EXPECT_EQ(Events, "tab:1 ");
  EXPECT_FALSE(Drag<QDropEvent>(QPoint(10, 200)));
  EXPECT_FALSE(bar_->DragHover().Tracking());
}

// Leaving has to end the watch as a drop does, or a later timer could select a tab with no drag
// over the bar.
TEST_F(PanelBar, ADragThatLeavesStopsTheWatch) {
  Drag<QDragEnterEvent>(QPoint(5, 5));
  Drag<QDragMoveEvent>(bar_->TabRects()[2].center());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(bar_, &leave);
  EXPECT_FALSE(bar_->DragHover().Tracking());
}

TEST_F(PanelBar, SizingEdgeClampsToTheParentAndTheTabs) {
  const int before = bar_->width();
  EXPECT_EQ(bar_->contentsRect().right(), before - 4);
  // The middle of the three edge columns, before - 3 to before - 1.
  const QPoint grab(before - 2, 150);
  Mouse(QEvent::MouseMove, grab, Qt::NoButton);
  EXPECT_EQ(bar_->cursor().shape(), Qt::SplitHCursor);
  Mouse(QEvent::MouseButtonPress, grab);
  ASSERT_TRUE(bar_->Sizing());
  // The width follows the distance from the grab point, so the edge does not jump to the pointer.
  Mouse(QEvent::MouseMove, grab + QPoint(40, 0));
  EXPECT_EQ(bar_->width(), before + 40);
  Mouse(QEvent::MouseMove, QPoint(800, 150));
  EXPECT_EQ(bar_->width(), 500) << "the parent's client width";
  Mouse(QEvent::MouseMove, QPoint(-50, 150));
  EXPECT_EQ(bar_->width(), bar_->Layout().minimumWidth);
  Mouse(QEvent::MouseButtonRelease, QPoint(-50, 150), Qt::NoButton);
  EXPECT_FALSE(bar_->Sizing());
  Mouse(QEvent::MouseMove, QPoint(200, 150), Qt::NoButton);
  EXPECT_EQ(bar_->width(), bar_->Layout().minimumWidth);
  Mouse(QEvent::MouseMove, QPoint(5, 150), Qt::NoButton);
  EXPECT_NE(bar_->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(PanelBar, OtherEdgesSizeTheirWay) {
  // Sizes follow the pointer's travel away from the docked side: for alTop 98 to 130 gives 100 +
  // 32, for alBottom 1 to -20 gives 100 + 21. The drag to 900 stops at the parent's height of 300,
  // and 199 pixels towards the docked side stop at 0, as the tabs set no minimum for the height.
  const struct {
    TPanelBar::TAlign align;
    QPoint grab, to;
    QSize size;
    Qt::CursorShape cursor;
  } cases[] = {
      {TPanelBar::alTop, {100, 98}, {100, 130}, {200, 132}, Qt::SplitVCursor},
      {TPanelBar::alTop, {100, 98}, {100, 900}, {200, 300}, Qt::SplitVCursor},
      {TPanelBar::alBottom, {100, 1}, {100, -20}, {200, 121}, Qt::SplitVCursor},
      {TPanelBar::alBottom, {100, 1}, {100, 200}, {200, 0}, Qt::SplitVCursor},
      {TPanelBar::alRight, {1, 50}, {-30, 50}, {231, 100}, Qt::SplitHCursor},
  };
  for (const auto& c : cases) {
    bar_->SetAlign(c.align);
    // Each drag leaves another size behind, so every case starts from 200 by 100 again.
    bar_->resize(200, 100);
    Mouse(QEvent::MouseMove, c.grab, Qt::NoButton);
    EXPECT_EQ(bar_->cursor().shape(), c.cursor) << c.align;
    Mouse(QEvent::MouseButtonPress, c.grab);
    Mouse(QEvent::MouseMove, c.to);
    Mouse(QEvent::MouseButtonRelease, c.to, Qt::NoButton);
    EXPECT_EQ(bar_->size(), c.size) << c.align << " to " << c.to.y();
  }
}

TEST_F(PanelBar, TabListChangesCorrectTheActiveTabSilently) {
  EXPECT_EQ(bar_->ActiveTabIndex(), 0) << "three tabs while -1";
  bar_->SetActiveTabIndex(2);
  // Selecting the active tab again must stay silent, so one entry is expected.
  bar_->SetActiveTabIndex(2);
  EXPECT_EQ(Events, "tab:2 ");
  Events.clear();
  bar_->SetTabs({"Explorer", "Project"});
  EXPECT_EQ(bar_->ActiveTabIndex(), 1);
  bar_->SetTabs({});
  EXPECT_EQ(bar_->ActiveTabIndex(), -1);
  bar_->SetTabs(kTabs);
  EXPECT_EQ(bar_->ActiveTabIndex(), 0);
  EXPECT_EQ(Events, "");
  QTest::mouseClick(bar_, Qt::LeftButton, {}, bar_->TabRects()[2].center());
  EXPECT_EQ(Events, "tab:2 ") << "a click on a tab";
}

TEST_F(PanelBar, CloseOnlyWhenReleasedOverTheButton) {
  const QPoint close = bar_->Layout().close.center();
  Mouse(QEvent::MouseMove, close, Qt::NoButton);
  EXPECT_TRUE(bar_->CloseHot());
  Mouse(QEvent::MouseButtonPress, close);
  EXPECT_TRUE(bar_->ClosePressed());
  // The button is still held: leaving clears the hot state, and the release out here cancels the
  // close.
  Mouse(QEvent::MouseMove, QPoint(10, 200));
  EXPECT_FALSE(bar_->CloseHot());
  Mouse(QEvent::MouseButtonRelease, QPoint(10, 200), Qt::NoButton);
  EXPECT_FALSE(bar_->ClosePressed());
  EXPECT_EQ(Events, "");
  Mouse(QEvent::MouseButtonPress, close);
  Mouse(QEvent::MouseButtonRelease, close, Qt::NoButton);
  EXPECT_EQ(Events, "close ");
}

// The close button as the bar shows it while the pointer comes and presses:
// a light cross on a grey face at rest, on red under the pointer, on a
// darker red held down.
TEST_F(PanelBar, CloseButtonShowsACrossThatFollowsThePointer) {
  const QRect close = bar_->Layout().close;
  struct TLook {
    QColor Face, Cross;
  };
  // Paints the bar afresh and samples the button at two points of its 14 pixels: the face near the
  // left border and the cross close to the middle.
  const auto look = [&] {
    const QImage shown = bar_->grab().toImage();
    return TLook{shown.pixelColor(close.topLeft() + QPoint(2, 7)), shown.pixelColor(close.topLeft() + QPoint(6, 6))};
  };
  const TLook rest = look();
  EXPECT_LE(std::abs(rest.Face.red() - rest.Face.blue()), 10) << "grey at rest";
  EXPECT_GT(rest.Cross.lightness(), rest.Face.lightness() + 30);

  QTest::mouseMove(bar_, close.center());
  // The move can reach the bar through the event loop, so the hot state is awaited.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->CloseHot(); }));
  const TLook hot = look();
  EXPECT_GT(hot.Face.red(), hot.Face.blue() + 60) << "red under the pointer";
  EXPECT_GT(hot.Cross.lightness(), hot.Face.lightness() + 30);

  QTest::mousePress(bar_, Qt::LeftButton, {}, close.center());
  ASSERT_TRUE(bar_->ClosePressed());
  const TLook down = look();
  EXPECT_GT(down.Face.red(), down.Face.blue() + 30);
  EXPECT_LT(down.Face.lightness(), hot.Face.lightness()) << "darker held down";
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, close.center());
  EXPECT_EQ(Events, "close ");
}

TEST_F(PanelBar, AlongTheTopOrBottomNoTabsShow) {
  for (auto align : {TPanelBar::alTop, TPanelBar::alBottom}) {
    bar_->SetAlign(align);
    bar_->resize(300, 150);
    EXPECT_TRUE(bar_->TabRects().empty());
    const QImage shown = bar_->grab().toImage();
    const QRect header = bar_->Layout().header;
    const QColor active = bar_->palette().color(QPalette::Highlight);
    int activePixels = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
      for (int x = header.left(); x <= header.right(); ++x) activePixels += shown.pixelColor(x, y) == active;
    EXPECT_EQ(activePixels, 0) << align;
    // This point is in the header column below the close button, where a hit test still using the
    // tab rows might find a tab.
    QTest::mouseClick(bar_, Qt::LeftButton, {}, QPoint(5, 40));
    EXPECT_EQ(bar_->ActiveTabIndex(), 0);
  }
  EXPECT_EQ(Events, "");
}

// Text drawn after turning by 90 degrees runs upwards from the origin.
TEST(FontEscapement, TurnsTheTextCounterClockwise) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Puts the start of the baseline near the bottom, so text running upwards has 190 pixels of
    // room.
    painter.translate(100, 190);
    SetFontEscapement(painter, 90);
    painter.drawText(0, 0, "WWWWWWWW");
  }
  // Grows to the bounds of all dark pixels, starting from an empty rectangle; the threshold of 128
  // passes over faint smoothed ones.
  QRect inked;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qRed(image.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
  ASSERT_FALSE(inked.isEmpty());
  EXPECT_GT(inked.height(), 2 * inked.width());
  EXPECT_LE(inked.right(), 100) << "the letters' tops face left";
  EXPECT_LE(inked.bottom(), 190);
}

}  // namespace
