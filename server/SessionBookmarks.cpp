// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::BookmarkUpdate(int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::BookmarkProps(int32_t, const std::string&, const std::string&, const std::string&) {}
void TBrowserSClient::BookmarkAdd(int32_t, const std::string&) {}
void TBrowserSClient::BookmarkDeletePend(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::BookmarkAddBlock(int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::BookmarkEnum(uint32_t, int32_t, double, uint8_t, int32_t, int32_t) {}
void TBrowserSClient::BookmarkChangeCategory(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::BookmarkTransfer(int32_t, int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::BookmarkGetByUrl(uint32_t, int32_t, const std::string&) {}
void TBrowserSClient::UserAlarmSettings(const std::string&) {}
void TBrowserSClient::UserSnippetSettings(const std::string&) {}
