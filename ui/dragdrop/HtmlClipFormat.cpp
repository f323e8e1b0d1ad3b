/*
 * Reads and writes HTML clipboard data, a text header of "key:value" lines followed by the markup.
 * The header's offsets count bytes from the start of the block. Both readers parse it with
 * ReadHeader and return an empty string unless OffsetsUsable accepts the result. The writer fills
 * in the same keys, so its blocks can be read back here.
 */
#include "ui/dragdrop/HtmlClipFormat.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string_view>

#include "core/TextCase.h"

namespace {

constexpr std::string_view kSourceUrlKey = "SourceURL:";

// An offset of -1 means absent or unreadable, and InBlock refuses it as a start.
struct THtmlHeader {
  long long StartHtml = -1, EndHtml = -1, StartFragment = -1, EndFragment = -1, StartSelection = -1,
            EndSelection = -1;
  bool HasSourceUrl = false;
  std::string SourceUrl;
};

// A decimal number between optional blanks; -1 for anything else.
long long ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  text = text.substr(i, end - i);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Ten digits cover the zero-padded numbers MakeHtmlFormat writes and cannot overflow the 64-bit
  // value: "0000000157" reads as 157.
  if (text.empty() || text.size() > 10) return -1;
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  // Ten digits can still reach 9999999999, beyond the range of an int.
  if (value > INT_MAX) return -1;
  return negative ? -value : value;
}

// The result points into the caller's header, or is null for an unknown key.
long long* FieldOf(THtmlHeader& header, std::string_view key) {
  struct TKey {
    std::string_view Name;
    long long THtmlHeader::*Field;
  };
  static constexpr TKey kKeys[] = {
      {"StartHTML", &THtmlHeader::StartHtml},           {"EndHTML", &THtmlHeader::EndHtml},
      {"StartFragment", &THtmlHeader::StartFragment},   {"EndFragment", &THtmlHeader::EndFragment},
      {"StartSelection", &THtmlHeader::StartSelection}, {"EndSelection", &THtmlHeader::EndSelection},
  };
  for (const TKey& k : kKeys)
    if (SameText(k.Name, key)) return &(header.*k.Field);
  return nullptr;
}

// Scans the lines of the block's text until a "SourceURL:" line.
THtmlHeader ReadHeader(const std::string& text) {
  THtmlHeader header;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // CR LF counts as one line break, as does a lone CR or LF. On a last line without a break, the
    // position passes the end and stops the loop.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.size() >= kSourceUrlKey.size() && SameText(line.substr(0, kSourceUrlKey.size()), kSourceUrlKey)) {
      header.HasSourceUrl = true;
      header.SourceUrl = std::string(line.substr(kSourceUrlKey.size()));
      // Keys after this line are not read, so the offsets have to come before the URL.
      break;
    }
    const size_t colon = line.find(':');
    const std::string_view key = line.substr(0, colon);
    // A repeated key replaces the earlier value, and a key without a colon sets it back to -1.
    if (long long* field = FieldOf(header, key))
      *field = colon == std::string_view::npos ? -1 : ReadNumber(line.substr(colon + 1));
  }
  return header;
}

bool InBlock(long long start, long long end, size_t size) {
  // Equal offsets are allowed and describe an empty range.
  return start >= 0 && start <= end && end <= static_cast<long long>(size);
}

// The offsets the result depends on lie in the block and in order.
bool OffsetsUsable(const THtmlHeader& h, size_t size) {
  return InBlock(h.StartHtml, h.EndHtml, size) && InBlock(h.StartSelection, h.EndSelection, size) &&
         InBlock(h.StartFragment, h.StartFragment, size);
}

// Text of the bytes up to the first NUL, with malformed UTF-8 replaced.
std::string Utf8Text(std::string_view bytes) {
  return ValidUtf8(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

std::string HtmlFormatToHtml(const TGlobalHandle& handle) {
  if (!handle) return {};
  THtmlHeader h = ReadHeader(GlobalToStr(handle));
  // The selection is optional. The fragment's offsets stand in for it before the check below,
  // which requires a usable selection.
  if (h.StartSelection == -1) h.StartSelection = h.StartFragment;
  if (h.EndSelection == -1) h.EndSelection = h.EndFragment;
  // Must come before the casts to size_t, where a negative offset would turn into a huge one.
  if (!OffsetsUsable(h, handle->size())) return {};
  return Utf8Text(std::string_view(*handle).substr(static_cast<size_t>(h.StartHtml),
                                                   static_cast<size_t>(h.EndHtml - h.StartHtml)));
}

std::string HtmlFormatSourceURL(const TGlobalHandle& handle) {
  if (!handle) return {};
  const THtmlHeader h = ReadHeader(GlobalToStr(handle));
  if (!h.HasSourceUrl || !OffsetsUsable(h, handle->size())) return {};
  return Utf8Text(h.SourceUrl);
}

std::string MakeHtmlFormat(const std::string& html, const std::string& sourceUrl) {
  std::string url;
  // A line break would end the URL line early and let the rest pass as further header lines; a NUL
  // would cut the text short.
  for (char c : sourceUrl)
    if (c != '\r' && c != '\n' && c != '\0') url.push_back(c);
  const std::string urlLine = url.empty() ? std::string() : std::string(kSourceUrlKey) + url + "\r\n";
  // Fixed-width numbers make the header's length known before they are.
  constexpr const char* kLayout =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n"
      "StartSelection:%010zu\r\nEndSelection:%010zu\r\n";
  char header[256];
  const size_t zero = 0;
  // The first pass only measures, with zeros as numbers. The fixed part is 157 bytes, so without a
  // URL 8 bytes of HTML get start 157 and end 165.
  const size_t headerSize =
      static_cast<size_t>(std::snprintf(header, sizeof header, kLayout, zero, zero, zero, zero, zero, zero)) +
      urlLine.size();
  const size_t start = headerSize, end = headerSize + html.size();
  // The URL line counts in the offsets but is appended separately, so its length does not matter
  // to the fixed buffer.
  std::snprintf(header, sizeof header, kLayout, start, end, start, end, start, end);
  return std::string(header) + urlLine + html;
}
