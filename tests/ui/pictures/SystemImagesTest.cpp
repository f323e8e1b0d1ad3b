/*
 * Checks which icon index a path gets and how an image list stores what is added. Lookups are
 * compared with one another and with the shared small image list's count, so no fixed index is
 * assumed.
 */
#include "ui/pictures/SystemImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(SystemImages, OneStableIndexPerKindOfFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("sub");
  ASSERT_TRUE(QDir().mkdir(folder));
  // No file is created at this path; the lookup works from the name.
  const int text = SystemIconIndex(dir.filePath("a.txt"));
  // Taken after the first lookup, so the next one must leave it unchanged.
  const int count = SystemSmallImages().Count();
  EXPECT_EQ(SystemIconIndex(dir.filePath("other notes.txt")), text);
  EXPECT_EQ(SystemSmallImages().Count(), count) << "a known kind adds nothing";
  const int picture = SystemIconIndex(dir.filePath("b.png"));
  const int directory = SystemIconIndex(folder);
  EXPECT_NE(picture, text);
  EXPECT_NE(directory, text);
  EXPECT_NE(directory, picture);
  EXPECT_EQ(SystemIconIndex(dir.path()), directory);
  EXPECT_EQ(SystemIconIndex(dir.filePath("a.txt")), text);
  for (int index : {text, picture, directory}) {
    ASSERT_LT(index, SystemSmallImages().Count());
    EXPECT_EQ(SystemSmallImages().Image(index).size(), QSize(16, 16));
  }
}

TEST(ImageList, AddScalesToTheListSize) {
  TImageList list("added", QSize(16, 16));
  QImage big(32, 32, QImage::Format_RGB32);
  big.fill(Qt::red);
  EXPECT_EQ(list.Add(big), 0);
  // A null image still takes a slot, which stays transparent.
  EXPECT_EQ(list.Add(QImage()), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Image(0).size(), QSize(16, 16));
  EXPECT_EQ(list.Image(0).pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(list.Image(1).pixel(3, 3)), 0);
}
