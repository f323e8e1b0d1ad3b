/*
 * Builds image lists from bitmap strips in the program's resources, each on the first call of its
 * accessor. The macro turns one row of values into an accessor with a static slot of its own,
 * which Shared fills through Build while it is empty. The toolbar strip goes another way: it stays
 * one image and is made transparent pixel by pixel.
 */
#include "ui/pictures/images.h"

#include <memory>

#include "core/ErrorRec.h"
#include "ui/pictures/ReadBitmap.h"

namespace {

struct TListSpec {
  const char* Name;
  const char* Resource;  // a strip compiled in from resources/imagelists
  QSize Size;
  bool MagentaBackground;
  int OverlayImage;  // registered as kCrossOverlay; -1 for none
};

std::unique_ptr<TImageList> Build(const TListSpec& entry) {
  auto list = std::make_unique<TImageList>(entry.Name, entry.Size);
  if (!list->LoadStrip(QString(":/bitmaps/") + entry.Resource + ".bmp")) {
    // The list is returned all the same and fills the slot, so later calls neither load the strip
    // nor report it again.
    ReportError(LastErr());
    return list;
  }
  if (entry.MagentaBackground) list->SetBkColor(QColor(255, 0, 255));
  if (entry.OverlayImage >= 0) list->SetOverlay(entry.OverlayImage, kCrossOverlay);
  return list;
}

TImageList& Shared(const TListSpec& entry, std::unique_ptr<TImageList>& slot) {
  if (!slot) slot = Build(entry);
  return *slot;
}

}  // namespace

#define CV_SHARED_LIST(function, ...)                 \
  TImageList& function() {                            \
    static std::unique_ptr<TImageList> list;          \
    return Shared(TListSpec{__VA_ARGS__}, list);      \
  }

CV_SHARED_LIST(ProjectImages, "project", "projectpics", QSize(16, 16), false, 24)
CV_SHARED_LIST(LedImages, "led", "leds", QSize(16, 16), true, -1)
CV_SHARED_LIST(MarkerImages, "marker", "markers", QSize(7, 7), true, -1)
CV_SHARED_LIST(ServerImages, "server", "serverpics", QSize(16, 16), false, -1)
CV_SHARED_LIST(TabIconImages, "tabicon", "tabicons", QSize(12, 12), false, -1)
CV_SHARED_LIST(ArrowImages, "arrows", "arrows", QSize(11, 7), false, -1)
CV_SHARED_LIST(MenuImages, "menupics", "menu", QSize(16, 16), false, -1)
CV_SHARED_LIST(LargeImages, "largepics", "largepics", QSize(30, 29), true, -1)

#undef CV_SHARED_LIST

const QImage& ToolbarStrip() {
  static const QImage strip = [] {
    const QImage read = ReadBitmap(QStringLiteral(":/bitmaps/toolbarimagelist.bmp"));
    if (read.isNull()) {
      SetLastErr(kInvalidImageList, 0, "Invalid ImageList toolbarimagelist");
      ReportError(LastErr());
      return QImage();
    }
    // The loop below casts each scan line to QRgb, which needs this format's 32 bits a pixel with
    // alpha.
    QImage strip = read.convertToFormat(QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so only fully opaque magenta matches.
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < strip.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
      for (int x = 0; x < strip.width(); ++x)
        if (line[x] == magenta) line[x] = qRgba(0, 0, 0, 0);
    }
    return strip;
  }();
  return strip;
}
