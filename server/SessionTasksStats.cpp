// TBrowserSClient: to-do tasks, the connection's status flags, the link
// checker's bookmark marks, deleting entries of the link summary, and the
// research statistics, active time and its billing.
//
// Every operation needs a logged-on user and answers nothing without one.
// Rights: a task is changed only by its assignor, one it is assigned to or
// an administrator, with Project Access [view] on its project (7861, 7862);
// bookmark marks need Bookmarks [modify] (7863); deleting link-summary
// entries needs Bookmarks [delete] (2331, 2344); recalculating a project's
// statistics Project Access [modify] (2333). UrlDeletePend works on the open
// visit and is refused without one (7860); TodoDelete takes tasks of any
// project, each under its own project's rights and journal. Active time is
// reported only for the caller's own account and open project (7864). The
// statistics queries answer between a begin and an end message on their
// channel, each message carrying the request id as its value.
#include <fmt/printf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserProjectBlob.h"
#include "core/records/UserStats.h"
#include "rpc/ORPCData.h"
#include "rpc/BrowserClientIntf.h"
#include "server/AsyncStreams.h"
#include "server/JournalEntry.h"
#include "server/NavigationStore.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/ProjectTree.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/TasksStats.h"

namespace {

// The statistics answers: channel, begin and end texts.
struct TStatsReply {
  int32_t Channel;
  const char* Begin;
  const char* End;
};
constexpr TStatsReply kUserProjectStats{0x1B, "BeignUpdate", "EndUpdate"};
constexpr TStatsReply kUserStats{0x1C, "BeginUpdate", "EndUpdate"};
constexpr TStatsReply kProjectStats{0x1D, "BeginUpdate", "EndUpdate"};
constexpr TStatsReply kProjectUserStats{0x1E, "BeginUpdate", "EndUpdate"};
constexpr TStatsReply kSessionStats{0x1F, "beginUpdate", "endUpdate"};
constexpr TStatsReply kPersonalTime{0x20, "BeginUpdate", "EndUpdate"};
constexpr int32_t kBegin = 0x0400, kEnd = 0x0500, kFailed = 0x0B00;
constexpr int32_t kStatsRecalculated = 0x061D;
constexpr int32_t kTaskLastView = ccNote2;  // to the caller's own task streams of object 0


bool HasRight(TBrowserSClient& session, int32_t projectId, uint8_t category, uint8_t right) {
  const TServerCore& server = session.Server();
  return server.Permissions && server.Permissions->HasRight(session.User->Id, projectId, category, right);
}

// Sends the brackets around the records that `each` sends.
template <class Each>
void AnswerStats(TBrowserSClient& session, const TStatsReply& reply, uint32_t requestId, Each each) {
  const int32_t value = static_cast<int32_t>(requestId);
  session.SendMessage(kBegin | reply.Channel, value, reply.Begin);
  each([&](const std::string& record) { session.SendMessage(reply.Channel, value, record); });
  session.SendMessage(kEnd | reply.Channel, value, reply.End);
}

bool ReadIds(TBrowserSClient& session, const std::string& packed, std::vector<int32_t>& ids) {
  if (UnpackIds(packed, ids)) return true;
  session.RefuseInvalidRecord("the id list is not made of whole ids");
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// To-do tasks

bool TBrowserSClient::MayChangeTask(const TToDoListItem& task) {
  if (!HasRight(*this, task.ProjectId, pcProjectAccess, prView)) {
    std::string name;
    if (!fServer.ProjectTree().FolderNameOf(task.ProjectId, name)) name = std::to_string(task.ProjectId);
    SendError(srverr::kTaskProjectRefused, 0, fmt::sprintf(srverr::kTaskProjectRefusedText, name));
    return false;
  }
  const int32_t me = User->Id;
  bool assigned = task.Assignee == me || task.Assignee == kAllUsers;
  if (!assigned && IsWorkgroupId(task.Assignee))
    assigned = fServer.Memberships && fServer.Memberships->IsMember(me, task.Assignee);
  if (task.Assignor == me || assigned || fServer.IsAdministrator(me)) return true;
  SendError(srverr::kTaskChangeRefused, 0, fmt::sprintf(srverr::kTaskChangeRefusedText, task.Description));
  return false;
}

void TBrowserSClient::TodoEnum(uint32_t requestId, int32_t userId) {
  if (!User) return;
  // What the caller sees is decided by his own id, whatever id names the stream.
  StartStream(*this, std::make_unique<TAsyncEnumTodo>(this, requestId, userId, User->Id));
}

void TBrowserSClient::TodoUpdate(int32_t projectId, const std::string& blob) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TToDoListItem task;
  if (!LoadRecordText(blob, task)) return RefuseInvalidRecord("the task is not a readable task record");
  journal.MapId(jkTask, task.Id);
  task.ProjectId = projectId;
  std::unique_ptr<TToDoListItem> stored;
  if (task.Id != 0 && fServer.RecordRows().GetTask(task.Id, stored)) {
    // Both the task as it stands and where it goes must be the caller's to change.
    if (!MayChangeTask(*stored) || (stored->ProjectId != projectId && !MayChangeTask(task))) return;
  } else {
    // A new task, made by the caller; the server gives it its id.
    task.Id = 0;
    if (!HasRight(*this, projectId, pcProjectAccess, prView)) {
      return SendError(srverr::kTaskProjectRefused, 0,
                       fmt::sprintf(srverr::kTaskProjectRefusedText, ProjectNameOf(projectId)));
    }
  }
  if (!fServer.TasksStats().StoreTask(User->Id, task)) SendErrorRec(LastErr());
}

void TBrowserSClient::TodoDelete(const std::string& ids, uint8_t flags) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> list;
  if (!ReadIds(*this, ids, list)) return;
  if (flags > 2) return RefuseInvalidRecord("the mode is not 0, 1 or 2");
  // A replayed request names the tasks by the ids the briefcase copy gave.
  if (fServer.Journal && !list.empty()) fServer.Journal->MapIds(jkTask, list.data(), list.size());
  // The list may come from every project (no visit needed): each task is
  // checked, and journaled, under its own project, in the order named.
  std::vector<std::pair<int32_t, std::vector<int32_t>>> byProject;
  for (int32_t id : list) {
    std::unique_ptr<TToDoListItem> task;
    if (!fServer.RecordRows().GetTask(id, task)) continue;
    auto share = std::find_if(byProject.begin(), byProject.end(),
                              [&task](const auto& entry) { return entry.first == task->ProjectId; });
    if (share == byProject.end()) share = byProject.insert(byProject.end(), {task->ProjectId, {}});
    share->second.push_back(id);
  }
  for (const auto& share : byProject) {
    const int32_t projectId = share.first;
    const std::vector<int32_t>& shareIds = share.second;
    TJournalEntry journal(fServer, TJournalEntry::TShare{});
    journal.RecordBuilt(projectId, [&] {
      auto p = TRPCData::Create(static_cast<uint16_t>(pkNotification | opTodoDelete), 0);
      wire::PutFields(*p, TOperation<opTodoDelete>::Fields{}, PackIds(shareIds), flags);
      return p;
    });
    for (int32_t id : shareIds) {
      std::unique_ptr<TToDoListItem> task;
      if (!fServer.RecordRows().GetTask(id, task) || !MayChangeTask(*task)) continue;
      if (!fServer.TasksStats().SetTaskState(User->Id, *task, flags)) return SendErrorRec(LastErr());
    }
  }
}

void TBrowserSClient::TodoLastView(double dt) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  static_assert(sizeof User->TodoLastView == sizeof dt);
  std::memcpy(User->TodoLastView.data(), &dt, sizeof dt);
  fServer.SaveUser(*User, false);
  const std::string data(reinterpret_cast<const char*>(&dt), sizeof dt);
  for (const std::unique_ptr<TAsyncEnum>& stream : AsyncList)
    if (stream->Key == bkTasks && (stream->ObjectId == 0 || stream->ObjectId == User->Id))
      stream->Send(kTaskLastView, data);
}

// ---------------------------------------------------------------------------
// The connection's status

void TBrowserSClient::ConnectionSetFlags(uint32_t, int32_t flags) {
  if (!User) return;
  // Only the caller's own status is his to set and to announce, whatever
  // session the request names.
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  Connection.StatusFlags = static_cast<uint16_t>(flags);
  if (TEnumConnection* rec = fServer.Connections.FindBySession(Handle())) rec->StatusFlags = Connection.StatusFlags;
  fServer.BroadcastConnectionFlags(Handle(), Connection.StatusFlags);
}

// ---------------------------------------------------------------------------
// Bookmark marks of the link checker

namespace {

void StoreMarks(TBrowserSClient& session, int32_t projectId, int32_t count, const void* records, size_t size) {
  if (!session.User) return;
  TServerCore& server = session.Server();
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  THeldProject project(server, projectId);
  if (!project) return;
  if (!HasRight(session, projectId, pcBookmarks, prModify))
    return session.SendError(srverr::kBookmarkFlagsRefused, 0,
                             fmt::sprintf(srverr::kBookmarkFlagsRefusedText, project->Name));
  if (count < 0 || (count > 0 && !records)) return session.RefuseInvalidRecord("the record count is negative");
  const auto* bytes = static_cast<const uint8_t*>(records);
  if (size == kLinkCheckSize)
    server.TasksStats().StoreLinkChecks(session.User->Id, projectId, bytes, count);
  else
    server.TasksStats().SetBookmarkFlags(session.User->Id, projectId, bytes, count);
}

}  // namespace

void TBrowserSClient::BookmarkVerify(int32_t projectId, int32_t count, const void* records) {
  StoreMarks(*this, projectId, count, records, kLinkCheckSize);
}

void TBrowserSClient::BookmarkSetFlags(int32_t projectId, int32_t count, const void* records) {
  StoreMarks(*this, projectId, count, records, kFlagRecordSize);
}

// ---------------------------------------------------------------------------
// Entries of the link summary

void TBrowserSClient::UrlDeletePend(int32_t projectId, const std::string& ids, uint8_t permanent) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  if (!UserSession) return SendError(srverr::kVisitRequired, 0, srverr::kVisitRequiredText);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasRight(*this, projectId, pcBookmarks, prDelete))
    return SendError(srverr::kUrlsDeletePendRefused, 0, fmt::sprintf(srverr::kUrlsDeletePendRefusedText, project->Name));
  std::vector<int32_t> list;
  if (!ReadIds(*this, ids, list)) return;
  journal.MapIds(jkBookmark, list);
  if (permanent)
    fServer.TasksStats().PurgeUrls(*project, list);
  else
    fServer.TasksStats().MarkUrlsDeletePending(UserSession->UserId, projectId, list);
}

void TBrowserSClient::BookmarkDeleteDateRange(int32_t projectId, double from, double to) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasRight(*this, projectId, pcBookmarks, prDelete))
    return SendError(srverr::kDeleteDateRangeRefused, 0,
                     fmt::sprintf(srverr::kDeleteDateRangeRefusedText, project->Name));
  // `from` is the client's offset from UTC, `to` the cut-off it chose.
  fServer.TasksStats().DeleteOldEntries(projectId, from, to);
}

// ---------------------------------------------------------------------------
// Statistics

void TBrowserSClient::ProjectRecalcStats(int32_t projectId) {
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!HasRight(*this, projectId, pcProjectAccess, prModify))
    return SendError(srverr::kRecalcStatsRefused, 0, fmt::sprintf(srverr::kRecalcStatsRefusedText, project->Name));
  fServer.NavigationStore().RecalcProjectStats(projectId);
  fServer.TasksStats().RepairUserProjectTimes(User->Id, projectId);
  SendMessage(kStatsRecalculated, projectId, {});
}

void TBrowserSClient::ProjectStatsGet(uint32_t requestId, const std::string& projectIds) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> ids;
  if (!ReadIds(*this, projectIds, ids)) return;
  AnswerStats(*this, kProjectStats, requestId, [&](auto send) {
    for (int32_t id : ids) {
      TProjectStats* stats = nullptr;
      fServer.GetProjectStats(id, stats);
      stats->GetSummary();
      send(RecordText(*stats));
      fServer.ReleaseProjectStats(stats);
    }
  });
}

void TBrowserSClient::UserStatsGet(uint32_t requestId, const std::string& userIds, double start, double end,
                                   double localOffset) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> ids;
  if (!ReadIds(*this, userIds, ids)) return;
  AnswerStats(*this, kUserStats, requestId, [&](auto send) {
    for (int32_t id : ids) {
      if (start != 0 || end != 0) {
        std::unique_ptr<TUserStats> stats;
        fServer.NavigationStore().GetUserSessionStats(id, stats, start, end, localOffset);
        stats->GetSummary();
        send(RecordText(*stats));
        continue;
      }
      TUserStats* stats = nullptr;
      fServer.GetUserStats(id, stats);
      stats->GetSummary();
      send(RecordText(*stats));
      fServer.ReleaseUserStats(stats);
    }
  });
}

void TBrowserSClient::ProjectUserStatsGet(uint32_t requestId, const std::string& userIds,
                                          const std::string& projectIds) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> users, projects;
  if (!ReadIds(*this, userIds, users) || !ReadIds(*this, projectIds, projects)) return;
  AnswerStats(*this, kProjectUserStats, requestId, [&](auto send) {
    if (projects.empty()) return;
    for (int32_t id : users) {
      TEnumUser* user = nullptr;
      if (!fServer.GetUser(id, user)) continue;
      fServer.ReleaseUser(user);
      TUserProjectStats* stats = nullptr;
      fServer.GetProjectUserStats(id, projects[0], stats);
      stats->GetSummary();
      send(RecordText(*stats));
      fServer.ReleaseProjectUserStats(stats);
    }
  });
}

void TBrowserSClient::SessionStatsGet(uint32_t requestId, const std::string& userIds, double start, double end,
                                      double localOffset) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> ids;
  if (!ReadIds(*this, userIds, ids)) return;
  AnswerStats(*this, kSessionStats, requestId, [&](auto send) {
    for (int32_t id : ids) {
      TFocusQuotient quotient;
      quotient.Quotient = std::bit_cast<int32_t>(fServer.TasksStats().FocusQuotient(id, start, end, localOffset));
      quotient.UserId = id;
      send(RecordText(quotient));
    }
  });
}

void TBrowserSClient::UserProjectStatsGet(const std::string& userIds, int32_t projectId, uint32_t requestId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> ids;
  if (!ReadIds(*this, userIds, ids)) return;
  AnswerStats(*this, kUserProjectStats, requestId, [&](auto send) {
    for (int32_t id : ids) {
      TUserProjectStatsBlob summary;
      fServer.TasksStats().UserProjectSummary(id, projectId, summary);
      send(RecordText(summary));
    }
  });
}

void TBrowserSClient::UserPersonalTimeGet(const std::string& userIds, uint32_t requestId) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::vector<int32_t> ids;
  if (!ReadIds(*this, userIds, ids)) return;
  AnswerStats(*this, kPersonalTime, requestId, [&](auto send) {
    for (int32_t id : ids) {
      TEnumUser* user = nullptr;
      if (!fServer.GetUser(id, user)) {
        const TDoErrorRec unknown{srverr::kPersonalTimeUserUnknown, 0, srverr::kPersonalTimeUserUnknownText};
        SendMessage(kFailed | kPersonalTime.Channel, static_cast<int32_t>(requestId), ErrorRecToStr(unknown));
        continue;
      }
      const int32_t personalFolder = user->PersonalFolderId;
      fServer.ReleaseUser(user);
      TUserPersonalTime time;
      fServer.TasksStats().CollectPersonalTime(id, personalFolder, time);
      send(RecordText(time));
    }
  });
}

void TBrowserSClient::UserActiveTimeUpdate(int32_t userId, int32_t projectId, double activeTime, double pauseTime) {
  if (!User) return;
  if (userId != User->Id) return SendError(srverr::kActiveTimeOwnOnly, 0, srverr::kActiveTimeOwnOnlyText);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  // Only the open visit's time is measured; a report for a project closed
  // meanwhile is late and changes nothing.
  if (!UserSession || !Project || Project->Id != projectId) return;
  if (!(activeTime > 0) || !std::isfinite(activeTime) || !std::isfinite(pauseTime)) return;
  AddProjectTime(*UserSession, false);
  fServer.RecordRows().SetUserProjectTimes(userId, projectId, activeTime, pauseTime);
  AddProjectTime(*UserSession, true);
  fServer.TasksStats().UpdateBillingSession(*UserSession, true);
}
