// The fresh data folder of a test process: made before the tests, pointed
// at by CORVALLUMEN_HOME, removed afterwards unless CV_KEEP_TEST_HOME is set.
// Its "bin" comes first on PATH with a silent stand-in for the mail
// hand-over program, so no test reaches the user's own mail program. Its
// "user" stands for the user's home folder, so a file dialog's or a
// download's default folder is never the real one.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The folder's path, or "" when it could not be made.
inline std::string MakeTestHome() {
  std::string home = "/tmp/cvtest-XXXXXX";
  if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) home = std::string(tmp) + "/cvtest-XXXXXX";
  if (!mkdtemp(home.data())) return std::string();
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  const std::string bin = home + "/bin";
  if (mkdir(bin.c_str(), 0700) == 0) {
    const std::string stand_in = bin + "/xdg-email";
    if (FILE* script = std::fopen(stand_in.c_str(), "w")) {
      std::fputs("#!/bin/sh\nexit 0\n", script);
      std::fclose(script);
      chmod(stand_in.c_str(), 0700);
    }
    const char* path = getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  const std::string user = home + "/user";
  if (mkdir(user.c_str(), 0700) == 0) {
    setenv("HOME", user.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user + "/.config").c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return home;
}

inline void RemoveTestHome(const std::string& home) {
  // In this process: a shell and rm started for it cost every test program
  // a tenth of a second where starting a process is dear.
  std::error_code ignored;
  if (!getenv("CV_KEEP_TEST_HOME")) std::filesystem::remove_all(home, ignored);
}
