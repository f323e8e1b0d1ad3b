// A list of small images of one size, cut left to right from a strip in
// which magenta (255, 0, 255) is transparent, with overlay registrations.
// Images are kept as QImage (ARGB32 premultiplied), so a list may outlive
// the application object. GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

class QPainter;

// Failure code: a strip that cannot be read ("Invalid ImageList %s").
constexpr uint16_t kInvalidImageList = 4152;

class TImageList {
 public:
  // Overlay numbers run from 1 to kMaxOverlay.
  static constexpr int kMaxOverlay = 15;

  explicit TImageList(std::string name, QSize imageSize = QSize(16, 16));

  const std::string& Name() const { return fName; }
  QSize ImageSize() const { return fSize; }
  int Count() const { return static_cast<int>(fImages.size()); }

  // Replaces the images by those cut from the strip (a file or ":/" resource
  // path): as many whole images as the strip is wide, each from its top rows.
  // When the strip cannot be read, traces the failure and returns false with
  // the error "Invalid ImageList " and the name; the list is left empty.
  bool LoadStrip(const QString& path);

  // A setting of the list; drawing is always transparent.
  QColor BkColor() const { return fBkColor; }
  void SetBkColor(const QColor& colour) { fBkColor = colour; }

  // Registers the image as overlay `overlay`; false for a bad image or number.
  bool SetOverlay(int image, int overlay);
  // The image registered as the overlay, or -1.
  int OverlayImage(int overlay) const;

  // The image (transparent where the strip was magenta); null when the index is out of range.
  QImage Image(int index) const;
  // Draws the image with its top left corner at (x, y), then the overlay's
  // image over it when overlay names a registered one.
  void Draw(QPainter& painter, int x, int y, int index, int overlay = 0) const;
  // The image (with the overlay) as an icon for item models and actions;
  // made once per image and overlay image, then shared (a tree of 20,000
  // rows holds one picture, not 20,000).
  QIcon Icon(int index, int overlay = 0) const;

  // Appends the image, scaled to the list's size; returns its index.
  int Add(const QImage& image);

 private:
  std::string fName;
  QSize fSize;
  std::vector<QImage> fImages;
  std::array<int, kMaxOverlay + 1> fOverlays;
  QColor fBkColor;
  mutable std::map<std::pair<int, int>, QIcon> fIcons;  // (image, overlay image) -> icon
};
