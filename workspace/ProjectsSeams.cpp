/*
 * Forwards the projects window's requests to the dialogs and jobs that carry them out. The base
 * class IProjectsServices is itself the working implementation, and a derived one can override
 * single calls. Two global pointers hold the installed link checker and services; neither is owned
 * or locked, so both belong to the GUI thread and must be withdrawn or replaced before their
 * objects die.
 */
#include "workspace/ProjectsSeams.h"

#include "documents/exchange/OEditResource.h"
#include "documents/exchange/OExportProject.h"
#include "workspace/ExportAnswersDialog.h"
#include "ui/forms/SeamRecorder.h"
#include "workspace/FSearchBookmark.h"
#include "workspace/SearchNetwork.h"

namespace projects_seams {

ILinkChecker* gInstalledLinkChecker = nullptr;

}  // namespace projects_seams

bool IProjectsServices::EditSearchSettings(QWidget* owner, TBrowserClient& client, std::string& settings) {
  return TSearchBookmarkForm::Edit(client, owner, settings);
}

// The limit is set before the search is handed out. The search is not started here: the caller
// owns it and calls Start.
std::unique_ptr<IDriveSearch> IProjectsServices::NewDriveSearch(THooks& hub, int maxItems) {
  auto search = std::make_unique<TSearchNetwork>(hub);
  search->MaxItems = maxItems;
  return search;
}

bool IProjectsServices::EditExport(QWidget* owner, TBrowserClient& client, int32_t projectId,
                                   const std::string& smtpServer, TExportAnswers& answers) {
  return AskExportAnswers(owner, client, projectId, smtpServer, answers);
}

// False covers both a client without export jobs and a job that did not start; the short circuit
// keeps a null pointer from being used.
bool IProjectsServices::ExportProjectToEmail(TBrowserClient& client, int32_t projectId, uint32_t flags,
                                             double lastModified, const std::string& password) {
  TExportProjectJobs* jobs = ExportProjectJobs(client);
  return jobs && jobs->ExportProjectToEmail(projectId, flags, lastModified, password);
}

bool IProjectsServices::ExportProjectToFile(TBrowserClient& client, int32_t projectId, uint32_t flags,
                                            const std::string& fileName, double lastModified,
                                            const std::string& password) {
  TExportProjectJobs* jobs = ExportProjectJobs(client);
  return jobs && jobs->ExportProjectToFile(projectId, flags, fileName, lastModified, password);
}

bool IProjectsServices::ImportFile(TBrowserClient& client, const TImportFileRequest& request) {
  TExportProjectJobs* jobs = ExportProjectJobs(client);
  return jobs && jobs->ImportFile(request.ParentId, request.Title, request.Description, request.Path, request.Groups,
                                  request.Password, request.Flags, request.ImportUserName,
                                  request.ImportUserPassword);
}

// Without a resource manager for the client nothing happens, and the caller is not told.
void IProjectsServices::DownloadAndView(TBrowserClient& client, int32_t projectId, const TEnumResource& resource,
                                        int32_t mode, int32_t flags) {
  if (TEditResourcesManager* jobs = TEditResourcesManager::Of(client))
    jobs->DownloadAndView(projectId, &resource, mode, flags);
}

void IProjectsServices::DownloadToFile(TBrowserClient& client, int32_t projectId, const TEnumResource& resource,
                                       const std::string& fileName) {
  if (TEditResourcesManager* jobs = TEditResourcesManager::Of(client)) jobs->DownloadToFile(projectId, &resource, fileName);
}

ILinkChecker* IProjectsServices::LinkChecker() { return projects_seams::gInstalledLinkChecker; }

void InstallLinkChecker(ILinkChecker* checker) { projects_seams::gInstalledLinkChecker = checker; }

// The comparison protects a successor: if checker B was installed over A, A's late withdrawal
// leaves B in place.
void WithdrawLinkChecker(ILinkChecker* checker) {
  if (projects_seams::gInstalledLinkChecker == checker) projects_seams::gInstalledLinkChecker = nullptr;
}

namespace projects_seams {

IProjectsServices* gInstalledProjectsServices = nullptr;

}  // namespace projects_seams

using namespace projects_seams;

// The fallback is a plain base object, built on the first call and kept until the program ends.
// Fetch the reference anew for each use, because one held across SetProjectsServices still names
// the earlier services.
IProjectsServices& ProjectsServices() {
  static IProjectsServices placeholders;
  return gInstalledProjectsServices ? *gInstalledProjectsServices : placeholders;
}

void SetProjectsServices(IProjectsServices* services) { gInstalledProjectsServices = services; }
