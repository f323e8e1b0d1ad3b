// File-list blocks from any program: the names read are UTF-8, not empty,
// and a block made of them reads back the same names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDrop.h"
#include "ui/dragdrop/HDropData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> files;
  const bool any = DropFilesToList(MakeGlobal(std::string(reinterpret_cast<const char*>(data), size)), files);
  if (any != !files.empty()) abort();
  for (const std::string& file : files) {
    if (file.empty() || file.find('\0') != std::string::npos) abort();
    CheckUtf8(file);
  }
  TFormatEtc format;
  std::vector<std::string> again;
  const bool readBack = DropFilesToList(MakeGlobal(MakeHDropData(files, format)), again);
  if (readBack != any || again != files || format.Format != CF_HDROP) abort();
  return 0;
}
