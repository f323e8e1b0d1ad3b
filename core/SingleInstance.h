// One running copy of the program per user and data folder.
//
// Ownership is an exclusive flock on a lock file in the data folder: the
// kernel releases it when the owning process dies, however it dies, so a copy
// killed with SIGKILL leaves no stale owner. The owner also listens on a local
// socket (user access only); a later copy that finds the lock taken connects
// there and asks the owner to come forward, hands over its shell requests
// (documents and URLs to open, files to import: core/InstanceRequest.h),
// then ends.
//
// The lock file is never deleted: unlinking it would let two copies lock two
// different files of the same name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/InstanceRequest.h"

class QLocalServer;

struct TSingleInstanceGuard {
  int LockFd = -1;                 // open lock file, flocked while we own
  bool Owner = false;              // this process holds the lock
  QLocalServer* Server = nullptr;  // listening while we own
  std::string LockPath;
  std::string ServerName;
  // Runs on the owner's thread when another copy asks this one to come forward.
  std::function<void()> OnComeForward;
  // Then runs once for each of that copy's shell requests, in its order.
  std::function<void(const TShellMacro& macro)> OnShellMacro;
  // What this copy hands over when it finds another copy running.
  std::vector<TShellMacro> Forward;
};

// The guard name made from a text: every "\" becomes "/".
std::string SingleInstanceName(const std::string& text);

// Takes the lock only, without listening or asking anyone. The program calls
// it before opening the trace log, so that a second copy never rotates the
// running copy's log. True when this process now owns the lock.
bool TryLockSingleInstance(const std::string& name, TSingleInstanceGuard& guard);

// True when this process owns the instance (taking the lock unless
// TryLockSingleInstance already did) and listens for later copies. False when
// another copy owns it (that copy has been asked to come forward) or the lock
// file or the socket could not be set up. Needs an application object.
bool OpenSingleInstance(const std::string& name, TSingleInstanceGuard& guard);

// Releases what the open acquired; safe after a failed or refused open.
void CloseSingleInstance(TSingleInstanceGuard& guard);
