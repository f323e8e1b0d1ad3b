// The cipher's tables made the slow, literal way, for tests and for the
// generators of enciphered fixtures: a standard key schedule (to check the
// block function against published vectors) and the program's own schedule
// written out step by step. Enciphering through these tables and the block
// function alone gives expected bytes that do not come from the code under
// test's key schedule, chaining or stream loops.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/OBlowFish.h"
#include "core/OBlowFishTables.h"

class TestBlowFish : public TBlowFish {
 public:
  TestBlowFish() = default;
  // Tables by the program's schedule, filled by ReferenceSchedule.
  explicit TestBlowFish(const std::string& programKey) { ReferenceSchedule(programKey, p_, s_); }

  void SetStandardKey(const std::string& key) {
    std::memcpy(p_, kBlowFishInitP, sizeof p_);
    std::memcpy(s_, kBlowFishInitS, sizeof s_);
    size_t j = 0;
    for (auto& word : p_) {
      uint32_t w = 0;
      for (int k = 0; k < 4; ++k) w = w << 8 | static_cast<uint8_t>(key[j++ % key.size()]);
      word ^= w;
    }
    uint32_t l = 0, r = 0;
    std::vector<uint32_t*> slots;
    for (auto& w : p_) slots.push_back(&w);
    for (auto& box : s_)
      for (auto& w : box) slots.push_back(&w);
    for (size_t i = 0; i < slots.size(); i += 2) {
      EncryptWords(l, r);
      *slots[i] = l;
      *slots[i + 1] = r;
    }
  }

  // Fills `p` and `s` by the program's schedule, literally: 1-based working
  // key, cursor wrapping by the key length, 521 steps of G yielding (A, A).
  static void ReferenceSchedule(const std::string& k, uint32_t p[18], uint32_t s[4][256]) {
    std::memcpy(p, kBlowFishInitP, 18 * 4);
    std::memcpy(s, kBlowFishInitS, 4 * 256 * 4);
    const size_t L = k.size();
    std::vector<uint8_t> E(L + 4);
    for (size_t i = 1; i <= L - 1; ++i) E[i] = k[i - 1];
    for (size_t i = 0; i < 4; ++i) E[L + i] = k[i];
    size_t c = 1;
    for (int i = 0; i < 18; ++i) {
      p[i] ^= uint32_t(E[c]) << 24 | uint32_t(E[c + 1]) << 16 | uint32_t(E[c + 2]) << 8 | E[c + 3];
      c += 4;
      if (c > L) c -= L;
    }
    auto f = [&](uint32_t x) {
      return ((s[0][x >> 24] + s[1][(x >> 16) & 255]) ^ s[2][(x >> 8) & 255]) + s[3][x & 255];
    };
    uint32_t A = 0, B = 0;
    for (int step = 0; step < 521; ++step) {
      A ^= p[0];
      for (int n = 1; n <= 16; ++n) {
        if (n % 2) B ^= f(A) ^ p[n];
        else A ^= f(B) ^ p[n];
      }
      B = A;
      int w = step * 2;
      uint32_t* out0 = w < 18 ? &p[w] : &s[(w - 18) / 256][(w - 18) % 256];
      uint32_t* out1 = w + 1 < 18 ? &p[w + 1] : &s[(w + 1 - 18) / 256][(w + 1 - 18) % 256];
      *out0 = A;
      *out1 = B;
    }
  }

  bool SameTables(const uint32_t p[18], const uint32_t s[4][256]) const {
    return std::memcmp(p, p_, sizeof p_) == 0 && std::memcmp(s, s_, sizeof s_) == 0;
  }

  // Block by block; `data` must be a multiple of 8 bytes.
  std::string ReferenceEcb(std::string data, bool encipher = true) const {
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
      uint8_t* block = reinterpret_cast<uint8_t*>(data.data() + at);
      if (encipher) EncryptBlock(block);
      else DecryptBlock(block);
    }
    return data;
  }
  // One chain from an all-zero vector over the whole of `data`.
  std::string ReferenceCbcEncipher(std::string data) const {
    uint8_t chain[8] = {};
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
      uint8_t* block = reinterpret_cast<uint8_t*>(data.data() + at);
      for (int i = 0; i < 8; ++i) block[i] ^= chain[i];
      EncryptBlock(block);
      std::memcpy(chain, block, 8);
    }
    return data;
  }
};
