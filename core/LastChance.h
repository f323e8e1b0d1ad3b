// The last-chance handler: whatever no other handler caught ends the process
// here, after one line in the trace log.
//
// It covers exceptions that escape to std::terminate and the fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). It never shows a message box:
// a signal handler may do nothing that is not async-signal-safe, so the line
// is formatted by hand and written with write(2) through a descriptor opened
// on the trace log beforehand. The process then dies of the same signal (the
// terminate path of SIGABRT), so the system's default handling - exit status,
// core dump - still happens. Nothing resumes at the faulting instruction.
#pragma once

#include <string>

// Installs the handlers; call after the trace log is open. `tracePath` is the
// log's path (TraceLogPath() in the program). Later calls replace the path.
void InstallLastChanceFilter(const std::string& tracePath);

// The fatal-signal handler itself.
void LastChanceFilter(int signal);
