// Compressor of the implode format (see Implode.h).
//
// Matches are found with hash chains over 3-byte prefixes, limited to the
// dictionary size, plus a table of the last place of every byte pair for the
// 2-byte matches the format allows within 256 bytes. One step of lazy
// evaluation (as deflate does) lets a longer match at the next byte win.
// Input is read into a sliding buffer; positions are absolute (64-bit), so
// sliding never rewrites the hash tables.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Implode.h"
#include "platform/ImplodeCodes.h"

namespace pkware {
namespace {

constexpr size_t kReadChunk = 65536;
constexpr unsigned kHashBits = 14;
constexpr size_t kChainMask = 4095;  // chain ring: covers the largest dictionary
constexpr int kMaxChain = 24;        // candidates looked at per position
constexpr size_t kGoodEnough = 64;   // a match this long ends the search
constexpr size_t kImplodeOutChunk = 16384;

class TImploder {
 public:
  TImploder(const TReadFn& read, const TWriteFn& write, bool ascii, unsigned dictSize, unsigned dictBits)
      : read_(read), write_(write), ascii_(ascii), dictSize_(dictSize), dictBits_(dictBits),
        capacity_(dictSize + kReadChunk + kMaxMatch),
        buf_(new uint8_t[capacity_ + 8]), head_(1u << kHashBits, 0), chain_(kChainMask + 1, 0),
        pairs_(65536, 0), tables_(CodeTables()), out_(new uint8_t[kImplodeOutChunk + 64]) {}

  int Run();

 private:
  struct TMatch {
    size_t Length = 0, Distance = 0;
  };

  uint8_t* At(uint64_t pos) { return buf_.get() + (pos - base_); }
  size_t Available(uint64_t pos) const { return static_cast<size_t>(end_ - pos); }

  // Keeps at least kMaxMatch + 2 bytes ahead of `pos_` while input lasts.
  bool FillWindow();
  void Insert(uint64_t pos);
  TMatch Find(uint64_t pos);
  unsigned MatchCost(const TMatch& m) const;
  unsigned LiteralCost(uint8_t b) const { return 1 + (ascii_ ? tables_.Lit[b].Length : 8); }

  void Put(uint32_t bits, unsigned n) {
    acc_ |= uint64_t(bits) << accBits_;
    accBits_ += n;
    if (accBits_ >= 32) {
      const uint32_t word = static_cast<uint32_t>(acc_);
      std::memcpy(out_.get() + outLen_, &word, 4);
      outLen_ += 4;
      acc_ >>= 32;
      accBits_ -= 32;
    }
  }
  bool FlushOut() {
    bool ok = outLen_ == 0 || write_(out_.get(), outLen_);
    outLen_ = 0;
    return ok;
  }
  void PutLiteral(uint8_t b) {
    if (ascii_)
      Put(uint32_t(tables_.Lit[b].Bits) << 1, 1 + tables_.Lit[b].Length);
    else
      Put(uint32_t(b) << 1, 9);
  }
  void PutLength(unsigned length);
  void PutMatch(const TMatch& m);
  void Emit(const TMatch& m, uint64_t start);

  const TReadFn& read_;
  const TWriteFn& write_;
  const bool ascii_;
  const size_t dictSize_;
  const unsigned dictBits_;
  const size_t capacity_;
  std::unique_ptr<uint8_t[]> buf_;
  uint64_t base_ = 0;  // absolute position of buf_[0]
  uint64_t end_ = 0;   // absolute end of the bytes read
  uint64_t pos_ = 0;   // next byte to encode
  bool eof_ = false;
  std::vector<uint64_t> head_, chain_, pairs_;  // absolute position + 1; 0 = none
  const TCodeTables& tables_;
  std::unique_ptr<uint8_t[]> out_;  // kImplodeOutChunk plus room for one token and the end
  size_t outLen_ = 0;
  uint64_t acc_ = 0;
  unsigned accBits_ = 0;
};

bool TImploder::FillWindow() {
  while (!eof_ && Available(pos_) < kMaxMatch + 2) {
    if (end_ - base_ == capacity_) {
      // Slide: keep the dictionary behind pos_ and what is ahead of it.
      uint64_t keep = pos_ > base_ + dictSize_ ? pos_ - dictSize_ : base_;
      std::memmove(buf_.get(), At(keep), static_cast<size_t>(end_ - keep));
      base_ = keep;
    }
    size_t room = capacity_ - static_cast<size_t>(end_ - base_);
    size_t got = read_(At(end_), std::min(room, kReadChunk));
    if (got == 0 || got > room) eof_ = true;
    else end_ += got;
  }
  return true;
}

inline uint32_t Hash3(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

void TImploder::Insert(uint64_t pos) {
  const uint8_t* p = At(pos);
  if (Available(pos) >= 2) pairs_[uint32_t(p[0]) << 8 | p[1]] = pos + 1;
  if (Available(pos) < 3) return;
  uint64_t& head = head_[Hash3(p)];
  chain_[pos & kChainMask] = head;
  head = pos + 1;
}

TImploder::TMatch TImploder::Find(uint64_t pos) {
  TMatch best;
  const size_t avail = std::min(Available(pos), kMaxMatch);
  if (avail < 2) return best;
  const uint8_t* p = At(pos);
  const uint64_t lowest = pos > dictSize_ ? pos - dictSize_ : 0;
  if (avail >= 3) {
    uint64_t cand = head_[Hash3(p)];
    for (int n = 0; n < kMaxChain && cand > lowest && cand - 1 < pos; ++n) {
      const uint64_t c = cand - 1;
      const uint8_t* q = At(c);
      if (q[best.Length] == p[best.Length] && q[0] == p[0]) {
        size_t len = 0;
        while (len + 8 <= avail) {
          uint64_t a, b;
          std::memcpy(&a, p + len, 8);
          std::memcpy(&b, q + len, 8);
          if (a != b) {
            len += static_cast<size_t>(__builtin_ctzll(a ^ b) >> 3);
            goto measured;
          }
          len += 8;
        }
        while (len < avail && p[len] == q[len]) ++len;
      measured:
        if (len > best.Length && len >= 3) {
          best.Length = len;
          best.Distance = static_cast<size_t>(pos - c);
          if (len >= kGoodEnough || len == avail) break;
        }
      }
      cand = chain_[c & kChainMask];
    }
  }
  if (best.Length < 2) {
    // A pair within 256 bytes: the only distance a 2-byte match may have.
    uint64_t cand = pairs_[uint32_t(p[0]) << 8 | p[1]];
    if (cand && cand - 1 < pos && pos - (cand - 1) <= 256) {
      best.Length = 2;
      best.Distance = static_cast<size_t>(pos - (cand - 1));
    }
  }
  if (best.Length >= 3 || best.Length == 0) return best;
  // A 2-byte match must beat its two literals.
  if (MatchCost(best) >= LiteralCost(p[0]) + LiteralCost(p[1])) best.Length = 0;
  return best;
}

unsigned LengthSymbol(size_t length) {
  if (length == 2) return 1;
  if (length == 3) return 0;
  if (length <= 9) return static_cast<unsigned>(length - 2);
  unsigned sym = 8;
  while (sym < 15 && kLenBase[sym + 1] <= length) ++sym;
  return sym;
}

unsigned TImploder::MatchCost(const TMatch& m) const {
  const unsigned sym = LengthSymbol(m.Length);
  const unsigned lowBits = m.Length == 2 ? 2 : dictBits_;
  return 1 + tables_.Len[sym].Length + kLenExtra[sym] + tables_.Dist[(m.Distance - 1) >> lowBits].Length +
         lowBits;
}

void TImploder::PutLength(unsigned length) {
  const unsigned sym = LengthSymbol(length);
  const TCode& c = tables_.Len[sym];
  Put(1u | uint32_t(c.Bits) << 1, 1 + c.Length);
  if (kLenExtra[sym]) Put(length - kLenBase[sym], kLenExtra[sym]);
}

void TImploder::PutMatch(const TMatch& m) {
  PutLength(static_cast<unsigned>(m.Length));
  const unsigned lowBits = m.Length == 2 ? 2 : dictBits_;
  const size_t d = m.Distance - 1;
  const TCode& c = tables_.Dist[d >> lowBits];
  Put(c.Bits, c.Length);
  Put(static_cast<uint32_t>(d & ((1u << lowBits) - 1)), lowBits);
}

// Writes the match that starts at `start` and moves past it, adding the
// positions it covers to the chains (those up to pos_ are in already).
void TImploder::Emit(const TMatch& m, uint64_t start) {
  PutMatch(m);
  const uint64_t stop = start + m.Length;
  while (++pos_ < stop) {
    FillWindow();
    Insert(pos_);
  }
}

int TImploder::Run() {
  Put(ascii_ ? 1 : 0, 8);
  Put(dictBits_, 8);
  FillWindow();
  TMatch pending;  // a match starting at pos_ - 1, kept for the lazy check
  while (pos_ < end_) {
    const TMatch here = Find(pos_);
    Insert(pos_);
    if (pending.Length && here.Length <= pending.Length) {
      Emit(pending, pos_ - 1);
      pending = TMatch();
    } else {
      if (pending.Length) PutLiteral(*At(pos_ - 1));  // the longer match here wins
      pending = TMatch();
      if (here.Length >= kGoodEnough) {
        Emit(here, pos_);
      } else {
        if (here.Length >= 2) pending = here;
        else PutLiteral(*At(pos_));
        ++pos_;
      }
    }
    if (outLen_ >= kImplodeOutChunk && !FlushOut()) return kAbort;
    FillWindow();
  }
  PutLength(kEndLength);
  while (accBits_ > 0) {
    out_[outLen_++] = static_cast<uint8_t>(acc_);
    acc_ >>= 8;
    accBits_ = accBits_ > 8 ? accBits_ - 8 : 0;
  }
  return FlushOut() ? kOk : kAbort;
}

}  // namespace

int Implode(const TReadFn& read, const TWriteFn& write, TLiteralMode mode, unsigned dictSize) {
  unsigned dictBits = dictSize == 1024 ? 4 : dictSize == 2048 ? 5 : dictSize == 4096 ? 6 : 0;
  if (!dictBits) return kInvalidDictSize;
  if (mode != TLiteralMode::Binary && mode != TLiteralMode::Ascii) return kInvalidMode;
  TImploder imploder(read, write, mode == TLiteralMode::Ascii, dictSize, dictBits);
  return imploder.Run();
}

int ImplodeBytes(std::string_view in, std::string& out, TLiteralMode mode, unsigned dictSize) {
  return OverBytes(in, out, [&](const TReadFn& read, const TWriteFn& write) {
    return Implode(read, write, mode, dictSize);
  });
}

}  // namespace pkware
