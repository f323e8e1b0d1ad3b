// TBrowserSClient: the navigation history of a project (pages visited,
// recorded, deleted and listed) and the list of the server's blocked URLs.
//
// Every operation needs a logged-on user and answers nothing without one.
// AddUrls also needs an open project visit, whose statistics it counts, and
// Project Access [modify]; DeleteUrls needs Project Access [delete]; listing
// a project's history needs Project Access [view]. Refusals go out on the
// error channel and change nothing. The two changing operations are
// journaled; a request for an unknown project changes nothing and says
// nothing (a listing of one ends at once, empty).
#include <fmt/printf.h>

#include <mutex>
#include <vector>

#include "core/Streams.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "server/AsyncStreams.h"
#include "server/JournalEntry.h"
#include "server/KeylessList.h"
#include "server/NavigationStore.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// A navigation list as a client submits it: its entries have no id yet.

// The whole text must be one readable navigation list.
bool ReadSubmittedUrls(const std::string& text, TEnumURLs& entries) {
  TMemoryStream s(text);
  return entries.LoadFromStream(s) && s.Remaining() == 0;
}

// Packed int32 ids; false when the bytes are not whole ids.
bool ReadPackedIds(const std::string& packed, std::vector<int32_t>& ids) {
  if (packed.size() % 4 != 0) return false;
  TMemoryStream s(packed);
  ids.resize(packed.size() / 4);
  for (int32_t& id : ids) id = ReadI32(s);
  return true;
}

bool HasProjectRight(TBrowserSClient& session, int32_t projectId, uint8_t right) {
  const TServerCore& server = session.Server();
  return server.Permissions && server.Permissions->HasRight(session.User->Id, projectId, pcProjectAccess, right);
}

}  // namespace

void TBrowserSClient::UrlEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t flags,
                              int32_t firstId, int32_t lastId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chURLs, requestId);
    if (!HasProjectRight(*this, projectId, prView)) {
      SendError(srverr::kUrlsViewRefused, 0, fmt::sprintf(srverr::kUrlsViewRefusedText, project->Name));
      return EndStreamEmpty(*this, chURLs, requestId);
    }
  }
  TCacheWindow cache;
  cache.Since = lastModified;
  cache.OnlyFlagged = flags;
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncUrls>(this, requestId, projectId, cache));
}

void TBrowserSClient::BanUrlEnum(uint32_t requestId, int32_t, double, uint8_t deleted, int32_t, int32_t) {
  if (!User) return;
  // The list is the server's, whatever project asks; every user's browser applies it.
  StartStream(*this, std::make_unique<TAsyncBannedUrls>(this, requestId, deleted != 0));
}

void TBrowserSClient::AddUrls(int32_t projectId, const std::string& urls) {
  if (!User) return;
  if (!UserSession) return SendError(srverr::kUrlsNeedOpenProject, 0, srverr::kUrlsNeedOpenProjectText);
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasProjectRight(*this, projectId, prModify))
    return SendError(srverr::kUrlsModifyRefused, 0, fmt::sprintf(srverr::kUrlsModifyRefusedText, project->Name));
  TSubmittedUrls entries;
  if (!ReadSubmittedUrls(urls, entries)) return RefuseInvalidRecord("the visited pages are not a readable list");
  const uint64_t limit = fServer.Config ? fServer.Config->NavHistoryLimit() : TServerConfig::DefaultNavHistoryLimit;
  if (uint64_t{project->LimitsStatus.NavEntryCount} + static_cast<uint64_t>(entries.Count()) > limit)
    return SendError(srverr::kNavHistoryFull, 0,
                     fmt::sprintf(srverr::kNavHistoryFullText, static_cast<int64_t>(limit)));
  if (entries.Count() == 0) return;
  const int added = fServer.NavigationStore().AddSessionUrls(this, projectId, *UserSession, entries);
  project->LimitsStatus.NavEntryCount += static_cast<uint32_t>(added);
  fServer.ProjectTree().SaveProjectLimits(*project);
}

void TBrowserSClient::DeleteUrls(int32_t projectId, double dt, double uctdiff, const std::string& ids) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasProjectRight(*this, projectId, prDelete))
    return SendError(srverr::kUrlsDeleteRefused, 0, fmt::sprintf(srverr::kUrlsDeleteRefusedText, project->Name));
  if (dt > 0) {
    fServer.NavigationStore().DeleteUrlsBefore(*project, dt, uctdiff);
    return;
  }
  std::vector<int32_t> list;
  if (!ReadPackedIds(ids, list)) return RefuseInvalidRecord("the id list is not made of whole ids");
  fServer.NavigationStore().DeleteUrlsById(*project, list);
}
