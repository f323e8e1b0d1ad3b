// Pixel checks of the research-status graph that hold at any width: the
// texts and bars of each column keep to it. Shared by the drawing tests and
// the graph captured from a real display in the banner area.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include "analysis/ResearchGraphs.h"

namespace graphpixels {

// Whether a pixel belongs to a text: white or cyan, or mostly so where
// smoothed into the dark red ground.
inline bool IsText(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return qGreen(p) > 0xA0 && qBlue(p) > 0xA0;
}

// `image` is the graph as drawn (or as shown), `panel` the widget holding
// its bars' hint widgets at their bars' places.
inline void ExpectColumnsKeptApart(const QImage& image, const QWidget& panel) {
  const int width = image.width(), height = image.height(), half = width / 2;
  const QPalette palette = QApplication::palette();
  // The divider is whole from y 14 to the bottom: no heading crosses it.
  for (int y = 14; y <= height - 2; ++y) {
    ASSERT_EQ(image.pixel(half - 1, y) | 0xFF000000, palette.color(QPalette::Dark).rgb()) << "divider at y " << y;
    ASSERT_EQ(image.pixel(half - 2, y) | 0xFF000000, palette.color(QPalette::Light).rgb()) << "divider at y " << y;
  }
  // Nothing written in the column before the divider or in the last one.
  for (int y = graphcolours::kTitleHeight; y < height; ++y) {
    EXPECT_FALSE(IsText(image, half - 3, y)) << "the left column runs into the divider at y " << y;
    EXPECT_FALSE(IsText(image, width - 1, y)) << "the right column runs off the graph at y " << y;
  }
  // Each bar lies in its column with a text-free gap before it, so that no
  // label runs into it.
  int bars = 0;
  for (const QWidget* hint : panel.findChildren<QWidget*>()) {
    if (!hint->objectName().startsWith("hint")) continue;
    ++bars;
    const QRect bar = hint->geometry();
    const std::string name = hint->objectName().toStdString();
    EXPECT_LE(bar.right(), bar.left() < half ? half - 3 : width - 1) << name;
    EXPECT_GE(bar.width(), 24) << name;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
      for (int x = bar.left() - 3; x < bar.left(); ++x)
        EXPECT_FALSE(IsText(image, x, y)) << name << "'s label reaches its bar at " << x << "," << y;
  }
  EXPECT_EQ(bars, 4);
}

}  // namespace graphpixels
