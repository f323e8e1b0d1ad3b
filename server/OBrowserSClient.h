// TBrowserSClient: the server's side of one client connection.
//
// The server creates one session for every accepted hello (and one for every
// replay of a briefcase journal). The session implements the operation list
// (rpc/BrowserClientIntf.h): every request a client sends ends in one method
// of its session, on the server thread, one request at a time. The session
// answers only with server messages (SendMessage); enumerations answer as
// result streams (server/OAsync.h) kept in AsyncList, which also carry the
// later changes other sessions broadcast.
//
// Rules every operation follows: one that needs a user returns at once,
// without a reply, while nobody is logged on; a refused right or a failure
// is answered on the error channel (49) or with the 0x0B sub-code on the
// operation's own channel; changes reach other clients only through
// TBrowserServer::Broadcast.
//
// Method bodies live in the files named in each section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/RPCInfo.h"
#include "core/records/UserSession.h"
#include "rpc/BrowserClientIntf.h"
#include "server/ServerSession.h"

class TAsyncEnum;
class TBrowserServer;
class TRPC;

// Logon answers on channel 8.
constexpr int32_t kLogonUser = 0x8008;         // the user record
constexpr int32_t kLogonMayStart = 0x8108;     // also: failed, fewer than three times in a row
constexpr int32_t kLoggedOff = 0x8208;
constexpr int32_t kNeedsFirstAdmin = 0x8308;
constexpr int32_t kLogonRefused = 0x8408;      // failed three or more times in a row
constexpr int32_t kGuestMayBeCreated = 0x8508;
constexpr int32_t kReplayLogonFailed = 0x0B08;
constexpr int32_t kFolioBillingLists = 0x060F;

class TBrowserSClient : public IBrowserClient, public IServerSession {
 public:
  // ---- SessionCore.cpp: life, messages, streams list ----------------------
  // A network session: copies the hello and adds its connection record.
  TBrowserSClient(TBrowserServer& server, const TRPCClientInfo& info);
  // A journal replay session on its own connection.
  TBrowserSClient(TBrowserServer& server, TRPC* replayConnection);
  // Leaves the server's session list, logs off, removes its connection
  // record (broadcast to the connection streams) and frees its streams.
  ~TBrowserSClient() override;
  TBrowserSClient(const TBrowserSClient&) = delete;
  TBrowserSClient& operator=(const TBrowserSClient&) = delete;

  // Attaches the connection the session answers on (null detaches; the
  // byte counters are copied into the connection record first).
  void SetRPC(TRPC* connection);
  TRPC* RPC() const { return fRPC; }
  void SetUser(TEnumUser* user);
  // The login name, or "<unauthenticated>".
  std::string GetUserName() const;
  void SendError(uint16_t code, uint16_t subCode, const std::string& text);
  void SendErrorRec(const TDoErrorRec& rec);
  // The connection record of this session, changed (key 11, 0x100) to
  // every connection stream and to the program's hub.
  void BroadcastConnection();
  TBrowserServer& Server() const { return fServer; }

  // Streams (server/OAsync.cpp): sorted by handle; a second stream for a
  // handle still registered is not added (false).
  bool AsyncAdd(std::unique_ptr<TAsyncEnum> stream);
  TAsyncEnum* FindAsync(int32_t handle) const;

  // IServerSession.
  uint32_t Handle() const override { return fHandle; }
  void NotifyAsync(int32_t key, int32_t context, const std::string& data, int32_t code) override;
  bool IsLoggedOn() const override { return User != nullptr; }
  std::string UserFullName() const override;
  std::string ClientComputerName() const override { return ClientInfo.ComputerName; }
  std::string RemoteAddress() const override;
  bool TrafficCounters(uint64_t& received, uint64_t& sent) const override;

  // ---- SessionLogon.cpp: hello answer, logon, logoff -----------------------
  // Server information (37, with this session's handle), configuration (5),
  // then 0x8308 when the first administrator is missing, else 0x8108.
  void SendServerInfo();
  void LogoffWithReason(const TDoErrorRec& reason);

  // ---- IBrowserClient: the operations --------------------------------------
  void Logon(const std::string& username, const std::string& password, const std::string& newpassword) override;
  void LogonNewUser(const std::string& userBlob, const std::string& password, uint16_t aFlags) override;
  void Logoff() override;
  void UrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) override;
  void AsyncStep(uint32_t requestId, uint8_t aContinue) override;
  void AsyncCancel(uint32_t requestId) override;
  void AsyncData(uint32_t requestId, const std::string& data) override;
  void OpenProject(int32_t projectid, uint16_t flags) override;
  void Search(uint32_t data, int32_t destProjectId, const std::string& searchBlob) override;
  void PointerMove(int32_t x, int32_t y) override;
  void DeleteUrls(int32_t projectId, double dt, double uctdiff, const std::string& ids) override;
  void AddUrls(int32_t projectId, const std::string& urls) override;
  void AddFolio(const std::string& s) override;
  void AddBilling(const std::string& s) override;
  void ServerConfigUpdate(const std::string& config) override;
  void BookmarkUpdate(int32_t projectId, int32_t bookmarkId, const std::string& description, const std::string& comments, int32_t flags) override;
  void BookmarkProps(int32_t projectid, const std::string& blob, const std::string& category, const std::string& addkeywords) override;
  void BookmarkAdd(int32_t projectid, const std::string& blob) override;
  void BookmarkDeletePend(int32_t projectid, const std::string& bookmarkIds, uint8_t flags) override;
  void BookmarkAddBlock(int32_t projectId, const std::string& bookmarks, const std::string& category, int32_t flags) override;
  void BookmarkEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override;
  void BookmarkChangeCategory(int32_t projectid, int32_t catId, const std::string& bookmarkIds, const std::string& category) override;
  void BookmarkTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override;
  void BookmarkGetByUrl(uint32_t requestId, int32_t projectId, const std::string& url) override;
  void BookmarkVerify(int32_t projectId, int32_t count, const void* records) override;
  void BookmarkSetFlags(int32_t projectId, int32_t count, const void* records) override;
  void ProjectGetLimits(int32_t projectId, uint32_t requestId) override;
  void ProjectPageDelete(int32_t projectId, int32_t resourceId) override;
  void ProjectPageCreate(int32_t projectId, uint32_t caller) override;
  void ProjectCategoriesUpdate(int32_t projectId, const std::string& categories) override;
  void ProjectUpdate(int32_t projectId, const std::string& project) override;
  void ProjectEnum(uint32_t requestId, int32_t projectId, double lastModified) override;
  void ProjectCreate(const std::string& projectBlob, const std::string& bookmarksBlob, const std::string& snippetsBlob, const std::string& resourcesBlob, const std::string& groupIds, int32_t templateProjectId, int32_t flags, const std::string& categoriesblob) override;
  void FolderDelete(int32_t folderId, uint8_t flag) override;
  void ProjectLogBook(int32_t projectid, const std::string& blob) override;
  void ProjectGetStatus(uint32_t data, int32_t projectid) override;
  void FolderUpdate(const std::string& folder, int32_t reserved, uint32_t requestId) override;
  void BanUrlUpdate(int32_t projectId, const std::string& blob) override;
  void BanUrlDelete(int32_t projectId, int32_t banURLId, uint8_t flags, const std::string& ids) override;
  void BanUrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override;
  void BanUrlAddBlock(int32_t projectId, const std::string& blob) override;
  void Reserved35(int32_t value, const std::string& text) override;
  void ResourceGet(uint32_t requestId, int32_t projectId, int32_t resourceId, uint8_t flags) override;
  void ResourcePut(uint32_t data, int32_t projectid, const std::string& resource, const std::string& category, int32_t flags) override;
  void ResourceLock(int32_t projectId, int32_t resourceId, uint8_t lock) override;
  void ResourceAddBlock(int32_t projectId, const std::string& resources, const std::string& category) override;
  void ResourceChangeCategory(int32_t projectid, int32_t catId, const std::string& resourceIds, const std::string& category) override;
  void ResourceTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override;
  void ResourceEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted, int32_t firstId, int32_t lastId) override;
  void ResourceDeletePend(int32_t projectid, const std::string& ids, uint8_t flags) override;
  void ResourceUpdate(int32_t projectId, const std::string& resource, const std::string& category) override;
  void ResourceClone(const std::string& sourceProjectIds, const std::string& destProjectIds, const std::string& sourceResourceIds, const std::string& resources, const std::string& category, uint32_t requestId) override;
  void UserAlarmSettings(const std::string& blob) override;
  void UserSnippetSettings(const std::string& blob) override;
  void UserCommandSend(const std::string& command) override;
  void UserUpdate(const std::string& userBlob, const std::string& password, const std::string& groups) override;
  void UserDelete(int32_t id, uint8_t aDelete) override;
  void UserEnum(uint32_t requestId, double lastModified, uint8_t flags, int32_t firstId, int32_t lastId) override;
  void UserChangePassword(int32_t userId, const std::string& password) override;
  void UserGUI(int32_t projectId, const std::string& config) override;
  void UserEnable(int32_t id) override;
  void UserProjectSave(int32_t projectId, const std::string& blob) override;
  void UserProjectStatsGet(const std::string& userIds, int32_t projectId, uint32_t requestId) override;
  void UserPersonalTimeGet(const std::string& userIds, uint32_t requestId) override;
  void UserActiveTimeUpdate(int32_t userId, int32_t projectId, double activeTime, double pauseTime) override;
  void UserSearchSettings(const std::string& blob) override;
  void UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) override;
  void UserAccessTimes(int32_t userId, int32_t projectId, const std::string& s) override;
  void ExportProject(uint32_t data, int32_t projectid, double lastModified, uint16_t flags, const std::string& authblob, const std::string& encryptpassword, const std::string& importusername, const std::string& importpassword) override;
  void ImportProject(uint32_t data, int32_t parentProjectid, const std::string& groups, const std::string& password, const std::string& title, const std::string& desc, uint16_t flags, const std::string& importusername, const std::string& importpassword) override;
  void ChatSend(int32_t destUserId, const std::string& s) override;
  void Reserved48(int32_t value) override;
  void BackupNow() override;
  void PermissionsEnum(uint32_t requestId) override;
  void PermissionsUpdate(int32_t count, const std::string& recs) override;
  void GroupsEnum(uint32_t requestId) override;
  void GroupsUpdate(int32_t count, const std::string& recs) override;
  void UserGroupsEnum(uint32_t requestId) override;
  void UserGroupsUpdate(int32_t count, const std::string& recs) override;
  void SnippetUpdate(int32_t projectId, const std::string& blob, const std::string& category) override;
  void SnippetChangeCategory(int32_t projectId, int32_t catId, const std::string& snippetIds, const std::string& category) override;
  void SnippetTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode, const std::string& category, const std::string& ids, int32_t categoryId) override;
  void SnippetEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) override;
  void SnippetDelete(int32_t projectId, const std::string& snippetIds, uint8_t flags) override;
  void SnippetAddBlock(int32_t projectId, const std::string& blob, const std::string& category) override;
  void UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) override;
  void ChatEnum(uint32_t requestId, int32_t projectId, double highestId) override;
  void ChatClear(int32_t projectId, const std::string& ids, int32_t flags) override;
  void ProjectRecalcStats(int32_t projectId) override;
  void ProjectStatsGet(uint32_t requestId, const std::string& projectIds) override;
  void UserStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) override;
  void ProjectUserStatsGet(uint32_t requestId, const std::string& userIds, const std::string& projectIds) override;
  void SessionStatsGet(uint32_t requestId, const std::string& userIds, double start, double end, double localOffset) override;
  void ConnectionEnum(uint32_t requestId, int32_t flag) override;
  void ConnectionSetFlags(uint32_t session, int32_t flags) override;
  void FolderEnum(uint32_t requestId, double lastModified, int32_t firstId, int32_t lastId) override;
  void CategoryEnum(uint32_t requestId, int32_t projectId) override;
  void CategoryUpdate(int32_t projectId, const std::string& blob) override;
  void ProjectGetTemplate(uint32_t requestId, int32_t projectId) override;
  void TodoEnum(uint32_t requestId, int32_t userId) override;
  void TodoUpdate(int32_t projectId, const std::string& blob) override;
  void TodoDelete(const std::string& ids, uint8_t flags) override;
  void TodoLastView(double dt) override;
  void ToursEnum(uint32_t requestId, int32_t projectId, int32_t flags) override;
  void ToursUpdate(int32_t projectId, const std::string& blob, const std::string& newsites) override;
  void ToursDelete(int32_t projectId, const std::string& ids, uint8_t flags) override;
  void ToursUpdateSite(int32_t projectId, int32_t tourId, const std::string& sites, const std::string& indexes) override;
  void ToursDeleteSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes) override;
  void ToursMoveSite(int32_t projectId, int32_t tourId, const std::string& ids, const std::string& indexes, int32_t pos) override;
  void ServerStatusEnum(uint32_t requestId, double since) override;
  void BriefcaseEnum(uint32_t requestId, double since) override;
  void BriefcaseDelete(int32_t id) override;
  void BackupConfigUpdate(const std::string& config) override;
  void ForumPostEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags, int32_t firstId, int32_t lastId) override;
  void ForumPostUpdate(int32_t projectId, const std::string& blob, const std::string& mesgtext) override;
  void ForumPostDelete(int32_t projectId, const std::string& ids, int32_t flags) override;
  void BackupRestore(int32_t backupId) override;
  void BackupEnum(uint32_t requestId) override;
  void BackupDelete(int32_t backupId) override;
  void Echo(int32_t code, int32_t value, const std::string& text) override;
  void TimeSync() override;
  void NoticeBoardUpdate(const std::string& board) override;
  void DefCategoriesLoad(int32_t unused) override;
  void DefCategoriesSave(const std::string& text) override;
  void ServerClose() override;
  void BookmarkDeleteDateRange(int32_t projectId, double from, double to) override;
  void SendMessage(int32_t code, int32_t value, const std::string& text) override;
  void TimeZoneEnum(uint32_t requestId) override;
  int32_t ResourcePutCommit(uint32_t requestId, int32_t projectId, const std::string& resource, const std::string& category, int32_t flags, TStream& file) override;
  void UserTextPadSave(const std::string& blob) override;
  void SharedFileRequest(uint32_t requestId, const std::string& path, int32_t flags) override;

  // ---- State (server thread) ----------------------------------------------
  uint32_t ClientHandle = 0;
  std::vector<std::unique_ptr<TAsyncEnum>> AsyncList;
  TEnumUser* User = nullptr;             // held from the server's user cache
  TUserSession* UserSession = nullptr;   // the open project's visit
  TEnumConnection Connection;            // this session's record in the connection list
  TRPCClientInfo ClientInfo;
  double ActivityTime = 0;               // UTC
  TEnumProject* Project = nullptr;       // held from the server's project cache
  int32_t FailedLogons = 0;
  std::string FailedLogonName;
  bool Replay = false;
  bool GuestOffered = false;  // answered 2130: this session may create one guest account
  // -- navigation history --
  // -- project creation and filing --
  // The project's document from the template file (blank: "projkvr.txw" in
  // the program's folder): its file, its row and its place in the project's
  // document list. The new resource id, or 0 with the thread's error set.
  int32_t CreateProjectDocument(TEnumProject& project, const std::string& templatePath);
  // -- project properties --
  // -- per-user rows and opening projects --
  // Moves the open visit's measured time into (add) or out of the statistics
  // of the visit, the user and the user in the project.
  void AddProjectTime(TUserSession& visit, bool add);
  // The steps of OpenProject: answer whether the project may be opened
  // (0x800E or 0x0B0E), close the open visit, open a visit of a project.
  bool CheckOpenProject(int32_t projectId, bool sendRecord, bool answerSuccess);
  void CloseVisit();
  void OpenVisit(int32_t projectId);
  // -- search --
  // -- bookmarks --
  // False, after telling the client (7800), when no project visit is open.
  bool BookmarkVisitOpen();
  // Moves one bookmark's count between the project's categories (from the
  // old one when it was active, into the new one when it is active), tells
  // this session's category streams of each changed category. True when it
  // changed a counter (the caller then stores the project without a notice).
  bool CountBookmarkCategory(TEnumProject& project, bool wasActive, int32_t oldCategory, bool isActive,
                             int32_t newCategory);
  // Set while BookmarkTransfer runs: the copies it hands to BookmarkAddBlock
  // already carry this server's ids and belong to the transfer's journal entry.
  bool InBookmarkTransfer = false;
  // -- resources --
  // The store step of uploads, commits and copies: rights, edit lock, author
  // lock of the project document, size limit, then the stored file (the
  // common header and `content` from its position on) and its row. False
  // with the reason as the thread's last error.
  bool StoreResource(int32_t projectId, struct TEnumResource& resource, TStream& content, int32_t flags,
                     const std::string& category);
  // Whether the user holds `right` of the Resources category on the project.
  bool HasResourceRight(int32_t projectId, uint8_t right) const;
  // -- snippets and tours --
  // -- tasks, flags and statistics --
  // Whether this session's user may change the stored task: Project Access
  // [view] on its project, and being its assignor (who made it), one it is
  // assigned to (himself, his workgroup, everyone) or an administrator. A
  // refusal is sent (7862, 7861) before false.
  bool MayChangeTask(const class TToDoListItem& task);
  // -- shared folder --
  // -- collaboration --
  // -- backups --
  // -- import --
  // Whether the user may import into the folder (Project Access [add]);
  // the refusal (2200, 2301) otherwise. Briefcase and journal imports pass.
  bool MayImportInto(int32_t folderId, uint16_t flags, const std::string& title, TDoErrorRec& refusal);
  // The uploaded file imported as this session's user (SessionImport.cpp).
  bool ImportUploaded(const struct TImportProjectRequest& request, int32_t& newProjectId, TDoErrorRec& failure);
  // -- briefcase --

 private:
  TBrowserServer& fServer;
  TRPC* fRPC = nullptr;
  uint32_t fHandle = 0;
};
