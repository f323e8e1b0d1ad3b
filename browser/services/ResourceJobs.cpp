#include "browser/services/ResourceJobs.h"

#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"

TEditResourcesManager* ResourceJobs(TBrowserClient* client) {
  return client ? TEditResourcesManager::Of(*client) : nullptr;
}

bool ResourceDownloadsRunning(TBrowserClient* client) {
  const TEditResourcesManager* jobs = ResourceJobs(client);
  return jobs && jobs->HasDownloads();
}

std::string ResourceLocalCopy(TBrowserClient* client, int32_t projectId, const TEnumResource& resource) {
  const TEditResourcesManager* jobs = ResourceJobs(client);
  if (!jobs || !jobs->HasLocalCopy(resource.Id, projectId)) return {};
  const TEditResource* job = jobs->FindJob(resource.Id, projectId);
  return job ? job->LocalCopy : std::string();
}

void DownloadResourceCopy(TBrowserClient* client, int32_t projectId, const TEnumResource& resource) {
  if (TEditResourcesManager* jobs = ResourceJobs(client)) jobs->DownloadAndMsg(projectId, &resource, ejfDeleteLocalCopy);
}
