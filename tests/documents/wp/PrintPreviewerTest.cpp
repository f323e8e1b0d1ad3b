// The preview control on its own, shown offscreen and driven by real mouse
// clicks and key presses: scroll bars by page count and mode, page numbers
// kept in range, zooming at the clicked spot and back, the fitted width,
// the smallest page, the keys, the painted ground, shadow and page, and the
// cursors over the page.
#include "documents/wp/PrintPreviewer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "FakePageSource.h"
#include "documents/wp/PreviewCursors.h"

namespace {

// Make builds a fake source and a shown previewer wired to it by callbacks; the tests then click,
// press keys or grab the viewport and read the result from PageRect, the scroll bars and the
// recorded events. PageRect is in viewport coordinates and goes negative once a zoomed page
// reaches past the left or top edge.
class PrintPreviewer : public ::testing::Test {
 protected:
  // A preview of `pages` A4 pages in a client of about w × h.
  void Make(int pages, int w = 600, int h = 500) {
    // A test may call Make again for a new pair. The event lists are not cleared by it, so they
    // run on over all the previews of one test.
    Source = std::make_unique<TFakePageSource>(pages, kA4Twips);
    View = std::make_unique<TPrintPreviewer>();
    // The callbacks are set before the paper, the page count and the showing, so nothing those
    // steps announce or paint is missed. They capture the fixture and look Source up at each call.
    View->OnDrawPage = [this](int page, QPainter& painter) { Source->DrawPage(page, painter); };
    View->OnPageNum = [this](int page, int total) { PageEvents.push_back({page, total}); };
    View->OnPreviewMode = [this](TPreviewMode mode) { ModeEvents.push_back(mode); };
    View->SetPaperRect(0, 0, kA4Twips.width(), kA4Twips.height());
    View->SetTotalPages(pages);
    View->resize(w, h);
    View->show();
  }
  void LeftClick(QPoint at) { QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, at); }
  void RightClick(QPoint at) { QTest::mouseClick(View->viewport(), Qt::RightButton, Qt::NoModifier, at); }
  // The spot of the paper (0..1 across and down) under a client point.
  QPointF PaperSpot(QPoint at) const {
    const QRect page = View->PageRect();
    // For a page 300 wide at x = 100, the client point x = 250 gives (250 - 100) / 300 = 0.5, the
    // middle of the paper. The result does not depend on the zoom, so spots can be compared before
    // and after one.
    return {double(at.x() - page.x()) / page.width(), double(at.y() - page.y()) / page.height()};
  }

  // Declared before View and so destroyed after it, because View's drawing callback reaches into
  // Source.
  std::unique_ptr<TFakePageSource> Source;
  std::unique_ptr<TPrintPreviewer> View;
  std::vector<std::pair<int, int>> PageEvents;
  std::vector<TPreviewMode> ModeEvents;
};

TEST_F(PrintPreviewer, WholePageHasAPageBarOnlyForMorePages) {
  // With no pages the bar keeps the range 1 to 1 and stays hidden, just as with a single page.
  const struct {
    int pages;
    bool bar;
    int maximum;
  } cases[] = {{1, false, 1}, {2, true, 2}, {5, true, 5}, {0, false, 1}};
  for (const auto& c : cases) {
    Make(c.pages);
    EXPECT_EQ(View->PreviewMode(), pm_Full);
    EXPECT_EQ(View->verticalScrollBar()->isVisible(), c.bar) << c.pages;
    EXPECT_FALSE(View->horizontalScrollBar()->isVisible());
    EXPECT_EQ(View->verticalScrollBar()->minimum(), 1);
    EXPECT_EQ(View->verticalScrollBar()->maximum(), c.maximum);
    // The page is whole and centred in what is left of the client.
    const QRect page = View->PageRect();
    EXPECT_TRUE(View->viewport()->rect().contains(page)) << c.pages;
    // One pixel of tolerance, because an odd remainder cannot be split evenly on both sides.
    EXPECT_NEAR(page.center().x(), View->viewport()->rect().center().x(), 1);
  }
}

TEST_F(PrintPreviewer, PageNumberStaysInRange) {
  Make(5);
  const struct {
    int set, shown;
  } cases[] = {{0, 1}, {9, 5}, {3, 3}, {-4, 1}, {5, 5}};
  // Numbers outside the range are brought to the nearest page: of five pages, 9 shows 5, while 0
  // and -4 show 1. The bar's value is the page number itself in this mode.
  for (const auto& c : cases) {
    View->SetPageNum(c.set);
    EXPECT_EQ(View->PageNum(), c.shown) << c.set;
    EXPECT_EQ(View->verticalScrollBar()->value(), c.shown);
  }
  // Each change was told once, with the page count.
  EXPECT_EQ(PageEvents.back(), std::make_pair(5, 5));
  // The page bar moved by the user shows that page.
  View->verticalScrollBar()->triggerAction(QScrollBar::SliderPageStepSub);
  // The bar's page step is one page, so it goes from 5 to 4; the single step below is one page as
  // well and returns to 5.
  EXPECT_EQ(View->PageNum(), 4);
  View->verticalScrollBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
  EXPECT_EQ(View->PageNum(), 5);
}

TEST_F(PrintPreviewer, NoPagesShowAWhitePageWithNothingDrawn) {
  Make(0);
  // Without pages the number is 0, the one case where it lies below the bar's minimum of 1.
  View->SetPageNum(3);
  EXPECT_EQ(View->PageNum(), 0);
  const QImage shot = View->viewport()->grab().toImage();
  const QRect page = View->PageRect();
  EXPECT_EQ(shot.pixelColor(page.center()), QColor(Qt::white));
  // Twenty pixels in from the corner is clear of the border, so this probes the paper itself.
  EXPECT_EQ(shot.pixelColor(page.topLeft() + QPoint(20, 20)), QColor(Qt::white));
  EXPECT_TRUE(Source->Drawn.empty());
}

TEST_F(PrintPreviewer, PaintsGroundShadowPageAndThePageItself) {
  Make(3);
  View->SetPageNum(2);
  // Forgets earlier paints, so the drawing counted below is the one made by grab, which paints
  // before it returns.
  Source->ForgetDrawing();
  const QImage shot = View->viewport()->grab().toImage();
  const QRect page = View->PageRect();
  const int shadow = View->ShadowSize();
  // PageRect leaves the border out, so the line lies one pixel outside it.
  EXPECT_EQ(shot.pixelColor(page.topLeft() - QPoint(1, 1)), QColor(Qt::black)) << "border";
  // bottomRight is the last pixel inside the page. One pixel further is the border, and the shadow
  // reaches ShadowSize beyond that.
  EXPECT_EQ(shot.pixelColor(page.bottomRight() + QPoint(shadow + 1, shadow + 1)), QColor(Qt::black)) << "shadow";
  const QRgb ground = View->palette().color(QPalette::Dark).rgb();
  EXPECT_EQ(shot.pixel(QPoint(2, 2)), ground) << "ground";
  // The shadow is shifted down as well as right, so beside the top right corner the ground still
  // shows.
  EXPECT_EQ(shot.pixel(page.topRight() + QPoint(shadow + 1, 0)), ground) << "no shadow along the top";
  // The page drew itself scaled onto the page on screen: its frame line
  // half an inch in sits at the same fraction of the page.
  EXPECT_EQ(Source->Drawn, std::vector<int>({2}));
  ASSERT_EQ(Source->DeviceRects.size(), 1u);
  EXPECT_NEAR(Source->DeviceRects[0].left(), page.left(), 1);
  EXPECT_NEAR(Source->DeviceRects[0].width(), page.width(), 1);
  // Scales 720 twips to the page on screen: on a page 300 pixels wide, 720 * 300 / 11906 gives 18
  // pixels from the left edge.
  const int frameX = page.left() + int(720.0 * page.width() / kA4Twips.width());
  const int frameY = page.top() + page.height() / 2;
  bool dark = false;
  // A thin line may land a pixel or two off after scaling, so five neighbouring pixels are tried
  // and one dark one is enough.
  for (int dx = -2; dx <= 2; ++dx) dark |= shot.pixelColor(frameX + dx, frameY).lightness() < 128;
  EXPECT_TRUE(dark) << "the page's frame line";
}

TEST_F(PrintPreviewer, LeftClickZoomsAtTheSpotRightClickReturns) {
  Make(2);
  const QRect whole = View->PageRect();
  const QPoint spots[] = {whole.center(), whole.topLeft() + QPoint(whole.width() / 3, whole.height() / 4),
                          whole.topLeft() + QPoint(whole.width() * 3 / 4, whole.height() * 2 / 3)};
  for (const QPoint at : spots) {
    // Must be taken before the click, because the zoom changes PageRect.
    const QPointF before = PaperSpot(at);
    LeftClick(at);
    ASSERT_EQ(View->PreviewMode(), pm_Zoom);
    // Four times the whole page's width in the zoomed client (with its bars).
    EXPECT_EQ(View->PageRect().width(), PreviewFitWidth(View->ClientSize(), kA4Twips) * 4);
    EXPECT_LT(View->ClientSize().width(), View->viewport()->width() + 1);
    // The paper spot under the pointer stays there. If a click at x = 250 hits the middle of the
    // page and the zoomed page is 1200 wide, the page must start at 250 - 600 = -350.
    EXPECT_NEAR(View->PageRect().x() + before.x() * View->PageRect().width(), at.x(), 1.0);
    EXPECT_NEAR(View->PageRect().y() + before.y() * View->PageRect().height(), at.y(), 1.0);
    EXPECT_TRUE(View->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(View->verticalScrollBar()->isVisible());
    // A left click on the zoomed page leaves the zoom as it is.
    const QRect zoomed = View->PageRect();
    LeftClick(at);
    EXPECT_EQ(View->PageRect(), zoomed);
    RightClick(at);
    EXPECT_EQ(View->PreviewMode(), pm_Full);
    // The whole page returns to exactly the same rectangle, so no offset from the zoom is left
    // over for the next spot.
    EXPECT_EQ(View->PageRect(), whole);
  }
  // One pair of changes for each of the three spots. The second left click on the zoomed page must
  // not announce a mode again.
  EXPECT_EQ(ModeEvents, std::vector<TPreviewMode>({pm_Zoom, pm_Full, pm_Zoom, pm_Full, pm_Zoom, pm_Full}));
}

TEST_F(PrintPreviewer, DraggingMovesTheZoomedPage) {
  Make(1);
  // Zooming at the centre leaves hidden page on all sides, so the drag below is not cut short by a
  // limit.
  const QPoint at = View->PageRect().center();
  LeftClick(at);
  const QPoint origin = View->PageRect().topLeft();
  QTest::mousePress(View->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  // Built by hand to look like a drag: no button causes the move, but the left one is among those
  // held down. The previewer gets it at once through sendEvent.
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-40, -30)), View->viewport()->mapToGlobal(QPointF(at + QPoint(-40, -30))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View->viewport(), &move);
  QTest::mouseRelease(View->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(-40, -30));
  EXPECT_EQ(View->PageRect().topLeft(), origin + QPoint(-40, -30));
  // The bars hold the page's origin with the sign turned: an origin of -300 dragged by -40 becomes
  // -340, and the bar stands at 340.
  EXPECT_EQ(View->horizontalScrollBar()->value(), -(origin.x() - 40));
  EXPECT_EQ(View->verticalScrollBar()->value(), -(origin.y() - 30));
}

TEST_F(PrintPreviewer, FitToWidthAndTheSmallestPage) {
  Make(3);
  View->SetPreviewMode(pm_Width);
  EXPECT_EQ(View->PageRect().width(), View->viewport()->width());
  EXPECT_FALSE(View->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(View->verticalScrollBar()->isVisible()) << "an A4 page fitted across is taller than the client";
  EXPECT_EQ(View->PageRect().x(), 0);
  // A margin of 5 pixels stays above the page here and below it at the other end of the bar.
  EXPECT_EQ(View->PageRect().y(), 5);
  // The bar moves the page up and down within its limits.
  View->verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum);
  // QRect's bottom is the last row inside, so one is added to get the edge.
  EXPECT_EQ(View->PageRect().bottom() + 1, View->viewport()->height() - 5);

  // A landscape page fitted across a wide client fills its height instead.
  View->SetPortrait(false);
  View->SetPaperRect(0, 0, kA4Twips.height(), kA4Twips.width());
  // Fitting across a client of about 600 by 500 would make the page only some 424 high. The height
  // decides instead, and the page becomes wider than the client, about 707.
  EXPECT_EQ(View->PageRect().height(), View->viewport()->height());

  for (TPreviewMode mode : {pm_Full, pm_Zoom}) {
    // The landscape step before the loop left the paper turned, so upright A4 is set again for
    // each mode.
    View->SetPortrait(true);
    View->SetPaperRect(0, 0, kA4Twips.width(), kA4Twips.height());
    View->SetPreviewMode(mode);
    View->resize(40, 40);
    // The whole page does not shrink below 200 pixels across however small the client is; the zoom
    // is four times that, hence 800.
    EXPECT_GE(View->PageRect().width(), mode == pm_Full ? 200 : 800) << mode;
    View->resize(600, 500);
  }
}

TEST_F(PrintPreviewer, Keys) {
  const QSize client = QSize(600, 500);
  struct TPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  using TOrigin = std::function<QPoint(const TPrintPreviewer&, QPoint)>;
  // Each row names a key, the state it starts from, and the page and origin it must lead to. Keys
  // that are to do nothing, such as Ctrl+End on the whole page, expect the old page and no move.
  const struct {
    const char* name;
    TPreviewMode mode;
    int startPage;
    std::vector<TPress> before;  // to a corner, so the key has room
    TPress key;
    int page;
    TOrigin origin;  // from the one before the key, nullptr: not moved
  } cases[] = {
      {"pgdn", pm_Full, 2, {}, {Qt::Key_PageDown, Qt::NoModifier}, 3, nullptr},
      {"pgup", pm_Full, 2, {}, {Qt::Key_PageUp, Qt::NoModifier}, 1, nullptr},
      {"pgup-at-first", pm_Full, 1, {}, {Qt::Key_PageUp, Qt::NoModifier}, 1, nullptr},
      {"home", pm_Full, 3, {}, {Qt::Key_Home, Qt::NoModifier}, 1, nullptr},
      {"end", pm_Full, 2, {}, {Qt::Key_End, Qt::NoModifier}, 4, nullptr},
      {"ctrl-end-nothing", pm_Full, 2, {}, {Qt::Key_End, Qt::ControlModifier}, 2, nullptr},
      {"pgdn-zoomed", pm_Zoom, 2, {}, {Qt::Key_PageDown, Qt::NoModifier}, 3, nullptr},
      {"right", pm_Zoom, 1, {{Qt::Key_Left, Qt::ControlModifier}}, {Qt::Key_Right, Qt::NoModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x() - v.ClientSize().width(), o.y()); }},
      {"left", pm_Zoom, 1, {{Qt::Key_Right, Qt::ControlModifier}}, {Qt::Key_Left, Qt::NoModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x() + v.ClientSize().width(), o.y()); }},
      {"down", pm_Zoom, 1, {{Qt::Key_Up, Qt::ControlModifier}}, {Qt::Key_Down, Qt::NoModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x(), o.y() - v.ClientSize().height()); }},
      {"up", pm_Zoom, 1, {{Qt::Key_Down, Qt::ControlModifier}}, {Qt::Key_Up, Qt::NoModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x(), o.y() + v.ClientSize().height()); }},
      {"left-stops-at-limit", pm_Zoom, 1, {{Qt::Key_Left, Qt::ControlModifier}}, {Qt::Key_Left, Qt::NoModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(v.Limits().Left, o.y()); }},
      {"ctrl-left", pm_Zoom, 1, {}, {Qt::Key_Left, Qt::ControlModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(v.Limits().Left, o.y()); }},
      {"ctrl-right", pm_Zoom, 1, {}, {Qt::Key_Right, Qt::ControlModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(v.Limits().Right, o.y()); }},
      {"ctrl-down", pm_Zoom, 1, {}, {Qt::Key_Down, Qt::ControlModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x(), v.Limits().Bottom); }},
      {"ctrl-up", pm_Zoom, 1, {}, {Qt::Key_Up, Qt::ControlModifier}, 1,
       [](const TPrintPreviewer& v, QPoint o) { return QPoint(o.x(), v.Limits().Top); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new preview for each row keeps the rows independent of one another.
    Make(4, client.width(), client.height());
    View->SetPageNum(c.startPage);
    // Zoomed by a click at the centre, which puts the page midway between its limits rather than
    // at a corner.
    if (c.mode == pm_Zoom) LeftClick(View->PageRect().center());
    for (const TPress& press : c.before) QTest::keyClick(View.get(), press.key, press.modifiers);
    // Taken after the preparing keys, so that only the step of the tested key is measured.
    const QPoint before = View->PageRect().topLeft();
    QTest::keyClick(View.get(), c.key.key, c.key.modifiers);
    EXPECT_EQ(View->PageNum(), c.page);
    // The expected origin is worked out after the key press, from the client size and limits of
    // that moment. Right moves the page left by one client width: from x = 0 in a client 580 wide
    // to -580.
    EXPECT_EQ(View->PageRect().topLeft(), c.origin ? c.origin(*View, before) : before);
    // The bars follow the page.
    if (c.mode == pm_Zoom) {
      // Checked in the zoom alone, since on the whole page the vertical bar holds the page number
      // and not an offset.
      EXPECT_EQ(View->horizontalScrollBar()->value(), -View->PageRect().x());
      EXPECT_EQ(View->verticalScrollBar()->value(), -View->PageRect().y());
    }
  }
  // One client height up from the middle of a zoomed page.
  Make(1, client.width(), client.height());
  LeftClick(View->PageRect().center());
  // Going down first makes sure that a full client height is free for the Up key, which then must
  // not be stopped by the limit.
  QTest::keyClick(View.get(), Qt::Key_Down);
  const QPoint low = View->PageRect().topLeft();
  QTest::keyClick(View.get(), Qt::Key_Up);
  EXPECT_EQ(View->PageRect().topLeft(), low + QPoint(0, View->ClientSize().height()));
}

TEST_F(PrintPreviewer, CursorsOverThePage) {
  Make(1);
  // Sends a plain move with no button held, then reads the cursor the viewport has been left with.
  auto cursorAt = [this](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), View->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View->viewport(), &move);
    return View->viewport()->cursor();
  };
  const QPoint onPage = View->PageRect().center();
  // Pictures are compared because a cursor made from a pixmap has the same general shape value
  // whatever it depicts.
  EXPECT_EQ(cursorAt(onPage).pixmap().toImage(), MagnifierCursor().pixmap().toImage());
  EXPECT_EQ(cursorAt(QPoint(1, 1)).shape(), Qt::ArrowCursor);
  LeftClick(onPage);
  // The zoom keeps the clicked spot in place, so the same point is still over the page.
  EXPECT_EQ(cursorAt(onPage).pixmap().toImage(), HandCursor().pixmap().toImage());
  // Both are drawn shapes, not empty pictures, and differ.
  for (const QCursor* cursor : {&MagnifierCursor(), &HandCursor()}) {
    const QImage image = cursor->pixmap().toImage();
    // Counts pixels that are both mostly opaque and nearly black; a blank or fully transparent
    // picture would give none.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 64;
    EXPECT_GT(dark, 20);
  }
  // Keeps the two cursor checks above meaningful, as they would also pass if both functions gave
  // the same picture.
  EXPECT_NE(MagnifierCursor().pixmap().toImage(), HandCursor().pixmap().toImage());
}

}  // namespace
