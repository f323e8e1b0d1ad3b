/*
 * Exercises TAniBitmap, which composes frames onto a current image and moves through them with
 * NextFrame. The helpers make small pictures that go in through AddFrame with a position, delay
 * and disposal code; At and Transparent then read the composed image and mask. Disposal takes
 * effect on the step after the frame, so those tests add a third frame to see it. Stream tests
 * write the expected bytes by hand, compare them with SaveToStream and load them back, and damaged
 * streams must leave the object empty.
 */
#include "ui/pictures/OAniBitmap.h"

#include <gtest/gtest.h>

#include <set>

#include "ByteBuilder.h"
#include "core/Streams.h"

namespace {

// The mask stays null, meaning no mask, unless points are listed or withMask is set; withMask
// alone gives a mask with every pixel opaque. A transparent pixel is white in the mask and black
// in the image.
std::unique_ptr<TMaskedBitmap> Solid(int w, int h, QRgb colour, std::initializer_list<QPoint> transparent = {},
                                     bool withMask = false) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QImage mask;
  if (withMask || transparent.size()) {
    mask = QImage(w, h, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (QPoint p : transparent) {
      mask.setPixel(p, qRgb(255, 255, 255));
      image.setPixel(p, qRgb(0, 0, 0));
    }
  }
  auto picture = std::make_unique<TMaskedBitmap>();
  picture->SetBitmaps(image, mask);
  return picture;
}

// Every pixel its own colour.
std::unique_ptr<TMaskedBitmap> Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(10 * x + 1, 10 * y + 1, 99));
  auto picture = std::make_unique<TMaskedBitmap>();
  picture->SetBitmaps(image);
  return picture;
}

QRgb At(const TAniBitmap& ani, int x, int y) { return ani.Image()->PixelRgb(x, y); }
bool Transparent(const TAniBitmap& ani, int x, int y) { return ani.Mask()->PixelRgb(x, y) == qRgb(255, 255, 255); }

// Splits the number i over red and green, so ranges of i that do not overlap give entries that do
// not match: 1000 becomes red 232, green 3.
TPalette Entries(int first, int count) {
  TPalette p;
  for (int i = first; i < first + count; ++i) p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 0});
  return p;
}

TPalette Join(const TPalette& a, const TPalette& b) {
  TPalette r(a);
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

}  // namespace

TEST(AniBitmap, PalettesMergeCommonEntriesFirst) {
  const TPalette common150 = Entries(0, 150);
  // The 150 common entries plus 50 from each side make 250, which fit, so nothing is dropped.
  auto merged = MergePalettes(Join(common150, Entries(1000, 50)), Join(Entries(2000, 50), common150));
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->size(), 250u);
  auto key = [](const TPaletteEntry& e) { return e.Red | e.Green << 8 | e.Blue << 16; };
  // Sets are compared because the order among the common entries is left open; what counts is
  // their place at the front.
  std::set<int> first, expected;
  for (int i = 0; i < 150; ++i) first.insert(key((*merged)[i])), expected.insert(key(common150[i]));
  EXPECT_EQ(first, expected);

  const TPalette common100 = Entries(0, 100);
  // Here 100 common and 100 from each side would make 300, too many for one palette, so just the
  // common ones stay.
  merged = MergePalettes(Join(common100, Entries(1000, 100)), Join(Entries(2000, 100), common100));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->size(), 100u);

  // Flags count: an entry that differs only there is not common.
  TPalette flagged = common100;
  flagged[0].Flags = 1;
  // 99 entries match; the changed one counts once with its flag and once without, giving 101.
  EXPECT_EQ(MergePalettes(flagged, common100)->size(), 99u + 1 + 1);

  EXPECT_EQ(MergePalettes(std::nullopt, common100), common100);
  EXPECT_EQ(MergePalettes(common100, std::nullopt), common100);
  EXPECT_FALSE(MergePalettes(std::nullopt, std::nullopt));
}

TEST(AniBitmap, FirstFrameInTheMiddleLeavesBackgroundMargins) {
  TAniBitmap ani;
  ani.SetSize(6, 5);
  ani.SetBackgroundColor(PaletteRgb(0, 0, 255));
  ASSERT_TRUE(ani.AddFrame(Solid(2, 2, qRgb(255, 0, 0)), 2, 2, 100, 0, false));
  EXPECT_EQ(ani.Width(), 6);
  for (QPoint p : {QPoint(0, 0), QPoint(5, 4), QPoint(1, 2), QPoint(4, 3), QPoint(2, 1), QPoint(3, 4)})
    EXPECT_EQ(At(ani, p.x(), p.y()), qRgb(0, 0, 255)) << p.x() << "," << p.y();
  EXPECT_EQ(At(ani, 2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(At(ani, 3, 3), qRgb(255, 0, 0));
  EXPECT_FALSE(ani.HasMask());  // frame 0 has none
}

TEST(AniBitmap, DisposalRestoresOrClearsTheFrameArea) {
  // Disposal 3 restores exactly the pixels that were under the frame.
  TAniBitmap restore;
  restore.SetSize(4, 4);
  ASSERT_TRUE(restore.AddFrame(Pattern(4, 4), 0, 0, 10, 0, false));
  // Covers (1, 1) to (2, 2); the first NextFrame shows it, the second puts the pattern back and
  // draws the last frame.
  ASSERT_TRUE(restore.AddFrame(Solid(2, 2, qRgb(0, 255, 0)), 1, 1, 10, 3, false));
  ASSERT_TRUE(restore.AddFrame(Solid(1, 1, qRgb(1, 1, 1)), 3, 3, 10, 0, false));
  const auto pattern = Pattern(4, 4);
  ASSERT_EQ(restore.NextFrame(), 10);
  EXPECT_EQ(At(restore, 2, 2), qRgb(0, 255, 0));
  ASSERT_EQ(restore.NextFrame(), 10);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x == 3 && y == 3) continue;
      EXPECT_EQ(At(restore, x, y), pattern->Image()->PixelRgb(x, y)) << x << "," << y;
    }
  }

  // Disposal 2 paints the background and makes the area transparent.
  TAniBitmap clear;
  clear.SetSize(4, 4);
  clear.SetBackgroundColor(PaletteRgb(9, 8, 7));
  // The transparent corner gives frame 0 a mask, and with it the animation has one too.
  ASSERT_TRUE(clear.AddFrame(Solid(4, 4, qRgb(200, 0, 0), {QPoint(0, 0)}), 0, 0, 10, 0, false));
  ASSERT_TRUE(clear.HasMask());
  EXPECT_TRUE(Transparent(clear, 0, 0));
  EXPECT_FALSE(Transparent(clear, 1, 1));
  ASSERT_TRUE(clear.AddFrame(Solid(2, 2, qRgb(0, 200, 0)), 1, 1, 10, 2, false));
  ASSERT_TRUE(clear.AddFrame(Solid(1, 1, qRgb(0, 0, 200), {}, true), 3, 3, 10, 0, false));
  clear.NextFrame();
  EXPECT_EQ(At(clear, 1, 1), qRgb(0, 200, 0));
  EXPECT_FALSE(Transparent(clear, 1, 1));
  clear.NextFrame();
  for (QPoint p : {QPoint(1, 1), QPoint(2, 2)}) {
    EXPECT_EQ(At(clear, p.x(), p.y()), qRgb(9, 8, 7));
    EXPECT_TRUE(Transparent(clear, p.x(), p.y()));
  }
  EXPECT_EQ(At(clear, 3, 3), qRgb(0, 0, 200));
  EXPECT_EQ(At(clear, 0, 3), qRgb(200, 0, 0));
}

TEST(AniBitmap, LoopCountingAndStatus) {
  TAniBitmap ani;
  ani.SetSize(1, 1);
  ani.AddFrame(Solid(1, 1, qRgb(1, 0, 0)), 0, 0, 10, 0, false);
  ani.AddFrame(Solid(1, 1, qRgb(2, 0, 0)), 0, 0, 20, 0, false);
  ani.SetLoopCount(2);
  struct Step {
    int Delay, Current, LoopsDone, StatusAfter;
  };
  // Two frames shown twice, starting on frame 0, leave three steps. NextFrame returns the delay of
  // the frame it moves to, LoopsDone grows on the return to frame 0, and the status turns from 2
  // to 0 on reaching the last frame of the last pass.
  const Step steps[] = {{20, 1, 0, 2}, {10, 0, 1, 2}, {20, 1, 1, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(ani.Status(), 2);
    EXPECT_EQ(ani.NextFrame(), s.Delay);
    EXPECT_EQ(ani.Current(), s.Current);
    EXPECT_EQ(ani.LoopsDone(), s.LoopsDone);
    EXPECT_EQ(ani.Status(), s.StatusAfter);
  }
  EXPECT_EQ(At(ani, 0, 0), qRgb(2, 0, 0));
  // A finished animation answers -1 and stays on its last frame.
  EXPECT_EQ(ani.NextFrame(), -1);
  EXPECT_EQ(ani.Current(), 1);

  // Endless: a completed pass at every last frame, never the end.
  ani.SetLoopCount(0);
  TAniBitmap endless;
  endless.Assign(ani);
  endless.SetLoopCount(0);
  for (int i = 0; i < 10; ++i) {
    const int delay = endless.NextFrame();
    EXPECT_NE(delay, -1);
    EXPECT_EQ(endless.Status(), endless.Current() == 1 ? 1 : 2);
  }
}

TEST(AniBitmap, AddingToASharedListLeavesTheOtherAlone) {
  TAniBitmap a;
  a.SetSize(2, 2);
  a.AddFrame(Solid(2, 2, qRgb(1, 1, 1)), 0, 0, 10, 0, false);
  a.AddFrame(Solid(2, 2, qRgb(2, 2, 2)), 0, 0, 10, 0, false);
  TAniBitmap b;
  // Assign shares the frame list and the current image; the first AddFrame on the copy gives up
  // that share, so the use count seen by a falls from 2 to 1.
  b.Assign(a);
  EXPECT_EQ(a.FrameListUseCount(), 2);
  EXPECT_EQ(b.FrameCount(), 2);
  EXPECT_EQ(b.Image(), a.Image());
  EXPECT_EQ(b.MemorySize(), a.MemorySize());
  b.AddFrame(Solid(2, 2, qRgb(3, 3, 3)), 0, 0, 10, 0, false);
  EXPECT_EQ(a.FrameCount(), 2);
  EXPECT_EQ(a.FrameListUseCount(), 1);
  EXPECT_EQ(b.FrameCount(), 1);  // a list of its own with the new frame
  EXPECT_EQ(At(b, 0, 0), qRgb(3, 3, 3));
  EXPECT_EQ(At(a, 0, 0), qRgb(1, 1, 1));
}

namespace {

// A 24-bit picture in the stored layout: w x 1, every pixel (r, g, b).
void PictureBytes(TByteBuilder& b, int w, uint8_t r, uint8_t g, uint8_t bl) {
  // A row is padded to a multiple of 4 bytes: 3 pixels take 9 bytes, and (72 + 31) / 32 * 4 gives
  // 12.
  const int row = (w * 24 + 31) / 32 * 4;
  b.U32(w).U32(1).U32(40).Header(w, 1, 24, row).U32(row);
  for (int x = 0; x < w; ++x) b.U8(bl).U8(g).U8(r);
  // After the padding, the zero byte says that no mask follows.
  b.Zeros(row - 3 * w).U8(0).PaletteRecord({});
}

}  // namespace

TEST(AniBitmap, GoldenStreamOfTwoFrames) {
  TAniBitmap ani;
  ani.SetSize(2, 1);
  ani.SetBackgroundColor(PaletteRgb(1, 2, 3));
  QImage wide(2, 1, QImage::Format_RGB32);
  wide.fill(qRgb(10, 20, 30));
  auto first = std::make_unique<TMaskedBitmap>();
  first->SetBitmaps(wide);
  ani.AddFrame(std::move(first), 0, 0, 50, 1, false);
  ani.AddFrame(Solid(1, 1, qRgb(40, 50, 60)), 1, 0, 70, 3, true);
  TByteBuilder golden;
  golden.U16(0x4241).U16(2).U32(0x02030201);
  // Each frame is x, y, width, height, delay, disposal and the size of its image block, 40 bytes
  // of header plus the padded row, followed by the picture itself.
  golden.U32(0).U32(0).U32(2).U32(1).U32(50).U8(1).U32(40 + 8);
  PictureBytes(golden, 2, 10, 20, 30);
  golden.U32(1).U32(0).U32(1).U32(1).U32(70).U8(3).U32(40 + 4);
  PictureBytes(golden, 1, 40, 50, 60);
  TMemoryStream out;
  ani.SaveToStream(out);
  EXPECT_EQ(out.Data(), golden.Bytes);
  // The frames take 48 and 44 bytes; the other 48 is the size of the composed 2 x 1 image.
  EXPECT_EQ(ani.MemorySize(), 48 + 48 + 44);

  TMemoryStream in(golden.Bytes);
  TAniBitmap back;
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_EQ(back.Width(), 2);
  EXPECT_EQ(back.Height(), 1);
  EXPECT_EQ(back.FrameCount(), 2);
  EXPECT_EQ(back.BackgroundColor(), 0x02030201u);
  EXPECT_EQ(At(back, 1, 0), qRgb(10, 20, 30));  // frame 0 composed
  EXPECT_EQ(back.NextFrame(), 70);
  EXPECT_EQ(At(back, 1, 0), qRgb(40, 50, 60));
  TMemoryStream again;
  // Saved while frame 1 is showing, yet the bytes are the same, so the current position is not
  // part of the stream.
  back.SaveToStream(again);
  EXPECT_EQ(again.Data(), golden.Bytes);
}

TEST(AniBitmap, PlainPicturesAndBadStreams) {
  TByteBuilder plain;
  // A stream that starts with a plain picture, without the animation's leading word, loads as a
  // still image with no frames.
  PictureBytes(plain, 3, 5, 6, 7);
  TMemoryStream in(plain.Bytes);
  TAniBitmap ani;
  ASSERT_TRUE(ani.LoadFromStream(in));
  EXPECT_EQ(ani.FrameCount(), 0);
  EXPECT_EQ(ani.Width(), 3);
  EXPECT_EQ(At(ani, 2, 0), qRgb(5, 6, 7));

  struct Case {
    const char* Name;
    std::string Bytes;
  };
  TByteBuilder tooMany, hugeScreen, negative, cut, farAway;
  farAway.U16(0x4241).U16(1).U32(0).U32(70000).U32(0).U32(1).U32(1).U32(0).U8(0).U32(0);
  tooMany.U16(0x4241).U16(0xFFFF).U32(0).Zeros(100);
  // 33 bytes that ask for a screen of 16000 x 16000 pixels.
  hugeScreen.U16(0x4241).U16(1).U32(0).U32(0).U32(0).U32(16000).U32(16000).U32(0).U8(0).U32(0);
  cut.U16(0x4241).U16(1).U32(0).Zeros(21).U32(1).Bytes += plain.Bytes.substr(0, 30);
  negative.U16(0x4241).U16(1).U32(0).U32(0).U32(0).U32(-5).U32(1).U32(0).U8(0).U32(0);
  const Case cases[] = {{"frames beyond the bytes", tooMany.Bytes},
                        {"screen beyond the stream", hugeScreen.Bytes},
                        {"negative frame size", negative.Bytes},
                        {"frame beyond 16-bit positions", farAway.Bytes},
                        {"picture cut short", cut.Bytes}};
  for (const Case& c : cases) {
    TMemoryStream s(c.Bytes);
    TAniBitmap bad;
    EXPECT_FALSE(bad.LoadFromStream(s)) << c.Name;
    EXPECT_TRUE(bad.IsEmpty()) << c.Name;
    EXPECT_EQ(bad.FrameCount(), 0) << c.Name;
  }
}
