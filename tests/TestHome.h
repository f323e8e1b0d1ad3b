// The fresh data folder of a test process: made before the tests, pointed
// at by CORVALLUMEN_HOME, removed afterwards unless CV_KEEP_TEST_HOME is set.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

// The folder's path, or "" when it could not be made.
inline std::string MakeTestHome() {
  std::string home = "/tmp/cvtest-XXXXXX";
  if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) home = std::string(tmp) + "/cvtest-XXXXXX";
  if (!mkdtemp(home.data())) return std::string();
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return home;
}

inline void RemoveTestHome(const std::string& home) {
  if (!getenv("CV_KEEP_TEST_HOME")) std::system(("rm -rf '" + home + "'").c_str());
}
