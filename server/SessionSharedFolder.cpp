// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::SharedFileRequest(uint32_t, const std::string&, int32_t) {}
