#include "ui/pictures/Watermark.h"

#include <gtest/gtest.h>

TEST(Watermark, ANewPictureOnEveryCall) {
  const QImage first = WatermarkBitmap();
  const QImage second = WatermarkBitmap();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(120, 360));
  EXPECT_NE(first.cacheKey(), second.cacheKey());
  EXPECT_EQ(first, second);
  // Our artwork: a gradient from dark at the top to lighter at the bottom.
  EXPECT_LT(qBlue(first.pixel(2, 100)), qBlue(first.pixel(2, 350)));
}
