/*
 * Serves two menu commands: exporting the open project and showing the Briefcase window. An export
 * lasts for one call: the dialog and the client's export jobs are wrapped in two small adapters,
 * handed to miProjectExportClick, and gone when it returns. The Briefcase stays open after its
 * command, so its jobs are kept in a member beside it. Release takes both down and must cope with
 * a window that cannot be freed at once.
 */
#include "browser/ports/ExchangeWindowsPort.h"

#include "browser/ports/ExportLoop.h"
#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "core/OSettings.h"
#include "core/records/Permissions.h"
#include "documents/exchange/ExportJobs.h"
#include "documents/exchange/FBriefcase.h"
#include "documents/exchange/FExportProject.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/SeamRecorder.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr const char* kExportCommand = "miProjectExportClick";
constexpr const char* kBriefcaseCommand = "miProjectViewBriefcaseClick";

// The export dialog as the export command runs it, for the open project.
class TProjectExportDialog : public IExportDialog {
 public:
  // The session is marked here, before the dialog opens, so that Run can check against the session
  // the export began in. The name is copied because the project's record may be gone by the time
  // the user has to be told.
  TProjectExportDialog(TBrowserClient& client, int32_t projectId, const std::string& projectName,
                       const std::string& smtpServer)
      : fForm(client, DialogOwner()), fClient(client), fSession(client), fProjectId(projectId),
        fProjectName(projectName) {
    fForm.SmtpServer = smtpServer;
  }
  void Prepare(const std::string& exportFolder) override {
    fForm.ExportFolder = exportFolder;
    fForm.SetProject(fProjectId);
  }
  bool Run(TExportChoice& choice) override {
    if (RunModal(&fForm) != QDialog::Accepted) return false;
    // The project may have gone while the dialog was open: it is told, and
    // nothing is exported.
    if (!ProjectStandsOrTold(fSession, fClient, fProjectId, fProjectName)) return false;
    choice.IncludeResources = fForm.IncludeResources;
    choice.IncludeSnippets = fForm.IncludeSnippets;
    choice.Encrypt = fForm.Encrypt;
    choice.ProtectWithLogon = fForm.Protect;
    choice.BriefcaseUpdatesOnly = fForm.BriefcaseUpdatesOnly;
    choice.ToEmail = fForm.Destination == TExportForm::edEmail;
    // A password typed before encryption was switched off is not passed on.
    choice.Password = fForm.Encrypt ? fForm.Password : std::string();
    choice.FileName = fForm.FileName;
    return true;
  }

 private:
  TExportForm fForm;
  TBrowserClient& fClient;
  const TSessionMark fSession;
  int32_t fProjectId;
  std::string fProjectName;
};

// The open project's export handed to the client's jobs.
class TOpenProjectExporter : public IProjectExporter {
 public:
  TOpenProjectExporter(IExportJobs& jobs, int32_t projectId) : fJobs(jobs), fProjectId(projectId) {}
  bool ExportProjectToEmail(uint32_t flags, const std::string& password) override {
    return fJobs.ExportProjectToEmail(fProjectId, flags, 0, password, {}, {});
  }
  bool ExportProjectToFile(uint32_t flags, const std::string& password, const std::string& fileName) override {
    return fJobs.ExportProjectToFile(fProjectId, flags, fileName, 0, password, {}, {});
  }

 private:
  IExportJobs& fJobs;
  int32_t fProjectId;
};

}  // namespace

TExchangeWindowsPort::TExchangeWindowsPort(IMainWindow& window) : fWindow(window) {}

TExchangeWindowsPort::~TExchangeWindowsPort() { Release(); }

TBriefcaseForm* TExchangeWindowsPort::Briefcase() const { return fBriefcase.data(); }

// True means the name was recognised, not that anything opened: both commands can decline, for
// instance when nobody is logged on. False leaves the name to the caller.
bool TExchangeWindowsPort::Command(const std::string& handler) {
  if (handler == kExportCommand)
    ExportProject();
  else if (handler == kBriefcaseCommand)
    ShowBriefcase();
  else
    return false;
  return true;
}

bool TExchangeWindowsPort::ExportRuns() const {
  TBrowserClient* client = fWindow.Client();
  // The jobs made here are dropped at once; the call only finds out whether this assembly has any.
  return client && NewExportJobs(*client) != nullptr;
}

void TExchangeWindowsPort::ExportProject() {
  TBrowserClient* client = fWindow.Client();
  const int32_t projectId = fWindow.CurrentProjectId();
  if (!client || projectId == 0 || fWindow.Logic().ConnectionState() != kStateLoggedOn) return;
  std::unique_ptr<IExportJobs> jobs = NewExportJobs(*client);
  if (!jobs) {
    seam::Reached("ExportProjectJobs");  // an assembly without export jobs
    return;
  }
  // The folder may not be found. The name is then passed on empty, while the right is looked up by
  // id and does not depend on it.
  const TEnumFolder* node = client->Folders.FindById(projectId);
  // A missing right does not end the command here; the answer goes to miProjectExportClick as a
  // flag.
  const bool mayExport = client->Permissions.HasRight(client->GetUserId(), projectId, pcExport, prModify);
  TProjectExportDialog dialog(*client, projectId, node ? node->Name : std::string(), fWindow.Settings().SMTPServer);
  TOpenProjectExporter exporter(*jobs, projectId);
  miProjectExportClick(mayExport, node ? node->Name : std::string(), dialog, exporter, fExportFolder);
}

TBriefcaseForm* TExchangeWindowsPort::ShowBriefcase() {
  // A Briefcase that already exists is just brought forward; the checks below apply only to making
  // a new one.
  if (!fBriefcase) {
    TBrowserClient* client = fWindow.Client();
    if (!client || fWindow.Closing() || fWindow.Logic().ConnectionState() != kStateLoggedOn) return nullptr;
    // The form gets a plain pointer to the jobs, which may be null. The port keeps the ownership,
    // so the jobs must outlive the form.
    fBriefcaseJobs = NewExportJobs(*client);
    fBriefcase = new TBriefcaseForm(*client, fBriefcaseJobs.get(), &fWindow.Widget());
    fBriefcase->SmtpServer = [this] { return fWindow.Settings().SMTPServer; };
  }
  fBriefcase->show();
  fBriefcase->raise();
  fBriefcase->activateWindow();
  return fBriefcase;
}

void TExchangeWindowsPort::Release() {
  // A session can end under a box the Briefcase opened: the window is then
  // held until the loop ends, and its export jobs go with it.
  QPointer<TBriefcaseForm> form = fBriefcase;
  fBriefcase.clear();
  FreeWindow(form.data());
  // The local QPointer shows whether FreeWindow deleted the form at once. If so, it is null and
  // the reset below frees the jobs. If the form still lives, ownership moves to its destroyed
  // signal, and the reset finds nothing left. That signal comes from the QObject base destructor,
  // after the form's own destructor has run, so the form can use its jobs to the end.
  if (form)
    QObject::connect(form.data(), &QObject::destroyed, [jobs = fBriefcaseJobs.release()] { delete jobs; });
  fBriefcaseJobs.reset();
  fExportFolder.clear();
}
