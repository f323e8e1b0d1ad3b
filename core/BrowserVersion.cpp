#include "core/BrowserVersion.h"

#include <tuple>

namespace {

bool AtLeast(const TVersionQuad& v, const TVersionQuad& floor) {
  return std::tie(v.Major, v.Minor, v.Release, v.Build) >=
         std::tie(floor.Major, floor.Minor, floor.Release, floor.Build);
}

// The version our engine answers with; it meets every level the program knows.
constexpr TVersionQuad kEngineVersion{5, 0, 2014, 213};

}  // namespace

float BrowserControlLevel(const std::optional<TVersionQuad>& version) {
  if (!version) return 0;
  float level = 0;
  if (AtLeast(*version, {4, 72, 2106, 7})) level = 4.0f;
  if (AtLeast(*version, {5, 0, 2014, 213})) level = 5.0f;
  return level;
}

float BrowserControlVersion() {
  // Cached once a level is known; an unknown level (0) is asked for again.
  static float cached = 0;
  if (cached == 0) cached = BrowserControlLevel(kEngineVersion);
  return cached;
}
