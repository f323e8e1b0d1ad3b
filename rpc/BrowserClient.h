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
#include "core/records/SearchSettings.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerConfig.h"
#include "core/records/UserGUI.h"
#include "core/records/UserProjectBlob.h"
#include "rpc/BriefcaseList2.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ClientPermissions.h"
#include "rpc/ClientRegistries.h"
#include "rpc/ClientServices.h"
#include "rpc/SharedFiles.h"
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
  THooks* OwnHub() const { return fHub; }

  // A user is logged on: from the logon answer to the end of the session,
  // which the client announces before it lets any list go (HookIds.h,
  // ccSessionEnd and ccSessionBegin). Windows acquire lists only while it holds.
  bool SessionOpen() const { return fSessionOpen; }
  // Counts the logons: a session that ended and a later one differ in it.
  uint32_t SessionSerial() const { return fSessionSerial; }

  int32_t GetUserId() const { return User.Id; }
  // The logged-on user belongs to Administration (asked of Permissions).
  bool IsAdministrator() const { return Permissions.IsAdministrator(GetUserId()); }
  // The open project is a work project: its record is held, it is a project
  // and it is neither personal nor deleted. No open project is a personal one.
  bool IsWorkProject() const;
  bool IsPersonalProject() const { return !IsWorkProject(); }
  // The open project is the community project the server configuration names.
  bool IsCommunityProject() const;
  // The folder-tree node of the open project (null when it has none).
  const TEnumFolder* GetCurrentFolder() const;
  // This client's own record in the server's list of connections (null while
  // the list does not hold it).
  const TEnumConnection* GetOwnConnection() const;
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

  // IBrowserClient: one request each (rpc/BrowserClientOps.cpp; those with
  // steps of their own in rpc/BrowserClient.cpp).
  CV_REMOTE_OPERATION_OVERRIDES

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
  TExportProjects ExportProjects{*this};
  TSharedFiles SharedFiles{*this, [this] { return fConnection != nullptr && SessionHandle != 0; }};
  // The user's web-search engine table: reloaded after logon and on every
  // change the hub brings (event 39). GUI thread only.
  TSearchSettings SearchSettings;

 private:
  // The first detach steps: every replica stops and every registry empties.
  void StopReplicas();
  // Announces the end of an open session once (ccSessionEnd).
  void EndSession();
  std::unique_ptr<TRPCData> NewRequest(uint16_t function) const;
  // Sends operation Op with its fields as the operation list types them;
  // TracedRequest also writes the call to the trace log.
  template <TRemoteOp Op, class... A>
  void Request(A&&... fields);
  template <TRemoteOp Op, class... A>
  void TracedRequest(A&&... fields);
  THooks* Hub() const;

  TRPC* fConnection = nullptr;
  THooks* fHub = nullptr;
  // Set while a connection without a session is detached: the replicas stop
  // without asking the server to cancel anything.
  bool fDetachingWithoutSession = false;
  bool fSessionOpen = false;
  // Counts the logons, so that a session that ended while its logon answer
  // was being handled is not announced as begun.
  uint32_t fSessionSerial = 0;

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

  // What the client's replicas (and the windows' own ones) are made with.
  TReplicaContext ReplicaContext() { return {this, nullptr, &Transfers, &Folders}; }

 private:
  TCacheNamer CacheNamer() const {
    return [this](int32_t projectId, const std::string& kind) { return GetCacheFileName(projectId, kind); };
  }
};

template <TRemoteOp Op, class... A>
void TBrowserClient::Request(A&&... fields) {
  std::unique_ptr<TRPCData> p = NewRequest(Op);
  wire::PutFields(*p, typename TOperation<Op>::Fields{}, fields...);
  Send(p);
}

template <TRemoteOp Op, class... A>
void TBrowserClient::TracedRequest(A&&... fields) {
  using TOp = TOperation<Op>;
  const bool traced = wire::Tracing();
  if (traced)
    wire::TraceEnter(fmt::format("TBrowserClient.{}({})", TOp::Name,
                                 wire::TraceFields(TOp::Labels, typename TOp::Fields{}, fields...)));
  Request<Op>(fields...);
  if (traced) wire::TraceLeave(fmt::format("TBrowserClient.{}", TOp::Name));
}

// A computer name as it may enter a file name: kept when it is made of
// letters, digits, "_", "." and "-" only (and is not "." or ".."), else a
// hash of it in hexadecimal.
std::string SafeComputerName(const std::string& name);
