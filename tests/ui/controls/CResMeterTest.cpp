/*
 * Checks the meter's bar colours pixel by pixel on both sides of the 34 percent boundary, and the
 * parsing of meminfo text into a percentage.
 */
#include "ui/controls/CResMeter.h"

#include <gtest/gtest.h>

TEST(ResourceMeter, RestIsRedUpTo34PercentAndYellowAbove) {
  int percent = 34;
  TResourceMeter meter(nullptr, [&] { return percent; });
  meter.resize(102, 12);  // an inner width of 100
  const QRgb lime = qRgb(0, 255, 0), red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0);
  QImage shown = meter.grab().toImage();
  // The border takes column 0, so column n stands for n percent: at 34 the lime part covers
  // columns 1 to 34 and the rest begins at 35.
  EXPECT_EQ(shown.pixel(1, 5), lime);
  EXPECT_EQ(shown.pixel(34, 5), lime);
  EXPECT_EQ(shown.pixel(35, 5), red);
  EXPECT_EQ(shown.pixel(100, 5), red);
  EXPECT_EQ(meter.toolTip(), "34% memory free - when low, close unwanted tabs/applications");
  percent = 35;
  meter.Update();
  shown = meter.grab().toImage();
  EXPECT_EQ(shown.pixel(35, 5), lime);
  EXPECT_EQ(shown.pixel(36, 5), yellow);
  EXPECT_EQ(shown.pixel(100, 5), yellow);
  EXPECT_EQ(meter.Value(), 35);
}

TEST(ResourceMeter, FreeMemoryFromMeminfo) {
  // MemAvailable counts, not MemFree: 4000000 of 16000000 is 25 percent. A missing, zero or
  // unreadable figure gives -1 below.
  EXPECT_EQ(FreeMemoryPercentOf("MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    4000000 kB\n"), 25);
  EXPECT_EQ(FreeMemoryPercentOf("MemTotal: 0 kB\nMemAvailable: 10 kB\n"), -1);
  EXPECT_EQ(FreeMemoryPercentOf("MemTotal: 100 kB\n"), -1);
  EXPECT_EQ(FreeMemoryPercentOf(""), -1);
  EXPECT_EQ(FreeMemoryPercentOf("MemTotal: abc kB\nMemAvailable: 5 kB\n"), -1);
  const int live = FreeMemoryPercent();
  EXPECT_GE(live, 0);
  EXPECT_LE(live, 100);
}
