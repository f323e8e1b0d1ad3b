// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::FolderDelete(int32_t, uint8_t) {}
void TBrowserSClient::UserCommandSend(const std::string&) {}
void TBrowserSClient::ChatEnum(uint32_t, int32_t, double) {}
void TBrowserSClient::ChatClear(int32_t, const std::string&, int32_t) {}
void TBrowserSClient::ForumPostEnum(uint32_t, int32_t, double, int32_t, int32_t, int32_t) {}
void TBrowserSClient::ForumPostUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ForumPostDelete(int32_t, const std::string&, int32_t) {}
void TBrowserSClient::NoticeBoardUpdate(const std::string&) {}
