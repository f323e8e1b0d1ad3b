/*
 * Transforms byte strings in place with a keyed stream cipher, random padding, an XOR scramble and
 * a hash. StreamKey prepares the table that StreamCrypt then alters with each byte, so both sides
 * must process the same bytes in the same order after keying. The padding functions agree through
 * the first letter, which selects the entry in both length tables; removal needs the tables that
 * were used for adding.
 */
#include "core/StringCipher.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

void TStreamCipher::StreamKey(std::string_view key) {
  i_ = j_ = 0;
  if (key.empty()) return;
  const size_t length = std::min<size_t>(key.size(), 255);
  for (int x = 0; x < 256; ++x) table_[x] = static_cast<uint8_t>(x);
  uint8_t j = 0;
  size_t p = 0;
  for (int x = 255; x >= 0; --x) {
    // The sum is meant to wrap at 256, which keeps j a valid table index. The key byte goes
    // through uint8_t because char may be signed.
    j = static_cast<uint8_t>(j + static_cast<uint8_t>(key[p]) + table_[x]);
    std::swap(table_[x], table_[j]);
    if (++p == length) p = 0;
  }
}

void TStreamCipher::StreamCrypt(char* bytes, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + table_[i_]);
    std::swap(table_[i_], table_[j_]);
    bytes[n] = static_cast<char>(static_cast<uint8_t>(bytes[n]) ^
                                 table_[static_cast<uint8_t>(table_[i_] + table_[j_])]);
  }
}

void TStreamCipher::StreamCrypt(std::string& text) { StreamCrypt(text.data(), text.size()); }

namespace {

size_t Variants(std::span<const int> prefix, std::span<const int> suffix) {
  return std::min(prefix.size(), suffix.size());
}

void AppendRandomCapitals(std::string& out, int count) {
  auto* rng = QRandomGenerator::global();
  for (int n = 0; n < count; ++n) out.push_back(static_cast<char>('A' + rng->bounded(26)));
}

}  // namespace

void AddRandomPadding(std::string& text, std::span<const int> prefix, std::span<const int> suffix) {
  const size_t n = Variants(prefix, suffix);
  if (n == 0) return;
  const auto k = static_cast<size_t>(QRandomGenerator::global()->bounded(static_cast<quint32>(n)));
  std::string out;
  out.reserve(text.size() + 1 + static_cast<size_t>(std::max(0, prefix[k]) + std::max(0, suffix[k])));
  out.push_back(static_cast<char>('A' + k));
  AppendRandomCapitals(out, prefix[k]);
  out += text;
  AppendRandomCapitals(out, suffix[k]);
  text = std::move(out);
}

void RemoveRandomPadding(std::string& text, std::span<const int> prefix, std::span<const int> suffix) {
  if (text.empty()) return;
  const int c = static_cast<uint8_t>(text[0]);
  const auto n = static_cast<int>(Variants(prefix, suffix));
  // With three variants only "A" to "C" pass. With empty tables n - 1 is -1, so no letter passes;
  // the signed types matter here.
  if (c < 'A' || c - 'A' > n - 1) return;
  const auto k = static_cast<size_t>(c - 'A');
  // The text is what stands after the letter and the prefix, less the suffix.
  const int64_t length = static_cast<int64_t>(text.size());
  const int64_t start = std::max<int64_t>(0, prefix[k] + 1);
  // For 10 bytes with a prefix of 2 and a suffix of 3, start is 3 and count is 10 - 3 - 2 - 1 = 4.
  // Text too short for its variant ends up empty.
  const int64_t count = length - suffix[k] - prefix[k] - 1;
  if (start >= length || count <= 0) {
    text.clear();
    return;
  }
  text = text.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(count, length - start)));
}

void XorScramble(std::string& text, std::string_view key) {
  if (text.empty() || key.empty()) return;
  const size_t last = key.size() - 1;
  auto state = static_cast<uint8_t>(last);
  size_t q = last;
  for (char& byte : text) {
    // For the key "abc" the state starts at 2: bit 3 is clear, so it becomes 3, inverted 0xFC,
    // rotated 0x7E. The first byte is then XORed with 0x7E and with "c".
    if ((state & 8) == 0) state ^= 1;
    state = static_cast<uint8_t>(~state);
    state = static_cast<uint8_t>((state >> 1) | (state << 7));
    byte = static_cast<char>(static_cast<uint8_t>(byte) ^ state ^ static_cast<uint8_t>(key[q]));
    q = q == 0 ? last : q - 1;
  }
}

uint32_t TextHash(std::string_view text) {
  uint32_t h = 0;
  for (unsigned char c : text) {
    h = (h << 4) + c;
    // Bits 24 to 27 are folded into the lowest four bits and then cleared, so that early
    // characters still affect the hash after being shifted up.
    const uint32_t g = h & 0x0F000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
