/*
 * Builds a file name by cutting the subject out of the message text, cleaning it, and only then
 * testing it for emptiness, so a subject of nothing but dots also gets the fallback name.
 */
#include "ui/dragdrop/MailSubjectFileName.h"

namespace {

constexpr size_t kMaxSubjectBytes = 200;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string SafeSubjectComponent(const std::string& subject) {
  std::string safe;
  safe.reserve(subject.size());
  for (char c : subject) {
    const unsigned char byte = static_cast<unsigned char>(c);
    safe.push_back(c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  // Each pass removes one pair, so "a...b" becomes "a.b" and "a....b" becomes "ab".
  for (size_t at; (at = safe.find("..")) != std::string::npos;) safe.erase(at, 2);
  safe.erase(0, safe.find_first_not_of('.') == std::string::npos ? safe.size() : safe.find_first_not_of('.'));
  if (safe.size() > kMaxSubjectBytes) {
    // safe[cut] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's lead byte. A two-byte character at 199 and 200 gives a cut of 199.
    size_t cut = kMaxSubjectBytes;
    while (cut > 0 && IsContinuationByte(safe[cut])) --cut;
    safe.resize(cut);
  }
  return safe;
}

std::string MailSubjectFileName(const TGlobalHandle& handle) {
  const std::string text = GlobalToStr(handle);
  static constexpr std::string_view kSubject = "Subject: ";
  const size_t found = text.find(kSubject);
  if (found == std::string::npos) return {};
  const size_t start = found + kSubject.size();
  const size_t end = text.find_first_of("\r\n", start);
  const std::string subject = SafeSubjectComponent(text.substr(start, end == std::string::npos ? end : end - start));
  return subject.empty() ? "unknown_subject.eml" : subject + ".eml";
}
