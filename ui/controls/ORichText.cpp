/*
 * Builds RTF strings by walking a format or a text once from left to right. RtfFormat copies
 * literal characters through unescaped and hands each "%" code to CodePiece, which takes its value
 * from the list through a shared position. Only the text values of "%st" go through RtfEscapeText.
 * RtfDocument puts the header and the body prefix before a body and closes the header's group
 * after it.
 */
#include "ui/controls/ORichText.h"

#include <cstdint>

namespace {

// The first brace stays open until RtfTrailer closes it. Colours are picked by their place in the
// table, so "\cf3" is the fourth entry, red, and reordering them would recolour texts.
const char kHeader[] =
    "{\\rtf1\\ansi\\deff0\\deftab720"
    "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green128\\blue0;"
    "\\red255\\green0\\blue0;\\red128\\green255\\blue128;}"
    "{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 Symbol;}"
    "{\\f2\\fswiss\\fprq2 System;}{\\f3\\fnil Times New Roman;}{\\f4\\fmodern\\fprq1 Arial;}"
    "{\\f5\\fmodern\\fprq1 Courier New;}{\\f6\\fmodern\\fprq1\\fcharset255 Terminal;}}";
const char kBodyPrefix[] = "\\deflang1033\\pard\\plain\\f5\\fs20\\cf0";

// Decodes one UTF-8 sequence at text[i]; an invalid byte gives U+FFFD and
// advances by one, so every input is consumed.
uint32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  // The chain above gives 2 for these bytes, as they pass its 0xE0 test.
  if (lead >= 0xF5) extra = -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead's payload bits. For 0xC3 0xA9 it is 0x1F and leaves 3, then (3 << 6) |
  // 0x29 gives 0xE9.
  uint32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past the Unicode range. 0xE0 0x80 0x80 decodes
  // to 0, below 0x800, so each of its three bytes ends up as its own U+FFFD.
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

void AppendUnicodeEscape(std::string& out, uint32_t unit) {
  // RTF's \u takes a signed 16-bit number.
  const int value = unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
  out += "\\u" + std::to_string(value) + "?";
}

const int* IntValue(const std::vector<TRtfValue>& values, size_t& next) {
  if (next >= values.size()) return nullptr;
  // The position moves before the kind is known, which keeps later codes lined up with their own
  // values.
  return std::get_if<int>(&values[next++]);
}

const std::string* TextValue(const std::vector<TRtfValue>& values, size_t& next) {
  if (next >= values.size()) return nullptr;
  return std::get_if<std::string>(&values[next++]);
}

// The piece one code produces; `next` moves past the value it consumed.
std::string CodePiece(const std::string& code, const std::vector<TRtfValue>& values, size_t& next) {
  if (code == "cr") return "\\par ";
  if (code == "st") {
    const std::string* text = TextValue(values, next);
    return text ? RtfEscapeText(*text) : std::string();
  }
  // Unknown codes must leave before IntValue, or they would use up a value meant for a later code.
  if (code != "cl" && code != "fs" && code != "ft" && code != "al" && code != "sl") return {};
  const int* value = IntValue(values, next);
  if (!value) return {};
  const int v = *value;
  if (code == "cl") return "\\cf" + std::to_string(v >= 1 && v <= 4 ? v : 0) + " ";
  // RTF counts font sizes in half points, so 10 gives "\fs20"; 64 bits keep the doubling from
  // overflowing.
  if (code == "fs") return "\\fs" + std::to_string(static_cast<int64_t>(v) * 2) + " ";
  if (code == "ft") return "\\f" + std::to_string(v >= 101 && v <= 106 ? v - 100 : 0) + " ";
  if (code == "al") {
    if (v == 301) return "\\pard\\qr ";
    if (v == 302) return "\\pard\\qc ";
    return "\\pard ";  // the blank ends the word, so text may follow
  }
  if (v == 200) return "\\b ";
  if (v == 201) return "\\i ";
  if (v == 202) return "\\ul ";
  return {};
}

}  // namespace

std::string RtfHeader() { return kHeader; }
std::string RtfTrailer() { return "}"; }
std::string RtfBodyPrefix() { return kBodyPrefix; }

std::string RtfEscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      // A line feed is copied as it is and RTF readers ignore it, so CR LF makes one paragraph
      // end, not two.
      if (c == '\r') out += "\\par ";
      else if (c == '\\' || c == '{' || c == '}') out += {'\\', c};
      else out += c;
      ++i;
      continue;
    }
    const uint32_t cp = NextCodePoint(text, i);
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD83D and its low ten bits 0xDE00.
      AppendUnicodeEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUnicodeEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendUnicodeEscape(out, cp);
    }
  }
  return out;
}

std::string RtfFormat(const std::string& format, const std::vector<TRtfValue>& values) {
  if (format.empty()) return {};
  std::string out = kBodyPrefix;
  size_t next = 0;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    // Stopping here also drops a single character after the "%": "ab%c" gives only "ab" after the
    // prefix.
    if (i + 2 >= format.size()) break;  // "%" without two characters: nothing
    out += CodePiece(format.substr(i + 1, 2), values, next);
    i += 3;
  }
  return out;
}

std::string RtfDocument(const std::string& body) { return RtfHeader() + kBodyPrefix + body + RtfTrailer(); }
