// SMTP replies from a hostile server: the bytes arrive in chunks whose sizes
// the input chooses; every finished reply must end at its last line only and
// carry a code of three digits (or 500).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/SmtpReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TSmtpReplyReader reader;
  std::vector<std::string> lines;
  size_t taken = 0;
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    reader.Feed(bytes.data() + i, std::min(chunk, bytes.size() - i));
    while (reader.TakeReply(lines)) {
      if (lines.empty() || !SmtpReplyLineEnds(lines.back())) std::abort();
      for (size_t k = 0; k + 1 < lines.size(); ++k)
        if (SmtpReplyLineEnds(lines[k])) std::abort();
      const int code = SmtpReplyCode(lines.back());
      if (code < 0 || code > 999) std::abort();
      for (const std::string& line : lines) taken += line.size() + 1;
    }
  }
  if (taken > bytes.size() || reader.Pending() > bytes.size()) std::abort();
  return 0;
}
