// Operations whose work comes with later parts of the server: until then
// they accept the request and do nothing.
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
void TBrowserSClient::BookmarkVerify(int32_t, int32_t, const void*) {}
void TBrowserSClient::BookmarkSetFlags(int32_t, int32_t, const void*) {}
void TBrowserSClient::FolderDelete(int32_t, uint8_t) {}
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
void TBrowserSClient::UserAlarmSettings(const std::string&) {}
void TBrowserSClient::UserSnippetSettings(const std::string&) {}
void TBrowserSClient::UserCommandSend(const std::string&) {}
void TBrowserSClient::UserProjectStatsGet(const std::string&, int32_t, uint32_t) {}
void TBrowserSClient::UserPersonalTimeGet(const std::string&, uint32_t) {}
void TBrowserSClient::UserActiveTimeUpdate(int32_t, int32_t, double, double) {}
void TBrowserSClient::ExportProject(uint32_t, int32_t, double, uint16_t, const std::string&, const std::string&, const std::string&, const std::string&) {}
void TBrowserSClient::ImportProject(uint32_t, int32_t, const std::string&, const std::string&, const std::string&, const std::string&, uint16_t, const std::string&, const std::string&) {}
void TBrowserSClient::BackupNow() {}
void TBrowserSClient::SnippetUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::SnippetChangeCategory(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::SnippetTransfer(int32_t, int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::SnippetEnum(uint32_t, int32_t, double, int32_t, int32_t, int32_t) {}
void TBrowserSClient::SnippetDelete(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::SnippetAddBlock(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::UrlDeletePend(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::ChatEnum(uint32_t, int32_t, double) {}
void TBrowserSClient::ChatClear(int32_t, const std::string&, int32_t) {}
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
void TBrowserSClient::ToursEnum(uint32_t, int32_t, int32_t) {}
void TBrowserSClient::ToursUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursDelete(int32_t, const std::string&, uint8_t) {}
void TBrowserSClient::ToursUpdateSite(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursDeleteSite(int32_t, int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ToursMoveSite(int32_t, int32_t, const std::string&, const std::string&, int32_t) {}
void TBrowserSClient::BriefcaseDelete(int32_t) {}
void TBrowserSClient::BackupConfigUpdate(const std::string&) {}
void TBrowserSClient::ForumPostEnum(uint32_t, int32_t, double, int32_t, int32_t, int32_t) {}
void TBrowserSClient::ForumPostUpdate(int32_t, const std::string&, const std::string&) {}
void TBrowserSClient::ForumPostDelete(int32_t, const std::string&, int32_t) {}
void TBrowserSClient::BackupRestore(int32_t) {}
void TBrowserSClient::BackupEnum(uint32_t) {}
void TBrowserSClient::BackupDelete(int32_t) {}
void TBrowserSClient::NoticeBoardUpdate(const std::string&) {}
void TBrowserSClient::BookmarkDeleteDateRange(int32_t, double, double) {}
int32_t TBrowserSClient::ResourcePutCommit(uint32_t, int32_t, const std::string&, const std::string&, int32_t, TStream&) { return 0; }
void TBrowserSClient::SharedFileRequest(uint32_t, const std::string&, int32_t) {}
