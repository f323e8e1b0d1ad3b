// Fixed identifiers of this program. Each must be the same in every place
// that writes or compares it: the product identifier stands in every data-file
// header and in the connect hello, so changing it orphans every file written
// before and every peer of an older build.
#pragma once

#include "core/Guid.h"

// The program's product identifier.
inline constexpr TGuid kProductGuid{0x5C0E7A31, 0x9B2D, 0x4F6E, {0xA1, 0x47, 0x3D, 0x82, 0xC6, 0x19, 0x0B, 0xE5}};
// A second identifier written into file headers beside the product; readers
// never examine it.
inline constexpr TGuid kProductSecondId{0x8E41D2F7, 0x2A6C, 0x4B93, {0x95, 0x0D, 0xE7, 0x3F, 0x18, 0xA4, 0x6C, 0x52}};

// The product name as files and messages show it: 19 characters.
inline constexpr char kProductName[] = "Corvallumen Browser";

// Identifier from which the single-instance guard derives its names.
inline constexpr TGuid kSingleInstanceGuid{0xED05FB80, 0xE2B1, 0x11D7, {0x8A, 0xEE, 0x00, 0x40, 0x95, 0x30, 0x31, 0x19}};
