// Blocked URLs: stored, marked, restored and deleted. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::BanUrlUpdate(int32_t, const std::string&) {}
void TBrowserSClient::BanUrlDelete(int32_t, int32_t, uint8_t, const std::string&) {}
void TBrowserSClient::BanUrlAddBlock(int32_t, const std::string&) {}
