// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::BookmarkVerify(int32_t, int32_t, const void*) {}
void TBrowserSClient::BookmarkSetFlags(int32_t, int32_t, const void*) {}
void TBrowserSClient::UserProjectStatsGet(const std::string&, int32_t, uint32_t) {}
void TBrowserSClient::UserPersonalTimeGet(const std::string&, uint32_t) {}
void TBrowserSClient::UserActiveTimeUpdate(int32_t, int32_t, double, double) {}
void TBrowserSClient::UrlDeletePend(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::ProjectRecalcStats(int32_t) {}
void TBrowserSClient::ProjectStatsGet(uint32_t, const std::string&) {}
void TBrowserSClient::UserStatsGet(uint32_t, const std::string&, double, double, double) {}
void TBrowserSClient::ProjectUserStatsGet(uint32_t, const std::string&, const std::string&) {}
void TBrowserSClient::SessionStatsGet(uint32_t, const std::string&, double, double, double) {}
void TBrowserSClient::ConnectionSetFlags(uint32_t, int32_t) {}
void TBrowserSClient::TodoEnum(uint32_t, int32_t) {}
void TBrowserSClient::TodoUpdate(int32_t, const std::string&) {}
void TBrowserSClient::TodoDelete(const std::string&, uint8_t) {}
void TBrowserSClient::TodoLastView(double) {}
void TBrowserSClient::BookmarkDeleteDateRange(int32_t, double, double) {}
