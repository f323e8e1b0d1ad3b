#include "rpc/BrowserClient.h"

#include <fmt/format.h>

#include <cmath>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/NetworkNames.h"
#include "core/ProductIds.h"
#include "core/StringCipher.h"
#include "core/TimeUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/ProjectAccessRule.h"
#include "core/records/RecordCollection.h"
#include "platform/Paths.h"
#include "rpc/ClientCache.h"
#include "rpc/ServerStubs.h"
#include "rpc/orpc.h"

namespace {

// A fixed number between the server's name and its identifier in every
// cache file name; files of other numbers belong to other layouts.
constexpr int kCacheNameNumber = 93;

}  // namespace

std::string SafeComputerName(const std::string& name) {
  bool safe = !name.empty() && name != "." && name != "..";
  for (unsigned char ch : name)
    if (!(std::isalnum(ch) || ch == '_' || ch == '.' || ch == '-')) safe = false;
  return safe ? name : fmt::format("{:08X}", TextHash(name));
}

TBrowserClient::TBrowserClient() {
  ClientInfo.ComputerName = GetComputerNameStr();
  ClientInfo.ProductName = kProductName;
  ClientInfo.FormatVersion = 120;
  ClientInfo.Build = kClientBuild;
  const double utc = NowUTC();
  ClientInfo.Time = utc - UTCToLocal(utc);
  ClientInfo.Session = 0;
  ClientInfo.ProductId = kProductGuid;
  ClientInfo.VariantId = kProductSecondId;
  ClientInfo.VersionText = ProgramVersionText();
  PublishSharedFiles(&SharedFiles);
  Permissions.Groups = &Memberships;
  Users.HookId = hidUsers;
  Folders.HookId = hidFolders;
  Tours.HookId = hidTours;
  BannedURLs.HookId = hidBannedURLs;
  Groups.HookId = hidWorkgroups;
  Memberships.HookId = hidMemberships;
  Permissions.HookId = hidPermissions;
  Connections.HookId = hidConnections;
  Tasks.HookId = hidTasks;
  Briefcase.HookId = hidBriefcase;
  Backups.HookId = hidServerBackups;
  Transfers.HookId = hidTransfers;
  DeletePendingCacheFiles();
  // Last: the manager uses the client's parts.
  EditResources.MakeWorkFor(*this);
}

TBrowserClient::~TBrowserClient() {
  // The manager ends its jobs while the connection and the lists are there.
  EditResources.SetWork(nullptr);
  SetRPC(nullptr);
  if (::SharedFiles() == &SharedFiles) PublishSharedFiles(nullptr);
}

THooks* TBrowserClient::Hub() const { return fHub ? fHub : MainHub(); }

void TBrowserClient::SetRPC(TRPC* connection) {
  if (fConnection) {
    // The windows let go of the lists before any of them goes.
    EndSession();
    // Stop every replica first: each cancels its request while the session
    // lives; without a session there is nothing on the server to cancel.
    fDetachingWithoutSession = SessionHandle == 0;
    StopReplicas();
    fDetachingWithoutSession = false;
    if (SessionHandle != 0) {
      std::unique_ptr<TRPCData> p = NewRequest(opCloseSession);
      Send(p);
      SessionHandle = 0;
    }
    fConnection->SetHandlers(0, -1, {});
    Transfers.Clear();
    // Every replica has handed its cache to the closer by now.
    TrimCacheFolderLater();
  }
  fConnection = connection;
  if (fConnection) {
    fConnection->SetHandlers(kServerMessageFunction, kServerMessageFunction,
                             {MakeServerMessageStub([this](int32_t code, int32_t value, const std::string& text) {
                               SendMessage(code, value, text);
                             })});
  }
}

void TBrowserClient::StopReplicas() {
  Folders.SetActive(false);
  Users.SetActive(false);
  BannedURLs.SetProject(0, "");
  Permissions.SetActive(false);
  Groups.SetActive(false);
  Memberships.SetActive(false);
  Connections.SetActive(false);
  Tasks.SetActive(false);
  Tours.SetProject(0);
  ServerStatus.SetActive(false);
  Briefcase.SetActive(false);
  Backups.SetActive(false);
  Projects.Clear();
  Bookmarks.Clear();
  Categories.Clear();
  URLs.Clear();
  Snippets.Clear();
  Resources.Clear();
  Chats.Clear();
  ForumPosts.Clear();
}

std::unique_ptr<TRPCData> TBrowserClient::NewRequest(uint16_t function) const {
  return TRPCData::Create(pkNotification | function, SessionHandle);
}

bool TBrowserClient::Send(std::unique_ptr<TRPCData>& packet) {
  if (!fConnection || !fConnection->Notify(packet)) {
    packet.reset();
    return false;
  }
  return true;
}

void TBrowserClient::Connect() {
  // The hello goes without a session handle: there is none yet.
  std::unique_ptr<TRPCData> p = TRPCData::Create(pkNotification | opConnect, 0);
  wire::PutFields(*p, TOperation<opConnect>::Fields{}, ClientInfo.ToHello());
  Send(p);
}

std::string TBrowserClient::GetCacheFolder() const { return JoinPath(DataDir(), "Cache"); }

std::string TBrowserClient::GetCacheFileName(int32_t projectId, const std::string& kind) const {
  const std::string folder = GetCacheFolder();
  ForceDirectories(folder);
  const std::string server = SafeComputerName(ServerInfo.ComputerName);
  const std::string guid = GuidToString(ServerConfig.ServerId);
  const std::string name = projectId >= 1
                               ? fmt::format("{}{}{}{}{}.dat", server, kCacheNameNumber, guid, projectId, kind)
                               : fmt::format("{}{}{}{}.dat", server, kCacheNameNumber, guid, kind);
  return JoinPath(folder, name);
}

bool TBrowserClient::IsWorkProject() const {
  if (CurrentProjectId <= 0) return false;
  const TEnumProject* project = Projects.FindProject(CurrentProjectId);
  return project && ::IsWorkProject(*project);
}

bool TBrowserClient::IsCommunityProject() const {
  const auto community = static_cast<int32_t>(ServerConfig.CommunityFolderId);
  return community > 0 && community == CurrentProjectId;
}

const TEnumFolder* TBrowserClient::GetCurrentFolder() const {
  return CurrentProjectId > 0 ? Folders.FindById(CurrentProjectId) : nullptr;
}

const TEnumConnection* TBrowserClient::GetOwnConnection() const {
  return SessionHandle != 0 ? Connections.FindBySession(SessionHandle) : nullptr;
}

// ---- Operations with steps of their own ----------------------------------

void TBrowserClient::Reserved35(int32_t, const std::string&) {}  // sends nothing

void TBrowserClient::EndSession() {
  if (!fSessionOpen) return;
  fSessionOpen = false;
  if (THooks* hub = Hub()) hub->FireFrom(&Connections, hidConnections | ccSessionEnd, 0, {});
}

void TBrowserClient::SendMessage(int32_t code, int32_t value, const std::string& text) {
  const bool loggedOn = code == (chLogon | 0x8000);
  // The session's lists are announced gone before the log-off is heard.
  if (loggedOn || code == (chLogon | 0x8200)) EndSession();
  uint32_t serial = fSessionSerial;
  if (loggedOn) {
    fSessionOpen = true;
    serial = ++fSessionSerial;
  }
  for (TClientService* service : std::initializer_list<TClientService*>{&EditResources, &ExportProjects, &SharedFiles})
    if (service->Takes(code)) service->Receive(code, value, text);
  THooks* hub = Hub();
  if (hub) hub->FireFrom(this, code, value, text);
  // Once the logon is handled (the user's record taken, the server's lists
  // started), the windows that stayed open fill again.
  if (loggedOn && hub && fSessionOpen && serial == fSessionSerial)
    hub->FireFrom(&Connections, hidConnections | ccSessionBegin, 0, {});
}

void TBrowserClient::OpenProject(int32_t projectid, uint16_t flags) {
  if (flags & 0x0002) CurrentProjectId = projectid;
  TracedRequest<opOpenProject>(projectid, flags);
}

void TBrowserClient::Search(uint32_t data, int32_t destProjectId, const std::string& searchBlob) {
  User.SearchSettings = searchBlob;
  TracedRequest<opSearch>(data, destProjectId, searchBlob);
}

void TBrowserClient::UserSearchSettings(const std::string& blob) {
  if (ServerInfo.Build > 3) Request<opUserSearchSettings>(blob);
  // The client's own windows see the new settings at once, whatever the server.
  if (THooks* hub = Hub()) hub->Post(chSearchSettings, 0, blob);
}

void TBrowserClient::AsyncCancel(uint32_t requestId) {
  if (fDetachingWithoutSession) return;  // no session: the server holds no request of ours
  Request<opAsyncCancel>(requestId);
}

// Older servers do not know these.
void TBrowserClient::UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) {
  if (ServerInfo.Build > 5) TracedRequest<opUserGetAccessTimes>(userId, projectId, data, async);
}

void TBrowserClient::UserAccessTimes(int32_t userId, int32_t projectId, const std::string& s) {
  if (ServerInfo.Build > 5) TracedRequest<opUserAccessTimes>(userId, projectId, s);
}

void TBrowserClient::UserTextPadSave(const std::string& blob) {
  if (ServerInfo.Build > 18) TracedRequest<opUserTextPadSave>(blob);
}

int32_t TBrowserClient::ResourcePutCommit(uint32_t, int32_t, const std::string&, const std::string&, int32_t, TStream&) {
  return 0;  // only the server builds this request
}
