/*
 * Writes the usage text, checks that the switch "u" names a file, and turns the set-up's outcome
 * into output lines and an exit status.
 */
#include "app/CommandLineUse.h"

#include <string>

#include "core/OCmdLine.h"
#include "core/TextUtils.h"
#include "server/OAutoSetup.h"

void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: corvallumen [-l] [-ports=LIST] [FILE...]\n"
      "       corvallumen -u=SETUP.INI [-l]\n"
      "  -l            write a detailed trace log (corvallumendebug.txt in the data folder)\n"
      "  -ports=LIST   ports of the built-in project server, e.g. 5423 or 127.0.0.1:5423;5424\n"
      "  -u=FILE       set up the project database from an INI file without any window;\n"
      "                the report goes beside it (setup.ini -> setup.txt); exit status 0\n"
      "                only when every entry was done\n"
      "  FILE          documents to open, export files to import\n"
      "The data folder is $CORVALLUMEN_HOME, else the per-user XDG data folder.\n",
      to);
}

// Without the switch the answer is true, so an ordinary start passes; a value of blanks is trimmed
// to nothing and refused.
bool AutoSetupFileGiven() {
  std::string file;
  return !CmdLine().FindParam("u", 1, file) || !Trim(file).empty();
}

int ReportAutoSetup(const std::optional<TAutoSetupOutcome>& outcome) {
  if (!outcome) {
    std::fputs("AutoSetup did not run\n", stdout);
    return kExitFailed;
  }
  // A report that could not be written is only mentioned here; the exit status depends on
  // Succeeded alone.
  std::printf("AutoSetup report: %s%s\n", outcome->ReportPath.c_str(),
              outcome->ReportWritten ? "" : " (could not be written)");
  std::printf("%s\n", outcome->SummaryLine.c_str());
  // Output to a pipe or file is buffered, so it is pushed out before the program goes on to its
  // end.
  std::fflush(stdout);
  return outcome->Succeeded ? 0 : kExitFailed;
}
