/*
 * Answers questions about a client's resource downloads and starts new ones through its edit
 * manager. The other functions here get the manager from ResourceJobs and take null as no
 * downloads, no local copy or nothing to do, so a null client may be passed.
 */
#include "browser/services/ResourceJobs.h"

#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SessionRecords.h"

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
  // The job is a second lookup by the same two ids, so it is tested again before its path is read.
  const TEditResource* job = jobs->FindJob(resource.Id, projectId);
  return job ? job->LocalCopy : std::string();
}

void DownloadResourceCopy(TBrowserClient* client, int32_t projectId, const TEnumResource& resource) {
  TEditResourcesManager* jobs = ResourceJobs(client);
  if (!jobs) return;
  // Asked for after a question: the record is taken as the list has it now.
  const TEnumResources2* list = client->SessionOpen() ? client->Resources.Peek(projectId) : nullptr;
  // Null for a closed session, a project without a list or an id no longer in it; each of these
  // ends in TellGone.
  const TEnumResource* current = list ? list->FindById(resource.Id, 0) : nullptr;
  if (!current) return TellGone(TSessionMark(*client), resource.Description);
  jobs->DownloadAndMsg(projectId, current, ejfDeleteLocalCopy);
}
