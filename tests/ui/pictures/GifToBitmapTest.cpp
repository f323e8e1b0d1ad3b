#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestGif.h"
#include "core/Streams.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "ui/pictures/CGIFImage.h"

namespace {

TTestGif TwoFrames(std::vector<std::vector<uint8_t>> loopBlocks = {}) {
  TTestGif gif;
  gif.Width = 4, gif.Height = 2;
  gif.Colours = TestColours();
  gif.Frames = {SolidFrame(0, 0, 4, 2, 1), SolidFrame(1, 0, 2, 2, 2)};
  gif.Frames[0].LoopBlocks = std::move(loopBlocks);
  return gif;
}

std::unique_ptr<TMaskedBitmap> Convert(const TTestGif& gif) { return GifToBitmap(WriteTestGif(gif)); }

}  // namespace

TEST(GifToBitmap, OneImageIsAStillPicture) {
  TTestGif gif;
  gif.Width = 3, gif.Height = 1;
  gif.Colours = TestColours();
  gif.Frames = {SolidFrame(0, 0, 3, 1, 1)};
  gif.Frames[0].Pixels = {1, 2, 3};
  auto still = Convert(gif);
  ASSERT_TRUE(still);
  EXPECT_EQ(dynamic_cast<TAniBitmap*>(still.get()), nullptr);
  EXPECT_FALSE(still->HasMask());
  EXPECT_EQ(still->Image()->BitCount(), 8);
  EXPECT_EQ(still->Image()->PixelRgb(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(still->Image()->PixelRgb(2, 0), qRgb(0, 0, 255));

  // A transparent colour makes a mask and its palette entry black.
  gif.Frames[0].Control = true;
  gif.Frames[0].Transparent = 2;
  still = Convert(gif);
  ASSERT_TRUE(still && still->HasMask());
  EXPECT_EQ(still->Image()->PixelRgb(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(still->Mask()->PixelRgb(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(still->Mask()->PixelRgb(0, 0), qRgb(0, 0, 0));

  // An interlaced image comes out in its rows' order.
  TTestGif tall;
  tall.Width = 1, tall.Height = 9;
  tall.Colours = TestColours(16);
  tall.Frames = {SolidFrame(0, 0, 1, 9, 0)};
  for (int y = 0; y < 9; ++y) tall.Frames[0].Pixels[y] = static_cast<uint8_t>(4 + y);
  tall.Frames[0].Interlace = true;
  still = Convert(tall);
  ASSERT_TRUE(still);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(qRed(still->Image()->PixelRgb(0, y)), 4 + y);
}

TEST(GifToBitmap, SeveralImagesMakeAnAnimation) {
  TTestGif gif = TwoFrames();
  gif.Background = 3;
  gif.Frames[1].Control = true;
  gif.Frames[1].Delay = 7;
  gif.Frames[1].Disposal = 2;
  gif.Frames[1].Transparent = 3;
  auto picture = Convert(gif);
  auto* ani = dynamic_cast<TAniBitmap*>(picture.get());
  ASSERT_TRUE(ani);
  EXPECT_EQ(ani->Width(), 4);
  EXPECT_EQ(ani->Height(), 2);
  EXPECT_EQ(ani->BackgroundColor(), PaletteRgb(0, 0, 255));
  ASSERT_EQ(ani->FrameCount(), 2);
  EXPECT_EQ(ani->Frame(0).Delay, 0);
  EXPECT_FALSE(ani->Frame(0).BackgroundTransparent);
  EXPECT_EQ(ani->Frame(1).Delay, 70);
  EXPECT_EQ(ani->Frame(1).Disposal, 2);
  EXPECT_TRUE(ani->Frame(1).BackgroundTransparent);
  EXPECT_EQ(ani->Frame(1).Left, 1);
  EXPECT_FALSE(ani->Frame(0).Bitmap->HasMask());
  EXPECT_TRUE(ani->Frame(1).Bitmap->HasMask());
  EXPECT_EQ(ani->NextFrame(), 70);
  EXPECT_EQ(ani->Image()->PixelRgb(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(ani->Image()->PixelRgb(0, 0), qRgb(255, 0, 0));

  // Background index beyond the table: entry 0; no global table: no colour.
  gif.Background = 200;
  EXPECT_EQ(dynamic_cast<TAniBitmap*>(Convert(gif).get())->BackgroundColor(), PaletteRgb(0, 0, 0));
  gif.Colours.clear();
  for (auto& f : gif.Frames) f.LocalColours = TestColours();
  EXPECT_EQ(dynamic_cast<TAniBitmap*>(Convert(gif).get())->BackgroundColor(), kNoColour);

  // The mask follows only the first control block of an image.
  gif = TwoFrames();
  gif.Frames[1].Control = true;  // first: no transparent colour
  std::string bytes = WriteTestGif(gif);
  TTestGif second = TwoFrames();
  second.Frames[1].Control = true;
  second.Frames[1].Transparent = 2;
  const std::string withTransparent = WriteTestGif(second);
  // Put the transparent block after the plain one: copy it in front of frame 1's descriptor.
  const size_t plainGce = bytes.rfind("\x21\xF9", std::string::npos);
  const size_t transparentGce = withTransparent.rfind("\x21\xF9", std::string::npos);
  ASSERT_NE(plainGce, std::string::npos);
  bytes.insert(plainGce + 8, withTransparent.substr(transparentGce, 8));
  picture = GifToBitmap(bytes);
  ani = dynamic_cast<TAniBitmap*>(picture.get());
  ASSERT_TRUE(ani);
  EXPECT_FALSE(ani->Frame(1).Bitmap->HasMask());
}

TEST(GifToBitmap, LoopCountTable) {
  struct Case {
    const char* Name;
    std::vector<std::vector<uint8_t>> Blocks;
    uint16_t LoopCount;
  };
  const Case cases[] = {
      {"no extension", {}, 1},
      {"endless", {LoopBlock(0)}, 0},
      {"two loops", {LoopBlock(2)}, 3},
      {"65535 wraps to endless", {LoopBlock(65535)}, 0},
      {"4-byte sub-block", {{1, 2, 0, 0}}, 1},
      {"first byte not 1", {{2, 5, 0}}, 1},
      {"two carriers, the last counts", {LoopBlock(5), LoopBlock(9)}, 10},
  };
  for (const Case& c : cases) {
    auto picture = Convert(TwoFrames(c.Blocks));
    auto* ani = dynamic_cast<TAniBitmap*>(picture.get());
    ASSERT_TRUE(ani) << c.Name;
    EXPECT_EQ(ani->LoopCount(), c.LoopCount) << c.Name;
  }
}

TEST(GifToBitmap, BoundsAndBrokenFiles) {
  // Frames are clipped to the screen.
  TTestGif gif;
  gif.Width = 5, gif.Height = 5;
  gif.Colours = TestColours();
  gif.Frames = {SolidFrame(1, 1, 4, 4, 1)};
  // giflib writes no frame beyond the screen: move it there afterwards.
  std::string beyond = WriteTestGif(gif);
  const size_t descriptor = 6 + 7 + 4 * 3;
  ASSERT_EQ(beyond[descriptor], ',');
  beyond[descriptor + 1] = 3;
  beyond[descriptor + 3] = 3;
  auto still = GifToBitmap(beyond);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->Width(), 2);
  EXPECT_EQ(still->Height(), 2);

  gif.Width = kMaxGifScreenSide + 1;
  EXPECT_FALSE(Convert(gif));

  // The largest screen holds a small still picture, but an animation would
  // compose all of it: beyond the pixel budget.
  TTestGif wide;
  wide.Width = wide.Height = kMaxGifScreenSide;
  wide.Colours = TestColours();
  wide.Frames = {SolidFrame(0, 0, 1, 1, 1)};
  still = Convert(wide);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->Width(), 1);
  wide.Frames.push_back(SolidFrame(1, 1, 1, 1, 2));
  EXPECT_FALSE(Convert(wide));

  // A frame beyond the pixel budget is refused at its descriptor, before
  // anything is allocated or decoded.
  std::string big = "GIF89a";
  big += std::string("\x00\x40\x00\x40\x80\x00\x00", 7);  // 16384 x 16384, global table of 2
  big += std::string("\0\0\0\xFF\xFF\xFF", 6);
  big += std::string(",\0\0\0\0\x00\x40\x02\x10\x00", 10);  // 16384 x 4098 > 64 M pixels
  big += std::string("\x02\x02\x4C\x01\x00;", 6);
  EXPECT_FALSE(GifToBitmap(big));

  const std::string good = WriteTestGif(TwoFrames());
  ASSERT_TRUE(GifToBitmap(good));
  EXPECT_FALSE(GifToBitmap(good.substr(0, good.size() / 2)));
  EXPECT_FALSE(GifToBitmap(std::string("GIF89a")));
  EXPECT_FALSE(GifToBitmap(std::string("not a gif at all")));

  // An image without any colour table cannot be converted: nothing at all,
  // and a trace line says so. (giflib writes none such: take the global
  // table out afterwards.)
  std::string bare = good;
  bare[10] = static_cast<char>(bare[10] & 0x7F);
  bare.erase(13, 4 * 3);
  const std::string log = JoinPath(DataDir(), "gif-trace.txt");
  OpenTraceLogAt(log);
  TraceOn = true;
  EXPECT_FALSE(GifToBitmap(bare));
  TraceOn = false;
  CloseTraceLog();
  std::ifstream in(log);
  const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(trace.find("Gif2Bmp: Not convert subimage"), std::string::npos);

  // The stream is read from its beginning.
  TMemoryStream stream(good);
  stream.SetPosition(10);
  EXPECT_TRUE(GifToBitmap(stream));
}
