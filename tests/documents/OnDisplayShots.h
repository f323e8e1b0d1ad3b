// What the on-display suites of the documents tests share (CTest label
// xvfb): whether a real display is there, a window captured from the
// screen, the capture saved into test-artefacts, and pixel counts of a part.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <set>

namespace ondisplay {

inline bool OnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

inline QImage Capture(QWidget& window) {
  QCoreApplication::processEvents();
  QTest::qWait(300);  // the display paints
  return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

inline QString SaveArtefact(const QImage& image, const char* name) {
  QDir().mkpath(QStringLiteral(CV_TEST_ARTEFACTS_DIR));
  const QString path = QStringLiteral(CV_TEST_ARTEFACTS_DIR "/") + QLatin1String(name);
  EXPECT_TRUE(image.save(path, "PNG")) << name;
  return path;
}

inline int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& wanted) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.valid(x, y) && wanted(image.pixel(x, y))) ++count;
  return count;
}

inline int Colours(const QImage& image, const QRect& area) {
  std::set<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.valid(x, y)) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

}  // namespace ondisplay
