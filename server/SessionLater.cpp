// Operations whose work comes with later parts of the server: until then
// they accept the request and do nothing.
#include "server/OBrowserSClient.h"

void TBrowserSClient::FolderDelete(int32_t, uint8_t) {}
void TBrowserSClient::UserCommandSend(const std::string&) {}
void TBrowserSClient::ExportProject(uint32_t, int32_t, double, uint16_t, const std::string&, const std::string&, const std::string&, const std::string&) {}
void TBrowserSClient::ImportProject(uint32_t, int32_t, const std::string&, const std::string&, const std::string&, const std::string&, uint16_t, const std::string&, const std::string&) {}
void TBrowserSClient::BackupNow() {}
void TBrowserSClient::ChatEnum(uint32_t, int32_t, double) {}
void TBrowserSClient::ChatClear(int32_t, const std::string&, int32_t) {}
void TBrowserSClient::BriefcaseDelete(int32_t) {}
void TBrowserSClient::BackupConfigUpdate(const std::string&) {}
void TBrowserSClient::ForumPostEnum(uint32_t, int32_t, double, int32_t, int32_t, int32_t) {}
void TBrowserSClient::ForumPostUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ForumPostDelete(int32_t, const std::string&, int32_t) {}
void TBrowserSClient::BackupRestore(int32_t) {}
void TBrowserSClient::BackupEnum(uint32_t) {}
void TBrowserSClient::BackupDelete(int32_t) {}
void TBrowserSClient::NoticeBoardUpdate(const std::string&) {}
