// Image files inserted as characters of the text.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>

#include "ControlInput.h"
#include "WpTestSupport.h"
#include "documents/wp/WpUnits.h"

namespace {

// A 1x1 GIF; Qt reads GIF but does not write it.
const char kGif1x1[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01"
    "\x00\x01\x00\x00\x02\x02D\x01\x00;";

// The buffer writes straight into the local array, so the bytes are complete when save returns.
// The result of save is not checked here: a format Qt has no writer for leaves the array empty,
// and the caller tests for that.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Walks the body block by block and fragment by fragment, so the formats come back in the order of
// the text. Only pictures in the body are found, and the sizes are those stored in the format, not
// the pixels of the file.
std::vector<QTextImageFormat> Images(const TTXTextControl& control) {
  std::vector<QTextImageFormat> images;
  QTextDocument* body = control.Document().Body();
  for (QTextBlock block = body->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) images.push_back(it.fragment().charFormat().toImageFormat());
  return images;
}

}  // namespace

TEST(WpObjects, ImageFilesOfEachKindBecomeOneCharacter) {
  QTemporaryDir dir;
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // 3780 dots a metre is 3780 * 0.0254 = 96 dots an inch, the resolution at which a picture's
  // pixels and its size in the text are the same number; 40 by 20 pixels is then expected as 40 by
  // 20.
  picture.setDotsPerMeterX(3780);
  picture.setDotsPerMeterY(3780);
  // The GIF has zero bytes inside, so its length is given from sizeof, less the zero that ends the
  // literal; without a length the array would stop at the first zero.
  struct Case {
    const char* name;
    QByteArray bytes;
    int width, height;
  } cases[] = {
      {"a.png", Encoded(picture, "PNG"), 40, 20},
      {"a.jpg", Encoded(picture, "JPEG"), 40, 20},
      {"a.bmp", Encoded(picture, "BMP"), 40, 20},
      {"a.tif", Encoded(picture, "TIFF"), 40, 20},
      {"a.gif", QByteArray(kGif1x1, sizeof kGif1x1 - 1), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    TTXTextControl control;
    control.SetSelText(QStringLiteral("ab"));
    // Position 1 is between the a and the b, and 100, 100 are the scales in percent across and
    // down, so the picture keeps its size.
    int id = control.ObjectInsertAsChar(kWpObjectImage, path, 1, 100, 100);
    EXPECT_GT(id, 0);
    EXPECT_EQ(control.Document().Body()->characterCount(), 4);  // a, image, b and the end
    std::vector<QTextImageFormat> images = Images(control);
    // This has to stop the test when it fails, as the next lines index the first image.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NEAR(images[0].width(), c.width, 0.5);
    EXPECT_NEAR(images[0].height(), c.height, 0.5);
    EXPECT_EQ(control.CanUndo(), kWpUndoInput);
    // Through our RTF and back, every kind stays a picture.
    QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    ASSERT_TRUE(control.Save(saved, 0, kWpFormatRtf));
    TTXTextControl reader;
    ASSERT_TRUE(reader.Load(saved, 0, kWpFormatRtf));
    EXPECT_EQ(Images(reader).size(), 1u);
  }
}

TEST(WpObjects, ScaledAndNeverLargerThanThePage) {
  QTemporaryDir dir;
  QImage big(4000, 1000, QImage::Format_RGB32);
  big.fill(Qt::blue);
  QString path = dir.filePath(QStringLiteral("big.png"));
  ASSERT_TRUE(WriteBytes(path, Encoded(big, "PNG")));
  TTXTextControl control;
  ASSERT_GT(control.ObjectInsertAsChar(kWpObjectImage, path, -1, 100, 100), 0);
  // The page is 11906 twips wide with a margin of 1440 on each side, which leaves 9026 for the
  // text. The 4000 pixel picture is wider, so it is brought down to that width, and its height
  // follows at a quarter of it, as 1000 is of 4000.
  qreal room = TwipsToPixels(11906 - 2 * 1440);
  std::vector<QTextImageFormat> images = Images(control);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NEAR(images[0].width(), room, 0.5);
  EXPECT_NEAR(images[0].height(), room / 4, 0.5);

  QImage small(100, 50, QImage::Format_RGB32);
  small.fill(Qt::green);
  small.setDotsPerMeterX(3780);
  small.setDotsPerMeterY(3780);
  ASSERT_TRUE(WriteBytes(path, Encoded(small, "PNG")));
  TTXTextControl scaled;
  // Each direction has its own scale and the proportions are not kept: 100 across at 50 percent
  // gives 50, 50 down at 200 percent gives 100.
  ASSERT_GT(scaled.ObjectInsertAsChar(kWpObjectImage, path, -1, 50, 200), 0);
  EXPECT_NEAR(Images(scaled)[0].width(), 50, 0.5);
  EXPECT_NEAR(Images(scaled)[0].height(), 100, 0.5);
}

TEST(WpObjects, EmbeddedObjectsAndFixedPositions) {
  QTemporaryDir dir;
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QString path = dir.filePath(QStringLiteral("p.png"));
  ASSERT_TRUE(WriteBytes(path, Encoded(picture, "PNG")));
  TTXTextControl control;
  // Listens from before the first insertion, so that the check for no errors further down covers
  // the embedded objects too.
  TErrorEvents errors(control);
  control.SetSelText(QStringLiteral("xy"));
  control.SetSelStart(1);
  // An embedded object is refused quietly by both methods: the id is 0, the text gets no picture
  // and no error event is raised.
  EXPECT_EQ(control.ObjectInsertAsChar(kWpObjectEmbedded, QStringLiteral("0"), -1, 100, 100), 0);
  EXPECT_EQ(control.ObjectInsertFixed(kWpObjectEmbedded, QStringLiteral("0"), 1000, 1000, 100, 100), 0);
  EXPECT_TRUE(Images(control).empty());
  // A fixed position lands as a character at the caret.
  EXPECT_GT(control.ObjectInsertFixed(kWpObjectImage, path, 1000, 5000, 100, 100), 0);
  // The caret was set between x and y, and the picture is found there at index 1; the position of
  // 1000, 5000 did not decide its place.
  EXPECT_EQ(control.Document().Body()->toPlainText().at(1), QChar::ObjectReplacementCharacter);
  EXPECT_TRUE(errors.numbers.empty());
  // Files that are no image, or missing, raise the error event.
  QString text = dir.filePath(QStringLiteral("t.png"));
  ASSERT_TRUE(WriteBytes(text, "not an image"));
  EXPECT_EQ(control.ObjectInsertAsChar(kWpObjectImage, text, -1, 100, 100), 0);
  EXPECT_EQ(control.ObjectInsertAsChar(kWpObjectImage, dir.filePath(QStringLiteral("none.png")), -1, 100, 100), 0);
  // The whole list is compared, so each failed insertion raises exactly one event, in the order of
  // the calls. A file that can be read but holds no picture gives the format error in spite of its
  // .png name; a missing one gives the read error.
  EXPECT_EQ(errors.numbers, (std::vector<int>{kWpErrFormat, kWpErrRead}));
}
