/*
 * Converts port lists between text and two forms in memory: a packed string of 4-byte numbers, and
 * a vector of host and port records. Both parsers walk the text with one index, cut out a run of
 * characters and let ParsePort judge it, and both replace the caller's output even when they find
 * nothing.
 */
#include "core/PortList.h"

#include <fmt/printf.h>

#include "core/Streams.h"

namespace {

bool IsPortDigit(char c) { return c >= '0' && c <= '9'; }

// A whole run of decimal digits as a number; false when empty, not all
// digits, or above 65535 (checked as it grows, so long runs cannot overflow).
bool ParsePort(std::string_view digits, int32_t& port) {
  if (digits.empty()) return false;
  int64_t value = 0;
  for (char c : digits) {
    if (!IsPortDigit(c)) return false;
    value = value * 10 + (c - '0');
    // The value is at most 65535 before each step, so the next one is at most 655359. Leading
    // zeros do no harm: "0080" gives 80.
    if (value > 65535) return false;
  }
  port = static_cast<int32_t>(value);
  return true;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }

}  // namespace

bool ParsePortNumbers(std::string_view text, std::string& packed) {
  TMemoryStream out;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsPortDigit(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsPortDigit(text[end])) ++end;
    // Left unset, because it is read only after ParsePort returned true, and that is when it gets
    // filled.
    int32_t port;
    // Port 0 passes ParsePort but is dropped here, while ParsePortList keeps it. From "80-443,
    // 70000" the numbers 80 and 443 are packed.
    if (ParsePort(text.substr(i, end - i), port) && port >= 1) WriteU32(out, static_cast<uint32_t>(port));
    i = end;
  }
  packed = out.TakeData();
  return !packed.empty();
}

std::string PortNumbersToStr(std::string_view packed) {
  TMemoryStream in{std::string(packed)};
  std::string text;
  // A tail shorter than 4 bytes is ignored.
  while (in.Remaining() >= 4) {
    if (!text.empty()) text += ';';
    text += std::to_string(ReadU32(in));
  }
  return text;
}

bool ParsePortList(std::string_view text, std::vector<TPortRec>& ports) {
  ports.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view entry = text.substr(i, end - i);
    i = end;
    TPortRec rec;
    size_t colon = entry.rfind(':');  // the last one, so "[::1]:80" keeps its host
    if (colon != std::string_view::npos) {
      rec.Host = entry.substr(0, colon);
      entry = entry.substr(colon + 1);
    }
    if (ParsePort(entry, rec.Port)) ports.push_back(std::move(rec));
  }
  return !ports.empty();
}

std::string PortRecToStr(const TPortRec& rec) {
  return rec.Host.empty() ? fmt::sprintf("*:%d", rec.Port) : fmt::sprintf("%s:%d", rec.Host, rec.Port);
}
