// The common file header from untrusted bytes: new and older forms, every
// signature a reader passes, both options. An accepted header must stand
// inside the bytes, and a new-form header must write back to the same bytes
// apart from the fields readers ignore.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/FileHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string signatures[] = {kExportSignature, kJournalSignature, kResourceSignature, ""};
  const TGuid types[] = {kFileTypeExport, kFileTypeJournal, kFileTypeResource, kFileTypeBackup};
  for (int i = 0; i < 4; ++i) {
    for (uint8_t options : {uint8_t{0}, fhoAnyProduct}) {
      TMemoryStream s(bytes);
      TFileHeader h;
      if (!CheckFileHeader(s, signatures[i], types[i], 120, h, options)) continue;
      if (s.Position() > static_cast<int64_t>(size)) abort();
      if (h.Version > kMaxFileHeaderVersion || h.FileType != types[i]) abort();
      if (s.Position() == static_cast<int64_t>(kFileHeaderSize) && options == 0) {
        std::string back = FileHeaderToBytes(h);
        // Reserved bytes and the name's unused tail are ignored on reading.
        for (size_t at : {size_t{0}, size_t{16}, size_t{32}, size_t{48}, size_t{95}, size_t{98}, size_t{99}}) {
          size_t width = at < 64 ? 16 : at == 95 ? 2 : at == 98 ? 1 : 8;
          if (back.compare(at, width, bytes, at, width) != 0) abort();
        }
      }
    }
  }
  return 0;
}
