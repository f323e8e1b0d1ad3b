// Version of the web-browser engine the program hosts, as the coarse levels
// the rest of the program asks about: 0 (unknown or too old), 4.0 or 5.0.
// Features that need level 5 are switched off below it; below 4 the program
// refuses to run.
#pragma once

#include <cstdint>
#include <optional>

// A file version: four 16-bit parts, most significant first.
struct TVersionQuad {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
};

// The level a given engine version stands for: at least 4.72.2106.7 gives
// 4.0, at least 5.0.2014.213 gives 5.0 (the higher wins), anything older or
// no version data gives 0.
float BrowserControlLevel(const std::optional<TVersionQuad>& version);

// The hosted engine's level. Our engine ships with the program and is always
// current, so this is 5.0. GUI thread only.
float BrowserControlVersion();
