// The "qdlshare" URL namespace: a URL names a place in the server's shared
// folder ("qdlshare:/docs/a.txt"); its answer is the folder page, the file's
// bytes as they arrive, an entry's icon ("name?pic:ID,INDEX") or the error
// page of a refusal. The requests go through the client's shared-files
// service (rpc/SharedFiles.h); the client never resolves paths itself.
//
// A request fails at once when no client is connected. "NOT FOUND" (an
// unknown picture, an answer with nothing in it) fails it as not found.
// When the engine drops the request (the tab closed) the server is told to
// stop sending.
#pragma once

#include <memory>
#include <string>

#include "web/host/BrowserHost.h"

inline constexpr const char* kShareScheme = "qdlshare";

// The starter the browser view registers for the namespace.
void StartShareRequest(std::shared_ptr<ISchemeRequest> request);

// The share's path of a URL of the namespace: without "qdlshare:" and
// without a trailing backslash, still percent-encoded.
std::string SharePathOfUrl(const std::string& url);

// Protocol objects still waiting for their answer.
size_t RunningShareRequests();
