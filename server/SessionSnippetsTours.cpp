// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::SnippetUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::SnippetChangeCategory(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::SnippetTransfer(int32_t, int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::SnippetEnum(uint32_t, int32_t, double, int32_t, int32_t, int32_t) {}
void TBrowserSClient::SnippetDelete(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::SnippetAddBlock(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursEnum(uint32_t, int32_t, int32_t) {}
void TBrowserSClient::ToursUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursDelete(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::ToursUpdateSite(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursDeleteSite(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursMoveSite(int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
