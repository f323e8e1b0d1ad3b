// A 16-byte identifier in the usual binary layout of a GUID: a u32, two u16,
// then eight bytes, the integers little-endian on disk and on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Streams.h"

struct TGuid {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};

  friend bool operator==(const TGuid&, const TGuid&) = default;
};

constexpr size_t kGuidSize = 16;

// Standard text form: braces, upper-case hexadecimal,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidToString(const TGuid& guid);

// The 16 bytes as stored; FromBytes reads exactly 16 bytes at `bytes`.
std::string GuidToBytes(const TGuid& guid);
TGuid GuidFromBytes(const char* bytes);

void WriteGuid(TStream& s, const TGuid& guid);  // throws EStreamError when short
TGuid ReadGuid(TStream& s);                     // throws EStreamError when short
