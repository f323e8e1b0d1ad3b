#include "rpc/ClientServices.h"

#include <algorithm>
#include <atomic>

#include "core/HookIds.h"
#include "rpc/BrowserClientIntf.h"

namespace {
std::atomic<TSharedFiles*> gSharedFiles{nullptr};
}  // namespace

bool TClientService::Takes(int32_t code) const {
  return std::find(fChannels.begin(), fChannels.end(), code & 0xFF) != fChannels.end();
}

TEditResources::TEditResources() : TClientService({chResourceDownload, chResourceUpload}) {}

std::unique_ptr<TResourceIcon> TEditResources::ResourceIcon(const TEnumResource&) const {
  return std::make_unique<TResourceIcon>();
}

TExportProjects::TExportProjects() : TClientService({chExportJob, chImportJob}) {}

TSharedFiles::TSharedFiles(IBrowserClient& client) : TClientService({chSharedFiles}), fClient(client) {}

void TSharedFiles::Request(uint32_t requestId, const std::string& path, int32_t flags) {
  fClient.SharedFileRequest(requestId, path, flags);
}

TSharedFiles* SharedFiles() { return gSharedFiles.load(); }

void PublishSharedFiles(TSharedFiles* files) { gSharedFiles.store(files); }
