// The per-thread block shared by the trace log and error reporting. Every
// thread starts with a zeroed block: no name, no indentation, no handler and
// no last error.
#pragma once

#include <string>

#include "core/ErrorRec.h"

struct TThreadBlock {
  std::string TraceName;  // at most 7 characters; "Main" for the main thread
  int TraceIndent = 0;    // never negative
  TErrorHandler ErrorHandler;
  TDoErrorRec LastError;
};

TThreadBlock& ThreadBlock();

// Names the calling thread for the trace log (cut to 7 characters).
void SetTraceName(const std::string& name);
