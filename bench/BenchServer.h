// An in-process project server for a benchmark: a fresh data folder, the
// cheapest password hashing (accounts are made once; hashing is not what is
// measured) and any free loopback port.
#pragma once

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "platform/Registry.h"
#include "server/OBrowserServer.h"

namespace benchserver {

// A new data folder named after `name` and the settings; call before the
// server object is made (it takes its folders when constructed).
inline bool Prepare(const std::string& name) {
  std::string folder = "/tmp/cv-bench-" + name + "-XXXXXX";
  if (!mkdtemp(folder.data())) return false;
  setenv("CORVALLUMEN_HOME", folder.c_str(), 1);
  RegistrySetFolder("");
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    reg.OpenKey(kSettingsKey, true);
    reg.WriteInteger("PasswordHashPasses", 1);
    reg.WriteInteger("PasswordHashMemoryKB", 8);
  }
  CmdLine().SetArguments({"-ports=127.0.0.1:0"});
  return true;
}

// Starts the server and waits until its start-up has run. False (the
// thread's last error set) when it did not start.
inline bool Start(TBrowserServer& server) {
  if (!server.Start(false)) return false;
  while (!server.StartupDone()) QCoreApplication::processEvents();
  return true;
}

}  // namespace benchserver
