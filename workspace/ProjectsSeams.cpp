#include "workspace/ProjectsSeams.h"

#include "ui/forms/SeamRecorder.h"
#include "workspace/FSearchBookmark.h"
#include "workspace/SearchNetwork.h"

bool IProjectsServices::Offers(TService service) const {
  return service == TService::SearchDialog || service == TService::NewProjectWizard;
}

bool IProjectsServices::EditSearchSettings(QWidget* owner, TBrowserClient& client, std::string& settings) {
  return TSearchBookmarkForm::Edit(client, owner, settings);
}

std::unique_ptr<IDriveSearch> IProjectsServices::NewDriveSearch(THooks& hub, int maxItems) {
  auto search = std::make_unique<TSearchNetwork>(hub);
  search->MaxItems = maxItems;
  return search;
}

bool IProjectsServices::EditExport(QWidget*, int32_t, TExportAnswers&) {
  seam::Reached("ExportForm");
  return false;
}

void IProjectsServices::ExportProjectToEmail(int32_t, uint32_t, double, const std::string&) {
  seam::Reached("ExportProjectToEmail");
}

void IProjectsServices::ExportProjectToFile(int32_t, uint32_t, const std::string&, double, const std::string&) {
  seam::Reached("ExportProjectToFile");
}

void IProjectsServices::DownloadAndView(int32_t, const TEnumResource&, int32_t, int32_t) {
  seam::Reached("DownloadAndView");
}

void IProjectsServices::DownloadToFile(int32_t, const TEnumResource&, const std::string&) {
  seam::Reached("DownloadToFile");
}

ILinkChecker* IProjectsServices::LinkChecker() {
  seam::Reached("CheckLinks");
  return nullptr;
}

namespace projects_seams {

IProjectsServices* gInstalledProjectsServices = nullptr;

}  // namespace projects_seams

using namespace projects_seams;

IProjectsServices& ProjectsServices() {
  static IProjectsServices placeholders;
  return gInstalledProjectsServices ? *gInstalledProjectsServices : placeholders;
}

void SetProjectsServices(IProjectsServices* services) { gInstalledProjectsServices = services; }

namespace seam {

std::vector<TImportFileRequest>& RecordedImportFiles() {
  static std::vector<TImportFileRequest> recorded;
  return recorded;
}

void ImportProjectFile(const TImportFileRequest& request) {
  RecordedImportFiles().push_back(request);
  Reached("ImportProjectFile");
}

}  // namespace seam
