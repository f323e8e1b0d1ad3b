#include "server/OAutoSetup.h"

#include "core/OCmdLine.h"
#include "core/debug.h"

void RunAutoSetup() {
  std::string file;
  if (!CmdLine().FindParam("u", 1, file)) return;
  // Applying the file (users, workgroups, database settings) and writing the
  // report come with the project server; for now the run is only recorded.
  DSA("RunAutoSetup file=%s", file);
}
