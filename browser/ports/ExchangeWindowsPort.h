// The main window's side of project exchange: "Export Project..." (the
// export dialog again and again until an export starts or the user
// cancels) and "View Briefcase..." (the one briefcase window of a logon,
// made on first use with the main window as owner, freed at log-off or
// when the main window closes). It remembers the folder of the last file
// export of the logon. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

class IExportJobs;
class TBriefcaseForm;
class IMainWindow;

class TExchangeWindowsPort {
 public:
  explicit TExchangeWindowsPort(IMainWindow& window);
  ~TExchangeWindowsPort();

  // "miProjectExportClick" and "miProjectViewBriefcaseClick"; false for another name.
  bool Command(const std::string& handler);
  void ExportProject();
  // Something runs the exports of the logon's client.
  bool ExportRuns() const;
  // Makes the window when there is none (and a logon to show), shows it and
  // brings it to the front. Null when it cannot be made.
  TBriefcaseForm* ShowBriefcase();
  TBriefcaseForm* Briefcase() const;
  const std::string& ExportFolder() const { return fExportFolder; }
  // Log-off and closing: the briefcase window goes, the folder is forgotten.
  void Release();

 private:
  IMainWindow& fWindow;
  QPointer<TBriefcaseForm> fBriefcase;
  std::unique_ptr<IExportJobs> fBriefcaseJobs;  // the briefcase window's
  std::string fExportFolder;
};
