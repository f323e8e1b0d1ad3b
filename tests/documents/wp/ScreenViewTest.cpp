// The control on screen: pages on the desk in page layout, the same lines
// without paper in normal view, zoom scaling what is shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QScrollBar>

#include "ControlInput.h"
#include "WpTestSupport.h"

namespace {

// Grabs the shown control as an image and reads pixels from it, so the tests judge what appears on
// screen rather than what the setters stored. The sample goes to a temporary file and is loaded as
// RTF, while the other tests write their text through the selection. Zoom and scroll bars are
// checked on the graphics view inside the control.
const char kSample[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header Draft header}{\\footer Footer line}"
    "{\\pard\\b Heading of the sample\\b0\\par}"
    "{\\pard\\brdrl\\brdrw30\\brdrt\\brdrw30\\brdrr\\brdrw30\\brdrb\\brdrw30 A framed paragraph\\par}"
    "\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two\\cell\\row"
    "\\trowd\\cellx2000\\cellx4000\\intbl three\\cell four\\cell\\row"
    "{\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}first item\\par}"
    "{\\pard{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}second item\\par}"
    "}";

QString SaveShot(const QImage& image, const char* name) {
  QDir().mkpath(QStringLiteral(CV_TEST_ARTEFACTS_DIR));
  QString path = QStringLiteral(CV_TEST_ARTEFACTS_DIR "/") + QLatin1String(name);
  image.save(path);
  return path;
}

// QRect's bottom and right are the last pixels inside it, hence the inclusive loops. The area must
// lie within the image, since a pixel read outside it is undefined.
bool AnyDark(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 100) return true;
  return false;
}

}  // namespace

TEST(WpScreen, PageLayoutShowsPaperOnTheDeskWithHeaderAndText) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("sample.rtf"));
  ASSERT_TRUE(WriteBytes(path, kSample));
  auto control = ShownControl();
  ASSERT_TRUE(control->Load(path, 0, kWpFormatRtf));
  control->SetZoomFactor(75);
  control->SetControlChars(true);
  QImage shot = control->grab().toImage();
  SaveShot(shot, "wp-control-page-layout.png");

  // The corner is in widget coordinates but indexes the image, which fits where one widget pixel
  // is one image pixel.
  QPoint paper = control->PageOriginInWidget().toPoint();
  // The desk left of the paper, white paper inside the left margin.
  EXPECT_EQ(shot.pixel(paper.x() - 10, paper.y() + 50), qRgb(128, 128, 128));
  EXPECT_EQ(shot.pixel(paper.x() + 20, paper.y() + 200), qRgb(255, 255, 255));
  // The header between 0.5 and 1 inch, the text below the top margin.
  int inch = 96 * 75 / 100;
  // At 75 percent an inch is 72 pixels, so the header is sought 36 to 71 pixels down and the text
  // 72 to 111.
  EXPECT_TRUE(AnyDark(shot, QRect(paper.x() + inch, paper.y() + inch / 2, 300, inch / 2)));
  EXPECT_TRUE(AnyDark(shot, QRect(paper.x() + inch, paper.y() + inch, 300, 40)));
  EXPECT_FALSE(AnyDark(shot, QRect(paper.x() + 2, paper.y() + 2, inch - 6, inch / 2 - 6)));
}

TEST(WpScreen, NormalViewDropsThePaperAndZoomScalesTheView) {
  auto control = ShownControl();
  control->SetSelText(QStringLiteral("normal view text"));
  control->SetViewMode(0);
  QImage shot = control->grab().toImage();
  SaveShot(shot, "wp-control-normal.png");
  EXPECT_EQ(shot.pixel(3, 3), qRgb(255, 255, 255));  // no desk

  auto* view = static_cast<QGraphicsView*>(InputWidget(*control));
  for (int zoom : {30, 100, 200}) {
    control->SetZoomFactor(zoom);
    // A hundred scene units must span as many pixels as the percentage, 30 at zoom 30; the one
    // pixel allowed covers rounding to whole points.
    QPoint a = view->mapFromScene(QPointF(0, 0)), b = view->mapFromScene(QPointF(100, 0));
    EXPECT_NEAR(b.x() - a.x(), zoom, 1) << zoom;
  }
}

TEST(WpScreen, ScrollPositionInTwips) {
  auto control = ShownControl();
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << QStringLiteral("line %1").arg(i);
  control->SetSelText(lines.join(QLatin1Char('\n')));
  control->SetScrollBars(3);
  control->SetScrollPosY(1440 * 10);
  // Ten inches are 14400 twips, or 960 pixels at 96 to the inch; a pixel is 15 twips, so the
  // tolerance is two pixels.
  EXPECT_NEAR(control->ScrollPosY(), 1440 * 10, 30);
  control->SetScrollPosY(0);
  EXPECT_EQ(control->ScrollPosY(), 0);
  control->SetScrollBars(0);
  EXPECT_EQ(static_cast<QGraphicsView*>(InputWidget(*control))->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
