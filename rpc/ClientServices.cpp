#include "rpc/ClientServices.h"

#include <algorithm>
#include <utility>

#include "core/HookIds.h"
#include "rpc/BrowserClientIntf.h"

bool TClientService::Takes(int32_t code) const {
  return std::find(fChannels.begin(), fChannels.end(), code & 0xFF) != fChannels.end();
}

TEditResources::TEditResources() : TClientService({chResourceDownload, chResourceUpload}) {}

std::unique_ptr<TResourceIcon> TEditResources::ResourceIcon(const TEnumResource&) const {
  return std::make_unique<TResourceIcon>();
}

namespace client_services {

TExportProjects::TFactory& ExportJobsFactory() {
  static TExportProjects::TFactory factory;
  return factory;
}

}  // namespace client_services

TExportProjects::TExportProjects(TBrowserClient& client)
    : TClientService({chExportJob, chImportJob}), fClient(client) {}

TExportProjects::~TExportProjects() = default;

void TExportProjects::SetFactory(TFactory factory) { client_services::ExportJobsFactory() = std::move(factory); }

IExportProjectJobs* TExportProjects::Jobs() {
  if (!fJobs && client_services::ExportJobsFactory()) fJobs = client_services::ExportJobsFactory()(fClient);
  return fJobs.get();
}

void TExportProjects::Receive(int32_t code, int32_t value, const std::string& text) {
  // Replies only ever answer a job, so a client without jobs has nothing to do.
  if (fJobs) fJobs->Receive(code, value, text);
}
