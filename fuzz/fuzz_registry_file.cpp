// The registry file reader on arbitrary bytes: it must refuse or accept
// without reading out of bounds, and what it accepts must write back to bytes
// that read the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/RegistryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TRegKeyNode tree;
  std::string error;
  if (!DecodeRegFile(bytes, tree, error)) return 0;
  const std::string once = EncodeRegFile(tree);
  TRegKeyNode again;
  if (!DecodeRegFile(once, again, error) || EncodeRegFile(again) != once) std::abort();
  return 0;
}
