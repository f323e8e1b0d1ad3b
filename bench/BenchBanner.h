// A banner GIF like the control bar shows: 468 x 60, `frames` frames that
// each redraw a moving band over a patterned first frame, with a global
// table of 64 colours and a delay of 10 ms; written with giflib.
#pragma once

#include <gif_lib.h>

#include <stdexcept>
#include <string>
#include <vector>

inline std::string BannerGif(int frames) {
  constexpr int kW = 468, kH = 60, kBand = 60;
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* d, int n) {
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(d), n);
    return n;
  }, &error);
  if (!gif) throw std::runtime_error("EGifOpen");
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colours(64);
  for (int i = 0; i < 64; ++i)
    colours[i] = {static_cast<GifByteType>(i * 4), static_cast<GifByteType>(255 - i * 4), static_cast<GifByteType>(i * 2)};
  ColorMapObject* map = GifMakeMapObject(64, colours.data());
  EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
  GifFreeMapObject(map);
  const GifByteType loop[3] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(gif, 3, loop);
  EGifPutExtensionTrailer(gif);
  for (int f = 0; f < frames; ++f) {
    const bool first = f == 0;
    const int left = first ? 0 : (f * 13) % (kW - kBand), width = first ? kW : kBand;
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 1;
    gcb.DisposalMode = first ? 1 : 2 + f % 2;
    gcb.TransparentColor = first ? NO_TRANSPARENT_COLOR : 63;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, left, 0, width, kH, false, nullptr);
    std::vector<GifPixelType> line(width);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < width; ++x) line[x] = static_cast<GifPixelType>(((x + left) / 6 + y / 5 + f) % 64);
      if (!first)
        for (int x = 0; x < width; x += 7) line[x] = 63;  // see-through stripes
      EGifPutLine(gif, line.data(), width);
    }
  }
  EGifCloseFile(gif, &error);
  return out;
}
