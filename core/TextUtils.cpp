/*
 * Trims, searches, converts and formats text, with no state kept between calls. NextChar gives
 * Utf8Left and MatchWildcard their steps over whole characters, and StartIndex turns the 1-based
 * start of CountChar and ScanChar into an index. MatchWildcard gets its case folding from
 * UpperCase, and FormatHMS its separator from the locale. The other duration and size formats use
 * fixed separators.
 */
#include "core/TextUtils.h"

#include <fmt/printf.h>

#include <QLocale>
#include <climits>
#include <cmath>

#include "core/TextCase.h"

namespace {

// Where the UTF-8 character starting at i ends: past its lead byte and any
// continuation bytes, so a malformed sequence still moves on by at least one.
size_t NextChar(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Position 1 becomes index 0, and a start below 1 also means the beginning.
size_t StartIndex(int start) { return start < 1 ? 0 : static_cast<size_t>(start - 1); }

}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string CrLfToBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Utf8Left(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < text.size(); ++n) i = NextChar(text, i);
  return std::string(text.substr(0, i));
}

std::u16string UTF8ToWide(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == 0) break;
    ++i;
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    // The lead byte announces the length, and the mask below keeps its payload bits. For E2 82 AC
    // the length is 3, the lead gives 2, and the two following bytes bring the value to 0x20AC.
    int length = c >= 0xFE ? 0 : c >= 0xFC ? 6 : c >= 0xF8 ? 5 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0) continue;  // starts no sequence
    uint32_t value = c & (0x7F >> length);
    for (int k = 1; k < length && i < utf8.size(); ++k, ++i) {
      const unsigned char next = static_cast<unsigned char>(utf8[i]);
      // The byte that breaks a sequence is not consumed; the outer loop decodes it afresh, and the
      // bits gathered so far still give a character.
      if ((next & 0xC0) != 0x80) break;
      value = (value << 6) | (next & 0x3F);
    }
    // No surrogate pairs are made: U+1F600 comes out as the single unit 0xF600.
    out.push_back(static_cast<char16_t>(value & 0xFFFF));
  }
  return out;
}

size_t WideLength(std::u16string_view wide) {
  size_t zero = wide.find(u'\0');
  return zero == std::u16string_view::npos ? wide.size() : zero;
}

int CountChar(std::string_view text, char ch, int start) {
  int count = 0;
  for (size_t i = StartIndex(start); i < text.size(); ++i) count += text[i] == ch;
  return count;
}

int ScanChar(std::string_view text, char ch, int start) {
  size_t i = StartIndex(start);
  if (i >= text.size()) return 0;
  // In "a,b,c" a search for "," from position 3 starts at index 2, finds index 3 and returns 4.
  size_t found = text.find(ch, i);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

int NthCharPos(std::string_view text, char ch, int n) {
  if (n < 1) return 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ch && --n == 0) return static_cast<int>(i + 1);
  return 0;
}

int LastCharPos(std::string_view text, char ch, int limit) {
  size_t end = limit <= 0 || static_cast<size_t>(limit) > text.size() ? text.size() : static_cast<size_t>(limit);
  size_t found = text.substr(0, end).rfind(ch);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

bool IsDigitsAndBlanks(std::string_view text) {
  if (text.empty()) return false;
  // A text of blanks alone passes as well.
  for (char c : text)
    if (c != ' ' && (c < '0' || c > '9')) return false;
  return true;
}

std::string LocaleDecimalSeparator() { return QLocale().decimalPoint().toStdString(); }

std::string LocaleTimeSeparator() {
  // The character that follows the hours in the locale's short time format.
  const QString format = QLocale().timeFormat(QLocale::ShortFormat);
  qsizetype i = 0;
  while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
  while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
  // A short format "HH.mm" gives ".". A letter, a quote, white space or the end of the format
  // after the hours falls back to ":".
  if (i < format.size() && !format[i].isLetterOrNumber() && format[i] != u'\'' && !format[i].isSpace())
    return QString(format[i]).toStdString();
  return ":";
}

std::string FormatHMS(int64_t seconds) {
  const std::string sep = LocaleTimeSeparator();
  // Hours are not wrapped at a day: 90000 seconds begin with 25.
  return fmt::sprintf("%d%s%.2d%s%.2d", seconds / 3600, sep, seconds % 3600 / 60, sep, seconds % 60);
}

std::string FormatByteSize(int64_t bytes) {
  // Plain bytes run up to 1023 although the larger units are decimal, so the smallest Kb value is
  // 1.02Kb.
  if (bytes < 1024) return fmt::sprintf("%dbytes", bytes);
  const double b = static_cast<double>(bytes);
  if (bytes <= 999999) return fmt::sprintf("%3.2fKb", b / 1000);
  if (bytes <= 999999999) return fmt::sprintf("%3.2fMb", b / 1000000);
  return fmt::sprintf("%3.2fGb", b / 1000000000);
}

std::string FormatDuration(double days) {
  double span = std::fabs(days);
  // NaN and infinity count as no time at all and give "0 secs"; llround has no usable result for
  // them.
  if (!std::isfinite(span)) span = 0;
  span = std::fmin(span, 1e9);  // keeps the millisecond count inside 64 bits
  // Rounding to milliseconds comes before the split, so that floating-point error does not cost a
  // second. 1.5 days are 129600000 ms: one day and 43200 seconds, shown as "1 day, 12:00:00".
  const int64_t ms = std::llround(span * 86400000.0);
  const int64_t d = ms / 86400000;
  const int64_t secs = ms % 86400000 / 1000;
  const int64_t h = secs / 3600, m = secs % 3600 / 60, s = secs % 60;
  if (d >= 2) return fmt::sprintf("%d days, %d:%.2d:%.2d", d, h, m, s);
  if (d == 1) return fmt::sprintf("1 day, %d:%.2d:%.2d", h, m, s);
  if (h > 0) return fmt::sprintf("%d:%.2d:%.2d hours", h, m, s);
  if (m > 0) return fmt::sprintf("%d:%.2d mins", m, s);
  return fmt::sprintf("%d secs", s);
}

bool MatchWildcard(std::string_view text, std::string_view pattern) {
  // Matches greedily and goes back only to the latest "*". With "abbc" against "a*bc", the star
  // first takes nothing; the second "b" then fails against "c", so the star takes one "b" and the
  // rest matches.
  const std::string t = UpperCase(text), p = UpperCase(pattern);
  size_t ti = 0, pi = 0;
  size_t starP = std::string::npos, starT = 0;  // resume points after the last "*"
  while (ti < t.size()) {
    // Tested before the literal comparison, so a "*" in the text itself cannot use up the
    // pattern's star as an ordinary character.
    if (pi < p.size() && p[pi] == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      starP = pi;
      starT = ti;
      continue;
    }
    if (pi < p.size()) {
      const size_t tn = NextChar(t, ti), pn = NextChar(p, pi);
      if (p[pi] == '?' || std::string_view(t).substr(ti, tn - ti) == std::string_view(p).substr(pi, pn - pi)) {
        ti = tn;
        pi = pn;
        continue;
      }
    }
    // Without an earlier "*" there is no other way to line up the two texts.
    if (starP == std::string::npos) return false;
    // Let the last "*" take one more character and try again from there.
    starT = NextChar(t, starT);
    ti = starT;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The text is used up, so what remains of the pattern may only have been stars.
  return pi == p.size();
}

bool DivModInt(int a, int b, int& quotient, int& remainder) {
  // Both cases are undefined behaviour in C++; the output arguments are left untouched then.
  if (b == 0 || (a == INT_MIN && b == -1)) return false;
  // -7 divided by 2 gives -3 with remainder -1.
  quotient = a / b;
  remainder = a % b;
  return true;
}

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // One pass over the source, so the "&" of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Halves round away from zero: 1572864 bytes are 1.5 MB and give 2.
int RoundedMB(int64_t bytes) { return static_cast<int>(std::lround(static_cast<double>(bytes) / 1048576.0)); }

int32_t StrHash(std::string_view text) {
  // Unsigned, so that shifts and sums wrap instead of overflowing. "AB" gives 0x41, then 0x410 +
  // 0x42 = 0x452.
  uint32_t h = 0;
  for (const unsigned char c : text) {
    h = (h << 4) + c;
    h &= ~((h >> 24) & 15u);
  }
  return static_cast<int32_t>(h);
}
