// A trace log of a test's own: opened in a fresh temporary folder on
// construction, read back as text, removed with the object.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/debug.h"

class TTraceCapture {
 public:
  TTraceCapture() {
    if (mkdtemp(fDir)) OpenTraceLogAt(Path());
  }
  ~TTraceCapture() {
    Close();
    std::system(("rm -rf '" + std::string(fDir) + "'").c_str());
  }
  TTraceCapture(const TTraceCapture&) = delete;
  TTraceCapture& operator=(const TTraceCapture&) = delete;

  // Closes the log and returns everything written to it.
  std::string Text() {
    Close();
    return Peek();
  }
  // What was written so far, the log staying open.
  std::string Peek() const {
    std::ifstream in(Path());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string Path() const { return std::string(fDir) + "/testdebug.txt"; }
  void Close() {
    if (!fClosed) CloseTraceLog();
    fClosed = true;
  }
  char fDir[32] = "/tmp/cvtrace-XXXXXX";
  bool fClosed = false;
};
