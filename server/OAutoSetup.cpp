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

std::string CurrentFolder() {
  std::string folder(4096, '\0');
  if (!::getcwd(folder.data(), folder.size())) return ".";
  folder.resize(std::char_traits<char>::length(folder.c_str()));
  return folder;
}

// "05Mar2025 09:07": the report's date, in local time; month names in
// English whatever the locale, so reports read the same everywhere.
std::string ReportDate(double local) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  TDateFields d = DecodeDateTime(local);
  int month = d.Month >= 1 && d.Month <= 12 ? d.Month : 1;
  return fmt::sprintf("%02d%s%04d %02d:%02d", d.Day, kMonths[month - 1], d.Year, d.Hour, d.Minute);
}

}  // namespace

void RunAutoSetup() {
  std::string file;
  if (!CmdLine().FindParam("u", 1, file)) return;
  DSA("RunAutoSetup file=%s", file);
  TAutoSetup setup;
  setup.SetFileName(file);
  std::string report;
  if (!setup.FileFound()) {
    report = setup.ErrorText();
  } else if (!setup.Check()) {
    report = "Unable to process file due to the following errors:\r\n\r\n" + setup.ErrorText();
  } else {
    setup.Run();
    report = setup.Summary();
    if (!setup.Errors().empty())
      report += "\r\n\r\nThe following errors were encountered:\r\n\r\n" + setup.ErrorText();
  }
  if (!report.empty()) setup.WriteReport(report);
}

TAutoSetup::TAutoSetup() = default;
TAutoSetup::~TAutoSetup() = default;  // a pass left by an exception stops its server here

void TAutoSetup::SetFileName(const std::string& name) {
  fSummary.clear();
  fErrors.clear();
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
  fServer->CallInThread(0, true, [this, &result, &finished](void*, int32_t) {
    result = Process();
    finished = true;
    return result;
  }, this);
  if (!finished) AddLastError();  // never ran, or raised: the call's error says which
  fIni.reset();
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
  if (!CheckAdmin() || !ReadConfig("config")) {
    AddLastError();
    return 1;
  }
  CollectSections();
  if (fUserSections.empty() && fWorkgroupSections.empty() && fFolderSections.empty()) {
    AddError(autosetup::kNoEntries);
    return 1;
  }
  fAdminFailed = false;
  fSummary = "AutoSetup Completed";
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
  if (!out) {
    DSA("TAutoSetup could not write the report %s", path);
    return false;
  }
  return true;
}
