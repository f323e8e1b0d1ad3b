// What the program says about its own command line, and the automatic
// set-up's answer to whoever started it.
//
// The set-up runs unattended, usually from a script, so its outcome is the
// exit status (0 only when the report says every entry was done, else 1) and
// two lines on standard output: the report's path and its gist. A command
// line the program cannot use ends with the usage text and status 2 before
// anything touches the data folder.
#pragma once

#include <cstdio>
#include <optional>

struct TAutoSetupOutcome;

// Exit statuses besides 0.
inline constexpr int kExitFailed = 1;    // the set-up ran (or tried to) and did not succeed
inline constexpr int kExitBadUsage = 2;  // the command line was refused

void PrintUsage(std::FILE* to);
// False when the switch "u" is given without a file ("-u setup.ini" with a
// blank: the file would be taken for a document to open, and the set-up
// would write a report about nothing into the current folder).
bool AutoSetupFileGiven();
// Prints the report's path and summary line; the exit status.
int ReportAutoSetup(const std::optional<TAutoSetupOutcome>& outcome);
