// TBrowserSClient: browsing the server's shared folder ("Projects.QDL/Share"
// in the data folder, TBrowserServer::ShareFolder).
//
// Only members of Administration and users with the account flag 0x8000 may
// browse; anyone else gets 2169. A request must carry flag 0x8 to be served
// at all (one without it gets no answer). Every answer is on channel 57 with
// the request id as value: the listing (0x8139), or the file's properties
// (0x8239) followed by its content as a download stream under the request
// id, or a serialised error record (0x0B39). Paths are resolved as
// server/SharedFolder.h says: nothing outside the share folder or a
// first-level shortcut's target is ever read.
#include <mutex>

#include "core/HookIds.h"
#include "server/Collaboration.h"
#include "server/OBrowserSClient.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/SharedFolder.h"

namespace {

// The account flag that lets a user who is no administrator browse.
constexpr uint16_t kMayBrowseShareFlag = 0x8000;
constexpr int32_t kShareFailed = scFailed | chSharedFiles;

}  // namespace

void TBrowserSClient::SharedFileRequest(uint32_t requestId, const std::string& path, int32_t flags) {
  if (!User) return;
  bool allowed = false;
  {
    // Only the membership test needs the tables; reading the share does not.
    std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
    allowed = (User->Flags & kMayBrowseShareFlag) || fServer.IsAdministrator(User->Id);
  }
  if (!allowed) {
    SendMessage(kShareFailed, static_cast<int32_t>(requestId),
                ErrorRecToStr(TDoErrorRec{srverr::kShareAccessRefused, 0, srverr::kShareAccessRefusedText}));
    return;
  }
  if (!(flags & kShareServed)) return;
  const TCollaboration::TShareRequest request{*this, requestId, flags};
  std::vector<std::string> segments;
  if (!fServer.Collaboration().SplitSharePath(path, segments) || !fServer.Collaboration().ResolveSharePath(segments, request))
    SendMessage(kShareFailed, static_cast<int32_t>(requestId), ErrorRecToStr(LastErr()));
}
