/*
 * Tests the conversions between BMP and JPEG streams, with thumbnails, failing streams and the
 * clipboard. Most tests draw a picture with Qt, turn it into BMP bytes, send it through
 * BitmapToJPEG and JPEGToBitmap and let Qt read the result, so sizes and colours are judged by a
 * second decoder. Colours are compared with a tolerance because JPEG loses detail. Pictures in
 * colour spaces the encoder does not write come straight from libjpeg.
 */
#include "core/JpegUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace {

// Four flat colour blocks: JPEG keeps flat areas close to their colour.
QImage Picture(int width, int height) {
  // Red over green on the left, blue over near-white on the right. The halves use integer
  // division, so a picture one pixel wide has only the right-hand colours.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, x < width / 2 ? (y < height / 2 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                         : (y < height / 2 ? qRgb(20, 40, 210) : qRgb(240, 240, 240)));
  return image;
}

std::string BmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "BMP"));
  return bytes.toStdString();
}

// Naming the format keeps Qt from accepting another one. Bytes that cannot be read give a null
// image of size 0 x 0, which the size checks of the callers then report.
QImage FromBytes(const std::string& bytes, const char* format) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format);
  return image;
}

// Each channel may differ by at most 11; alpha is not compared.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
}

// Makes no thumbnail, hence the null stream and the width 0. A failed conversion is recorded but
// does not stop the calling test.
std::string MakeJpeg(const QImage& image, int quality = 90) {
  TMemoryStream bmp(BmpBytes(image)), jpeg;
  EXPECT_TRUE(BitmapToJPEG(bmp, jpeg, nullptr, quality, 0));
  return jpeg.Data();
}

// A flat picture straight from libjpeg, in a colour space our encoder does not write.
std::string FlatJpeg(J_COLOR_SPACE space, std::vector<JSAMPLE> pixel, bool adobe) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer of size 0 makes jpeg_mem_dest allocate one with malloc and enlarge it as needed;
  // this function has to free it.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 8;
  c.image_height = 8;
  // One sample per pixel for grey, four for CMYK, so the vector's size must suit the colour space
  // passed with it.
  c.input_components = static_cast<int>(pixel.size());
  c.in_color_space = space;
  // The defaults depend on in_color_space, so that is set first. They also overwrite the quality
  // and the Adobe marker, so those two are set afterwards.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  c.write_Adobe_marker = adobe;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row;
  // The samples of a pixel lie side by side, so the row is the same pixel eight times; it serves
  // for all eight lines.
  for (int x = 0; x < 8; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The pointer and size are final only after jpeg_finish_compress. The bytes are copied before
  // the buffer is freed.
  std::string bytes(reinterpret_cast<const char*>(out), size);
  free(out);
  return bytes;
}

}  // namespace

TEST(JpegUtils, DecodesGreyAndFourChannelPictures) {
  struct Case {
    const char* what;
    std::string jpeg;
    QRgb colour;
  } cases[] = {
      {"grey", FlatJpeg(JCS_GRAYSCALE, {128}, false), qRgb(128, 128, 128)},
      // Adobe files store the inks inverted (255 = no ink): full cyan is 0, 255, 255, 255.
      {"cmyk adobe cyan", FlatJpeg(JCS_CMYK, {0, 255, 255, 255}, true), qRgb(0, 255, 255)},
      {"cmyk adobe half black", FlatJpeg(JCS_CMYK, {255, 255, 255, 128}, true), qRgb(128, 128, 128)},
  };
  // With inverted inks a channel is ink times black over 255: half black gives 255 * 128 / 255 =
  // 128 in all three, and cyan gives red 0 with green and blue 255.
  for (const Case& c : cases) {
    TMemoryStream in(c.jpeg), bmp;
    ASSERT_TRUE(JPEGToBitmap(in, bmp)) << c.what;
    const QImage image = FromBytes(bmp.Data(), "BMP");
    ASSERT_EQ(image.size(), QSize(8, 8)) << c.what;
    EXPECT_TRUE(Near(image.pixel(4, 4), c.colour)) << c.what << " " << std::hex << image.pixel(4, 4);
  }
}

TEST(JpegUtils, RoundTripThroughBitmap) {
  const QImage original = Picture(40, 30);
  TMemoryStream bmp(BmpBytes(original)), jpeg, thumb;
  ASSERT_TRUE(BitmapToJPEG(bmp, jpeg, &thumb, 90, 10));
  ASSERT_GE(jpeg.Data().size(), 4u);
  EXPECT_EQ(jpeg.Data().substr(0, 2), "\xFF\xD8");  // start of image
  EXPECT_EQ(jpeg.Data().substr(jpeg.Data().size() - 2), "\xFF\xD9");

  // Rewound so that the decoder starts at the first byte of what was just written.
  jpeg.SetPosition(0);
  TMemoryStream back;
  ASSERT_TRUE(JPEGToBitmap(jpeg, back));
  EXPECT_EQ(back.Data().substr(0, 2), "BM");
  const QImage decoded = FromBytes(back.Data(), "BMP");
  ASSERT_EQ(decoded.size(), original.size());
  // One point well inside each of the four 20 x 15 blocks, away from the borders, where JPEG mixes
  // neighbouring colours.
  for (auto [x, y] : {std::pair{5, 5}, {35, 5}, {5, 25}, {35, 25}})
    EXPECT_TRUE(Near(decoded.pixel(x, y), original.pixel(x, y))) << x << "," << y;

  thumb.SetPosition(0);
  TMemoryStream thumbBmp;
  ASSERT_TRUE(JPEGToBitmap(thumb, thumbBmp));
  const QImage small = FromBytes(thumbBmp.Data(), "BMP");
  EXPECT_EQ(small.size(), QSize(10, 8));  // 30 * 10 / 40 = 7.5, rounded
  EXPECT_TRUE(Near(small.pixel(1, 1), original.pixel(1, 1)));
}

// The height is thumbWidth * height / width, rounded and kept between 1 and kMaxJpegSide. 100 x 1
// at width 10 would give 0.1 and becomes 1; 3 x 7 at width 6 gives 14, so a thumbnail may also be
// larger than its source.
TEST(JpegUtils, ThumbnailHeightKeepsTheProportion) {
  struct Case {
    int width, height, thumbWidth;
    QSize thumb;
  } cases[] = {
      {40, 30, 10, {10, 8}}, {100, 1, 10, {10, 1}}, {3, 7, 6, {6, 14}}, {64, 48, 64, {64, 48}}, {10, 10, 1, {1, 1}},
      {1, 20000, 8, {8, kMaxJpegSide}},  // the proportional height would not fit a JPEG file
  };
  for (const Case& c : cases) {
    TMemoryStream bmp(BmpBytes(Picture(c.width, c.height))), jpeg, thumb, thumbBmp;
    ASSERT_TRUE(BitmapToJPEG(bmp, jpeg, &thumb, 75, c.thumbWidth)) << c.width << "x" << c.height;
    thumb.SetPosition(0);
    ASSERT_TRUE(JPEGToBitmap(thumb, thumbBmp));
    EXPECT_EQ(FromBytes(thumbBmp.Data(), "BMP").size(), c.thumb) << c.width << "x" << c.height;
  }
}

TEST(JpegUtils, QualityChangesTheSize) {
  // Smooth enlarging turns the hard borders into gradients, which gives the quality setting detail
  // to keep or drop; flat blocks alone offer little.
  const QImage image = Picture(64, 64).scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(MakeJpeg(image, 10).size(), MakeJpeg(image, 95).size());
}

TEST(JpegUtils, RefusesWhatIsNotAPicture) {
  const std::string good = MakeJpeg(Picture(32, 32));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "this is not a JPEG"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 40)},
      {"a bitmap", BmpBytes(Picture(4, 4))},
  };
  for (const Case& c : cases) {
    TMemoryStream in(c.bytes), out;
    EXPECT_FALSE(JPEGToBitmap(in, out)) << c.what;
    // A refused picture leaves the output empty, even the truncated one whose first half could be
    // decoded.
    EXPECT_EQ(out.Size(), 0) << c.what;
  }
  // A header that claims a picture too large to hold is refused before decoding.
  std::string huge = good;
  // FF C0 starts the baseline frame header. After the marker come two bytes of length and one of
  // precision, so the height is at offsets 5 and 6 and the width at 7 and 8, high byte first: 30
  // 00 is 12288.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 7] = '\x30';  // 12288 x 12288, within what libjpeg itself accepts
  huge[sof + 6] = huge[sof + 8] = '\x00';
  TMemoryStream in(huge), out;
  EXPECT_FALSE(JPEGToBitmap(in, out));

  // The last input is a valid JPEG: the encoder takes bitmaps only, whatever else the bytes may
  // be.
  for (const std::string& bad : {std::string(), std::string("BM garbage"), good}) {
    TMemoryStream bmp(bad), jpeg;
    EXPECT_FALSE(BitmapToJPEG(bmp, jpeg, nullptr, 75, 0));
    EXPECT_EQ(jpeg.Size(), 0);
  }
}

TEST(JpegUtils, ReportsFailedWrites) {
  TMemoryStream bmp(BmpBytes(Picture(32, 32))), sink, thumb;
  // The stream stops taking bytes far too early: the quantization tables of a colour JPEG alone
  // need more than 100. The failure must come back as false, not as a short file.
  TFaultStream full(sink, 100);
  EXPECT_FALSE(BitmapToJPEG(bmp, full, nullptr, 75, 0));
  // The call before has read the bitmap. Without going back to its start, the next call could fail
  // for lack of input and not because of the thumbnail stream.
  bmp.SetPosition(0);
  TFaultStream fullThumb(thumb, 10);
  TMemoryStream jpeg;
  EXPECT_FALSE(BitmapToJPEG(bmp, jpeg, &fullThumb, 75, 8));
  bmp.SetPosition(0);
  EXPECT_FALSE(BitmapToJPEG(bmp, jpeg, &thumb, 75, 0));  // a thumbnail needs a width

  TMemoryStream in(MakeJpeg(Picture(16, 16))), bmpSink;
  // The headers of a BMP file already take more than 20 bytes.
  TFaultStream fullBmp(bmpSink, 20);
  EXPECT_FALSE(JPEGToBitmap(in, fullBmp));
}

TEST(JpegUtils, ClipboardToJPEG) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setImage(Picture(24, 12));
  TMemoryStream jpeg, thumb;
  // Here the thumbnail stream comes first and the JPEG second, the other way round than in
  // BitmapToJPEG.
  ASSERT_TRUE(ClipboardToJPEG(&thumb, jpeg, 12, 80));
  jpeg.SetPosition(0);
  TMemoryStream bmp;
  ASSERT_TRUE(JPEGToBitmap(jpeg, bmp));
  EXPECT_EQ(FromBytes(bmp.Data(), "BMP").size(), QSize(24, 12));
  EXPECT_GT(thumb.Size(), 0);

  // Setting text replaces the picture, so the clipboard now has content but no image; the call
  // must fail and write nothing.
  clipboard->setText("no picture here");
  TMemoryStream none;
  EXPECT_FALSE(ClipboardToJPEG(nullptr, none, 0, 80));
  EXPECT_EQ(none.Size(), 0);
}
