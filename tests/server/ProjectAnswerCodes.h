// Codes and ids the server answers project requests with, as the tests that
// create and open projects expect them.
#pragma once

#include <cstdint>

inline constexpr int32_t kProjectCreated = 0x800E;
inline constexpr int32_t kWorkFolder = 1;  // the first run's "Work" folder
