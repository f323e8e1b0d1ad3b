// TBrowserSClient: a project's own record: its properties, research log
// book and categories; its storage status, template and status summary.
//
// Every operation needs a logged-on user and answers nothing without one.
// The four that change the record (ProjectUpdate, ProjectLogBook,
// ProjectCategoriesUpdate, CategoryUpdate) are journaled and need Project
// Properties [modify] on the project: anyone else gets 7400 on the error
// channel and nothing changes. A request for an unknown project changes
// nothing and says nothing; a record that cannot be read is answered with
// the reader's error. The three queries answer on their own channels.
#include <fmt/printf.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/records/EnumFolders.h"
#include "server/AsyncStreams.h"
#include "server/BookmarkStore.h"
#include "server/JournalEntry.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// Answer codes of the queries: the channel, with 0x0B00 for a failure.
constexpr int32_t kProjectStatusFailed = 0x0B00 | chFolderStatus;
constexpr int32_t kProjectLimitsFailed = 0x0B00 | chProjectLimits;
constexpr int32_t kProjectTemplateFailed = 0x0B00 | chProjectTemplate;
// Told only to the caller's own project streams: reload the log book.
constexpr int32_t kLogBookChanged = 0x8500;
// The whole category list replaced.
constexpr int32_t kCategoriesReplaced = 0x0900;
// Clients up to this protocol version cannot read a status summary.
constexpr uint16_t kLastProtocolWithoutStatus = 7;

bool MayModifyProperties(TBrowserSClient& session, const TEnumProject& project) {
  TServerCore& server = session.Server();
  if (server.Permissions && server.Permissions->CanModify(session.User->Id, project.Id, pcProjectProperties))
    return true;
  session.SendError(srverr::kPropertiesModifyRequired, 0,
                    fmt::sprintf(srverr::kPropertiesModifyRequiredText, project.Name));
  return false;
}

// A failure of a query, on its own channel, as a serialised error record.
void SendQueryFailure(TBrowserSClient& session, int32_t code, uint32_t requestId, uint16_t error, const char* text) {
  session.SendMessage(code, static_cast<int32_t>(requestId), ErrorRecToStr(TDoErrorRec{error, 0, text}));
}

// A replaced category list must name each id once. NextId is moved on to
// the highest id (and past the fixed categories 0 and 1) so that the next
// category added gets a free id.
bool CheckCategoryList(TProjectCategories& list, std::string& why) {
  std::set<int32_t> seen;
  for (const auto& entry : list.Items()) {
    if (!seen.insert(entry->Id).second) {
      why = fmt::sprintf("the category id %d appears twice in the list", entry->Id);
      return false;
    }
  }
  list.NextId = std::max({list.NextId, seen.empty() ? 1 : *seen.rbegin(), 1});
  return true;
}

}  // namespace

void TBrowserSClient::ProjectUpdate(int32_t projectId, const std::string& project) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject stored(fServer, projectId);
  if (!stored || !MayModifyProperties(*this, *stored)) return;
  TEnumProject submitted;
  if (!LoadRecordText(project, submitted, NowUTC())) return SendErrorRec(LastErr());
  journal.MapId(jkUser, submitted.OwnerId);
  CopyProjectProperties(*stored, submitted, User->Id, fServer.Clock.Utc());
  if (!fServer.SaveProject(*stored, true)) return SendErrorRec(LastErr());
  // The folder tree shows the project under its node: same name, same flags.
  TEnumFolder* folder = nullptr;
  if (!fServer.GetFolder(projectId, folder)) return;
  folder->Name = stored->Name;
  folder->Flags = stored->Flags;
  const bool saved = fServer.SaveFolder(*folder, true);
  fServer.ReleaseFolder(folder);
  if (!saved) SendErrorRec(LastErr());
}

void TBrowserSClient::ProjectLogBook(int32_t projectid, const std::string& blob) {
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project || !MayModifyProperties(*this, *project)) return;
  SetProjectLogBook(*project, blob, User->Id, fServer.Clock.Utc());
  if (!fServer.SaveProject(*project, true)) return SendErrorRec(LastErr());
  NotifyAsync(bkProjects, projectid, {}, kLogBookChanged);
}

void TBrowserSClient::ProjectCategoriesUpdate(int32_t projectId, const std::string& categories) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project || !MayModifyProperties(*this, *project)) return;
  // The list gets the repairs a stored project gets when it is read back
  // ("Unknown" is always 1, "Unassigned" is 0), so what is held now is what
  // the table will give later; then it must still be a valid list.
  TEnumProject submitted;
  TMemoryStream s(categories);
  if (!submitted.Categories.LoadFromStream(s)) return SendErrorRec(LastErr());
  TServerCore::FixProjectCategories(submitted);
  std::string why;
  if (!CheckCategoryList(submitted.Categories, why))
    return SendError(srverr::kRequestRecordInvalid, 0, fmt::sprintf(srverr::kRequestRecordInvalidText, why));
  project->ModifierId = User->Id;
  project->Categories.Assign(submitted.Categories);
  if (!fServer.SaveProject(*project, false)) return SendErrorRec(LastErr());
  fServer.Broadcast(bkCategories, projectId, ChunkText(project->Categories), kCategoriesReplaced);
}

void TBrowserSClient::CategoryUpdate(int32_t projectId, const std::string& blob) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  TProjectCategoryRec category;
  if (!StrToCategory(blob, category)) return SendErrorRec(LastErr());
  if (fServer.Journal) {
    uint16_t id = category.Id;
    fServer.Journal->MapIds16(jkCategory, projectId, &id, 1);
    category.Id = id;
  }
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project || !MayModifyProperties(*this, *project)) return;
  if (!fServer.BookmarkStore().UpdateCategory(projectId, category)) SendErrorRec(LastErr());
}

void TBrowserSClient::CategoryEnum(uint32_t requestId, int32_t projectId) {
  if (!User) return;
  StartStream(*this, std::make_unique<TAsyncEnumCategories>(this, requestId, projectId));
}

void TBrowserSClient::ProjectGetLimits(int32_t projectId, uint32_t requestId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project)
    return SendQueryFailure(*this, kProjectLimitsFailed, requestId, srverr::kLimitStatusNotFound,
                            srverr::kLimitStatusNotFoundText);
  SendMessage(chProjectLimits, static_cast<int32_t>(requestId), RecordText(project->LimitsStatus));
}

void TBrowserSClient::ProjectGetTemplate(uint32_t requestId, int32_t projectId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project)
    return SendQueryFailure(*this, kProjectTemplateFailed, requestId, srverr::kTemplateProjectNotFound,
                            srverr::kTemplateProjectNotFoundText);
  TEnumProjectTemplate projectTemplate;
  MakeProjectTemplate(*project, projectTemplate);
  SendMessage(chProjectTemplate, static_cast<int32_t>(requestId), RecordText(projectTemplate));
}

void TBrowserSClient::ProjectGetStatus(uint32_t data, int32_t projectid) {
  if (!User) return;
  auto fail = [&] {
    SendQueryFailure(*this, kProjectStatusFailed, data, srverr::kFolderStatusNotFound,
                     srverr::kFolderStatusNotFoundText);
  };
  if (ClientInfo.Build <= kLastProtocolWithoutStatus) return fail();
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumFolder* folder = nullptr;
  if (!fServer.GetFolder(projectid, folder)) return fail();
  const uint8_t kind = folder->Kind;
  fServer.ReleaseFolder(folder);
  std::string text;
  if (kind == fkProject || kind == fkSearchResults || kind == fkScrapbook || kind == fkCommunity) {
    THeldProject project(fServer, projectid);
    if (project) {
      TEnumProjectStatus status;
      MakeProjectStatus(*project, status);
      text = RecordText(status);
    }
  }
  SendMessage(chFolderStatus, static_cast<int32_t>(data), text);
}
