#include "core/OBlowFish.h"

#include <fmt/printf.h>

#include <cstring>
#include <memory>

#include "core/ErrorRec.h"
#include "core/OBlowFishTables.h"

namespace {

inline uint32_t LoadBig(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

inline void StoreBig(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

bool SizeError(size_t size, uint16_t code) {
  if (size % TBlowFish::kBlockSize == 0) return true;
  SetLastErr(code, 0, fmt::sprintf("size %d not multiple of 8", size));
  return false;
}

}  // namespace

// Two rounds of the block function, unrolled: the loop form costs a fifth of
// the throughput on the CBC path, which is serial by nature.
#define BF_ROUND_PAIR(l, r, n1, n2) \
  r ^= F(l) ^ p_[n1];               \
  l ^= F(r) ^ p_[n2];

TBlowFish::TBlowFish() {
  std::memset(p_, 0, sizeof p_);
  std::memset(s_, 0, sizeof s_);
}

void TBlowFish::EncryptWords(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ p_[0], r = right;
  BF_ROUND_PAIR(l, r, 1, 2) BF_ROUND_PAIR(l, r, 3, 4) BF_ROUND_PAIR(l, r, 5, 6) BF_ROUND_PAIR(l, r, 7, 8)
  BF_ROUND_PAIR(l, r, 9, 10) BF_ROUND_PAIR(l, r, 11, 12) BF_ROUND_PAIR(l, r, 13, 14)
  BF_ROUND_PAIR(l, r, 15, 16)
  left = r ^ p_[17];
  right = l;
}

void TBlowFish::DecryptWords(uint32_t& left, uint32_t& right) const {
  uint32_t l = left ^ p_[17], r = right;
  BF_ROUND_PAIR(l, r, 16, 15) BF_ROUND_PAIR(l, r, 14, 13) BF_ROUND_PAIR(l, r, 12, 11)
  BF_ROUND_PAIR(l, r, 10, 9) BF_ROUND_PAIR(l, r, 8, 7) BF_ROUND_PAIR(l, r, 6, 5) BF_ROUND_PAIR(l, r, 4, 3)
  BF_ROUND_PAIR(l, r, 2, 1)
  left = r ^ p_[0];
  right = l;
}

#undef BF_ROUND_PAIR

bool TBlowFish::SetKey(std::string_view key) {
  const size_t length = key.size();
  if (length < kMinKeyLength || length > kMaxKeyLength) {
    SetLastErr(2020, 0,
               fmt::sprintf("Key length %d outside %d..%d range", length, kMinKeyLength, kMaxKeyLength));
    return false;
  }
  std::memcpy(p_, kBlowFishInitP, sizeof p_);
  std::memcpy(s_, kBlowFishInitS, sizeof s_);
  chainLeft_ = chainRight_ = 0;

  // The working key (1-based as the schedule counts): the key without its
  // last byte, then its first four bytes again.
  uint8_t work[kMaxKeyLength + 4];
  std::memcpy(work + 1, key.data(), length - 1);
  std::memcpy(work + length, key.data(), 4);
  size_t c = 1;
  for (uint32_t& word : p_) {
    word ^= uint32_t(work[c]) << 24 | uint32_t(work[c + 1]) << 16 | uint32_t(work[c + 2]) << 8 |
            uint32_t(work[c + 3]);
    c += 4;
    if (c > length) c -= length;
  }

  // Each step runs the sixteen rounds on (A, B) and keeps the left word after
  // the last round as both halves of the next pair.
  uint32_t a = 0, b = 0;
  auto step = [&]() {
    a ^= p_[0];
    for (int n = 1; n <= 16; n += 2) {
      b ^= F(a) ^ p_[n];
      a ^= F(b) ^ p_[n + 1];
    }
    b = a;
  };
  for (int i = 0; i < 18; i += 2) {
    step();
    p_[i] = a;
    p_[i + 1] = b;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      step();
      box[i] = a;
      box[i + 1] = b;
    }
  }
  return true;
}

void TBlowFish::EncryptBlock(uint8_t* block) const {
  uint32_t l = LoadBig(block), r = LoadBig(block + 4);
  EncryptWords(l, r);
  StoreBig(block, l);
  StoreBig(block + 4, r);
}

void TBlowFish::DecryptBlock(uint8_t* block) const {
  uint32_t l = LoadBig(block), r = LoadBig(block + 4);
  DecryptWords(l, r);
  StoreBig(block, l);
  StoreBig(block + 4, r);
}

bool TBlowFish::EncryptECB(void* buffer, size_t size) const {
  if (!SizeError(size, 2021)) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < size; i += kBlockSize) EncryptBlock(p + i);
  return true;
}

bool TBlowFish::DecryptECB(void* buffer, size_t size) const {
  if (!SizeError(size, 2022)) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < size; i += kBlockSize) DecryptBlock(p + i);
  return true;
}

bool TBlowFish::EncryptCBC(void* buffer, size_t size) {
  if (!SizeError(size, 2023)) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t cl = chainLeft_, cr = chainRight_;
  for (size_t i = 0; i < size; i += kBlockSize) {
    cl ^= LoadBig(p + i);
    cr ^= LoadBig(p + i + 4);
    EncryptWords(cl, cr);
    StoreBig(p + i, cl);
    StoreBig(p + i + 4, cr);
  }
  chainLeft_ = cl;
  chainRight_ = cr;
  return true;
}

bool TBlowFish::DecryptCBC(void* buffer, size_t size) {
  if (!SizeError(size, 2024)) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  uint32_t cl = chainLeft_, cr = chainRight_;
  for (size_t i = 0; i < size; i += kBlockSize) {
    uint32_t kl = LoadBig(p + i), kr = LoadBig(p + i + 4);
    uint32_t l = kl, r = kr;
    DecryptWords(l, r);
    StoreBig(p + i, l ^ cl);
    StoreBig(p + i + 4, r ^ cr);
    cl = kl;
    cr = kr;
  }
  chainLeft_ = cl;
  chainRight_ = cr;
  return true;
}

bool TBlowFish::EncryptStream(TStream& source, TStream* destination, int64_t count) {
  return StreamStep(source, destination, count, true);
}

bool TBlowFish::DecryptStream(TStream& source, TStream* destination, int64_t count) {
  return StreamStep(source, destination, count, false);
}

// Enciphering reads d plain bytes a step and writes n = d rounded up to 8;
// deciphering reads n and writes d. Only the last step rounds, so in-place
// work never overwrites bytes it has still to read.
bool TBlowFish::StreamStep(TStream& source, TStream* destination, int64_t count, bool encrypt) {
  TStream& dest = destination ? *destination : source;
  if (count == 0) count = source.Remaining();
  int64_t readPos = source.Position(), writePos = dest.Position();
  auto buffer = std::make_unique<uint8_t[]>(kStreamChunk);
  while (count > 0) {
    const size_t d = static_cast<size_t>(std::min<int64_t>(count, kStreamChunk));
    const size_t n = (d + kBlockSize - 1) & ~(kBlockSize - 1);
    const size_t want = encrypt ? d : n;
    size_t got = source.SetPosition(readPos) ? source.Read(buffer.get(), want) : 0;
    // A short read leaves zeros, never bytes of the previous step.
    std::memset(buffer.get() + got, 0, n - got);
    if (encrypt)
      EncryptCBC(buffer.get(), n);
    else
      DecryptCBC(buffer.get(), n);
    const size_t put = encrypt ? n : d;
    if (!dest.SetPosition(writePos) || dest.Write(buffer.get(), put) != put) {
      SetLastErr(encrypt ? 2023 : 2024, 0,
                 fmt::sprintf("Unable to write %d bytes at position %d", put, writePos));
      return false;
    }
    readPos += static_cast<int64_t>(want);
    writePos += static_cast<int64_t>(put);
    count -= static_cast<int64_t>(encrypt ? d : n);
  }
  return true;
}
