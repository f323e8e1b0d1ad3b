/*
 * Tests TImageList through the shared lists cut from bitmap strips in the program's resources and
 * through lists the tests load themselves. kLists pairs each shared accessor with the strip and
 * shape it is expected to have, and two tests walk that table: one compares properties, the other
 * compares pixels with the strip read directly through Qt. The rest cover overlays, the way a
 * strip is cut, and the error record and trace text left by a failed load.
 */
#include "ui/pictures/ImageList.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QPainter>

#include "TraceCapture.h"
#include "core/ErrorRec.h"
#include "core/debug.h"
#include "ui/pictures/images.h"

namespace {

// Keeps the accessor rather than the list, so building the table calls nothing and each list is
// first asked for inside a test.
struct TSharedList {
  TImageList& (*Get)();
  const char* Name;
  const char* Strip;
  QSize Size;
  int Count;
  bool MagentaBackground;
};

// The list name and the strip name are separate columns because they can differ: the list called
// menupics is cut from the strip called menu.
const TSharedList kLists[] = {
    {ProjectImages, "project", "projectpics", {16, 16}, 68, false},
    {LedImages, "led", "leds", {16, 16}, 5, true},
    {MarkerImages, "marker", "markers", {7, 7}, 12, true},
    {ServerImages, "server", "serverpics", {16, 16}, 7, false},
    {TabIconImages, "tabicon", "tabicons", {12, 12}, 6, false},
    {ArrowImages, "arrows", "arrows", {11, 7}, 3, false},
    {MenuImages, "menupics", "menu", {16, 16}, 45, false},
};

// Reads the strip without TImageList, so the expected pixels do not come from the code under test;
// a failed read gives a null image.
QImage Strip(const char* name) { return QImageReader(QString(":/bitmaps/") + name + ".bmp").read(); }

// Painting on opaque white turns see-through pixels white, so two drawings can be compared with a
// plain equality.
QImage OnWhite(const TImageList& list, int index, int overlay) {
  QImage canvas(list.ImageSize(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  list.Draw(painter, 0, 0, index, overlay);
  return canvas;
}

}  // namespace

TEST(SharedImageLists, NamesSizesCountsAndSettings) {
  for (const TSharedList& l : kLists) {
    SCOPED_TRACE(l.Name);
    TImageList& list = l.Get();
    EXPECT_EQ(list.Name(), l.Name);
    EXPECT_EQ(list.ImageSize(), l.Size);
    EXPECT_EQ(list.Count(), l.Count);
    EXPECT_EQ(list.BkColor() == QColor(255, 0, 255), l.MagentaBackground);
    // Built once: the same list with the same pictures.
    EXPECT_EQ(&l.Get(), &list);
    // Equal cache keys mean the very same image data, not just equal pixels.
    EXPECT_EQ(l.Get().Image(0).cacheKey(), list.Image(0).cacheKey());
    EXPECT_FALSE(list.Icon(0).isNull());
  }
  EXPECT_EQ(ProjectImages().OverlayImage(kCrossOverlay), 24);
  EXPECT_EQ(MenuImages().OverlayImage(kCrossOverlay), -1);
}

TEST(SharedImageLists, MagentaPixelsAndOnlyThoseAreTransparent) {
  for (const TSharedList& l : kLists) {
    SCOPED_TRACE(l.Name);
    const QImage strip = Strip(l.Strip).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(strip.isNull());
    // Counted per list so that a strip without magenta fails instead of passing with nothing
    // transparent to check.
    int transparent = 0;
    for (int i = 0; i < l.Count; ++i) {
      const QImage image = l.Get().Image(i).convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < l.Size.height(); ++y)
        for (int x = 0; x < l.Size.width(); ++x) {
          // Image i starts at column i * width of the strip, so marker image 2, 7 pixels wide,
          // starts at column 14.
          const bool magenta = strip.pixel(i * l.Size.width() + x, y) == qRgb(255, 0, 255);
          ASSERT_EQ(qAlpha(image.pixel(x, y)) == 0, magenta) << "image " << i << " at " << x << "," << y;
          // An RGB32 pixel reads back with full alpha, so this also demands that the kept pixels
          // are fully opaque.
          if (!magenta) ASSERT_EQ(image.pixel(x, y), strip.pixel(i * l.Size.width() + x, y));
          transparent += magenta;
        }
    }
    EXPECT_GT(transparent, 0);
  }
}

TEST(SharedImageLists, OverlayTwoDrawsTheRedCross) {
  const TImageList& list = ProjectImages();
  const QImage cross = OnWhite(list, 24, 0);
  const QImage folder = OnWhite(list, 0, 0);
  const QImage crossed = OnWhite(list, 0, kCrossOverlay);
  EXPECT_EQ(OnWhite(list, 7, kCrossOverlay), cross);  // the empty image shows just the cross
  int redPixels = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inCross = qAlpha(list.Image(24).pixel(x, y)) != 0;
      EXPECT_EQ(crossed.pixel(x, y), inCross ? cross.pixel(x, y) : folder.pixel(x, y)) << x << "," << y;
      if (inCross && qRed(cross.pixel(x, y)) > 200 && qGreen(cross.pixel(x, y)) < 60) ++redPixels;
    }
  EXPECT_GT(redPixels, 8);
  EXPECT_EQ(OnWhite(list, 0, 5), folder);  // an overlay that is not registered draws nothing
  EXPECT_EQ(list.Icon(0, kCrossOverlay).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(15, 15),
            list.Image(24).convertToFormat(QImage::Format_ARGB32).pixel(15, 15));
}

TEST(ImageList, CutsLeftToRightFromTheTopRows) {
  // mkdtemp writes the real name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/cvimages-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const QString path = QString(dir) + "/strip.bmp";
  QImage strip(40, 9, QImage::Format_RGB32);  // two whole 16x8 images and a part; a spare row
  strip.fill(qRgb(255, 0, 255));
  for (int y = 0; y < 8; ++y) {
    // Each image gets a marked column 0, at strip columns 0 and 16, while column 1 stays magenta,
    // so a cut that is off by one column shows.
    strip.setPixel(0, y, qRgb(10, 20, 30));
    strip.setPixel(16, y, qRgb(40, 50, 60));
  }
  strip.setPixel(16, 8, qRgb(1, 2, 3));  // the spare row is not used
  ASSERT_TRUE(strip.save(path, "BMP"));
  TImageList list("test", QSize(16, 8));
  ASSERT_TRUE(list.LoadStrip(path));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Image(0).size(), QSize(16, 8));
  EXPECT_EQ(list.Image(0).convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(list.Image(1).convertToFormat(QImage::Format_ARGB32).pixel(0, 7), qRgb(40, 50, 60));
  EXPECT_EQ(qAlpha(list.Image(1).pixel(1, 0)), 0);
  EXPECT_TRUE(list.Image(2).isNull());
  EXPECT_TRUE(list.Icon(-1).isNull());
  EXPECT_FALSE(list.SetOverlay(2, 1));   // no image 2
  EXPECT_FALSE(list.SetOverlay(1, 16));  // overlays run 1..15
  EXPECT_TRUE(list.SetOverlay(1, 15));
  EXPECT_EQ(list.OverlayImage(15), 1);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

TEST(ImageList, AStripThatCannotBeReadIsTracedAndInvalid) {
  TTraceCapture trace;
  TImageList missing("broken", QSize(12, 12));
  EXPECT_FALSE(missing.LoadStrip(":/bitmaps/no-such-strip.bmp"));
  EXPECT_EQ(LastErr().Code, kInvalidImageList);
  EXPECT_EQ(LastErr().Text, "Invalid ImageList broken");
  EXPECT_EQ(missing.Count(), 0);
  TImageList tooSmall("tiny", QSize(64, 64));  // the strip is lower than one image
  EXPECT_FALSE(tooSmall.LoadStrip(":/bitmaps/arrows.bmp"));
  EXPECT_EQ(LastErr().Text, "Invalid ImageList tiny");
  const std::string text = trace.Text();
  // The search text includes the line end, so nothing may follow the (0) on that line.
  EXPECT_NE(text.find("TCustomImageList.CreateImageList broken w=12 h=12 ImageList_Create failed (0)\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("TCustomImageList.CreateImageList tiny w=64 h=64 ImageList_Create failed (0)"),
            std::string::npos);
}
