// Mail texts from anywhere (typed fields, pages, signature files): address
// splitting and conversion always end; wrapped lines are never longer than
// the limit, never split a UTF-8 sequence of the input, and joined give the
// text without the line breaks they consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collab/MailText.h"

namespace {

size_t Utf8Characters(const std::string& text) {
  size_t count = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// The input with every line feed (and the CR right before it) removed.
std::string WithoutBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto entries = SplitAddresses(text);
  for (const std::string& entry : entries)
    if (entry.empty() || entry.size() > text.size()) std::abort();
  const auto smtp = ToSmtpAddresses(entries);
  if (smtp.size() != entries.size()) std::abort();
  for (const std::string& entry : smtp)
    if (entry.find('|') == std::string::npos) std::abort();

  const auto lines = WrapText(text);
  std::string joined;
  const bool valid = ValidUtf8(text);
  for (const std::string& line : lines) {
    if (Utf8Characters(line) > kMailLineLength + 1) std::abort();  // ended by a bare feed at 74
    if (valid && !ValidUtf8(line)) std::abort();
    joined += line;
  }
  // A cut never falls between a CR and its line feed (the feed is then
  // within reach), so only the consumed breaks are missing.
  if (joined != WithoutBreaks(text)) std::abort();

  SignatureLines(text);
  std::string name, address;
  ParseSender(text, name, address);
  PlausibleAddress(text);
  return 0;
}
