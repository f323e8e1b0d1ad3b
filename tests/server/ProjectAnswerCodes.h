// Codes the server answers project requests with, as the tests that
// create and open projects expect them.
#pragma once

#include <cstdint>

#include "server/ServerCodes.h"  // kWorkFolder

inline constexpr int32_t kProjectCreated = 0x800E, kMayOpen = 0x800E, kMayNotOpen = 0x0B0E;
inline constexpr int32_t kOpened = 0x810E, kHomePage = 0x8901;
