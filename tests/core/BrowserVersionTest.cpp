/*
 * Pins the engine versions at which the browser control counts as level 0, 4 or 5, and that our
 * own engine reports 5.
 */
#include "core/BrowserVersion.h"

#include <gtest/gtest.h>

// Earlier parts of the version outweigh later ones: 4.71.65535.65535 stays below 4.72.2106.7.
TEST(StartupBrowserVersion, LevelOfEngineVersion) {
  struct {
    std::optional<TVersionQuad> Version;
    float Level;
  } cases[] = {
      {std::nullopt, 0},
      {TVersionQuad{4, 72, 2106, 6}, 0},
      {TVersionQuad{4, 71, 65535, 65535}, 0},
      {TVersionQuad{4, 72, 2106, 7}, 4},
      {TVersionQuad{4, 72, 2107, 0}, 4},
      {TVersionQuad{5, 0, 2014, 212}, 4},
      {TVersionQuad{5, 0, 2014, 213}, 5},
      {TVersionQuad{5, 1, 0, 0}, 5},
      {TVersionQuad{11, 0, 0, 0}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version ? c.Version->Major * 1000 + c.Version->Build : -1);
    EXPECT_EQ(BrowserControlLevel(c.Version), c.Level);
  }
}

TEST(StartupBrowserVersion, OurEngineIsCurrent) { EXPECT_EQ(BrowserControlVersion(), 5.0f); }
