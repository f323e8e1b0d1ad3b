// Decompressor of the implode format (see Implode.h).
//
// Input is read through the caller's callback into a 16 KB buffer and fed to
// a 64-bit bit buffer; one refill per token suffices, as a token takes at
// most 30 bits. Output collects in a window that keeps the last 4096 bytes
// (the largest dictionary) in front of up to 64 KB of new bytes, which are
// handed to the write callback whenever the window fills and at the end.
#include <cstring>
#include <memory>

#include "platform/Implode.h"
#include "platform/ImplodeCodes.h"

namespace pkware {
namespace {

constexpr size_t kInChunk = 16384;
constexpr size_t kHistory = 4096;
constexpr size_t kExplodeOutChunk = 65536;
constexpr size_t kSlack = 16;  // match copies may write a few bytes past their end

class TExploder {
 public:
  TExploder(const TReadFn& read, const TWriteFn& write, uint64_t maxOutput)
      : read_(read), write_(write), maxOutput_(maxOutput),
        in_(new uint8_t[kInChunk + 8]), out_(new uint8_t[kHistory + kExplodeOutChunk + kMaxMatch + kSlack]) {}

  int Run();

 private:
  // Tops the bit buffer up to at least 57 bits while input remains.
  void Refill() {
    while (bitCount_ <= 56) {
      if (inPos_ == inEnd_ && !FillInput()) return;
      if (inEnd_ - inPos_ >= 8) {
        uint64_t v;
        std::memcpy(&v, in_.get() + inPos_, 8);
        bits_ |= v << bitCount_;
        inPos_ += (63 - bitCount_) >> 3;
        bitCount_ |= 56;
        return;
      }
      bits_ |= uint64_t(in_[inPos_++]) << bitCount_;
      bitCount_ += 8;
    }
  }

  bool FillInput() {
    if (inEof_) return false;
    inPos_ = 0;
    inEnd_ = read_(in_.get(), kInChunk);
    if (inEnd_ > kInChunk) inEnd_ = 0;  // a callback claiming more than asked is treated as the end
    if (inEnd_ == 0) inEof_ = true;
    return inEnd_ != 0;
  }

  // Takes n bits; false when the stream has fewer left.
  bool Drop(unsigned n) {
    if (n > bitCount_) return false;
    bits_ >>= n;
    bitCount_ -= n;
    return true;
  }

  bool Flush() {
    if (outPos_ > flushed_ && !write_(out_.get() + flushed_, outPos_ - flushed_)) return false;
    flushed_ = outPos_;
    return true;
  }

  // Makes room for one more token, keeping the history in front.
  bool Room() {
    if (outPos_ < kHistory + kExplodeOutChunk) return true;
    if (!Flush()) return false;
    std::memmove(out_.get(), out_.get() + outPos_ - kHistory, kHistory);
    outPos_ = flushed_ = kHistory;
    return true;
  }

  const TReadFn& read_;
  const TWriteFn& write_;
  const uint64_t maxOutput_;
  std::unique_ptr<uint8_t[]> in_, out_;
  size_t inPos_ = 0, inEnd_ = 0;
  bool inEof_ = false;
  uint64_t bits_ = 0;
  unsigned bitCount_ = 0;
  size_t outPos_ = 0, flushed_ = 0;
  uint64_t total_ = 0;  // bytes produced so far
};

int TExploder::Run() {
  // The header: two whole bytes.
  Refill();
  if (bitCount_ < 16) return kBadData;
  const unsigned mode = bits_ & 0xFF, dictBits = (bits_ >> 8) & 0xFF;
  Drop(16);
  if (mode > 1 || dictBits < 4 || dictBits > 6) return kBadData;
  const bool ascii = mode == 1;
  const TCodeTables& t = CodeTables();

  for (;;) {
    Refill();
    if (!Room()) return kAbort;
    if (!(bits_ & 1)) {
      uint8_t literal;
      if (!ascii) {
        literal = static_cast<uint8_t>(bits_ >> 1);
        if (!Drop(9)) return kBadData;
      } else {
        const uint16_t e = t.LitDecode[(bits_ >> 1) & ((1u << kLitPeek) - 1)];
        literal = static_cast<uint8_t>(e >> 4);
        if (!Drop(1 + (e & 15))) return kBadData;
      }
      if (total_ >= maxOutput_) return kOutputLimit;
      out_[outPos_++] = literal;
      ++total_;
      continue;
    }

    const uint16_t le = t.LenDecode[(bits_ >> 1) & ((1u << kLenPeek) - 1)];
    const unsigned lenSym = le >> 4;
    if (!Drop(1 + (le & 15))) return kBadData;
    const unsigned extra = kLenExtra[lenSym];
    const unsigned length = kLenBase[lenSym] + (bits_ & ((1u << extra) - 1));
    if (!Drop(extra)) return kBadData;
    if (length == kEndLength) return Flush() ? kOk : kAbort;

    const uint16_t de = t.DistDecode[bits_ & ((1u << kDistPeek) - 1)];
    if (!Drop(de & 15)) return kBadData;
    const unsigned lowBits = length == 2 ? 2 : dictBits;
    const size_t distance = ((size_t(de >> 4) << lowBits) | (bits_ & ((1u << lowBits) - 1))) + 1;
    if (!Drop(lowBits)) return kBadData;
    if (distance > total_) return kBadData;  // reaches back before the first byte
    if (length > maxOutput_ - total_) return kOutputLimit;

    uint8_t* dst = out_.get() + outPos_;
    const uint8_t* src = dst - distance;
    if (distance >= length) {
      std::memcpy(dst, src, length);
    } else if (distance >= 8) {
      // Forward 8-byte steps read only bytes already written.
      for (size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else {
      for (size_t i = 0; i < length; ++i) dst[i] = src[i];
    }
    outPos_ += length;
    total_ += length;
  }
}

}  // namespace

int Explode(const TReadFn& read, const TWriteFn& write, uint64_t maxOutput) {
  TExploder exploder(read, write, maxOutput);
  return exploder.Run();
}

int ExplodeBytes(std::string_view in, std::string& out, uint64_t maxOutput) {
  return OverBytes(in, out, [&](const TReadFn& read, const TWriteFn& write) {
    return Explode(read, write, maxOutput);
  });
}

}  // namespace pkware
