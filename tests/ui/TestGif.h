// GIFs for the tests, written with giflib's encoder.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

struct TTestGifFrame {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  std::vector<uint8_t> Pixels;       // Width x Height colour indexes
  bool Control = false;              // write a graphic control extension
  int Delay = 0;                     // hundredths of a second
  int Disposal = 0;
  int Transparent = NO_TRANSPARENT_COLOR;
  std::vector<GifColorType> LocalColours;
  bool Interlace = false;
  // NETSCAPE2.0 blocks written before this frame: each a data sub-block.
  std::vector<std::vector<uint8_t>> LoopBlocks;
};

struct TTestGif {
  int Width = 1, Height = 1;
  std::vector<GifColorType> Colours;  // the global table; empty: none
  int Background = 0;
  std::vector<TTestGifFrame> Frames;
};

// A NETSCAPE2.0 loop sub-block with the given loop value.
inline std::vector<uint8_t> LoopBlock(uint16_t value) {
  return {1, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

std::string WriteTestGif(const TTestGif& picture);

// A frame of one colour index.
TTestGifFrame SolidFrame(int left, int top, int width, int height, uint8_t index);
// Colours: index 0 black, 1 red, 2 green, 3 blue, then greys.
std::vector<GifColorType> TestColours(int count = 4);
