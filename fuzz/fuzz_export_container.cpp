// The export file's container over arbitrary bytes: the head (header,
// description, check blocks) through the one reader the import wizard uses
// too, then the enciphered and compressed payload. Every refusal carries an
// error, no read goes past the end, and the expanded body never passes its
// limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ErrorRec.h"
#include "core/ExportHead.h"
#include "core/Streams.h"
#include "server/ProjectImport.h"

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
  {
    // The wizard's view of the same bytes: either kind of file, then the
    // password check of an enciphered one.
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    TExportHead head;
    ClearLastErr();
    if (!ReadExportHead(in, TExportKind::Either, head)) {
      if (LastErr().Code == 0) __builtin_trap();
    } else {
      if (in.Position() > static_cast<int64_t>(size)) __builtin_trap();
      if (head.Info.ExportFlags & edEnciphered) {
        ClearLastErr();
        if (!CheckExportPassword(head, kDefaultExportKeyText, "abc") && LastErr().Code == 0) __builtin_trap();
      }
    }
  }
  return 0;
}
