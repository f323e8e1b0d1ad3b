/*
 * Cuts a bitmap strip into equally sized pictures and hands them out as images, painted output or
 * cached icons. LoadStrip and Add fill fImages, and the position in that vector is the handle the
 * drawing and icon methods take. An overlay number is translated through fOverlays into another
 * such position, so an overlay is a second picture painted on top of the first.
 */
#include "ui/pictures/ImageList.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "ui/pictures/ReadBitmap.h"

namespace {

constexpr QRgb kTransparentKey = qRgb(255, 0, 255);

}  // namespace

QImage ReadBitmap(const QString& path) {
  QImageReader reader(path, "bmp");
  // With detection off, content that is not BMP gives a null image instead of going to another
  // decoder.
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

TImageList::TImageList(std::string name, QSize imageSize) : fName(std::move(name)), fSize(imageSize) {
  fOverlays.fill(-1);
}

bool TImageList::LoadStrip(const QString& path) {
  fImages.clear();
  // Cached icons are keyed by image index, and those indices will now stand for other pictures.
  fIcons.clear();
  QImage strip = ReadBitmap(path);
  if (strip.isNull() || strip.width() < fSize.width() || strip.height() < fSize.height()) {
    DSA("TCustomImageList.CreateImageList %s w=%d h=%d ImageList_Create failed (%d)", fName, fSize.width(),
        fSize.height(), 0);
    SetLastErr(kInvalidImageList, 0, "Invalid ImageList " + fName);
    return false;
  }
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    // The alpha byte is masked off, so magenta matches whatever alpha it carries.
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (kTransparentKey & 0xFFFFFF)) line[x] = 0;
  }
  // Integer division drops a partial image at the right: 50 pixels at size 16 give 3 images.
  const int count = strip.width() / fSize.width();
  fImages.reserve(count);
  for (int i = 0; i < count; ++i)
    fImages.push_back(strip.copy(i * fSize.width(), 0, fSize.width(), fSize.height())
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return true;
}

bool TImageList::SetOverlay(int image, int overlay) {
  if (overlay < 1 || overlay > kMaxOverlay || image < 0 || image >= Count()) return false;
  fOverlays[overlay] = image;
  return true;
}

int TImageList::OverlayImage(int overlay) const {
  if (overlay < 1 || overlay > kMaxOverlay) return -1;
  return fOverlays[overlay];
}

QImage TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return QImage();
  return fImages[index];
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, int overlay) const {
  if (index < 0 || index >= Count()) return;
  painter.drawImage(x, y, fImages[index]);
  if (const int over = OverlayImage(overlay); over >= 0) painter.drawImage(x, y, fImages[over]);
}

QIcon TImageList::Icon(int index, int overlay) const {
  if (index < 0 || index >= Count()) return QIcon();
  const int over = OverlayImage(overlay);
  // operator[] inserts a null icon on the first request, and the isNull test tells it from a
  // finished one. Add only appends, so existing keys keep their meaning as the list grows.
  QIcon& icon = fIcons[{index, over}];
  if (!icon.isNull()) return icon;
  if (over < 0) {
    icon = QIcon(QPixmap::fromImage(fImages[index]));
    return icon;
  }
  QImage composed(fSize, QImage::Format_ARGB32_Premultiplied);
  composed.fill(Qt::transparent);
  {
    QPainter painter(&composed);
    Draw(painter, 0, 0, index, overlay);
  }
  icon = QIcon(QPixmap::fromImage(composed));
  return icon;
}

int TImageList::Add(const QImage& image) {
  // A null image still takes an index, as a blank picture.
  QImage sized = image.isNull() ? QImage(fSize, QImage::Format_ARGB32_Premultiplied) : image;
  if (image.isNull()) sized.fill(Qt::transparent);
  if (sized.size() != fSize) sized = sized.scaled(fSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  fImages.push_back(sized.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return Count() - 1;
}
