// Blowfish's initial P-array and S-boxes (the hexadecimal digits of pi).
// Read-only constants shared by every cipher object; each key set-up copies
// them into its own object before mixing the key in.
#pragma once

#include <cstdint>

extern const uint32_t kBlowFishInitP[18];
extern const uint32_t kBlowFishInitS[4][256];
