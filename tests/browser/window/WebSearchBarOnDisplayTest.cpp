// The web-search bar in the banner area of a window as narrow as the user
// walk's, on a real X display (label "xvfb"): shown from the WebSearch corner
// item with real clicks, captured from the screen and checked pixel by
// pixel for controls cut or covered. The picture is saved in test-artefacts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <iostream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "analysis/OSearchProxy.h"
#include "browser/chrome/FControlBar.h"
#include "browser/window/WindowChrome.h"
#include "ui/controls/CCaptionPageControl.h"

namespace {

const QRgb kMaroon = qRgb(128, 0, 0);

bool IsMaroon(QRgb p) { return (p & 0xFFFFFF) == (kMaroon & 0xFFFFFF); }
// A text's ink on the maroon face: black, or mostly so where smoothed.
bool IsInk(QRgb p) { return qRed(p) < 80 && qGreen(p) < 40 && qBlue(p) < 40; }

class WebSearchBarOnDisplay : public TLoggedOnWindowTest {
 protected:
  WebSearchBarOnDisplay() : TLoggedOnWindowTest("web-search-bar-shots") { Engine = &FakeEngine; }
  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  TCaptionPageControl& Pages() { return *Window->Chrome()->SearchPages(); }
  TSearchProxy& Bar() { return *Window->Chrome()->SearchBar(); }
  // A control's rectangle in the captured bar.
  QRect In(const QWidget* control) { return QRect(control->mapTo(&Pages(), QPoint(0, 0)), control->size()); }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

TEST_F(WebSearchBarOnDisplay, EveryControlShowsWholeInANarrowWindowsBannerArea) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb)";
  OpenLoggedOnWindow();
  Window->move(0, 0);
  Window->resize(980, 700);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->activateWindow();
  auto* corner = Window->MainMenu().CornerBar()->findChild<QAbstractButton*>("miWebSearchButton");
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  QStackedWidget* area = Window->Chrome()->ControlBar().BannerArea();
  ASSERT_TRUE(RunUntil([&] { return Pages().isVisible() && area->currentWidget() == &Pages(); }));
  QTest::qWait(300);  // painted
  ASSERT_LT(Pages().width(), 468) << "the window leaves the banner area less than a banner's width";
  // At every width of the area the controls stay below the caption's tabs.
  for (int width = 200; width <= 460; width += 20) {
    Pages().resize(width, Pages().height());
    for (QWidget* control : Pages().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (control->isVisible())
        EXPECT_GE(control->y(), Pages().Layout().caption.height())
            << control->metaObject()->className() << " over the caption bar at width " << width;
  }
  Window->resize(981, 700);
  Window->resize(980, 700);
  ASSERT_TRUE(RunUntil([&] { return Pages().Layout().caption.width() == Pages().width(); }));
  QTest::qWait(300);  // painted

  const QRect global(Pages().mapToGlobal(QPoint(0, 0)), Pages().size());
  const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(global);
  ASSERT_EQ(picture.size(), Pages().size());
  EXPECT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR) + "/web-search-bar-narrow.png", "PNG"));
  const auto& layout = Pages().Layout();
  const int captionHeight = layout.caption.height();

  // The title's part of the caption bar is the caption's colour and white
  // text only: no tab drawn over it.
  for (int y = 0; y < captionHeight; ++y)
    for (int x = 0; x < layout.titleWidth && x < layout.strip.left(); ++x)
      ASSERT_FALSE(IsMaroon(picture.pixel(x, y))) << "a tab covers the title at " << x << "," << y;
  // The tabs' text lies inside the caption bar: its ink ends above the body,
  // down to the first control; no control reaches up into the bar.
  int firstControl = picture.height();
  for (QWidget* control : Pages().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control->isVisible()) {
      firstControl = std::min(firstControl, control->y());
      EXPECT_GE(control->y(), captionHeight) << control->metaObject()->className() << " over the caption bar";
    }
  for (const auto& tab : Pages().VisibleTabs()) {
    int ink = 0;
    for (int x = tab.left + 2; x < tab.right - 2; ++x) {
      for (int y = 1; y < captionHeight; ++y) ink += IsInk(picture.pixel(x, y));
      for (int y = captionHeight + 1; y < firstControl; ++y)
        EXPECT_FALSE(IsInk(picture.pixel(x, y))) << "tab " << tab.index << "'s text below the caption at " << x << "," << y;
    }
    EXPECT_GT(ink, 10) << "tab " << tab.index << " shows no text";
  }

  // Each label's text is drawn whole: its ink reaches the end of the text's
  // width, and the gap after the label stays clear.
  for (QLabel* label : {Bar().Label1, Bar().Label2, Bar().SearchLabel}) {
    const QRect r = In(label);
    const int advance = label->fontMetrics().horizontalAdvance(label->text());
    int rightmostInk = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x < picture.width() && x <= r.right() + 3; ++x)
        if (IsInk(picture.pixel(x, y))) rightmostInk = std::max(rightmostInk, x);
    EXPECT_GE(rightmostInk, r.left() + advance - 3) << label->text().toStdString() << " is cut";
    EXPECT_LE(rightmostInk, r.right()) << label->text().toStdString() << " runs past its place";
  }
  // Each drop-down, the search box and Go end inside the bar: the maroon
  // face shows right of them, over their whole height.
  for (QWidget* control : {static_cast<QWidget*>(Bar().List1), static_cast<QWidget*>(Bar().List2),
                           static_cast<QWidget*>(Bar().SearchBox), static_cast<QWidget*>(Bar().GoButton)}) {
    const QRect r = In(control);
    ASSERT_LE(r.right() + 2, picture.width() - 3) << control->metaObject()->className();
    ASSERT_LE(r.bottom(), picture.height() - 3) << control->metaObject()->className();
    for (int y = r.top(); y <= r.bottom(); ++y) {
      EXPECT_FALSE(IsMaroon(picture.pixel(r.right() - 1, y))) << control->metaObject()->className() << " not drawn";
      EXPECT_TRUE(IsMaroon(picture.pixel(r.right() + 2, y))) << control->metaObject()->className() << " cut at y " << y;
    }
  }
  // One fitted font for all controls, no smaller than 7 pixels.
  const int pixels = QFontInfo(Bar().Label1->font()).pixelSize();
  std::cout << "controls' font: " << pixels << " px, bar " << Pages().width() << " px wide\n";
  EXPECT_GE(pixels, 7);
  for (QWidget* control : {static_cast<QWidget*>(Bar().List1), static_cast<QWidget*>(Bar().SearchBox),
                           static_cast<QWidget*>(Bar().SearchLabel), static_cast<QWidget*>(Bar().GoButton)})
    EXPECT_EQ(QFontInfo(control->font()).pixelSize(), pixels) << control->metaObject()->className();
  // The engine's name shows in the first list: its first letters are there.
  EXPECT_GE(Bar().List1->width(),
            Bar().List1->fontMetrics().horizontalAdvance(Bar().List1->currentText().left(6)) + 16);
}

}  // namespace
