// What another process may send over the single-instance socket: any bytes
// are refused or read, every record read has a known topic and a line with
// ":", both UTF-8, and what is read encodes to the same request again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/InstanceRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TShellMacro> macros;
  if (!DecodeInstanceRequest(bytes, macros)) {
    if (!macros.empty()) abort();
    return 0;
  }
  if (bytes.size() > kMaxInstanceRequest) abort();
  for (const TShellMacro& macro : macros) {
    if (macro.Topic != kTopicOpenFile && macro.Topic != kTopicImportFile) abort();
    std::string document;
    if (!MacroDocument(macro.Line, document)) abort();
  }
  std::vector<TShellMacro> again;
  if (!DecodeInstanceRequest(EncodeInstanceRequest(macros), again) || again != macros) abort();
  return 0;
}
