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
