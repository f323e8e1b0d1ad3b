// The trace log: one text file in the data folder, written line by line by
// every thread. It always records the start and end of the program, every
// error report and every failed hub handler; with the switch "l" (TraceOn)
// callers add entry and exit lines, indented per thread.
//
// The file is named after the program file with its extension replaced by
// "debug.txt" ("corvallumendebug.txt"); the previous run's log is kept as
// "...debug2.txt". Lines end in CR LF and are written unbuffered, so the log
// is complete up to the last line if the process dies.
//
// Detailed lines never carry a password: format texts hold "****" in its place.
#pragma once

#include <fmt/printf.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>

inline std::atomic<bool> TraceOn{false};
inline const char* const BoolText[2] = {"FALSE", "TRUE"};

void DS(const std::string& message);  // a line at the thread's indentation
void DE(const std::string& message);  // the line, then indent by 2 (entry)
void DL(const std::string& message);  // unindent by 2 (not below 0), then the line (exit)

std::string SizeText(const std::string& text);  // "%d bytes"

void OpenTraceLog();   // names this thread "Main", rotates and opens the log
void CloseTraceLog();  // "Program closed ..." and close; later calls write nothing
// Opens the log at an explicit path (tests); rotation as OpenTraceLog.
void OpenTraceLogAt(const std::string& path);
void SetTraceExitCode(int code);
std::string TraceLogPath();  // the path OpenTraceLog uses

// Tests replace the clock to see date headers change at midnight.
using TTraceClock = std::function<void(std::tm& local, int& millis)>;
void SetTraceClock(TTraceClock clock);  // an empty function restores the real clock

// printf-style formatting (libfmt). A format that does not fit its arguments
// writes a "... formatting error" line instead, so no entry or exit line is lost.
template <typename... Args>
void DSA(const char* format, const Args&... args) {
  std::string line;
  try {
    line = fmt::sprintf(format, args...);
  } catch (const std::exception& e) {
    DS(fmt::sprintf("DSA formatting error %s", e.what()));
    return;
  }
  DS(line);
}

template <typename... Args>
void DEA(const char* format, const Args&... args) {
  std::string line;
  try {
    line = fmt::sprintf(format, args...);
  } catch (const std::exception& e) {
    DE(fmt::sprintf("DEA formatting error s=\"%s\" exception=%s", format, e.what()));
    return;
  }
  DE(line);
}

template <typename... Args>
void DLA(const char* format, const Args&... args) {
  std::string line;
  try {
    line = fmt::sprintf(format, args...);
  } catch (const std::exception& e) {
    DL(fmt::sprintf("DLA formatting error s=\"%s\" exception=%s", format, e.what()));
    return;
  }
  DL(line);
}
