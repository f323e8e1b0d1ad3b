// What a benchmark on the web engine sets before its application object:
// the offscreen platform (unless the caller chose one), the engine without
// its sandbox (benchmarks may run as root), and the program's schemes,
// which the engine takes only before it starts.
#pragma once

#include <cstdlib>

#include "web/host/BrowserHost.h"

inline void PrepareEngineBench(bool offscreen = true) {
  if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  IBrowserEngine::RegisterSchemes();
}
