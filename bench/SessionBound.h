// A benchmark whose clients all log on as one user holds far more sessions
// of that account than any person does: the server of its data folder is
// let hold them (the machine setting "SessionsPerAccount", read when the
// server starts).
#pragma once

#include <string>

#include "core/OSettings.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

// Writes the setting into the registry of the data folder `home`; the
// process's own registry is read again afterwards.
inline bool LiftSessionBound(const std::string& home, int sessions = 10000) {
  RegistrySetFolder(JoinPath(home, "registry"));
  bool written = false;
  {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    written = reg.OpenKey(kSettingsKey, true) && reg.WriteInteger("SessionsPerAccount", sessions);
  }
  RegistrySetFolder("");
  return written;
}
