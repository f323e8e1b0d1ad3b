// Projects and folders: creation, filing and the project document. (work in progress: empty bodies accept and do nothing).
#include "server/OBrowserSClient.h"

void TBrowserSClient::ProjectCreate(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, int32_t, int32_t, const std::string&) {}
void TBrowserSClient::FolderUpdate(const std::string&, int32_t, uint32_t) {}
void TBrowserSClient::ProjectPageCreate(int32_t, uint32_t) {}
void TBrowserSClient::ProjectPageDelete(int32_t, int32_t) {}
