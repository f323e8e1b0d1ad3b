// The import request: an export file streamed from the client becomes a
// project of this server, or a journal file is replayed.
#include "server/OBrowserSClient.h"

void TBrowserSClient::ImportProject(uint32_t, int32_t, const std::string&, const std::string&, const std::string&, const std::string&, uint16_t, const std::string&, const std::string&) {}
