// Briefcase requests of a session.
#include <fmt/printf.h>

#include "server/Collaboration.h"
#include "server/OBriefcaseJournal.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectExchange.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

// Removes one briefcase copy for the logged-on user. The journal lookup, the checks and the
// deletion share one hold of the server lock. Without a journal, or for an unknown id or a folder
// entry, the caller gets the same unknown-briefcase error.
void TBrowserSClient::BriefcaseDelete(int32_t id) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TBriefcaseItem* item = fServer.Journal ? fServer.Journal->ItemById(id) : nullptr;
  if (!item || item->IsFolderEntry())
    return SendError(srverr::kBriefcaseUnknown, 0, fmt::sprintf(srverr::kBriefcaseUnknownText, id));
  // A briefcase copy is its owner's; only an administrator may remove another's.
  if (item->OwnerUserId != User->Id && !fServer.IsAdministrator(User->Id))
    return SendError(srverr::kBriefcaseNotOwn, 0, srverr::kBriefcaseNotOwnText);
  // Being an administrator does not help here: an open copy is refused whoever asks.
  if (fServer.Collaboration().ProjectOpenCount(id) > 0) return SendError(srverr::kBriefcaseInUse, 0, srverr::kBriefcaseInUseText);
  if (!fServer.ProjectExchange().DeleteBriefcases({id})) SendErrorRec(LastErr());
}
