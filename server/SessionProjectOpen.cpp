// TBrowserSClient: operation 5, OpenProject, and the time of a visit.
//
// A session has at most one visit open: `Project` and `UserSession` (its row
// of the session statistics) are both set while it is. Flag 1 only asks
// whether the project may be opened (flag 4 adds the project record to a
// positive answer); flag 2 opens it, project 0 closes the open visit. The
// open step runs the same check again, since a client's earlier positive
// answer may be stale or never asked for, and writes no visit for a project
// it refuses.
#include <fmt/printf.h>

#include "core/records/EnumProject.h"
#include "core/records/UserProjectBlob.h"
#include "server/AccessTimeCheck.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/TasksStats.h"
#include "server/UserStore.h"

namespace {

constexpr uint16_t kOpenCheckOnly = 0x01;
constexpr uint16_t kOpenOpen = 0x02;
constexpr uint16_t kOpenWithRecord = 0x04;

constexpr int32_t kMayOpen = 0x800E;
constexpr int32_t kMayNotOpen = 0x0B0E;
constexpr int32_t kOpened = 0x810E;
constexpr int32_t kHomePage = 0x8901;
constexpr int32_t kUserProjectState = 0x001B;
constexpr int32_t kUserGUIConfig = 0x0018;


// The first reason the user may not open the project, or code 0.
TDoErrorRec OpenRefusal(TServerCore& server, int32_t userId, const TEnumProject& project) {
  if (!IsOpenableKind(project)) return {srverr::kOpenWrongKind, 0, srverr::kOpenWrongKindText};
  if (project.Flags & pfDeleted)
    return {srverr::kOpenDeleted, 0, fmt::sprintf(srverr::kOpenDeletedText, project.Name)};
  double local = 0;
  if (!server.RecordRows().CheckAccessTime(userId, project, local))
    return {srverr::kOpenOutsideAccessTime, 0, fmt::sprintf(srverr::kOpenOutsideAccessTimeText, AccessTimeText(local))};
  if (!server.RecordRows().CanOpenPersonal(userId, project)) return {srverr::kOpenPersonalDisabled, 0, srverr::kOpenPersonalDisabledText};
  if (!server.Permissions || !server.Permissions->CanModify(userId, project.Id, pcProjectAccess))
    return {srverr::kOpenModifyRequired, 0, fmt::sprintf(srverr::kOpenModifyRequiredText, project.Name)};
  return {};
}

}  // namespace

void TBrowserSClient::OpenProject(int32_t projectid, uint16_t flags) {
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (flags & kOpenCheckOnly) {
    CheckOpenProject(projectid, (flags & kOpenWithRecord) != 0, true);
    return;
  }
  if (!(flags & kOpenOpen)) return;
  if (projectid != 0 && Project && UserSession && Project->Id == projectid) return;  // already open
  if (projectid != 0 && !CheckOpenProject(projectid, false, false)) return;
  if (Project || UserSession) CloseVisit();
  Connection.ProjectId = static_cast<uint16_t>(projectid);
  if (projectid != 0) OpenVisit(projectid);
  uint64_t received = 0, sent = 0;
  if (TrafficCounters(received, sent)) {
    Connection.Traffic1 = static_cast<uint32_t>(received);
    Connection.Traffic2 = static_cast<uint32_t>(sent);
  }
  BroadcastConnection();
}

bool TBrowserSClient::CheckOpenProject(int32_t projectId, bool sendRecord, bool answerSuccess) {
  TEnumProject* project = nullptr;
  TDoErrorRec refusal{srverr::kOpenNotAProject, 0, srverr::kOpenNotAProjectText};
  if (fServer.GetProject(projectId, project)) refusal = OpenRefusal(fServer, User->Id, *project);
  if (refusal.Code != 0) {
    SendMessage(kMayNotOpen, projectId, ErrorRecToStr(refusal));
  } else if (answerSuccess) {
    SendMessage(kMayOpen, projectId, sendRecord ? RecordText(*project) : std::string());
  }
  if (project) fServer.ReleaseProject(project);
  return refusal.Code == 0;
}

void TBrowserSClient::CloseVisit() {
  const int32_t projectId = Project ? Project->Id : (UserSession ? UserSession->ProjectId : 0);
  fServer.StatusLog(skGeneral, fmt::sprintf("User %s closing project %s", User->FullName, Project ? Project->Name : ""));
  // The user-project state remembers when the project was last closed
  // (Time6). One that cannot be read is left as it is: a blank one with the
  // time would replace the user's times, timers and snapshots.
  TUserProjectBlob state;
  std::string stored;
  const bool found = fServer.RecordRows().LoadUserProjectBlob(User->Id, projectId, stored);
  if (!found || stored.empty() || LoadRecordText(stored, state)) {
    state.Time6 = fServer.Clock.Utc();
    fServer.RecordRows().SaveUserProjectBlob(User->Id, projectId, RecordText(state));
  }
  // The billing session files: the finished-sessions line appended, the
  // active-sessions line removed, while the visit's measured time is still there.
  if (UserSession) {
    fServer.TasksStats().AppendBillingLog(*UserSession);
    fServer.TasksStats().UpdateBillingSession(*UserSession, false);
  }
  fServer.RecordRows().SetUserProjectTimes(User->Id, projectId, 0, 0);
  if (UserSession) fServer.UserStore().CloseUserSession(UserSession);  // end time, saved, released
  UserSession = nullptr;
  if (Project) fServer.ReleaseProject(Project);
  Project = nullptr;
  Connection.SessionNo = 0;
}

void TBrowserSClient::OpenVisit(int32_t projectId) {
  if (!fServer.GetProject(projectId, Project)) {
    Project = nullptr;
    return;
  }
  if (Project->OwnerId == 0) {
    Project->OwnerId = User->Id;
    fServer.SaveProject(*Project, true);
  }
  fServer.StatusLog(skGeneral, fmt::sprintf("User %s opening project %s", User->FullName, Project->Name));
  // Counts the visit on the user's record (the cached one this session holds)
  // and makes its statistics row, started now.
  UserSession = fServer.UserStore().OpenUserSession(User->Id, projectId);
  TUserStore::AddRecentProject(*User, projectId);
  fServer.SaveUser(*User, true);
  if (!UserSession) {
    fServer.ReleaseProject(Project);
    Project = nullptr;
    SendErrorRec(LastErr());
    return;
  }
  fServer.SaveUserSession(*UserSession);
  Connection.SessionNo = UserSession->SessionNo;

  const double now = fServer.Clock.Utc();
  TProjectStats* projectStats = nullptr;
  fServer.GetProjectStats(projectId, projectStats);
  projectStats->AddContributor(User->Id);
  fServer.SaveProjectStats(*projectStats);
  fServer.ReleaseProjectStats(projectStats);
  TUserProjectStats* userProjectStats = nullptr;
  fServer.GetProjectUserStats(User->Id, projectId, userProjectStats);
  userProjectStats->LatestActivity = now;
  fServer.SaveProjectUserStats(*userProjectStats);
  fServer.ReleaseProjectUserStats(userProjectStats);
  TUserStats* userStats = nullptr;
  fServer.GetUserStats(User->Id, userStats);
  userStats->AddSession(UserSession->SessionNo);
  userStats->LatestActivity = now;
  fServer.SaveUserStats(*userStats);
  fServer.ReleaseUserStats(userStats);

  fServer.RecordRows().SetUserProjectTimes(User->Id, projectId, 0, 0);

  std::string state, gui;
  fServer.RecordRows().LoadUserProjectBlob(User->Id, projectId, state);
  fServer.RecordRows().LoadGUIConfig(User->Id, projectId, gui);
  SendMessage(kOpened, projectId, {});
  SendMessage(kHomePage, projectId, Project->HomePage);
  SendMessage(kUserProjectState, 0, state);
  SendMessage(kUserGUIConfig, projectId, gui);
}

void TBrowserSClient::AddProjectTime(TUserSession& visit, bool add) {
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  std::string stored;
  TUserProjectBlob state;
  if (!fServer.RecordRows().LoadUserProjectBlob(visit.UserId, visit.ProjectId, stored) || stored.empty() ||
      !LoadRecordText(stored, state))
    return;
  const double measured = state.Timer2;
  const double sign = add ? 1.0 : -1.0;
  // Only time in shared projects counts towards the user's statistics.
  if (Project && Project->Kind == 3 && !(Project->Flags & 0x04)) {
    TUserStats* userStats = nullptr;
    fServer.GetUserStats(visit.UserId, userStats);
    TUserProjectStats* userProjectStats = nullptr;
    fServer.GetProjectUserStats(visit.UserId, visit.ProjectId, userProjectStats);
    for (TUserStats* stats : {userStats, static_cast<TUserStats*>(userProjectStats)})
      add ? stats->AddDuration(measured) : stats->SubtractDuration(measured);
    fServer.SaveUserStats(*userStats);
    fServer.SaveProjectUserStats(*userProjectStats);
    fServer.ReleaseUserStats(userStats);
    fServer.ReleaseProjectUserStats(userProjectStats);
  }
  add ? visit.AddDuration(measured) : visit.SubtractDuration(measured);
  fServer.SaveUserSession(visit);
  state.Timer1 += sign * measured;
  fServer.RecordRows().SaveUserProjectBlob(visit.UserId, visit.ProjectId, RecordText(state));
}
