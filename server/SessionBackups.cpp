// Placeholder bodies: these operations accept the request and do nothing
// until their work is written here.
#include "server/OBrowserSClient.h"

void TBrowserSClient::BackupNow() {}
void TBrowserSClient::BackupConfigUpdate(const std::string&) {}
void TBrowserSClient::BackupRestore(int32_t) {}
void TBrowserSClient::BackupEnum(uint32_t) {}
void TBrowserSClient::BackupDelete(int32_t) {}
