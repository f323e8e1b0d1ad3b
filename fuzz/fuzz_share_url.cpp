// The share namespace's request texts ("/docs/a%20b.txt?pic:12,3"), fed
// arbitrary bytes: the path, the query name and the picture numbers.
// Crashes and reads past the text are not expected.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rpc/SharedFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TShareRequestText request = ParseShareRequest(text);
  // Decoding only ever shortens; the query is part of the text.
  if (request.Path.size() > text.size() || request.QueryName.size() > text.size()) std::abort();
  if (!request.QueryName.empty() && text.find('?') == std::string::npos) std::abort();
  return 0;
}
