// Saving every document of a host: one "html" call per frame, joined when
// the last answers. A frame whose document changes meanwhile never answers,
// and then the whole save never reports (as every frame call whose document
// went).
#pragma once

#include "web/host/BrowserHost.h"

void GatherDocuments(IBrowserHost& host, std::function<void(bool ok, const IBrowserHost::TSavedDocuments&)> done);
