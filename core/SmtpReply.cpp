/*
 * Cuts a received byte stream into whole SMTP replies. Feed appends bytes in pieces of any size,
 * and TakeReply scans line by line until one ends a reply. The reply being gathered starts at
 * fReplyStart, and fScan marks the first line not yet examined.
 */
#include "core/SmtpReply.h"

namespace {

bool IsReplyDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view WithoutCR(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool SmtpReplyLineEnds(std::string_view line) {
  if (line.size() == 3) return IsReplyDigit(line[0]) && IsReplyDigit(line[1]) && IsReplyDigit(line[2]);
  // "250 OK" ends a reply, while "250-SIZE" announces more lines.
  return line.size() >= 4 && line[3] == ' ';
}

int SmtpReplyCode(std::string_view line) {
  // An unreadable code counts as a permanent error.
  if (line.size() < 3 || !IsReplyDigit(line[0]) || !IsReplyDigit(line[1]) || !IsReplyDigit(line[2])) return 500;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

void TSmtpReplyReader::Feed(const char* data, size_t size) {
  // Drop the replies already taken before the buffer grows further.
  if (fReplyStart > 0 && fReplyStart >= fBuffer.size() / 2) {
    fBuffer.erase(0, fReplyStart);
    // Both offsets shift with the erased bytes.
    fScan -= fReplyStart;
    fReplyStart = 0;
  }
  fBuffer.append(data, size);
}

bool TSmtpReplyReader::TakeReply(std::vector<std::string>& lines) {
  for (;;) {
    const size_t lf = fBuffer.find('\n', fScan);
    // The incomplete line stays buffered, and the next call resumes at fScan.
    if (lf == std::string::npos) return false;
    const std::string_view line = WithoutCR(std::string_view(fBuffer).substr(fScan, lf - fScan));
    fScan = lf + 1;
    if (!SmtpReplyLineEnds(line)) continue;
    lines.clear();
    std::string_view reply = std::string_view(fBuffer).substr(fReplyStart, fScan - fReplyStart);
    while (!reply.empty()) {
      const size_t end = reply.find('\n');
      lines.emplace_back(WithoutCR(reply.substr(0, end)));
      reply.remove_prefix(end + 1);
    }
    fReplyStart = fScan;
    return true;
  }
}

void TSmtpReplyReader::Clear() {
  fBuffer.clear();
  fReplyStart = fScan = 0;
}
