// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::ResourceGet(uint32_t, int32_t, int32_t, uint8_t) {}
void TBrowserSClient::ResourcePut(uint32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::ResourceLock(int32_t, int32_t, uint8_t) {}
void TBrowserSClient::ResourceAddBlock(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ResourceChangeCategory(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ResourceTransfer(int32_t, int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::ResourceEnum(uint32_t, int32_t, double, uint8_t, int32_t, int32_t) {}
void TBrowserSClient::ResourceDeletePend(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::ResourceUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ResourceClone(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, uint32_t) {}
int32_t TBrowserSClient::ResourcePutCommit(uint32_t, int32_t, const std::string&, const std::string&, int32_t, TStream&) { return 0; }
