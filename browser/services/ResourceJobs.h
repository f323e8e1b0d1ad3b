// The window's way to the client's resource edit manager
// (documents/exchange/OEditResource.h): downloads of resources for viewing,
// editing, saving into a file and mailing.
#pragma once

#include <cstdint>
#include <string>

class TBrowserClient;
class TEditResourcesManager;
struct TEnumResource;

// The manager of the client; null without a client or a manager.
TEditResourcesManager* ResourceJobs(TBrowserClient* client);
// A resource download runs (a job still receiving its bytes).
bool ResourceDownloadsRunning(TBrowserClient* client);

// Dragging a resource out of a tree: the full path of its local copy in the
// project (empty while there is none), and the download of one the user
// agreed to, which says so when it is there (the copy goes when the job ends).
// The download takes the record the project's list holds now, by the id of
// the one given; one deleted since, or a session that ended, is told instead.
std::string ResourceLocalCopy(TBrowserClient* client, int32_t projectId, const TEnumResource& resource);
void DownloadResourceCopy(TBrowserClient* client, int32_t projectId, const TEnumResource& resource);
