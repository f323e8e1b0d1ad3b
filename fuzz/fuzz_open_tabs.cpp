// The open-tabs record (type 64) as it comes back from the server in the
// user's project state: every count and length bounded by the bytes there
// are, a refused record adds nothing, an accepted one writes back to the
// same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/viewer/OpenTabsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  std::vector<TOpenTabEntry> entries{{otWebHome, "held"}};
  if (!ReadOpenTabs(record, entries)) {
    if (entries.size() != 1) std::abort();
    return 0;
  }
  // Each entry takes at least three bytes of the record.
  if ((entries.size() - 1) * 3 > size) std::abort();
  entries.erase(entries.begin());
  for (const TOpenTabEntry& entry : entries)
    if (entry.Kind > kLastOpenTabKind) std::abort();
  std::string written;
  if (!WriteOpenTabs(entries, written)) std::abort();
  std::vector<TOpenTabEntry> again;
  if (!ReadOpenTabs(written, again) || again != entries) std::abort();
  return 0;
}
