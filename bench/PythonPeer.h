// Running a Python peer of a benchmark: the script is written to the
// temporary folder and run with the input file as its argument; it prints
// its best time in milliseconds on one line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Paths.h"

// The peer's time in milliseconds, -1 when it could not run.
inline double PythonPeerMs(const std::string& script, const std::string& scriptName, const std::string& file) {
  const std::string scriptFile = JoinPath(TempDir(), scriptName);
  std::ofstream(scriptFile) << script;
  FILE* pipe = popen(("python3 '" + scriptFile + "' '" + file + "'").c_str(), "r");
  if (!pipe) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  return pclose(pipe) == 0 && read ? std::atof(line) : -1;
}
