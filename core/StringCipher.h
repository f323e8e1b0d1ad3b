// Byte-string routines whose exact results stored data depends on: the
// stream cipher that protects the two secrets kept in the registry, the
// random-letter padding wrapped around the stored password, a keyed XOR
// scramble, and a 32-bit text hash.
//
// The stream cipher is RC4 with one change in the key schedule: it runs the
// table index downwards from 255 to 0, and it uses at most 255 key bytes. Its
// state lives in a TStreamCipher object, one per keying, so two threads that
// encipher at once cannot disturb each other; consecutive StreamCrypt calls
// after one StreamKey continue one key stream.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TStreamCipher {
 public:
  // Keys the cipher. An empty key only resets the two indexes; the table keeps
  // what it held (all zero in a fresh object).
  void StreamKey(std::string_view key);
  // Enciphers or deciphers in place with the next key-stream bytes.
  void StreamCrypt(std::string& text);
  void StreamCrypt(char* bytes, size_t count);

 private:
  uint8_t table_[256] = {};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// Padded text: the letter "A" + k, prefix[k] random capitals, the text,
// suffix[k] random capitals, for a variant k picked at random from the
// tables' indexes. The two tables have the same length (at most 26).
void AddRandomPadding(std::string& text, std::span<const int> prefix, std::span<const int> suffix);
// Undoes AddRandomPadding. A text whose first byte names no variant of the
// tables is left as it is.
void RemoveRandomPadding(std::string& text, std::span<const int> prefix, std::span<const int> suffix);

// Scrambles or unscrambles the bytes in place with a keyed XOR stream that
// depends only on the key (the same call both ways); nothing happens when
// the text or the key is empty. An 8-bit state starts at the key's last
// index and, for each byte, has bit 0 flipped when bit 3 is clear, is
// inverted and rotated right by one; the byte is XORed with the state and
// with the key read from its last character backwards, round and round.
// Only a scramble: it hides nothing from anyone who knows the key.
void XorScramble(std::string& text, std::string_view key);

// 32-bit hash of the bytes (an ELF-style hash masked with 0x0F000000, so the
// result always fits in 24 bits); 0 for an empty text.
uint32_t TextHash(std::string_view text);
