// The archive reader over arbitrary bytes: reading the directory and
// extracting its entries into a scratch folder. Every entry lands inside
// that folder or is refused; nothing crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "core/Compress.h"
#include "platform/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = JoinPath(TempDir(), "fuzz_archive");
  TMemoryStream archive(std::string(reinterpret_cast<const char*>(data), size));
  TCompressFiles files;
  files.BaseFolder = JoinPath(base, "inside");
  files.Open(archive);
  for (int i = 0; i < files.Count() && i < 8; ++i) {
    const TCompressedFileEntry* entry = files.Items(i);
    if (entry->Size > (1 << 20)) continue;  // the scratch disk is small; the limit itself is tested
    files.ExtractFile(i, "entry");
  }
  std::error_code ec;
  // Nothing may appear beside the extraction folder.
  for (const auto& item : std::filesystem::directory_iterator(base, ec))
    if (item.path().filename() != "inside") __builtin_trap();
  std::filesystem::remove_all(files.BaseFolder, ec);
  return 0;
}
