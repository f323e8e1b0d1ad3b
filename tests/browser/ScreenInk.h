// What the on-display tests look for in a screenshot: how many pixels of a
// band differ from the background colour (text, icons, lines drawn there).
#pragma once

#include <QImage>
#include <QRect>

inline int InkOnScreenBand(const QImage& picture, const QRect& band, QRgb background) {
  const QRect r = band.intersected(picture.rect());
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (picture.pixel(x, y) != background) ++ink;
  return ink;
}
