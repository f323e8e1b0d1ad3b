/*
 * Converts a TGuid to its 16 stored bytes and back, and to text. The stream routines go through
 * the byte converters, so both share one layout, with fields at offsets 0, 4, 6 and 8.
 */
#include "core/Guid.h"

#include <fmt/printf.h>

#include <cstring>

std::string GuidToString(const TGuid& g) {
  // D4 is split after two bytes: kFileTypeExport ends in "-8F3E-4EE6E998A60E}".
  return fmt::sprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                      g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
}

std::string GuidToBytes(const TGuid& g) {
  std::string out(kGuidSize, '\0');
  std::memcpy(out.data(), &g.D1, 4);  // the host is little-endian (Streams.h)
  std::memcpy(out.data() + 4, &g.D2, 2);
  std::memcpy(out.data() + 6, &g.D3, 2);
  std::memcpy(out.data() + 8, g.D4.data(), 8);
  return out;
}

TGuid GuidFromBytes(const char* bytes) {
  TGuid g;
  std::memcpy(&g.D1, bytes, 4);
  std::memcpy(&g.D2, bytes + 4, 2);
  std::memcpy(&g.D3, bytes + 6, 2);
  std::memcpy(g.D4.data(), bytes + 8, 8);
  return g;
}

void WriteGuid(TStream& s, const TGuid& guid) {
  std::string bytes = GuidToBytes(guid);
  WriteBuffer(s, bytes.data(), bytes.size());
}

TGuid ReadGuid(TStream& s) {
  char bytes[kGuidSize];
  ReadBuffer(s, bytes, sizeof bytes);
  return GuidFromBytes(bytes);
}
