// Navigation history: visits recorded, deleted and listed; the blocked-URL list. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::UrlEnum(uint32_t, int32_t, double, uint8_t, int32_t, int32_t) {}
void TBrowserSClient::AddUrls(int32_t, const std::string&) {}
void TBrowserSClient::DeleteUrls(int32_t, double, double, const std::string&) {}
void TBrowserSClient::BanUrlEnum(uint32_t, int32_t, double, uint8_t, int32_t, int32_t) {}
