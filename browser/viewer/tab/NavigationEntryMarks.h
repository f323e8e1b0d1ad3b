// The marks this program sets in a navigation entry's flags, shared by the
// page frames that set them and the window code that reads them.
#pragma once

#include <cstdint>

inline constexpr uint8_t kEntryResourcePage = 0x04;  // the tab's resource job's local file
inline constexpr uint8_t kEntryLocalFile = 0x08;     // a file URL
inline constexpr uint8_t kEntrySearchPage = 0x10;    // a web-search engine's result page
inline constexpr uint8_t kEntrySnippetPage = 0x20;   // the snippets page of the snippet tab
inline constexpr uint8_t kEntryHasSubFrames = 0x80;  // the document holds frames or inline frames
