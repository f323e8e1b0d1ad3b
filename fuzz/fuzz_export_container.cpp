// The export file's container over arbitrary bytes: header, description,
// check blocks, enciphered and compressed payload. Every refusal carries an
// error, and the expanded body never passes its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "server/ProjectImport.h"
#include "server/ServerSettings.h"

namespace {
constexpr uint64_t kMaxBody = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The seed files were enciphered with "abc"; the first byte also picks the
  // kind of file asked for.
  for (bool journal : {false, true}) {
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TMemoryStream scratch, body;
    TImportContainer container;
    ClearLastErr();
    const bool read = ReadExportContainer(in, journal, kDefaultExportKeyText, "abc", scratch, body, container, kMaxBody);
    if (!read && LastErr().Code == 0) __builtin_trap();
    if (read && static_cast<uint64_t>(body.Size()) > kMaxBody) __builtin_trap();
    if (scratch.Size() > static_cast<int64_t>(size)) __builtin_trap();
    if (read) {
      TImportSections sections;
      ClearLastErr();
      if (!ReadImportSections(body, container.Header.Version, sections) && LastErr().Code == 0) __builtin_trap();
    }
  }
  return 0;
}
