// Golden byte vectors written out field by field, independent of the
// writers under test.
#pragma once

#include <cstdint>
#include <string>

struct TByteBuilder {
  std::string Bytes;
  TByteBuilder& U8(uint8_t v) { Bytes.push_back(static_cast<char>(v)); return *this; }
  TByteBuilder& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  TByteBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TByteBuilder& Zeros(size_t n) { Bytes.append(n, '\0'); return *this; }
  // A 40-byte BITMAPINFOHEADER.
  TByteBuilder& Header(int width, int height, int bits, uint32_t imageSize) {
    return U32(40).U32(width).U32(height).U16(1).U16(bits).U32(0).U32(imageSize).Zeros(16);
  }
  // A palette record of 1028 bytes with the given entries (r, g, b, flags).
  TByteBuilder& PaletteRecord(std::initializer_list<uint32_t> rgbf) {
    U16(0x300).U16(static_cast<uint16_t>(rgbf.size()));
    for (uint32_t e : rgbf) U8(e >> 24).U8(e >> 16).U8(e >> 8).U8(e);
    return Zeros(4 * (256 - rgbf.size()));
  }
};
