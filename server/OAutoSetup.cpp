// The automatic set-up's entry, its two passes and the report file.
#include "server/OAutoSetup.h"

#include <unistd.h>

#include <cerrno>
#include <fmt/printf.h>
#include <fstream>

#include "core/OCmdLine.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "server/IniFile.h"
#include "server/OBrowserServer.h"

namespace {

// Gives "." when the folder cannot be read (deleted, or a path longer than the buffer), so names
// joined to it still resolve relative to the process's folder.
std::string CurrentFolder() {
  std::string folder(4096, '\0');
  if (!::getcwd(folder.data(), folder.size())) return ".";
  // getcwd writes a NUL-terminated name into the 4096-byte string; without this cut the leftover
  // NULs would sit between the folder and any name joined to it.
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  return folder;
}

// "05Mar2025 09:07": the report's date, in local time; month names in
// English whatever the locale, so reports read the same everywhere.
std::string ReportDate(double local) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  TDateFields d = DecodeDateTime(local);
  // A month outside 1 to 12 falls back to January, which keeps the table index within 0 to 11.
  int month = d.Month >= 1 && d.Month <= 12 ? d.Month : 1;
  return fmt::sprintf("%02d%s%04d %02d:%02d", d.Day, kMonths[month - 1], d.Year, d.Hour, d.Minute);
}

// "AutoSetup Completed\r\n\r\n2 workgroup(s) created\r\n\r\n..." as
// "AutoSetup Completed: 2 workgroup(s) created, ...".
std::string JoinedParagraphs(const std::string& text) {
  std::string line;
  size_t start = 0, count = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // The "\r\n\r\n" between paragraphs yields empty pieces; skipping them keeps count at the
    // number of real paragraphs, which picks the separator: none, then ": ", then ", ".
    if (end > start) {
      line += (count == 0 ? "" : count == 1 ? ": " : ", ") + text.substr(start, end - start);
      ++count;
    }
    start = end + 1;
  }
  return line;
}

// The first error line, and how many more the report holds.
std::string FirstErrors(const std::vector<std::string>& errors) {
  if (errors.empty()) return "no error recorded";
  if (errors.size() == 1) return errors.front();
  // Three errors give the first line followed by "(and 2 more in the report)".
  return fmt::sprintf("%s (and %d more in the report)", errors.front(), static_cast<int>(errors.size()) - 1);
}

}  // namespace

std::optional<TAutoSetupOutcome> RunAutoSetup() {
  std::string file;
  // An empty optional means that no set-up was asked for, which the caller can tell from a set-up
  // that failed.
  if (!CmdLine().FindParam("u", 1, file)) return std::nullopt;
  DSA("RunAutoSetup file=%s", file);
  TAutoSetup setup;
  setup.SetFileName(file);
  std::string report, summaryLine;
  bool succeeded = false;
  if (!setup.FileFound()) {
    report = setup.ErrorText();
    summaryLine = "AutoSetup not run: " + FirstErrors(setup.Errors());
  } else if (!setup.Check()) {
    report = "Unable to process file due to the following errors:\r\n\r\n" + setup.ErrorText();
    summaryLine = "AutoSetup not run, unable to process file: " + FirstErrors(setup.Errors());
  } else {
    // Run's result is settled before ApplyConfig is called, so the error list is consulted too: a
    // line added that late must still deny success.
    succeeded = setup.Run() && setup.Errors().empty();
    report = setup.Summary();
    summaryLine = JoinedParagraphs(setup.Summary());
    if (!setup.Errors().empty()) {
      report += "\r\n\r\nThe following errors were encountered:\r\n\r\n" + setup.ErrorText();
      summaryLine += "; with errors: " + FirstErrors(setup.Errors());
    }
  }
  TAutoSetupOutcome outcome;
  outcome.ReportPath = setup.ReportFileName();
  outcome.ReportWritten = !report.empty() && setup.WriteReport(report);
  // A set-up whose report could not be written counts as failed, even if every entry was created.
  outcome.Succeeded = succeeded && outcome.ReportWritten;
  outcome.SummaryLine = summaryLine.empty() ? "AutoSetup failed" : summaryLine;
  return outcome;
}

// Constructor and destructor are defined here because the header only forward-declares TIniFile
// and TBrowserServer, and the unique_ptr members need the complete types to delete them.
TAutoSetup::TAutoSetup() = default;
TAutoSetup::~TAutoSetup() = default;  // a pass left by an exception stops its server here

void TAutoSetup::SetFileName(const std::string& name) {
  fSummary.clear();
  fErrors.clear();
  // An empty name stays empty instead of becoming the bare folder, so that FileFound can ask for a
  // file.
  if (name.empty() || name.find('/') != std::string::npos) fFileName = name;
  else fFileName = JoinPath(CurrentFolder(), name);
}

std::string TAutoSetup::ReportFileName() const {
  if (fFileName.empty()) return JoinPath(CurrentFolder(), "autosetup.txt");
  std::string report = ChangeFileExt(fFileName, ".txt");
  return report == fFileName ? fFileName + ".txt" : report;
}

bool TAutoSetup::FileFound() {
  if (fFileName.empty()) {
    AddError(autosetup::kSpecifyFile);
    return false;
  }
  if (!FileExists(fFileName)) {
    AddError(fmt::sprintf(autosetup::kFileNotFound, fFileName));
    return false;
  }
  return true;
}

// Pass and Process read fCheckOnly to tell the two passes apart; it is set only for the length of
// this call.
bool TAutoSetup::Check() {
  fCheckOnly = true;
  bool ok = Pass();
  fCheckOnly = false;
  return ok;
}

bool TAutoSetup::Run() {
  fCheckOnly = false;
  return Pass();
}

bool TAutoSetup::Pass() {
  if (TraceOn) DSA("TAutoSetup.Pass(checkonly=%s)", BoolText[fCheckOnly]);
  // Cleared for each pass, so a request from an earlier one cannot delete the file.
  fDeleteIni = false;
  if (!FileFound()) return false;
  fServer = std::make_unique<TBrowserServer>();
  if (!fServer->Start(true)) {
    AddError(LastErr().Text);
    fServer.reset();
    return false;
  }
  // The server's own start-up work was queued first and runs before this.
  int32_t result = 1;
  bool finished = false;
  // The closure writes to locals of this function, so the call has to wait for it. If Process
  // throws, finished stays false and result stays 1, which makes the pass fail.
  fServer->CallInThread(0, true, [this, &result, &finished](void*, int32_t) {
    result = Process();
    finished = true;
    return result;
  }, this);
  if (!finished) AddLastError();  // never ran, or raised: the call's error says which
  fIni.reset();
  // The INI file goes only after a real pass that completed every entry; a failed unlink is traced
  // and leaves the result as it is.
  if (result == 0 && !fCheckOnly && fDeleteIni) {
    if (::unlink(fFileName.c_str()) != 0) {
      std::string why;
      SysErrorText(errno, why);
      DSA("TAutoSetup could not delete %s (%s)", fFileName, why);
    }
  }
  fServer->Stop();
  fServer.reset();
  if (TraceOn) DSA("TAutoSetup.Pass=%s", BoolText[result == 0]);
  return result == 0;
}

int32_t TAutoSetup::Process() {
  fIni = std::make_unique<TIniFile>();
  if (!fIni->LoadFromFile(fFileName)) {
    AddError(fmt::sprintf(autosetup::kCannotOpen, fFileName, LastErr().Text));
    return 1;
  }
  // The administrator is checked first, and a failure there skips the config. Either one leaves
  // its reason in the thread's last error, which becomes the report line.
  if (!CheckAdmin() || !ReadConfig("config")) {
    AddLastError();
    return 1;
  }
  CollectSections();
  // A file with only [admin] and [config] ends here, before its configuration is applied.
  if (fUserSections.empty() && fWorkgroupSections.empty() && fFolderSections.empty()) {
    AddError(autosetup::kNoEntries);
    return 1;
  }
  fAdminFailed = false;
  // Assigned rather than appended, so the real pass replaces the check pass's text.
  fSummary = "AutoSetup Completed";
  // Workgroups come before users, who may name them, and folders come last because their rights
  // refer to both.
  int groups = ProcessWorkgroups();
  fSummary += fmt::sprintf("\r\n\r\n%d workgroup(s) created", groups);
  int users = ProcessUsers();
  fSummary += fmt::sprintf("\r\n\r\n%d user(s) created", users);
  int folders = ProcessFolders();
  fSummary += fmt::sprintf("\r\n\r\n%d folder(s) created", folders);
  // A database left without its administrator is not a finished set-up:
  // the INI file (the only record of the password) must stay.
  bool allDone = groups == static_cast<int>(fWorkgroupSections.size()) &&
                 users == static_cast<int>(fUserSections.size()) &&
                 folders == static_cast<int>(fFolderSections.size()) && !fAdminFailed;
  // Applied in the real pass even when some entries failed.
  if (fConfigPresent && !fCheckOnly) ApplyConfig();
  return allDone ? 0 : 1;
}

bool TAutoSetup::Fail(uint16_t code, const std::string& text) {
  SetLastErr(code, 0, text);
  return false;
}

void TAutoSetup::AddLastError() { AddError(fmt::sprintf("Error %d: %s", LastErr().Code, LastErr().Text)); }

std::string TAutoSetup::ErrorText() const {
  std::string text;
  for (const std::string& line : fErrors) text += line + "\r\n";
  return text;
}

bool TAutoSetup::WriteReport(const std::string& text) {
  const std::string path = ReportFileName();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << "AutoSetup Report - " << ReportDate(UTCToLocal(NowUTC())) << "\r\n\r\n" << text;
  out.close();
  // Tested after close, because buffered text may reach the disk only then; a full disk or a
  // failed open both show up here.
  if (!out) {
    DSA("TAutoSetup could not write the report %s", path);
    return false;
  }
  return true;
}
