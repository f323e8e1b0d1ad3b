// The fixed code tables of the implode format, shared by the compressor and
// the decompressor, built once on first use (read-only afterwards).
//
// Code lengths are given run-length packed, as the format is usually
// documented: each byte holds a code length in its low nibble and a repeat
// count minus one in its high nibble. Codes are canonical (shorter codes
// first, then by symbol), and the stream carries each code's bits inverted,
// most significant first; `Bits` below is that bit pattern ready to be
// written least significant bit first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Implode.h"

namespace pkware {

struct TCode {
  uint16_t Bits = 0;
  uint8_t Length = 0;
};

// Decode entries: symbol << 4 | code length, indexed by the next bits of the
// stream (least significant bit = next bit).
constexpr unsigned kLitPeek = 13, kLenPeek = 7, kDistPeek = 8;

struct TCodeTables {
  TCode Lit[256], Len[16], Dist[64];
  uint16_t LitDecode[1u << kLitPeek];
  uint16_t LenDecode[1u << kLenPeek];
  uint16_t DistDecode[1u << kDistPeek];
};

const TCodeTables& CodeTables();

// Length symbol s stands for kLenBase[s] + the next kLenExtra[s] bits.
inline constexpr uint16_t kLenBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr uint8_t kLenExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr unsigned kEndLength = 519;  // the length that ends a stream

// Runs a codec with callbacks that read `in` and append to `out` (cleared).
int OverBytes(std::string_view in, std::string& out,
              const std::function<int(const TReadFn&, const TWriteFn&)>& run);

}  // namespace pkware
