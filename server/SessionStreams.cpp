// TBrowserSClient: the operations that start the server-wide enumerations.
//
// Each needs a logged-on user and answers nothing without one. The stream
// sends its first chunk at once (StartStream); the client paces the rest
// with AsyncStep. The server console's status stream is for members of
// Administration only: anyone else's download ends at once, empty.
#include "server/AsyncStreams.h"
#include "server/OBrowserSClient.h"

void TBrowserSClient::ProjectEnum(uint32_t requestId, int32_t projectId, double lastModified) {
  if (!User) return;
  if (projectId == 0)
    StartStream(*this, std::make_unique<TAsyncEnumProjects>(this, requestId, User->Id, lastModified));
  else
    StartStream(*this, std::make_unique<TAsyncProject>(this, requestId, projectId));
}

void TBrowserSClient::UserEnum(uint32_t requestId, double lastModified, uint8_t flags, int32_t, int32_t) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumUsers>(this, requestId, lastModified, flags != 0));
}

void TBrowserSClient::PermissionsEnum(uint32_t requestId) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumPermissions>(this, requestId));
}

void TBrowserSClient::GroupsEnum(uint32_t requestId) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumGroups>(this, requestId));
}

void TBrowserSClient::UserGroupsEnum(uint32_t requestId) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumUserGroups>(this, requestId));
}

void TBrowserSClient::ConnectionEnum(uint32_t requestId, int32_t flag) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumConnections>(this, requestId, flag));
}

void TBrowserSClient::FolderEnum(uint32_t requestId, double lastModified, int32_t firstId, int32_t lastId) {
  if (!User) return;
  TCacheWindow cache;
  cache.Since = lastModified;
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncEnumFolders>(this, requestId, User->Id, cache));
}

void TBrowserSClient::ServerStatusEnum(uint32_t requestId, double since) {
  if (!User) return;
  const bool administrator = fServer.Memberships && fServer.Memberships->IsMember(User->Id, kAdministrationGroup);
  if (!administrator) {
    EndStreamEmpty(*this, chServerStatus, requestId);
    return;
  }
  StartStream(*this, std::make_unique<TAsyncEnumServerStatus>(this, requestId, since));
}

void TBrowserSClient::BriefcaseEnum(uint32_t requestId, double since) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumBriefcase>(this, requestId, since));
}
