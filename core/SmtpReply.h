// Assembling SMTP replies from the bytes a server sends.
//
// A reply is one or more lines ending in LF (a CR before it is dropped); it
// ends at a line whose fourth character is a blank, or at a line of exactly
// three digits. Continuation lines ("250-...") and anything else keep the
// reply open. The reader grows as needed, so long replies (a long EHLO list)
// are read whole; bytes after a finished reply are kept for the next one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether the line (without its line end) is the last line of a reply.
bool SmtpReplyLineEnds(std::string_view line);
// The number formed by the first three characters of the line; 500 when they
// are not three digits.
int SmtpReplyCode(std::string_view line);

class TSmtpReplyReader {
 public:
  // A reply that has not ended within this many bytes is refused.
  static constexpr size_t kMaxReply = 1 << 20;

  void Feed(const char* data, size_t size);
  // True when a whole reply is held: its lines replace `lines`.
  bool TakeReply(std::vector<std::string>& lines);
  // True when the open reply has grown beyond kMaxReply.
  bool Overflow() const { return fBuffer.size() - fReplyStart > kMaxReply; }
  size_t Pending() const { return fBuffer.size() - fReplyStart; }
  void Clear();

 private:
  std::string fBuffer;
  size_t fReplyStart = 0;  // where the open reply begins
  size_t fScan = 0;        // where the next unscanned line begins
};
