/*
 * Upper-cases UTF-8 text in place and builds the comparisons on that. ASCII letters are handled
 * directly; longer sequences are decoded, mapped through QChar and written back over the same
 * bytes. CompareText and SameText work on upper-cased copies, so their arguments stay unchanged.
 */
#include "core/TextCase.h"

#include <QChar>
#include <cstring>

namespace {

// Length of the UTF-8 sequence starting at p (1 for a malformed one) and its
// code point in `cp`.
size_t Decode(const unsigned char* p, size_t left, char32_t& cp) {
  unsigned char c = p[0];
  // The high bits of the lead byte give the length: 0xC3 gives 2, while a stray continuation byte
  // gives 0 and is passed on as one byte.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || n > left) return cp = c, 1;
  if (n == 1) return cp = c, 1;
  cp = c & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return cp = c, 1;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return n;
}

size_t Utf8Length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

void Encode(char32_t cp, unsigned char* out, size_t n) {
  if (n == 1) { out[0] = static_cast<unsigned char>(cp); return; }
  static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = static_cast<unsigned char>(lead[n] | cp);
}

}  // namespace

void UpperCaseInPlace(std::string& text) {
  auto* p = reinterpret_cast<unsigned char*>(text.data());
  size_t size = text.size();
  for (size_t i = 0; i < size;) {
    if (p[i] < 0x80) {
      if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<unsigned char>(p[i] - 32);
      ++i;
      continue;
    }
    char32_t cp;
    size_t n = Decode(p + i, size - i, cp);
    if (n > 1) {
      char32_t up = QChar::toUpper(cp);
      // The length test keeps later offsets valid: U+00FF becomes U+0178, both two bytes, but
      // U+0131 stays because its capital "I" takes one.
      if (up != cp && Utf8Length(up) == n) Encode(up, p + i, n);
    }
    i += n;
  }
}

std::string UpperCase(std::string_view text) {
  std::string copy(text);
  UpperCaseInPlace(copy);
  return copy;
}

int CompareText(std::string_view a, std::string_view b) {
  std::string ua = UpperCase(a), ub = UpperCase(b);
  int c = std::memcmp(ua.data(), ub.data(), std::min(ua.size(), ub.size()));
  if (c != 0) return c;
  return ua.size() < ub.size() ? -1 : ua.size() > ub.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) {
  // Upper-casing never changes the byte length, so texts of different size cannot match.
  return a.size() == b.size() && CompareText(a, b) == 0;
}
