// The window's way to the client's resource edit manager
// (documents/exchange/OEditResource.h): downloads of resources for viewing,
// editing, saving into a file and mailing.
#pragma once

class TBrowserClient;
class TEditResourcesManager;

// The manager of the client; null without a client or a manager.
TEditResourcesManager* ResourceJobs(TBrowserClient* client);
// A resource download runs (a job still receiving its bytes).
bool ResourceDownloadsRunning(TBrowserClient* client);
