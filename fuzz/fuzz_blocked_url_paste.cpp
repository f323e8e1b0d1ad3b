// Text pasted into the blocked-URL list (the clipboard: anyone's bytes).
// Splitting, normalising, splitting into URL parts and at "*" always ends;
// no pattern holds a line break. The entry dialog's check and the list's
// item text take any two fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collab/BlockedUrlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const TBlockedUrlPaste paste = ParseBlockedUrlPaste(input, nullptr);
  for (const TBannedURL& entry : paste.Entries) {
    for (const std::string* pattern : {&entry.UrlPattern, &entry.ContentPattern})
      if (pattern->find_first_of("\r\n") != std::string::npos) std::abort();
    if (entry.UrlPattern.find('*') != std::string::npos) std::abort();  // split at the first "*"
  }
  if (paste.Invalid < 0 || paste.Invalid > static_cast<int>(size)) std::abort();
  if (paste.LastInvalid.find_first_of("\r\n") != std::string::npos) std::abort();

  const size_t cut = size ? data[0] % (size + 1) : 0;
  CheckBlockedUrlFields(input.substr(0, cut), size % 2 == 0, input.substr(cut));
  BlockedUrlItemText(input.substr(0, cut), input.substr(cut));
  return 0;
}
