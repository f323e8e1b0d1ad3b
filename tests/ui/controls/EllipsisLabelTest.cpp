/*
 * Checks how a label fits its caption to its width: a path loses its middle and keeps its file
 * name, other text loses its end, and the full text becomes the tooltip while it is cut. Widths
 * are measured with the font in use instead of being fixed in pixels. The last test looks for the
 * two colours of embossed disabled text.
 */
#include "ui/controls/EllipsisLabel.h"

#include <gtest/gtest.h>

namespace {

const QString kPath = "C:\\Program Files\\Corvallumen\\Data\\projects\\research\\notes.txt";

TEST(EllipsisLabel, LongPathShortenedInTheMiddleWithTheFullTextAsHint) {
  TEllipsisLabel label;
  label.AutoTextHint = true;
  label.SetCaption(kPath);
  const QFontMetrics metrics(label.font());
  label.resize(metrics.horizontalAdvance("C:\\Program...\\notes.txt") + 2, 20);
  // Forces a paint at the new size before the drawn text and the tooltip are read.
  label.grab();
  const QString drawn = label.DrawnText();
  EXPECT_TRUE(drawn.startsWith("C:\\Pro")) << drawn.toStdString();
  EXPECT_TRUE(drawn.endsWith("...\\notes.txt")) << drawn.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(drawn), label.width());
  EXPECT_EQ(label.toolTip(), kPath);

  label.resize(metrics.horizontalAdvance(kPath) + 10, 20);
  label.grab();
  EXPECT_EQ(label.DrawnText(), kPath);
  EXPECT_EQ(label.toolTip(), "") << "the hint goes once the text fits";
}

TEST(EllipsisLabel, EllipsisKinds) {
  QFont font;
  const QFontMetrics metrics(font);
  const int narrow = metrics.horizontalAdvance("abcdefgh");
  const QString words = "plain words that are far too long";
  EXPECT_EQ(EllipsisText(words, metrics, narrow, true, true), metrics.elidedText(words, Qt::ElideRight, narrow))
      << "no path: the end is cut";
  // With both flags off the text comes back whole, however narrow the width.
  EXPECT_EQ(EllipsisText(words, metrics, narrow, false, false), words);
  EXPECT_EQ(EllipsisText("short", metrics, narrow, true, true), "short");
  // The file name alone is wider than eight letters, so drive and folder go entirely and the
  // result begins with the dots.
  const QString tight = EllipsisText("C:\\a\\verylongfilename.txt", metrics, narrow, true, true);
  EXPECT_LE(metrics.horizontalAdvance(tight), narrow) << tight.toStdString();
  EXPECT_TRUE(tight.startsWith("...")) << tight.toStdString();
}

TEST(EllipsisLabel, DisabledTextIsEmbossed) {
  TEllipsisLabel label;
  QPalette palette;
  // Pure red and blue occur nowhere else in the label, so finding each proves that its layer of
  // the embossing was drawn.
  palette.setColor(QPalette::Light, Qt::red);
  palette.setColor(QPalette::Dark, Qt::blue);
  palette.setColor(QPalette::Window, Qt::white);
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.SetCaption("Disabled text");
  label.resize(150, 24);
  label.setEnabled(false);
  const QImage shown = label.grab().toImage();
  bool light = false, dark = false;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      light |= shown.pixel(x, y) == qRgb(255, 0, 0);
      dark |= shown.pixel(x, y) == qRgb(0, 0, 255);
    }
  EXPECT_TRUE(light);
  EXPECT_TRUE(dark);
}

}  // namespace
