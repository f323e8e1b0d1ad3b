// TBrowserClient: the client end of the client/server protocol.
//
// Each operation method turns one call into one request packet (the
// operation's number, the session handle as context, the fields in the
// operation's order) and queues it on the attached connection. A request
// made while detached, or refused by the connection, is dropped without
// notice: every answer comes later as server messages, which the client
// fires on its event hub under the whole code (the hub takes the low byte
// as the event number), with the client as sender, the value as data.
//
// It owns the client's copies of server data (replicas, per-project
// registries, permission lists) and the transfer list. Detaching stops every
// replica and empties the registries (cancelling their requests only while a
// session exists), closes the session when there is one, clears the
// transfers and trims the cache folder.
//
// One instance per process, used on the GUI thread (the thread that owns
// the connection's dispatch window).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/DownloadStatus.h"
#include "core/records/EnumUser.h"
#include "core/records/FolioBillRead.h"
#include "core/records/RPCInfo.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerConfig.h"
#include "core/records/UserGUI.h"
#include "core/records/UserProjectBlob.h"
#include "rpc/BriefcaseList2.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ClientPermissions.h"
#include "rpc/ClientRegistries.h"
#include "rpc/ClientServices.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasGlobal.h"
#include "rpc/ReplicasProject.h"
#include "rpc/ServerStatus2.h"
#include "rpc/ORPCData.h"

class THooks;
class TRPC;

// The build number this client announces in its hello.
constexpr uint16_t kClientBuild = 29;

class TBrowserClient : public IBrowserClient {
 public:
  TBrowserClient();
  ~TBrowserClient() override;  // detaches first
  TBrowserClient(const TBrowserClient&) = delete;
  TBrowserClient& operator=(const TBrowserClient&) = delete;

  // Attaches to a connection, or detaches with null. Detaching a client
  // that holds a session handle sends CloseSession for it first.
  void SetRPC(TRPC* connection);
  TRPC* Connection() const { return fConnection; }
  // Sends the hello (function 1, context 0).
  void Connect();
  // Queues a finished request; takes the packet in every case. False when
  // detached or the connection did not take it.
  virtual bool Send(std::unique_ptr<TRPCData>& packet);
  // The hub server messages are fired on; null means the main hub.
  void SetHub(THooks* hub) { fHub = hub; }

  int32_t GetUserId() const { return User.Id; }
  // The logged-on user belongs to Administration (asked of Permissions).
  bool IsAdministrator() const { return Permissions.IsAdministrator(GetUserId()); }
  // The cache folder: "Cache" in the data folder.
  std::string GetCacheFolder() const;
  // The cache file of a kind ("folders", "bmark", ...) of a project (ids
  // below 1 name none); creates the cache folder.
  std::string GetCacheFileName(int32_t projectId, const std::string& kind) const;
  // Deletes the cache files earlier runs could not delete (rpc/CacheCleanup.h).
  void DeletePendingCacheFiles();
  // Deletes every cache file; those that cannot be deleted are remembered for
  // the next start.
  void ClearCache();

  // IBrowserClient: one request each.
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

  uint32_t SessionHandle = 0;
  int32_t CurrentProjectId = 0;
  int32_t HomeProjectId = 0;
  TEnumUser User;
  TFolioBillRead FolioBilling;
  TUserGUI GUIConfig;
  TServerConfig ServerConfig;
  TUserProjectBlob UserProject;
  TServerBackupConfig BackupConfig;
  TRPCClientInfo ClientInfo;
  TRPCServerInfo ServerInfo;
  // The services beside the protocol (rpc/ClientServices.h).
  TEditResources EditResources;
  TExportProjects ExportProjects;
  TSharedFiles SharedFiles{*this};
  TSearchSettings SearchSettings;

 private:
  // The first detach steps: every replica stops and every registry empties.
  void StopReplicas();
  std::unique_ptr<TRPCData> NewRequest(uint16_t function) const;
  THooks* Hub() const;

  TRPC* fConnection = nullptr;
  THooks* fHub = nullptr;
  // Set while a connection without a session is detached: the replicas stop
  // without asking the server to cancel anything.
  bool fDetachingWithoutSession = false;

 public:
  // What the client keeps of the server: the transfer list, the replicas,
  // the per-project registries and the permission lists. They come after
  // the connection and the hub, which they still use while they are freed.
  // The replicas listen on the main hub.
  TDownloadStatus Transfers;
  TEnumFolders2 Folders{ReplicaContext()};
  TEnumUsers2 Users{ReplicaContext()};
  TClientProjects Projects{ReplicaContext()};
  TClientBookmarks Bookmarks{ReplicaContext(), CacheNamer()};
  TClientCategories Categories{ReplicaContext()};
  TClientURLs URLs{ReplicaContext(), CacheNamer()};
  TClientSnippets Snippets{ReplicaContext(), CacheNamer()};
  TClientResources Resources{ReplicaContext(), CacheNamer()};
  TClientChats Chats{ReplicaContext(), CacheNamer()};
  TClientForumPosts ForumPosts{ReplicaContext(), CacheNamer()};
  TEnumTours2 Tours{ReplicaContext()};
  TBannedURLs2 BannedURLs{ReplicaContext()};
  TEnumTasks2 Tasks{ReplicaContext()};
  TEnumConnections2 Connections{ReplicaContext()};
  TServerStatus2 ServerStatus{*this, [this] { return Hub(); }};
  TBriefcaseList2 Briefcase{*this, [this] { return Hub(); }};
  TServerBackups2 Backups{ReplicaContext()};
  // Permissions answers membership questions through Memberships.
  TPermUserGroups2 Memberships{*this, [this] { return Hub(); }};
  TPermissionGroups2 Groups{*this, [this] { return Hub(); }};
  TPermissions2 Permissions{*this, [this] { return Hub(); }};

 private:
  TReplicaContext ReplicaContext() { return {this, nullptr, &Transfers, &Folders}; }
  TCacheNamer CacheNamer() const {
    return [this](int32_t projectId, const std::string& kind) { return GetCacheFileName(projectId, kind); };
  }
};

// A computer name as it may enter a file name: kept when it is made of
// letters, digits, "_", "." and "-" only (and is not "." or ".."), else a
// hash of it in hexadecimal.
std::string SafeComputerName(const std::string& name);
