// The browser engine on Qt WebEngine: the one engine of the process. Made
// after the application object (whose making IBrowserEngine::RegisterSchemes
// prepared) and destroyed before it; every host it made must be gone first
// or goes with it.
#pragma once

#include <memory>

#include "web/host/BrowserHost.h"

// Made once per process; as root it first switches the engine's sandbox off
// (WebEngineSandboxOffForRoot).
std::unique_ptr<IBrowserEngine> CreateWebEngine();

// As root the engine cannot run in its sandbox: switches it off and says so
// on standard error and in the trace log. True when it did.
bool WebEngineSandboxOffForRoot();
