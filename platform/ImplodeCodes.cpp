/*
 * Expands packed code lengths into matching encode entries and direct-lookup decode tables, and
 * runs a codec over in-memory strings. The tables are built on the first request; concurrent first
 * callers wait for that one build, and later calls get the same constant object.
 */
#include "platform/ImplodeCodes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pkware {
namespace {

// Run-length packed code lengths: low nibble length, high nibble repeat - 1.
const uint8_t kLitLengths[] = {
    11,  124, 8,   7,   28,  7,   188, 13,  76,  4,   10,  8,   12,  10,  12,  10,  8,   23,  8,
    9,   7,   6,   7,   8,   7,   6,   55,  8,   23,  24,  12,  11,  7,   9,   11,  12,  6,   7,
    22,  5,   7,   24,  6,   11,  9,   6,   7,   22,  7,   11,  38,  7,   9,   8,   25,  11,  8,
    11,  9,   12,  8,   12,  5,   38,  5,   38,  5,   11,  7,   5,   6,   21,  6,   10,  53,  8,
    7,   24,  10,  27,  44,  253, 253, 253, 252, 252, 252, 13,  12,  45,  12,  45,  12,  61,  12,
    45,  44,  173};
const uint8_t kLenLengths[] = {2, 35, 36, 53, 38, 23};
const uint8_t kDistLengths[] = {2, 20, 53, 230, 247, 151, 248};

// Unpacks the lengths, assigns canonical codes and fills the encode entries
// and the decode table of 2^peek entries.
template <size_t N, size_t P>
void Build(const uint8_t (&packed)[P], TCode (&codes)[N], uint16_t* decode, unsigned peek) {
  // Symbols the packed list doesn't reach keep length 0 and get no code.
  uint8_t lengths[N] = {};
  size_t n = 0;
  for (uint8_t b : packed)
    for (int r = 0; r <= (b >> 4) && n < N; ++r) lengths[n++] = b & 15;

  unsigned code = 0;  // canonical code, natural order
  for (unsigned len = 1; len <= 15; ++len) {
    for (size_t sym = 0; sym < N; ++sym) {
      if (lengths[sym] != len) continue;
      // The stream holds the code inverted, most significant bit first.
      unsigned bits = 0;
      // For example, code 110 of length 3 becomes 001 in stream order, so bits is 4.
      for (unsigned i = 0; i < len; ++i) bits |= (((code >> (len - 1 - i)) & 1) ^ 1) << i;
      codes[sym].Bits = static_cast<uint16_t>(bits);
      codes[sym].Length = static_cast<uint8_t>(len);
      // Every index whose low len bits match gets the symbol, whatever follows: bits 4 and length
      // 3 fill 4, 12, 20 and so on. This needs peek to be no less than the longest length.
      for (unsigned fill = bits; fill < (1u << peek); fill += 1u << len)
        decode[fill] = static_cast<uint16_t>(sym << 4 | len);
      ++code;
    }
    // Appending a zero keeps longer codes from starting with a shorter one.
    code <<= 1;
  }
}

TCodeTables MakeTables() {
  TCodeTables t{};
  Build(kLitLengths, t.Lit, t.LitDecode, kLitPeek);
  Build(kLenLengths, t.Len, t.LenDecode, kLenPeek);
  Build(kDistLengths, t.Dist, t.DistDecode, kDistPeek);
  return t;
}

}  // namespace

int OverBytes(std::string_view in, std::string& out,
              const std::function<int(const TReadFn&, const TWriteFn&)>& run) {
  // Clearing comes before any reading, so `in` must not view `out`'s own storage.
  out.clear();
  size_t pos = 0;
  const TReadFn read = [&](uint8_t* buffer, size_t size) {
    const size_t n = std::min(size, in.size() - pos);
    std::memcpy(buffer, in.data() + pos, n);
    pos += n;
    return n;
  };
  const TWriteFn write = [&](const uint8_t* data, size_t size) {
    out.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
  return run(read, write);
}

const TCodeTables& CodeTables() {
  static const TCodeTables tables = MakeTables();
  return tables;
}

}  // namespace pkware
