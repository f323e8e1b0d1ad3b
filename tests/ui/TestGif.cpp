/*
 * Encodes a picture description into GIF bytes held in a string, through giflib's streaming
 * encoder. The write callback appends giflib's output to that string, so no file is involved. The
 * order of calls follows the format: version, screen with the global table, then for each frame
 * its extensions, image descriptor and pixel rows, and the close last. A failing giflib step ends
 * the encoding with an exception naming the step.
 */
#include "TestGif.h"

#include <stdexcept>

namespace {

int WriteToString(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
  return count;
}

// giflib wants a power-of-two table.
ColorMapObject* MakeMap(const std::vector<GifColorType>& colours) {
  // A null map makes giflib write no table, which serves both a picture without global colours and
  // a frame without local ones.
  if (colours.empty()) return nullptr;
  // Doubling from 2 gives 8 for five colours; the three added entries are black.
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  std::vector<GifColorType> padded(colours);
  padded.resize(size, GifColorType{0, 0, 0});
  return GifMakeMapObject(size, padded.data());
}

void Check(int rc, const char* what) {
  if (rc != GIF_OK) throw std::runtime_error(what);
}

}  // namespace

std::vector<GifColorType> TestColours(int count) {
  std::vector<GifColorType> c = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 4; i < count; ++i) c.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
  // Cuts the four fixed colours when fewer are asked for: a count of 2 leaves black and red.
  c.resize(count);
  return c;
}

TTestGifFrame SolidFrame(int left, int top, int width, int height, uint8_t index) {
  TTestGifFrame f;
  f.Left = left, f.Top = top, f.Width = width, f.Height = height;
  f.Pixels.assign(static_cast<size_t>(width) * height, index);
  return f;
}

std::string WriteTestGif(const TTestGif& picture) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  if (!gif) throw std::runtime_error("EGifOpen");
  // Must precede the screen descriptor, which writes the version stamp; extensions belong to
  // GIF89a.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MakeMap(picture.Colours);
  Check(EGifPutScreenDesc(gif, picture.Width, picture.Height, 8, picture.Background, global), "screen");
  // giflib keeps its own copy of the map, so this one is freed here.
  GifFreeMapObject(global);
  for (const TTestGifFrame& f : picture.Frames) {
    for (const auto& block : f.LoopBlocks) {
      Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "leader");
      Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "id");
      Check(EGifPutExtensionBlock(gif, static_cast<int>(block.size()), block.data()), "block");
      Check(EGifPutExtensionTrailer(gif), "trailer");
    }
    if (f.Control) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.Disposal;
      gcb.DelayTime = f.Delay;
      gcb.TransparentColor = f.Transparent;
      GifByteType bytes[4];
      EGifGCBToExtension(&gcb, bytes);
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes), "gcb");
    }
    ColorMapObject* local = MakeMap(f.LocalColours);
    Check(EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local), "image");
    GifFreeMapObject(local);
    std::vector<int> rows;
    if (f.Interlace) {
      // giflib sets only the interlace flag, so rows must be handed over in pass order: a height
      // of 10 gives 0 8, 4, 2 6, 1 3 5 7 9.
      const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < f.Height; y += step[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < f.Height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      // A copy, because EGifPutLine takes a writable buffer and the picture is const.
      std::vector<GifPixelType> line(f.Pixels.begin() + static_cast<size_t>(y) * f.Width,
                                     f.Pixels.begin() + static_cast<size_t>(y + 1) * f.Width);
      Check(EGifPutLine(gif, line.data(), f.Width), "line");
    }
  }
  Check(EGifCloseFile(gif, &error), "close");
  return out;
}
