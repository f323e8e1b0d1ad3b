// Names from resource records, URLs and callers made into local file names:
// always one component (no "/", "\" or control byte, never "." or ".."),
// at most 100 bytes, not empty; the file made of it lies directly in the
// private temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "core/FileUtils.h"
#include "platform/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string safe = SafeBaseName(name);
  if (safe.empty() || safe.size() > 100 || safe == "." || safe == "..") abort();
  for (unsigned char c : safe)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') abort();
  if (safe.front() == '.' || safe.front() == ' ' || safe.back() == '.' || safe.back() == ' ') abort();

  const std::string folder = TempDir() + "/";
  const std::string file = CreateUniqueTempFile(safe);
  if (file.empty()) return 0;  // the name is taken too often: nothing was made
  if (file.compare(0, folder.size(), folder) != 0 || file.find('/', folder.size()) != std::string::npos) abort();
  std::remove(file.c_str());
  return 0;
}
