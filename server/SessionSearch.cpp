// Searching projects. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::Search(uint32_t, int32_t, const std::string&) {}
