// Operation 8: a search of the projects the user may see, as a stream
// (TAsyncSearch). The hits go to the client, or are copied into a results
// project, which the search first empties: so a results project must be
// one in which the user may add and delete every kind of item.
#include <fmt/printf.h>

#include "server/AsyncStreams.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/ServerErrors.h"

namespace {

bool MayFillResults(TServerCore& server, int32_t userId, int32_t projectId) {
  if (!server.Permissions) return false;
  for (uint8_t category : {pcBookmarks, pcSnippets, pcResources})
    if (!server.Permissions->CanAdd(userId, projectId, category) ||
        !server.Permissions->CanDelete(userId, projectId, category))
      return false;
  return true;
}

}  // namespace

void TBrowserSClient::Search(uint32_t data, int32_t destProjectId, const std::string& searchBlob) {
  if (!User) return;
  auto refuse = [&](const TDoErrorRec& error) {
    SendErrorRec(error);
    EndStreamEmpty(*this, chProjectSearch, data);
  };
  if (!UserSession) {
    refuse({srverr::kSearchNeedsOpenProject, 0, srverr::kSearchNeedsOpenProjectText});
    return;
  }
  TSearchBlob settings;
  if (!settings.LoadFromStr(searchBlob)) {
    refuse(LastErr());
    return;
  }
  if (destProjectId != 0) {
    THeldProject target(fServer, destProjectId);
    if (!target || !MayFillResults(fServer, User->Id, destProjectId)) {
      const std::string name = target ? target->Name : std::to_string(destProjectId);
      refuse({srverr::kSearchResultsRefused, 0, fmt::sprintf(srverr::kSearchResultsRefusedText, name)});
      return;
    }
  }
  User->SearchSettings = searchBlob;
  fServer.SaveUser(*User, true);
  auto stream = std::make_unique<TAsyncSearch>(this, data, destProjectId, searchBlob);
  stream->State.UserId = User->Id;
  stream->State.OneProjectId = Project ? Project->Id : UserSession->ProjectId;
  StartStream(*this, std::move(stream));
}
