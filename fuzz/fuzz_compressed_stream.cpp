// The compressed-stream reader over arbitrary bytes, record after record:
// an error code, never a crash or a hang, and bounded output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = 1 << 20;
  TMemoryStream source(std::string(reinterpret_cast<const char*>(data), size));
  for (int record = 0; record < 16 && source.Remaining() > 0; ++record) {
    TMemoryStream out;
    const int64_t before = source.Position();
    if (!ExpandStream(source, out, nullptr, {}, kLimit)) break;
    if (static_cast<uint64_t>(out.Size()) > kLimit || source.Position() <= before) __builtin_trap();
  }
  return 0;
}
