// The options a text find carries: its direction, match case and whole
// words, as the find dialog collects them and the windows that find use them.
#pragma once

#include <cstdint>

enum TFindOption : uint32_t {
  foDown = 0x01,       // search towards the end ("Down"); without it, "Up"
  foFindNext = 0x02,   // set on every request Find Next makes
  foMatchCase = 0x04,  // "Match case"
  foWholeWord = 0x08,  // "Match whole word only"
};
using TFindOptions = uint32_t;
