/*
 * Exercises TMaskedBitmap, a picture held as one block of pixels, an optional one-bit mask block
 * and an optional palette. The helpers build small sources for SetBitmaps, and Save turns a
 * picture into its stream bytes so that whole pictures can be compared. The tests check the
 * blocks, the stream in both directions, the refusal of damaged streams, sharing through Assign,
 * and painting with Draw and StretchPart, which can write to a second painter for the mask.
 */
#include "ui/pictures/OMskdBmp.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "ByteBuilder.h"
#include "core/ErrorRec.h"
#include "core/Streams.h"

namespace {

// 2 x 2, 8 bits, three colours (red, green, blue) and a mask that makes the
// top-right pixel transparent (its colour index points at black, entry 3).
QImage Indexed2x2() {
  // The top row is red, green and the bottom row blue, red; the drawing tests rely on this layout.
  QImage image(2, 2, QImage::Format_Indexed8);
  image.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
  image.setPixel(0, 0, 0);
  image.setPixel(1, 0, 1);
  image.setPixel(0, 1, 2);
  image.setPixel(1, 1, 0);
  return image;
}

// White marks a transparent pixel and black an opaque one.
QImage MaskImage(int w, int h, std::initializer_list<QPoint> transparent) {
  QImage mask(w, h, QImage::Format_RGB32);
  mask.fill(Qt::black);
  for (QPoint p : transparent) mask.setPixel(p, qRgb(255, 255, 255));
  return mask;
}

std::string Save(const TMaskedBitmap& picture) {
  TMemoryStream s;
  picture.SaveToStream(s);
  return s.Data();
}

QImage Canvas(int w, int h, QRgb fill) {
  QImage c(w, h, QImage::Format_RGB32);
  c.fill(fill);
  return c;
}

}  // namespace

TEST(MaskedBitmap, BlocksKeepTheStoredLayout) {
  TMaskedBitmap picture;
  ASSERT_TRUE(picture.SetBitmaps(Indexed2x2()));
  const TDIBInfo& image = *picture.Image();
  // The block has room for 256 colours of 4 bytes even though the image has three; Palette() below
  // counts just the three.
  EXPECT_EQ(image.InfoSize(), 40 + 256 * 4);
  EXPECT_EQ(image.BitCount(), 8);
  EXPECT_EQ(image.Bits.size(), 8u);  // two rows of 2 bytes, each padded to 4
  // Bottom-up: the stored first row is the picture's last.
  EXPECT_EQ(image.Bits[0], 2);
  EXPECT_EQ(image.Bits[1], 0);
  // The second stored row starts at byte 4 because of the padding and holds the top row, red (0)
  // and green (1).
  EXPECT_EQ(image.Bits[4], 0);
  EXPECT_EQ(image.Bits[5], 1);
  ASSERT_TRUE(picture.Palette());
  EXPECT_EQ(picture.Palette()->size(), 3u);

  // 32 and 16 bits are held as 24.
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB16, QImage::Format_ARGB32}) {
    QImage rgb(3, 1, format);
    rgb.fill(qRgb(10, 20, 30));
    TMaskedBitmap p;
    ASSERT_TRUE(p.SetBitmaps(rgb));
    EXPECT_EQ(p.Image()->BitCount(), 24) << format;
    EXPECT_EQ(p.Image()->InfoSize(), 40) << format;
    EXPECT_EQ(p.Image()->Bits.size(), 12u) << format;  // 9 bytes padded to 12
    EXPECT_FALSE(p.Palette()) << format;
  }
}

TEST(MaskedBitmap, GoldenStreamOfAMaskedEightBitPicture) {
  TMaskedBitmap picture;
  ASSERT_TRUE(picture.SetBitmaps(Indexed2x2(), MaskImage(2, 2, {QPoint(1, 0)})));
  picture.Name = "banner";
  TByteBuilder golden;
  golden.U32(2).U32(2);
  // The colour table has blue in the lowest byte, so red is 0x00FF0000. The 40-byte header, the
  // three colours and 253 zero entries make up the 1064 bytes.
  golden.U32(1064).Header(2, 2, 8, 8).U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).Zeros(253 * 4);
  // Bottom row first: blue (2), red (0) and two bytes of padding, then red (0), green (1). The
  // pixel under the mask keeps its index.
  golden.U32(8).U8(2).U8(0).Zeros(2).U8(0).U8(1).Zeros(2);
  golden.U8(1);
  golden.U32(48).Header(2, 2, 1, 8).U32(0).U32(0x00FFFFFF);
  // The leftmost pixel is the highest bit, so 0x40 sets the second pixel.
  golden.U32(8).U32(0).U8(0x40).Zeros(3);  // bottom row opaque; top row: the right pixel transparent
  // Here red sits in the top byte, unlike in the colour table above.
  golden.PaletteRecord({0xFF000000, 0x00FF0000, 0x0000FF00});
  EXPECT_EQ(Save(picture), golden.Bytes);
  EXPECT_EQ(picture.MemorySize(), (1064 + 8) + (48 + 8));

  TMemoryStream in(golden.Bytes);
  TMaskedBitmap back;
  ASSERT_TRUE(back.LoadFromStream(in));
  // The loader must stop exactly at the picture's end, since an animation stream holds several
  // pictures one after another.
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(Save(back), golden.Bytes);
  EXPECT_TRUE(back.Name.empty());
}

TEST(MaskedBitmap, GoldenStreamsOfTrueColourAndEmptyPictures) {
  QImage rgb(1, 1, QImage::Format_RGB32);
  rgb.setPixel(0, 0, qRgb(1, 2, 3));
  TMaskedBitmap picture;
  ASSERT_TRUE(picture.SetBitmaps(rgb));
  TByteBuilder golden;
  golden.U32(1).U32(1).U32(40).Header(1, 1, 24, 4).U32(4).U8(3).U8(2).U8(1).U8(0).U8(0).PaletteRecord({});
  EXPECT_EQ(Save(picture), golden.Bytes);
  // Size fields, image block, mask flag and a palette record that takes 1028 bytes even with no
  // entries.
  EXPECT_EQ(golden.Bytes.size(), 8 + (4 + 40 + 4 + 4) + 1 + 1028u);
  TMemoryStream in(golden.Bytes);
  TMaskedBitmap back;
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_FALSE(back.Palette());  // a 0-entry record makes no palette
  EXPECT_EQ(back.Image()->PixelRgb(0, 0), qRgb(1, 2, 3));

  TMaskedBitmap empty;
  EXPECT_EQ(Save(empty), std::string(8, '\0'));
  TMemoryStream zero(std::string(8, '\0'));
  // The object still holds the picture from before, so this shows that loading an empty one clears
  // it.
  ASSERT_TRUE(back.LoadFromStream(zero));
  EXPECT_TRUE(back.IsEmpty());
}

TEST(MaskedBitmap, StreamsThatDoNotFitAreRefused) {
  TMaskedBitmap picture;
  // An all-opaque mask is still stored, which the cases on the mask need.
  ASSERT_TRUE(picture.SetBitmaps(Indexed2x2(), MaskImage(2, 2, {})));
  const std::string good = Save(picture);
  struct Case {
    const char* Name;
    size_t At;          // byte to change
    uint8_t Value;
  };
  // Offset 1089: width and height (8), block size (4), header and colours (1064), bits size (4),
  // bits (8) and the mask flag (1).
  const size_t maskInfo = 8 + 4 + 1064 + 4 + 8 + 1;
  // Numbers are little-endian, so 0x80 in byte 3 sets the sign of the width, and 0x29 in byte 8
  // turns 1064 (0x428) into 1065. Inside a header, width is at 4, bit count at 14 and compression
  // at 16.
  const Case cases[] = {
      {"negative width", 3, 0x80},
      {"header width", 8 + 4 + 4, 3},
      {"bit count 16", 8 + 4 + 14, 16},
      {"compressed", 8 + 4 + 16, 1},
      {"info size", 8, 0x29},
      {"bits size", 8 + 4 + 1064, 9},
      {"mask flag 2", maskInfo - 1, 2},
      {"mask of 8 bits", maskInfo + 4 + 14, 8},
      {"palette of 257", good.size() - 1028 + 3, 1},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad[c.At] = static_cast<char>(c.Value);
    TMemoryStream s(bad);
    TMaskedBitmap back;
    EXPECT_FALSE(back.LoadFromStream(s)) << c.Name;
    EXPECT_TRUE(back.IsEmpty()) << c.Name;
    EXPECT_NE(LastErr().Code, 0) << c.Name;
  }
  // Cut inside the size fields, inside the header, and one byte before the end.
  for (size_t cut : {size_t{4}, size_t{20}, good.size() - 1}) {
    TMemoryStream s(good.substr(0, cut));
    TMaskedBitmap back;
    EXPECT_FALSE(back.LoadFromStream(s)) << cut;
  }
}

TEST(MaskedBitmap, AssignSharesBlocksButNotTheName) {
  auto original = std::make_unique<TMaskedBitmap>();
  ASSERT_TRUE(original->SetBitmaps(Indexed2x2(), MaskImage(2, 2, {QPoint(1, 0)})));
  original->Name = "first";
  TMaskedBitmap copy;
  copy.Assign(*original);
  EXPECT_EQ(copy.Image(), original->Image());
  // Two owners and no more: Image() must hand out a reference, as a returned copy would count as a
  // third.
  EXPECT_EQ(copy.Image().use_count(), 2);
  EXPECT_EQ(copy.Mask().use_count(), 2);
  EXPECT_TRUE(copy.Name.empty());
  const std::string before = Save(*original);
  // Destroying the source shows that the copy keeps the blocks alive.
  original.reset();
  EXPECT_EQ(copy.Image().use_count(), 1);
  EXPECT_EQ(Save(copy), before);
}

TEST(MaskedBitmap, DrawStretchesPlainTransparentAndFlattened) {
  // Without a mask "transparent" is a plain stretched copy.
  TMaskedBitmap plain;
  ASSERT_TRUE(plain.SetBitmaps(Indexed2x2()));
  for (bool transparent : {false, true}) {
    QImage target = Canvas(4, 4, qRgb(9, 9, 9));
    QPainter p(&target);
    plain.Draw(p, nullptr, QRect(0, 0, 4, 4), transparent);
    p.end();
    // Each source pixel fills a 2 x 2 block, so (3, 1) lies in the top right one and (1, 3) in the
    // bottom left.
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 1), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(1, 3), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 0, 0));
  }

  // A 1 x 1 picture whose mask pixel is 1.
  QImage black(1, 1, QImage::Format_RGB32);
  black.fill(Qt::black);
  TMaskedBitmap hole;
  // Drawn as transparent it leaves both targets alone; drawn as not transparent, below, the hole
  // comes out white although its stored pixel is black.
  ASSERT_TRUE(hole.SetBitmaps(black, MaskImage(1, 1, {QPoint(0, 0)})));
  QImage target = Canvas(3, 3, qRgb(40, 50, 60));
  QImage maskTarget = Canvas(3, 3, qRgb(255, 255, 255));
  {
    QPainter p(&target), m(&maskTarget);
    hole.Draw(p, &m, QRect(0, 0, 3, 3), true);
  }
  EXPECT_EQ(target, Canvas(3, 3, qRgb(40, 50, 60)));
  EXPECT_EQ(maskTarget, Canvas(3, 3, qRgb(255, 255, 255)));
  {
    QPainter p(&target);
    hole.Draw(p, nullptr, QRect(1, 1, 2, 2), false);
  }
  EXPECT_EQ(target.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(0, 0), qRgb(40, 50, 60));

  // The mask target collects the opaque area of what is drawn.
  TMaskedBitmap masked;
  ASSERT_TRUE(masked.SetBitmaps(Indexed2x2(), MaskImage(2, 2, {QPoint(1, 0)})));
  target = Canvas(2, 2, qRgb(7, 7, 7));
  maskTarget = Canvas(2, 2, qRgb(255, 255, 255));
  {
    QPainter p(&target), m(&maskTarget);
    masked.Draw(p, &m, QRect(0, 0, 2, 2), true);
  }
  EXPECT_EQ(target.pixel(1, 0), qRgb(7, 7, 7));
  EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(maskTarget.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(maskTarget.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(maskTarget.pixel(1, 1), qRgb(0, 0, 0));

  // Nothing for an empty picture.
  TMaskedBitmap empty;
  target = Canvas(2, 2, qRgb(7, 7, 7));
  {
    QPainter p(&target);
    empty.Draw(p, nullptr, QRect(0, 0, 2, 2), false);
  }
  EXPECT_EQ(target, Canvas(2, 2, qRgb(7, 7, 7)));
}

// An animation composes its next frame on a copy of the last one: a part of
// the pixels, and the same part of the mask, stretched to where it goes.
TEST(MaskedBitmap, StretchPartCopiesThePixelsAndTheMaskOfThePart) {
  TMaskedBitmap picture;
  ASSERT_TRUE(picture.SetBitmaps(Indexed2x2(), MaskImage(2, 2, {{1, 0}})));
  QImage target = Canvas(4, 4, qRgb(9, 9, 9));
  // Grey is neither mask value, so pixels left alone can be told from written ones.
  QImage mask = Canvas(4, 4, qRgb(128, 128, 128));
  {
    QPainter painter(&target), maskPainter(&mask);
    // The right column (green over red; its top pixel transparent) into the
    // left half, twice as wide.
    picture.StretchPart(QRect(1, 0, 1, 2), painter, &maskPainter, QRect(0, 0, 2, 4));
  }
  EXPECT_EQ(target.pixel(0, 0), qRgb(0, 255, 0)) << "the pixels as stored, the mask apart";
  EXPECT_EQ(target.pixel(1, 3), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(3, 3), qRgb(9, 9, 9)) << "outside the destination nothing changes";
  EXPECT_EQ(mask.pixel(1, 1), qRgb(255, 255, 255)) << "transparent: white";
  EXPECT_EQ(mask.pixel(0, 2), qRgb(0, 0, 0)) << "opaque: black";
  EXPECT_EQ(mask.pixel(2, 0), qRgb(128, 128, 128));

  TMaskedBitmap plain;
  ASSERT_TRUE(plain.SetBitmaps(Indexed2x2()));
  mask.fill(qRgb(128, 128, 128));
  {
    QPainter painter(&target), maskPainter(&mask);
    plain.StretchPart(QRect(0, 0, 1, 1), painter, &maskPainter, QRect(2, 2, 2, 2));
  }
  EXPECT_EQ(target.pixel(3, 3), qRgb(255, 0, 0));
  EXPECT_EQ(mask.pixel(3, 3), qRgb(128, 128, 128)) << "a picture without a mask leaves the mask target";
}

TEST(MaskedBitmap, LoadFromResourceNameReadsTheProgramsBitmapsOrSaysWhichIsMissing) {
  TMaskedBitmap picture;
  ASSERT_TRUE(picture.LoadFromResourceName("toolbarimagelist")) << LastErr().Text;
  EXPECT_FALSE(picture.IsEmpty());
  EXPECT_FALSE(picture.HasMask());
  EXPECT_GT(picture.Width(), 0);

  // The image itself exists; failing on the mask still clears what the picture held.
  EXPECT_FALSE(picture.LoadFromResourceName("toolbarimagelist", "no-such-mask"));
  EXPECT_TRUE(picture.IsEmpty());
  EXPECT_NE(LastErr().Text.find("no-such-mask"), std::string::npos) << LastErr().Text;
}
