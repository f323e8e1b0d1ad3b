#include "rpc/ClientServices.h"

#include <algorithm>

#include "core/HookIds.h"
#include "rpc/BrowserClientIntf.h"

bool TClientService::Takes(int32_t code) const {
  return std::find(fChannels.begin(), fChannels.end(), code & 0xFF) != fChannels.end();
}

TEditResources::TEditResources() : TClientService({chResourceDownload, chResourceUpload}) {}

std::unique_ptr<TResourceIcon> TEditResources::ResourceIcon(const TEnumResource&) const {
  return std::make_unique<TResourceIcon>();
}

TExportProjects::TExportProjects() : TClientService({chExportJob, chImportJob}) {}
