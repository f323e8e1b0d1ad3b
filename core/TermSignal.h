// Orderly shut-down on SIGTERM and SIGINT: the signal handler only writes one
// byte into a pipe (async-signal-safe); a socket notifier on the thread that
// installed it reads the byte and runs the callback there, in the event loop,
// where closing windows is allowed.
#pragma once

#include <functional>

// Call on the GUI thread once an application object exists. The callback
// runs on that thread for every signal received while the loop runs.
bool InstallTermHandler(std::function<void(int signal)> onSignal);
// Restores the default actions and drops the callback.
void RemoveTermHandler();
