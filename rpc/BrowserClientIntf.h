// IBrowserClient: the one list of remote operations of the client/server
// protocol. The client API (rpc/BrowserClient.h) implements each method by
// sending one request packet; the server's session implements it by doing
// the work. The server's dispatch stubs (rpc/ServerStubs.h) read a request's
// fields in the same order and call the method of the same name.
//
// Every request is a one-way notification: whatever the server has to say
// comes back later as server messages {code, value, text} (SendMessage),
// which the client fires on its event hub under the code's low byte.
//
// Field forms: records travel as their serialised text (a string holding
// one versioned record), id lists as packed 32-bit ids in a string.
// The declaration order is the interface's slot order and is fixed; the
// operation numbers are the packets' function numbers.
#pragma once

#include <cstdint>
#include <string>

#include "core/Streams.h"

// Function numbers of the requests.
enum TRemoteOp : uint16_t {
  opConnect = 1,
  opCloseSession = 2,
  opLogon = 3,
  opLogoff = 4,
  opOpenProject = 5,
  opSendMessage = 6,
  opPointerMove = 7,
  opSearch = 8,
  opAsyncStep = 9,
  opUrlEnum = 10,
  opAddUrls = 11,
  opAddFolio = 12,
  opAddBilling = 13,
  opServerConfigUpdate = 14,
  opAsyncCancel = 15,
  opAsyncData = 16,
  opBookmarkUpdate = 17,
  opBookmarkProps = 18,
  opBookmarkAdd = 19,
  opBookmarkEnum = 20,
  opBookmarkDeletePend = 22,
  opBookmarkAddBlock = 23,
  opBookmarkChangeCategory = 24,
  opProjectCategoriesUpdate = 25,
  opProjectUpdate = 28,
  opProjectEnum = 29,
  opProjectCreate = 31,
  opBanUrlUpdate = 32,
  opBanUrlEnum = 33,
  opResourceEnum = 34,
  opReserved35 = 35,
  opResourceGet = 36,
  opResourcePut = 37,
  opResourceLock = 38,
  opResourceAddBlock = 39,
  opResourceChangeCategory = 40,
  opResourceDeletePend = 41,
  opUserGUI = 42,
  opUserAlarmSettings = 43,
  opExportProject = 44,
  opImportProject = 45,
  opFolderDelete = 46,
  opChatSend = 47,
  opReserved48 = 48,
  opPermissionsEnum = 49,
  opGroupsEnum = 50,
  opGroupsUpdate = 51,
  opUserUpdate = 52,
  opUserDelete = 53,
  opPermissionsUpdate = 54,
  opUserEnum = 55,
  opBookmarkGetByUrl = 56,
  opUserChangePassword = 57,
  opBookmarkVerify = 58,
  opUserGroupsEnum = 59,
  opUserGroupsUpdate = 60,
  opBookmarkSetFlags = 61,
  opLogonNewUser = 62,
  opSnippetUpdate = 63,
  opSnippetChangeCategory = 64,
  opSnippetEnum = 65,
  opSnippetDelete = 66,
  opUserEnable = 67,
  opBanUrlDelete = 69,
  opUserProjectSave = 70,
  opUrlDeletePend = 71,
  opResourceUpdate = 72,
  opUserSnippetSettings = 73,
  opUserCommandSend = 74,
  opProjectPageCreate = 75,
  opProjectStatsGet = 76,
  opProjectUserStatsGet = 77,
  opUserStatsGet = 78,
  opSessionStatsGet = 79,
  opUserProjectStatsGet = 80,
  opUserPersonalTimeGet = 81,
  opUserActiveTimeUpdate = 82,
  opConnectionEnum = 84,
  opFolderUpdate = 85,
  opResourceClone = 86,
  opProjectLogBook = 87,
  opUserSearchSettings = 88,
  opFolderEnum = 89,
  opProjectGetStatus = 90,
  opCategoryEnum = 91,
  opProjectGetTemplate = 92,
  opProjectGetLimits = 93,
  opTodoEnum = 94,
  opTodoUpdate = 95,
  opTodoDelete = 96,
  opCategoryUpdate = 97,
  opToursEnum = 98,
  opToursUpdate = 99,
  opToursDelete = 100,
  opToursUpdateSite = 101,
  opToursDeleteSite = 102,
  opToursMoveSite = 103,
  opServerStatusEnum = 104,
  opConnectionSetFlags = 105,
  opSnippetAddBlock = 106,
  opUserGetAccessTimes = 107,
  opUserAccessTimes = 108,
  opTimeZoneEnum = 109,
  opBriefcaseEnum = 110,
  opBriefcaseDelete = 111,
  opProjectPageDelete = 112,
  opResourcePutCommit = 113,
  opTodoLastView = 114,
  opDeleteUrls = 115,
  opBackupNow = 116,
  opProjectRecalcStats = 117,
  opChatEnum = 118,
  opChatClear = 119,
  opEcho = 120,
  opBackupConfigUpdate = 121,
  opBackupRestore = 122,
  opBackupEnum = 123,
  opBackupDelete = 124,
  opResourceTransfer = 125,
  opSnippetTransfer = 126,
  opBookmarkTransfer = 127,
  opBanUrlAddBlock = 128,
  opTimeSync = 129,
  opNoticeBoardUpdate = 130,
  opDefCategoriesLoad = 131,
  opDefCategoriesSave = 132,
  opServerClose = 133,
  opUserTextPadSave = 134,
  opBookmarkDeleteDateRange = 135,
  opForumPostEnum = 136,
  opForumPostUpdate = 137,
  opForumPostDelete = 138,
  opSharedFileRequest = 139,
};

// Message code bits (the low byte is the channel).
constexpr int32_t mcFirstChunk = 0x10000;
constexpr int32_t mcMoreChunks = 0x20000;
// Common sub-codes of the channels that carry records.
constexpr int32_t scAdded = 0x0000, scChanged = 0x0100, scDeleted = 0x0200, scCleared = 0x0300,
                  scBeginUpdate = 0x0400, scEndUpdate = 0x0500, scChunk = 0x0700, scFailed = 0x0B00;

// The function number of a server message; clients accept no other.
constexpr uint16_t kServerMessageFunction = 6;
// Sizes of the packed records of BookmarkVerify and BookmarkSetFlags.
constexpr int32_t kLinkCheckRecordSize = 17;
constexpr int32_t kBookmarkFlagsRecordSize = 5;

class IBrowserClient {
 public:
  virtual ~IBrowserClient() = default;

  virtual void Logon(const std::string& username, const std::string& password, const std::string& newpassword) = 0;  // 3
  virtual void LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) = 0;  // 62
  virtual void Logoff() = 0;  // 4
  virtual void UrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) = 0;  // 10
  virtual void AsyncStep(uint32_t requestId, uint8_t aContinue) = 0;  // 9
  virtual void AsyncCancel(uint32_t requestId) = 0;  // 15
  virtual void AsyncData(uint32_t requestId, const std::string& data) = 0;  // 16
  virtual void OpenProject(int32_t projectid, uint16_t flags) = 0;  // 5
  virtual void Search(uint32_t data, int32_t destProjectId, const std::string& searchBlob) = 0;  // 8
  virtual void PointerMove(int32_t x, int32_t y) = 0;  // 7
  virtual void DeleteUrls(int32_t projectId, double dt, double uctdiff, const std::string& ids) = 0;  // 115
  virtual void AddUrls(int32_t projectId, const std::string& urls) = 0;  // 11
  virtual void AddFolio(const std::string& s) = 0;  // 12
  virtual void AddBilling(const std::string& s) = 0;  // 13
  virtual void ServerConfigUpdate(const std::string& config) = 0;  // 14
  virtual void BookmarkUpdate(int32_t projectId, int32_t bookmarkId, const std::string& description, const std::string& comments, int32_t flags) = 0;  // 17
  virtual void BookmarkProps(int32_t projectid, const std::string& blob, const std::string& category, const std::string& addkeywords) = 0;  // 18
  virtual void BookmarkAdd(int32_t projectid, const std::string& blob) = 0;  // 19
  virtual void BookmarkDeletePend(int32_t projectid, const std::string& bookmarkIds, uint8_t flags) = 0;  // 22
  virtual void BookmarkAddBlock(int32_t projectId, const std::string& bookmarks, const std::string& category, int32_t flags) = 0;  // 23
  virtual void BookmarkEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) = 0;  // 20
  virtual void BookmarkChangeCategory(int32_t projectid, int32_t catId, const std::string& bookmarkIds, const std::string& category) = 0;  // 24
  virtual void BookmarkTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) = 0;  // 127
  virtual void BookmarkGetByUrl(uint32_t requestId, int32_t projectId, const std::string& url) = 0;  // 56
  virtual void BookmarkVerify(int32_t projectId, int32_t count, const void* records) = 0;  // 58
  virtual void BookmarkSetFlags(int32_t projectId, int32_t count, const void* records) = 0;  // 61
  virtual void ProjectGetLimits(int32_t projectId, uint32_t requestId) = 0;  // 93
  virtual void ProjectPageDelete(int32_t projectId, int32_t resourceId) = 0;  // 112
  virtual void ProjectPageCreate(int32_t projectId, uint32_t caller) = 0;  // 75
  virtual void ProjectCategoriesUpdate(int32_t projectId, const std::string& categories) = 0;  // 25
  virtual void ProjectUpdate(int32_t projectId, const std::string& project) = 0;  // 28
  virtual void ProjectEnum(uint32_t requestId, int32_t projectId, double lastModified) = 0;  // 29
  virtual void ProjectCreate(const std::string& projectBlob, const std::string& bookmarksBlob, const std::string& snippetsBlob, const std::string& resourcesBlob, const std::string& groupIds, int32_t templateProjectId, int32_t flags, const std::string& categoriesblob) = 0;  // 31
  virtual void FolderDelete(int32_t folderId, uint8_t flag) = 0;  // 46
  virtual void ProjectLogBook(int32_t projectid, const std::string& blob) = 0;  // 87
  virtual void ProjectGetStatus(uint32_t data, int32_t projectid) = 0;  // 90
  virtual void FolderUpdate(const std::string& folder, int32_t reserved, uint32_t requestId) = 0;  // 85
  virtual void BanUrlUpdate(int32_t projectId, const std::string& blob) = 0;  // 32
  virtual void BanUrlDelete(int32_t projectId, int32_t banURLId, uint8_t flags, const std::string& ids) = 0;  // 69
  virtual void BanUrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) = 0;  // 33
  virtual void BanUrlAddBlock(int32_t projectId, const std::string& blob) = 0;  // 128
  virtual void Reserved35(int32_t value, const std::string& text) = 0;  // 35
  virtual void ResourceGet(uint32_t requestId, int32_t projectId, int32_t resourceId, uint8_t flags) = 0;  // 36
  virtual void ResourcePut(uint32_t data, int32_t projectid, const std::string& resource, const std::string& category, int32_t flags) = 0;  // 37
  virtual void ResourceLock(int32_t projectId, int32_t resourceId, uint8_t lock) = 0;  // 38
  virtual void ResourceAddBlock(int32_t projectId, const std::string& resources, const std::string& category) = 0;  // 39
  virtual void ResourceChangeCategory(int32_t projectid, int32_t catId, const std::string& resourceIds, const std::string& category) = 0;  // 40
  virtual void ResourceTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) = 0;  // 125
  virtual void ResourceEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) = 0;  // 34
  virtual void ResourceDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) = 0;  // 41
  virtual void ResourceUpdate(int32_t projectId, const std::string& resource, const std::string& category) = 0;  // 72
  virtual void ResourceClone(const std::string& sourceProjectIds, const std::string& destProjectIds, const std::string& sourceResourceIds, const std::string& resources, const std::string& category, uint32_t requestId) = 0;  // 86
  virtual void UserAlarmSettings(const std::string& blob) = 0;  // 43
  virtual void UserSnippetSettings(const std::string& blob) = 0;  // 73
  virtual void UserCommandSend(const std::string& command) = 0;  // 74
  virtual void UserUpdate(const std::string& userBlob, const std::string& password, const std::string& groups) = 0;  // 52
  virtual void UserDelete(int32_t id, uint8_t aDelete) = 0;  // 53
  virtual void UserEnum(uint32_t requestId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) = 0;  // 55
  virtual void UserChangePassword(int32_t userId, const std::string& password) = 0;  // 57
  virtual void UserGUI(int32_t projectId, const std::string& config) = 0;  // 42
  virtual void UserEnable(int32_t id) = 0;  // 67
  virtual void UserProjectSave(int32_t projectId, const std::string& blob) = 0;  // 70
  virtual void UserProjectStatsGet(const std::string& userIds, int32_t projectId, uint32_t requestId) = 0;  // 80
  virtual void UserPersonalTimeGet(const std::string& userIds, uint32_t requestId) = 0;  // 81
  virtual void UserActiveTimeUpdate(int32_t userId, int32_t projectId, double activeTime, double pauseTime) = 0;  // 82
  virtual void UserSearchSettings(const std::string& blob) = 0;  // 88
  virtual void UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) = 0;  // 107
  virtual void UserAccessTimes(int32_t userId, int32_t projectId, const std::string& s) = 0;  // 108
  virtual void ExportProject(uint32_t data, int32_t projectid, double lastModified, uint16_t flags, const std::string& authblob, const std::string& encryptpassword, const std::string& importusername, const std::string& importpassword) = 0;  // 44
  virtual void ImportProject(uint32_t data, int32_t parentProjectid, const std::string& groups, const std::string& password, const std::string& title, const std::string& desc, uint16_t flags, const std::string& importusername, const std::string& importpassword) = 0;  // 45
  virtual void ChatSend(int32_t destUserId, const std::string& s) = 0;  // 47
  virtual void Reserved48(int32_t value) = 0;  // 48
  virtual void BackupNow() = 0;  // 116
  virtual void PermissionsEnum(uint32_t requestId) = 0;  // 49
  virtual void PermissionsUpdate(int32_t count, const std::string& recs) = 0;  // 54
  virtual void GroupsEnum(uint32_t requestId) = 0;  // 50
  virtual void GroupsUpdate(int32_t count, const std::string& recs) = 0;  // 51
  virtual void UserGroupsEnum(uint32_t requestId) = 0;  // 59
  virtual void UserGroupsUpdate(int32_t count, const std::string& recs) = 0;  // 60
  virtual void SnippetUpdate(int32_t projectId, const std::string& blob, const std::string& category) = 0;  // 63
  virtual void SnippetChangeCategory(int32_t projectId, int32_t catId, const std::string& snippetIds, const std::string& category) = 0;  // 64
  virtual void SnippetTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) = 0;  // 126
  virtual void SnippetEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) = 0;  // 65
  virtual void SnippetDelete(int32_t projectId, const std::string& snippetIds, uint8_t flags) = 0;  // 66
  virtual void SnippetAddBlock(int32_t projectId, const std::string& blob, const std::string& category) = 0;  // 106
  virtual void UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) = 0;  // 71
  virtual void ChatEnum(uint32_t requestId, int32_t projectId, double highestId) = 0;  // 118
  virtual void ChatClear(int32_t projectId, const std::string& ids, int32_t flags) = 0;  // 119
  virtual void ProjectRecalcStats(int32_t projectId) = 0;  // 117
  virtual void ProjectStatsGet(uint32_t requestId, const std::string& projectIds) = 0;  // 76
  virtual void UserStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) = 0;  // 78
  virtual void ProjectUserStatsGet(uint32_t requestId, const std::string& userIds, const std::string& projectIds) = 0;  // 77
  virtual void SessionStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) = 0;  // 79
  virtual void ConnectionEnum(uint32_t requestId, int32_t flag) = 0;  // 84
  virtual void ConnectionSetFlags(uint32_t session, int32_t flags) = 0;  // 105
  virtual void FolderEnum(uint32_t requestId, double lastModified, int32_t firstId, int32_t lastId) = 0;  // 89
  virtual void CategoryEnum(uint32_t requestId, int32_t projectId) = 0;  // 91
  virtual void CategoryUpdate(int32_t projectId, const std::string& blob) = 0;  // 97
  virtual void ProjectGetTemplate(uint32_t requestId, int32_t projectId) = 0;  // 92
  virtual void TodoEnum(uint32_t requestId, int32_t userId) = 0;  // 94
  virtual void TodoUpdate(int32_t projectId, const std::string& blob) = 0;  // 95
  virtual void TodoDelete(const std::string& ids, uint8_t flags) = 0;  // 96
  virtual void TodoLastView(double dt) = 0;  // 114
  virtual void ToursEnum(uint32_t requestId, int32_t projectId, int32_t flags) = 0;  // 98
  virtual void ToursUpdate(int32_t projectId, const std::string& blob, const std::string& newsites) = 0;  // 99
  virtual void ToursDelete(int32_t projectId, const std::string& ids, uint8_t flags) = 0;  // 100
  virtual void ToursUpdateSite(int32_t projectId, int32_t tourId, const std::string& sites, const std::string& indexes) = 0;  // 101
  virtual void ToursDeleteSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes) = 0;  // 102
  virtual void ToursMoveSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes, int32_t pos) = 0;  // 103
  virtual void ServerStatusEnum(uint32_t requestId, double since) = 0;  // 104
  virtual void BriefcaseEnum(uint32_t requestId, double since) = 0;  // 110
  virtual void BriefcaseDelete(int32_t id) = 0;  // 111
  virtual void BackupConfigUpdate(const std::string& config) = 0;  // 121
  virtual void ForumPostEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) = 0;  // 136
  virtual void ForumPostUpdate(int32_t projectId, const std::string& blob, const std::string& mesgtext) = 0;  // 137
  virtual void ForumPostDelete(int32_t projectId, const std::string& ids, int32_t flags) = 0;  // 138
  virtual void BackupRestore(int32_t backupId) = 0;  // 122
  virtual void BackupEnum(uint32_t requestId) = 0;  // 123
  virtual void BackupDelete(int32_t backupId) = 0;  // 124
  virtual void Echo(int32_t code, int32_t value, const std::string& text) = 0;  // 120
  virtual void TimeSync() = 0;  // 129
  virtual void NoticeBoardUpdate(const std::string& board) = 0;  // 130
  virtual void DefCategoriesLoad(int32_t unused) = 0;  // 131
  virtual void DefCategoriesSave(const std::string& text) = 0;  // 132
  virtual void ServerClose() = 0;  // 133
  virtual void BookmarkDeleteDateRange(int32_t projectId, double from, double to) = 0;  // 135
  virtual void SendMessage(int32_t code, int32_t value, const std::string& text) = 0;  // 6

  // Operations that are not slots of the interface.
  virtual void TimeZoneEnum(uint32_t requestId) = 0;  // 109
  virtual int32_t ResourcePutCommit(uint32_t requestId, int32_t projectId, const std::string& resource, const std::string& category, int32_t flags, TStream& file) = 0;  // 113  // the new resource id; never sent by a client
  virtual void UserTextPadSave(const std::string& blob) = 0;  // 134
  virtual void SharedFileRequest(uint32_t requestId, const std::string& path, int32_t flags) = 0;  // 139
};
