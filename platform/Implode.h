// Our implementation of the PKWARE Data Compression Library's "implode"
// data format (not the ZIP method of the same name).
//
// Stream layout: byte 0 is the literal mode (0 binary: literals are 8 raw
// bits; 1 ASCII: literals use a fixed Huffman code), byte 1 the dictionary
// size as a bit count (4, 5, 6 for 1024, 2048, 4096 bytes). Then a bit stream,
// least significant bit first: each token is a 0 bit and a literal, or a 1 bit,
// a length code (lengths 2..518; 519 ends the stream) and a distance code.
// Huffman codes are fixed, canonical, and stored inverted, first bit first.
//
// Implode writes any mode and dictionary size it is asked for (the program
// asks for binary literals and 1024 bytes); explode reads every valid stream.
// Both work through callbacks, so neither holds a whole file in memory;
// explode's output is bounded by the limit its caller gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pkware {

// Result numbers of Implode and Explode.
enum : int {
  kOk = 0,
  kInvalidDictSize = 1,  // implode: dictionary size not 1024, 2048 or 4096
  kInvalidMode = 2,      // implode: literal mode not binary or ASCII
  kBadData = 3,          // explode: malformed or truncated stream
  kAbort = 4,            // a write callback refused the data
  kOutputLimit = 5,      // explode: the output would pass the caller's limit
};

enum class TLiteralMode : uint8_t { Binary = 0, Ascii = 1 };

constexpr size_t kMaxMatch = 518;

// Fills up to `size` bytes; returns the count, 0 at the end of the input.
using TReadFn = std::function<size_t(uint8_t* buffer, size_t size)>;
// Takes `size` bytes of output; false stops the work with kAbort.
using TWriteFn = std::function<bool(const uint8_t* data, size_t size)>;

int Implode(const TReadFn& read, const TWriteFn& write, TLiteralMode mode = TLiteralMode::Binary,
            unsigned dictSize = 1024);
int Explode(const TReadFn& read, const TWriteFn& write, uint64_t maxOutput = UINT64_MAX);

// The same over byte strings (`out` is replaced).
int ImplodeBytes(std::string_view in, std::string& out, TLiteralMode mode = TLiteralMode::Binary,
                 unsigned dictSize = 1024);
int ExplodeBytes(std::string_view in, std::string& out, uint64_t maxOutput = UINT64_MAX);

}  // namespace pkware
