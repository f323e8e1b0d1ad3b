// Codes and ids the server answers project requests with, as the tests that
// create and open projects expect them.
#pragma once

#include <cstdint>

inline constexpr int32_t kProjectCreated = 0x800E, kMayOpen = 0x800E, kMayNotOpen = 0x0B0E;
inline constexpr int32_t kOpened = 0x810E, kHomePage = 0x8901;
inline constexpr int32_t kWorkFolder = 1;  // the first run's "Work" folder
