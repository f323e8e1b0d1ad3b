// Time-zone texts from the system: the footer of a TZif file and the POSIX
// rule in it, as the server turns them into zone records.
#include <cstdint>
#include <string>

#include "server/TimeZonesTz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TZoneInfoBlock info{};
  ParsePosixTimeZone(bytes, info);
  std::string footer = TzifFooter(bytes);
  if (!footer.empty()) ParsePosixTimeZone(footer, info);
  return 0;
}
