// The browser engine on Qt WebEngine: the one engine of the process. Made
// after the application object (whose making IBrowserEngine::RegisterSchemes
// prepared) and destroyed before it; every host it made must be gone first
// or goes with it.
#pragma once

#include <memory>

#include "browser/host/BrowserHost.h"

std::unique_ptr<IBrowserEngine> CreateWebEngine();
