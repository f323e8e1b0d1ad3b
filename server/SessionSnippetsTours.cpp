// TBrowserSClient: snippets (listing, storing, blocks, category changes,
// deletion, transfers) and tours with their sites.
//
// Every operation needs a logged-on user and answers nothing without one.
// Snippet rights are those of the Snippets category of the project named;
// tours need Project Access [view] to be listed and [modify] to be changed.
// Refusals go to the error channel and change nothing. Texts copied from
// another project (a block's source texts, transfers) need Snippets [view]
// there. Deleting and restoring (SnippetDelete) leave the snippets the
// project's author lock keeps from the caller as they are and tell how many
// (7846).
//
// Snippet bytes: a new snippet must fit the project's snippet limit; an edit
// is never refused for it, but its change of length is counted, so the
// project's total always equals the sum of its snippet texts.
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/ErrorRec.h"
#include "core/TextUtils.h"
#include "core/debug.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "server/AsyncStreams.h"
#include "server/AuthorLock.h"
#include "server/BookmarkStore.h"
#include "server/CategoryTransfers.h"
#include "server/ContentStore.h"
#include "server/JournalEntry.h"
#include "server/KeylessList.h"
#include "server/NavigationStats.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {


// A missing permissions table answers no to each question, so an operation that asks here is
// refused rather than let through.
bool HasRight(TServerCore& server, int32_t userId, int32_t projectId, uint8_t category, uint8_t right) {
  return server.Permissions && server.Permissions->HasRight(userId, projectId, category, right);
}

// The right, or the refusal (code and text naming the project) sent.
bool Require(TBrowserSClient& session, int32_t projectId, uint8_t category, uint8_t right, uint16_t code,
             const char* text) {
  // The user's id is read without a null test, so a caller must have checked User first, as the
  // operations below do on entry.
  if (HasRight(session.Server(), session.User->Id, projectId, category, right)) return true;
  // The refusal is sent here, so a caller that gets false simply returns; sending another error
  // would report the same refusal twice.
  session.SendError(code, 0, fmt::sprintf(text, session.ProjectNameOf(projectId)));
  return false;
}

// Bytes left over after the list make the whole text invalid, so a list that parses but is
// followed by something else is refused too.
bool ReadSnippetList(const std::string& text, TEnumSnippets& list) {
  TMemoryStream s(text);
  return list.LoadFromStream(s) && s.Remaining() == 0;
}

// Loads only the block tagged as sites. The holder is just a carrier: its Sites list is filled,
// and callers take nothing else from it.
bool ReadSites(const std::string& text, TEnumTour& holder) {
  return LoadBlockFromStr(text, TEnumTour::SitesTag, [&holder](TStream& s, uint16_t v) { holder.ReadSites(s, v); });
}

// Ending for the messages about the snippet limit: administrators get a different hint from other
// users, so the id passed must be that of the user who reads the message.
std::string LimitHint(TServerCore& server, int32_t userId) {
  return server.IsAdministrator(userId) ? srverr::kLimitAdminHint : srverr::kLimitUserHint;
}


// Without a loaded configuration the built-in default applies, so there is a limit in either case.
// The value is in bytes, as it is compared with a sum of text lengths.
uint32_t SnippetLimit(TServerCore& server) {
  return server.Config ? server.Config->SnippetsLimit() : TServerConfig::DefaultSnippetsLimit;
}

// Site ids travel as packed u32 values; only their low 16 bits name a site.
bool ReadSitePairs(const std::string& idText, const std::string& indexText, std::vector<uint16_t>& ids,
                   std::vector<int32_t>& indexes) {
  // The ids are unpacked at full width first and then cut: a packed 65537 (0x00010001) becomes
  // site 1. The indexes keep all 32 bits.
  std::vector<int32_t> wide;
  // If either text is not made of whole values the result is false and ids is left untouched;
  // indexes may already have been written, so a caller must not use it after a failure.
  if (!UnpackIds(idText, wide) || !UnpackIds(indexText, indexes)) return false;
  ids.clear();
  for (int32_t id : wide) ids.push_back(static_cast<uint16_t>(id));
  return true;
}

// A replay's site ids (kind 9, within the tour) in this server's numbering.
void MapSiteIds(TServerCore& server, int32_t tourId, std::vector<uint16_t>& ids) {
  // The ids are replaced in place. Without a journal, or with an empty list, they stay as they
  // came.
  if (server.Journal && !ids.empty()) server.Journal->MapIds16(jkTourSite, tourId, ids.data(), ids.size());
}

}  // namespace

// ---------------------------------------------------------------------------
// Snippets

void TBrowserSClient::SnippetEnum(uint32_t requestId, int32_t projectId, double lastModified, int32_t flags,
                                  int32_t firstId, int32_t lastId) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.SnippetEnum(project=%d,flags=%d)", projectId, flags);
  // The mutex is recursive, so code called from here may take it again on the same thread without
  // blocking itself.
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    // The project is held only inside this block, for its name and the rights check. The stream
    // started below gets the id, not the held project.
    THeldProject project(fServer, projectId);
    // An unknown project still gets an empty end of stream, because the client is waiting for an
    // answer under this request id. The refusal below ends the stream the same way after its
    // error.
    if (!project) return EndStreamEmpty(*this, chSnippets, requestId);
    if (!HasRight(fServer, User->Id, projectId, pcSnippets, prView)) {
      SendError(srverr::kSnippetViewRefused, 0, fmt::sprintf(srverr::kSnippetViewRefusedText, project->Name));
      return EndStreamEmpty(*this, chSnippets, requestId);
    }
  }
  TCacheWindow cache;
  cache.Since = lastModified;
  // Only the low 8 bits of the flags reach the stream: 0x0101 arrives as 0x01.
  cache.OnlyFlagged = static_cast<uint8_t>(flags);
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncEnumSnippets>(this, requestId, projectId, cache));
}

void TBrowserSClient::SnippetUpdate(int32_t projectId, const std::string& blob, const std::string& category) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.SnippetUpdate(project=%d,blob=%s,category=%s)", projectId, SizeText(blob), category);
  // The lock is kept to the end of the method, so the limit check, the storing and the new byte
  // total work on the same figures, with no other holder of the lock adding snippets in between.
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  TEnumSnippet snippet;
  if (!LoadRecordText(blob, snippet)) return RefuseInvalidRecord("the snippet cannot be read");
  // Ids are mapped before anything reads them: the test for a new snippet, the lookup and the
  // category choice below must all see this server's numbering.
  journal.MapId(jkSnippet, snippet.Id);
  journal.MapId(jkCategory, snippet.CategoryId);
  // The length is taken from the submitted text before the record is handed on for storing; the
  // limit check and the change of the total both use this one figure.
  const int64_t length = static_cast<int64_t>(snippet.Content.size());
  // Id 0 means a new snippet and needs the right to add; a non-zero id needs the right to modify.
  if (snippet.Id == 0) {
    if (!Require(*this, projectId, pcSnippets, prAdd, srverr::kSnippetAddRefused, srverr::kSnippetAddRefusedText))
      return;
  } else if (!Require(*this, projectId, pcSnippets, prModify, srverr::kSnippetModifyRefused,
                      srverr::kSnippetModifyRefusedText)) {
    return;
  }
  // The session's user id is used from here on, so an open project session is required even though
  // the project is named in the call.
  if (!UserSession) return SendError(srverr::kSnippetNeedsOpenProject, 0, srverr::kSnippetNeedsOpenProjectText);
  THeldProject project(fServer, projectId);
  if (!project) return;
  const int32_t userId = UserSession->UserId;

  TEnumSnippet stored;
  // The stored copy is fetched before the update because its old length is needed afterwards. A
  // non-zero id that is not found leaves existing false, so the snippet is held to the limit and
  // counted at full length.
  const bool existing = snippet.Id != 0 && fServer.ContentStore().FindSnippet(projectId, snippet.Id, stored);
  // Only a new snippet is held to the limit; an edit never is.
  const uint32_t limit = SnippetLimit(fServer);
  // The sum is made in 64 bits: in 32 bits, 4,294,967,000 + 500 would wrap to 204 and pass. A
  // total that exactly equals the limit is accepted.
  if (!existing && static_cast<int64_t>(project->LimitsStatus.SnippetBytes) + length > limit) {
    return SendError(srverr::kSnippetOverLimit, 0,
                     fmt::sprintf(srverr::kSnippetsOverLimitText, RoundedMB(limit)) + LimitHint(fServer, userId));
  }
  // A snippet without a category takes the named one; without a name it
  // goes to "Unknown" (-1).
  int32_t categoryId = -1;
  // This may create a category, so it comes after the limit check: a snippet refused for its size
  // leaves no new category behind. The name is looked up even if the snippet brings its own
  // category, which then wins in the next line.
  if (!category.empty()) fServer.BookmarkStore().FindOrAddCategory(projectId, category, categoryId);
  if (snippet.CategoryId == 0) snippet.CategoryId = categoryId;
  if (!existing && snippet.CreatorId == 0) snippet.CreatorId = userId;
  // The server's clock replaces whatever time the client sent.
  snippet.Modified = fServer.Clock.Utc();
  // A failed update returns before the byte total is touched, so the total keeps counting only
  // texts that were stored.
  if (!fServer.CategoryTransfers().UpdateSnippet(userId, projectId, category, snippet)) return SendErrorRec(LastErr());

  // For an edit only the difference counts: 1200 bytes in place of 1500 give -300, and a new
  // snippet of 1200 gives +1200. With no change in length the project record is neither altered
  // nor saved.
  const int64_t change = length - (existing ? static_cast<int64_t>(stored.Content.size()) : 0);
  if (change != 0) {
    const int64_t total = static_cast<int64_t>(project->LimitsStatus.SnippetBytes) + change;
    // The clamp keeps the conversion to 32 bits from wrapping. A total of 100 with a change of
    // -300 becomes 0, not 4,294,967,096.
    project->LimitsStatus.SnippetBytes = static_cast<uint32_t>(std::clamp<int64_t>(total, 0, UINT32_MAX));
    project->ModifierId = userId;
    fServer.ProjectTree().SaveProjectLimits(*project);
  }
}

// Copies each submitted snippet into a fresh list, fetching the text from its source project where
// one is named, then stores the list in one call. Problems do not stop the block: snippets with a
// refused source are dropped, and a shortfall is reported at the end.
void TBrowserSClient::SnippetAddBlock(int32_t projectId, const std::string& blob, const std::string& category) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.SnippetAddBlock(project=%d,blob=%s,category=%s)", projectId, SizeText(blob), category);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcSnippets, prAdd, srverr::kSnippetAddBlockRefused, srverr::kSnippetAddRefusedText))
    return;
  TSubmittedSnippets submitted;
  // The list is read completely before a category is looked up or added, so an unreadable block
  // changes nothing.
  if (!ReadSnippetList(blob, submitted)) return RefuseInvalidRecord("the snippet list cannot be read");
  // -1 stands for "no category named"; each snippet then keeps the category it came with.
  int32_t categoryId = -1;
  if (!category.empty()) fServer.BookmarkStore().FindOrAddCategory(projectId, category, categoryId);

  // One time is taken for the whole block, so its snippets share the same modification time.
  const double now = fServer.Clock.Utc();
  TEnumSnippets list;
  std::vector<int32_t> refusedSources;
  for (const auto& item : submitted.Items()) {
    TEnumSnippet snippet = *item;
    // Id and ProjectId name the snippet to copy from at this point, not the one to be stored. They
    // are mapped here, used for the lookup below and then cleared.
    journal.MapId(jkSnippet, snippet.Id);
    journal.MapId(jkProject, snippet.ProjectId);
    journal.MapId(jkCategory, snippet.CategoryId);
    snippet.ModifierId = User->Id;
    snippet.Modified = now;
    // Here a named category overrides the snippet's own, the reverse of SnippetUpdate, where the
    // name only fills a gap.
    if (categoryId >= 0) snippet.CategoryId = categoryId;
    if (snippet.CreatorId == 0) snippet.CreatorId = User->Id;
    if (snippet.ProjectId != 0) {
      // The text of the snippet it copies, from a project the user may read.
      if (!HasRight(fServer, User->Id, snippet.ProjectId, pcSnippets, prView)) {
        // Only this snippet is skipped; the others in the block go on. The project is noted for
        // the message after the loop.
        refusedSources.push_back(snippet.ProjectId);
        continue;
      }
      TEnumSnippet original;
      // The stored text replaces the submitted one. If the source snippet is not found, the
      // submitted text stays and the snippet is still added.
      if (fServer.ContentStore().FindSnippet(snippet.ProjectId, snippet.Id, original)) snippet.Content = original.Content;
    }
    // With both ids cleared the snippet enters the target project as a new one, instead of
    // carrying an id that belongs to its source.
    snippet.Id = 0;
    snippet.ProjectId = 0;
    list.AddNew()->Assign(snippet);
  }
  // One message is sent however many snippets were refused, and it names the first refused project
  // only.
  if (!refusedSources.empty())
    SendError(srverr::kSnippetSourceRefused, 0,
              fmt::sprintf(srverr::kSnippetSourceRefusedText, ProjectNameOf(refusedSources.front())));

  // Snippets flagged sfDeletedPending are not expected among the stored ones, so they must not be
  // reported as missing. With ten in the list, one of them flagged, nine are offered; if seven are
  // stored, the message speaks of two.
  int offered = 0;
  for (const auto& snippet : list.Items())
    if ((snippet->Flags & sfDeletedPending) == 0) ++offered;
  const int stored = fServer.CategoryTransfers().AddSnippetBlock(projectId, User->Id, true, true, list);
  if (stored < offered) {
    // Stays 0 if the project cannot be held. Otherwise the figure is read after the block was
    // added, so the message shows the present total.
    uint32_t bytes = 0;
    {
      THeldProject project(fServer, projectId);
      if (project) bytes = project->LimitsStatus.SnippetBytes;
    }
    SendError(
        srverr::kSnippetsNotAdded, 0,
        fmt::sprintf(srverr::kSnippetsNotAddedText, offered - stored, RoundedMB(bytes)) + LimitHint(fServer, User->Id));
  }
}

void TBrowserSClient::SnippetChangeCategory(int32_t projectId, int32_t catId, const std::string& snippetIds,
                                            const std::string& category) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.SnippetChangeCategory(project=%d,cat=%d,ids=%s,category=%s)", projectId, catId,
        SizeText(snippetIds), category);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcSnippets, prModify, srverr::kSnippetCategoryRefused,
               srverr::kSnippetModifyRefusedText))
    return;
  std::vector<int32_t> ids;
  if (!UnpackIds(snippetIds, ids)) return RefuseInvalidRecord("the ids are not made of whole u32 values");
  // The category is mapped before its sign is tested, and the snippet ids before they are passed
  // on, so both are in this server's numbering when used.
  journal.MapId(jkCategory, catId);
  journal.MapIds(jkSnippet, ids);
  // A negative id asks for the category by name, which is added if it does not exist. An id of 0
  // or more is taken as it is and the name is ignored.
  if (catId < 0) fServer.BookmarkStore().FindOrAddCategory(projectId, category, catId);
  if (catId < 0) return;  // no category to move them to
  fServer.CategoryTransfers().ChangeSnippetCategory(projectId, catId, User->Id, ids);
}

void TBrowserSClient::SnippetDelete(int32_t projectId, const std::string& snippetIds, uint8_t flags) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.SnippetDelete(project=%d,ids=%s,flags=%d)", projectId, SizeText(snippetIds), flags);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcSnippets, prDelete, srverr::kSnippetDeleteRefused,
               srverr::kSnippetDeleteRefusedText))
    return;
  // Values above 2 are dropped without a message, but only after the rights check, so a user
  // without the right still gets the refusal.
  if (flags > 2) return;
  THeldProject project(fServer, projectId);
  // Value 2 is the purge, and in a work project it takes an administrator on top of the right to
  // delete. The test comes before the ids are read, so it refuses the request as a whole.
  if (flags == 2 && project && IsWorkProject(*project) && !fServer.IsAdministrator(User->Id))
    return SendError(srverr::kSnippetPurgeRefused, 0, srverr::kSnippetPurgeRefusedText);
  std::vector<int32_t> ids;
  if (!UnpackIds(snippetIds, ids)) return RefuseInvalidRecord("the ids are not made of whole u32 values");
  journal.MapIds(jkSnippet, ids);
  // Takes the locked snippets out of ids and returns how many there were. The callback supplies
  // the creator the lock is judged by, and returns false for an id the store does not know. If the
  // project cannot be held, nothing is taken out.
  const int locked = !project ? 0 : TakeOutAuthorLocked(*project, User->Id, ids, [&](int32_t id, int32_t& creatorId) {
    TEnumSnippet snippet;
    if (!fServer.ContentStore().FindSnippet(projectId, id, snippet)) return false;
    creatorId = snippet.CreatorId;
    return true;
  });
  // Runs on what is left: of five ids with two locked, three are processed here and the message
  // below reports two. If all were locked, the store is not called.
  if (!ids.empty()) fServer.CategoryTransfers().SetSnippetsDeleted(User->Id, projectId, flags, ids);
  if (locked > 0)
    SendErrorRec(AuthorLockedDeleteError(srverr::kSnippetsDeleteAuthorLocked, srverr::kSnippetsDeleteAuthorLockedText,
                                         locked, flags));
}

void TBrowserSClient::SnippetTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode,
                                      const std::string& category, const std::string& ids, int32_t categoryId) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.SnippetTransfer(source=%d,dest=%d,mode=%d,category=%s)", sourceProjectId, destProjectId, mode,
        category);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, sourceProjectId);
  // Only the two low bits choose the action: 0x05 is a copy and 0x06 a move, while 0x00 and 0x03
  // end the call without an answer.
  const int32_t bits = mode & 0x03;
  if (bits != 0x01 && bits != 0x02) return;  // exactly one of copy and move
  const bool move = bits == 0x02;
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseInvalidRecord("the ids are not made of whole u32 values");
  // The target project's id is mapped too, and before the checks below, which must ask about the
  // project as this server numbers it.
  journal.MapId(jkProject, destProjectId);
  journal.MapIds(jkSnippet, list);
  // Reading the source is required for a copy and a move alike. A move also needs the right to
  // delete there, since the snippets leave it, and both need the right to add in the target. All
  // checks come before the transfer, so a refusal moves nothing.
  if (!HasRight(fServer, User->Id, sourceProjectId, pcSnippets, prView))
    return SendError(srverr::kSnippetSourceRefused, 0,
                     fmt::sprintf(srverr::kSnippetSourceRefusedText, ProjectNameOf(sourceProjectId)));
  if (move && !Require(*this, sourceProjectId, pcSnippets, prDelete, srverr::kSnippetMoveRefused,
                       srverr::kSnippetMoveRefusedText))
    return;
  if (!Require(*this, destProjectId, pcSnippets, prAdd, srverr::kSnippetCopyRefused, srverr::kSnippetCopyRefusedText))
    return;
  if (!fServer.CategoryTransfers().TransferSnippets(User->Id, sourceProjectId, move, category, list, categoryId, destProjectId))
    SendErrorRec(LastErr());
}

// ---------------------------------------------------------------------------
// Tours

void TBrowserSClient::ToursEnum(uint32_t requestId, int32_t projectId, int32_t flags) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.ToursEnum(project=%d,flags=%d)", projectId, flags);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    // As in SnippetEnum, the project is held for the checks only, and both ways out end the stream
    // empty so that the client's request is closed.
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chTours, requestId);
    if (!HasRight(fServer, User->Id, projectId, pcProjectAccess, prView)) {
      SendError(srverr::kTourViewRefused, 0, fmt::sprintf(srverr::kTourViewRefusedText, project->Name));
      return EndStreamEmpty(*this, chTours, requestId);
    }
  }
  StartStream(*this, std::make_unique<TAsyncEnumTours>(this, requestId, projectId, flags));
}

// Stores a tour's header and appends the sites sent along. The header and the sites arrive as two
// separate texts, and both are read before the first change, so an unreadable site list does not
// leave a tour stored without its sites.
void TBrowserSClient::ToursUpdate(int32_t projectId, const std::string& blob, const std::string& newsites) {
  if (!User) return;
  if (TraceOn)
    DSA("TBrowserSClient.ToursUpdate(project=%d,blob=%s,sites=%s)", projectId, SizeText(blob), SizeText(newsites));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcProjectAccess, prModify, srverr::kTourModifyRefused, srverr::kTourModifyRefusedText))
    return;
  TEnumTour submitted;
  if (!LoadBlockFromStr(blob, TEnumTour::HeaderTag,
                        [&submitted](TStream& s, uint16_t v) { submitted.ReadHeader(s, v); }))
    return RefuseInvalidRecord("the tour cannot be read");
  TEnumTour sites;
  // An empty text means that no sites are to be added and is no error.
  if (!newsites.empty() && !ReadSites(newsites, sites)) return RefuseInvalidRecord("the tour sites cannot be read");
  journal.MapId(jkTour, submitted.Id);
  journal.MapId(jkUser, submitted.CreatorId);
  journal.MapId(jkUser, submitted.ModifierId);

  TEnumTour tour;
  // A new tour takes its creator and creation time from the server, whatever the submitted header
  // says. Any id of 0 or below counts as new.
  if (submitted.Id <= 0) {
    tour.AssignHeader(submitted);
    tour.Id = 0;
    tour.CreatorId = User->Id;
    tour.Created = fServer.Clock.Utc();
  } else {
    if (!fServer.ContentStore().FindTour(projectId, submitted.Id, tour)) return;  // an unknown tour: nothing
    // The header only: the stored sites and their id counter stay.
    const uint32_t counter = tour.Counter;
    tour.AssignHeader(submitted);
    // The larger counter wins: stored 12 and submitted 9 give 12. Falling back to 9 could hand a
    // new site an id that the tour has already used.
    tour.Counter = std::max(counter, submitted.Counter);
  }
  // The tour must be stored before its sites: they are filed under tour.Id, which is still 0 for a
  // new tour until this call. If it fails, no sites are added.
  if (!fServer.ContentStore().TouchTour(User->Id, projectId, tour)) return SendErrorRec(LastErr());
  if (!sites.Sites.empty()) {
    for (auto& site : sites.Sites) site->SiteId = 0;  // appended: new ids
    fServer.ContentStore().UpdateTourSites(User->Id, projectId, sites.Sites, tour.Id);
  }
}

void TBrowserSClient::ToursDelete(int32_t projectId, const std::string& ids, uint8_t flags) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.ToursDelete(project=%d,ids=%s,flags=%d)", projectId, SizeText(ids), flags);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcProjectAccess, prModify, srverr::kTourModifyRefused, srverr::kTourModifyRefusedText))
    return;
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseInvalidRecord("the ids are not made of whole u32 values");
  journal.MapIds(jkTour, list);
  // Each tour is loaded into a fresh record and handled on its own. An id the project does not
  // have is passed over, and the rest still go on.
  for (int32_t id : list) {
    TEnumTour tour;
    if (fServer.ContentStore().FindTour(projectId, id, tour)) fServer.ContentStore().SetTourDeleted(User->Id, projectId, flags, tour);
  }
}

void TBrowserSClient::ToursUpdateSite(int32_t projectId, int32_t tourId, const std::string& sites,
                                      const std::string& indexes) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.ToursUpdateSite(project=%d,tour=%d,sites=%s)", projectId, tourId, SizeText(sites));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcProjectAccess, prModify, srverr::kTourModifyRefused, srverr::kTourModifyRefusedText))
    return;
  (void)indexes;  // sites are found by their ids
  // An empty text is a request with nothing to do, so it returns without the error an unreadable
  // one gets.
  if (sites.empty()) return;
  TEnumTour holder;
  if (!ReadSites(sites, holder)) return RefuseInvalidRecord("the tour sites cannot be read");
  // The tour comes first because site ids are mapped within a tour: the loop below needs the
  // tour's id in this server's numbering.
  journal.MapId(jkTour, tourId);
  for (auto& site : holder.Sites) {
    if (fServer.Journal) {
      fServer.Journal->MapIds16(jkTourSite, tourId, &site->SiteId, 1);
      // ItemId is unsigned while the mapping works on signed ids, so the value goes through a
      // local copy and is written back afterwards.
      int32_t item = static_cast<int32_t>(site->ItemId);
      // The site's item kind decides which numbering its item id belongs to: 1 is a bookmark, 2 a
      // resource, 3 a snippet. With another kind the item id is left as it came, though the site
      // id has still been mapped.
      const int kind = site->ItemKind == 1   ? jkBookmark
                       : site->ItemKind == 2 ? jkResource
                       : site->ItemKind == 3 ? jkSnippet
                                             : 0;
      if (kind) fServer.Journal->MapIds(kind, &item, 1);
      site->ItemId = static_cast<uint32_t>(item);
    }
  }
  fServer.ContentStore().UpdateTourSites(User->Id, projectId, holder.Sites, tourId);
}

void TBrowserSClient::ToursDeleteSite(int32_t projectId, int32_t tourId, const std::string& ids,
                                      const std::string& indexes) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.ToursDeleteSite(project=%d,tour=%d)", projectId, tourId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcProjectAccess, prModify, srverr::kTourModifyRefused, srverr::kTourModifyRefusedText))
    return;
  std::vector<uint16_t> siteIds;
  std::vector<int32_t> at;
  if (!ReadSitePairs(ids, indexes, siteIds, at)) return RefuseInvalidRecord("the site ids or indexes are not whole");
  // The tour is mapped before its site ids, which are looked up under the mapped tour.
  journal.MapId(jkTour, tourId);
  MapSiteIds(fServer, tourId, siteIds);
  // Unlike ToursUpdateSite, which ignores the indexes, this passes both the indexes and the ids on
  // to the store.
  fServer.ContentStore().DeleteTourSites(User->Id, projectId, at, siteIds, tourId);
}

void TBrowserSClient::ToursMoveSite(int32_t projectId, int32_t tourId, const std::string& ids,
                                    const std::string& indexes, int32_t pos) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.ToursMoveSite(project=%d,tour=%d,pos=%d)", projectId, tourId, pos);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TJournalEntry journal(fServer, projectId);
  if (!Require(*this, projectId, pcProjectAccess, prModify, srverr::kTourModifyRefused, srverr::kTourModifyRefusedText))
    return;
  std::vector<uint16_t> siteIds;
  std::vector<int32_t> at;
  if (!ReadSitePairs(ids, indexes, siteIds, at)) return RefuseInvalidRecord("the site ids or indexes are not whole");
  journal.MapId(jkTour, tourId);
  MapSiteIds(fServer, tourId, siteIds);
  // The position goes on to the store as the client sent it; only the tour and site ids are
  // translated here.
  fServer.ContentStore().MoveTourSites(User->Id, projectId, pos, at, siteIds, tourId);
}
