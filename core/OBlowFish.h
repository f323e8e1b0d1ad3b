// TBlowFish: the program's one symmetric cipher.
//
// The block function and initial tables are the published Blowfish ones; the
// key schedule is this program's own (the key's last byte takes no part, and
// every schedule step yields the pair (A, A)), and every packet and file this
// program enciphers depends on it. Blocks are 8 bytes read as two big-endian
// 32-bit words. One object holds one key and one CBC chaining value; the chain
// starts at zero on every SetKey and runs on across CBC and stream calls, so
// consecutive calls on one object form one chain.
//
// Errors (thread's last error, result false, buffer and object unchanged):
//   2020 key length outside 8..65, 2021/2022 ECB size not a multiple of 8,
//   2023/2024 CBC size not a multiple of 8 (encrypt/decrypt); the stream
//   calls also report 2023/2024 when the destination takes fewer bytes.
//
// Not shared between threads: each direction of a connection and each file
// operation has its own object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Streams.h"

class TBlowFish {
 public:
  static constexpr size_t kMinKeyLength = 8;
  static constexpr size_t kMaxKeyLength = 65;
  static constexpr size_t kBlockSize = 8;
  static constexpr size_t kStreamChunk = 16384;  // bytes of plain text per stream step

  TBlowFish();

  bool SetKey(std::string_view key);
  bool SetKey(const void* key, size_t length) {
    return SetKey(std::string_view(static_cast<const char*>(key), length));
  }

  void EncryptBlock(uint8_t* block) const;
  void DecryptBlock(uint8_t* block) const;
  bool EncryptECB(void* buffer, size_t size) const;
  bool DecryptECB(void* buffer, size_t size) const;
  bool EncryptCBC(void* buffer, size_t size);
  bool DecryptCBC(void* buffer, size_t size);

  // CBC over `count` bytes of `source` from its position into `destination`
  // at its position (null: back into `source`); count 0 means up to the end
  // of `source`. Enciphering writes the count rounded up to a multiple of 8,
  // the rounding bytes being zero before they are enciphered; deciphering
  // reads that rounded count and writes exactly `count` bytes. Positions are
  // set before every read and write, so one stream can be worked in place.
  bool EncryptStream(TStream& source, TStream* destination = nullptr, int64_t count = 0);
  bool DecryptStream(TStream& source, TStream* destination = nullptr, int64_t count = 0);

 protected:
  // The published block function on a pair of words; on return `left` holds
  // the output's first word and `right` its second.
  void EncryptWords(uint32_t& left, uint32_t& right) const;
  void DecryptWords(uint32_t& left, uint32_t& right) const;
  uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  uint32_t p_[18];
  uint32_t s_[4][256];

 private:
  bool StreamStep(TStream& source, TStream* destination, int64_t count, bool encrypt);

  uint32_t chainLeft_ = 0;   // CBC chaining value as two big-endian words
  uint32_t chainRight_ = 0;
};
