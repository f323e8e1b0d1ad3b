// To-do tasks through the session: who sees a task in the to-do stream, who
// may change one, the three modes of TodoDelete with the to-do monitor
// following, deletion from every project without a visit, and TodoLastView
// reaching only the caller's own streams.
#include <cstring>
#include <set>

#include "TasksStatsTestUtil.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/ToDoItemList.h"
#include "core/records/ToDoListItem.h"
#include "server/PackedIds.h"

using namespace servertest;

namespace {

constexpr double kFarFuture = 60000;  // a due time that never comes in a test

class TaskOps : public TasksStatsTest {
 protected:
  // A task stored as the server keeps it; its id.
  int32_t StoreTask(int32_t assignor, int32_t assignee, const std::string& description, int32_t lateAction = 0,
                    int32_t projectId = 0) {
    TToDoListItem task;
    task.ProjectId = projectId != 0 ? projectId : P;
    task.Assignor = assignor;
    task.Assignee = assignee;
    task.Description = description;
    task.Status = tsPending;
    task.Due = kFarFuture;
    task.LateAction = lateAction;
    OnServer([&] { ASSERT_TRUE(Server->StoreTask(assignor, task)); });
    return task.Id;
  }
  std::unique_ptr<TToDoListItem> Task(int32_t id) {
    std::unique_ptr<TToDoListItem> task;
    OnServer([&] { Server->GetTask(id, task); });
    return task;
  }
  // The descriptions of the tasks a session's to-do stream lists.
  std::set<std::string> Listed(TRecordedSession* session, std::shared_ptr<TMessageLog>& log, uint32_t handle,
                               int32_t object = 0) {
    OnServer([&] { session->TodoEnum(handle, object); });
    std::set<std::string> out;
    for (const TMessage& m : Chunks(Drive(session, *log, handle, chTasks), chTasks))
      if (!m.Text.empty()) {
        auto list = ListOf<TToDoItemList>(m.Text);
        for (int i = 0; i < list->Count(); ++i) out.insert(list->GetItem(i)->Description);
      }
    return out;
  }
  size_t Watched() {
    size_t n = 0;
    OnServer([&] { n = Server->ToDoMonitor->WatchCount(); });
    return n;
  }
  void Grant(int32_t userId, int32_t projectId, uint8_t rights) {
    OnServer([&] { Server->StorePermissions({{userId, projectId, pcProjectAccess, rights}}); });
  }
};

TEST_F(TaskOps, TheStreamShowsATaskToItsPeopleOnly) {
  int32_t group = 0;
  OnServer([&] {
    std::vector<TGroupRec> groups{{0, "Fitters", 0, ""}};
    Server->StoreGroups(groups);
    group = groups[0].Id;
    TPermUserGroupRec member{PeteId, {}};
    member.AddGroup(group);
    Server->StoreMemberships({member});
  });
  StoreTask(OlgaId, PeteId, "for pete");
  StoreTask(AdminId, group, "for the fitters");
  StoreTask(AdminId, kAllUsers, "for everyone");
  StoreTask(AdminId, AdminId, "for root");
  StoreTask(PeteId, AdminId, "from pete");
  using TSet = std::set<std::string>;
  EXPECT_EQ(Listed(Pete, PeteLog, 11), (TSet{"for pete", "for the fitters", "for everyone", "from pete"}));
  EXPECT_EQ(Listed(Olga, OlgaLog, 12), (TSet{"for pete", "for everyone"}));
  // The id a client names the stream with never widens what it shows.
  EXPECT_EQ(Listed(Olga, OlgaLog, 13, AdminId), (TSet{"for pete", "for everyone"}));
}

TEST_F(TaskOps, UpdateIsForTheTasksPeopleWithViewOnItsProject) {
  Listen();
  TToDoListItem task;
  task.Id = 4711;  // not a task of this server: stored as a new one
  task.Assignor = OlgaId;
  task.Assignee = PeteId;
  task.Description = "grease the gears";
  task.Status = tsPending;
  task.Due = kFarFuture;
  task.LateAction = laFlag;
  OnServer([&] { Olga->TodoUpdate(P, RecordText(task)); });
  EXPECT_TRUE(Errors(*OlgaLog).empty());
  auto added = Notices(bkTasks, ccAdd);
  ASSERT_EQ(added.size(), 1u);
  TToDoListItem stored;
  ASSERT_TRUE(LoadRecordText(added[0].Data, stored));
  EXPECT_NE(stored.Id, 4711);
  EXPECT_EQ(stored.ProjectId, P);
  EXPECT_EQ(added[0].Context, P);
  EXPECT_EQ(stored.ModifiedBy, OlgaId);
  EXPECT_EQ(Watched(), 1u);  // the monitor follows the stored task

  // The assignee may change it once he may view the project; a stranger
  // with view may not; nobody without view may.
  const int32_t rita = NewUser("rita");
  std::shared_ptr<TMessageLog> ritaLog;
  TRecordedSession* Rita = NewSession(&ritaLog);
  SetSessionUser(Rita, rita);
  stored.Description = "grease the gears twice";
  OnServer([&] { Pete->TodoUpdate(P, RecordText(stored)); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kTaskProjectRefused});
  Grant(PeteId, P, prView);
  Grant(rita, P, prView);
  OnServer([&] { Pete->TodoUpdate(P, RecordText(stored)); });
  OnServer([&] { Rita->TodoUpdate(P, RecordText(stored)); });
  EXPECT_EQ(Errors(*ritaLog), std::vector<int32_t>{srverr::kTaskChangeRefused});
  auto now = Task(stored.Id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->Description, "grease the gears twice");
  EXPECT_EQ(now->ModifiedBy, PeteId);
  EXPECT_EQ(Watched(), 1u);  // updated, not watched twice

  OnServer([&] { Olga->TodoUpdate(P, "not a record"); });
  EXPECT_EQ(Errors(*OlgaLog), std::vector<int32_t>{srverr::kRequestRecordInvalid});
}

TEST_F(TaskOps, DeleteMarksRestoresAndRemovesWithTheMonitor) {
  const int32_t id = StoreTask(OlgaId, PeteId, "oil change", laFlag);
  ASSERT_EQ(Watched(), 1u);
  const std::string ids = PackIds({id});
  OnServer([&] { Olga->TodoDelete(ids, 1); });  // no visit needed
  EXPECT_EQ(Task(id)->Status, tsDeleted);
  EXPECT_EQ(Task(id)->SavedStatus, tsPending);
  OnServer([&] { Olga->TodoDelete(ids, 0); });
  EXPECT_EQ(Task(id)->Status, tsPending);

  Listen();
  OnServer([&] { Olga->TodoDelete(ids, 2); });
  EXPECT_FALSE(Task(id));
  EXPECT_EQ(Watched(), 0u);
  ASSERT_EQ(Notices(bkTasks, ccDelete).size(), 1u);
  EXPECT_EQ(Notices(bkTasks, ccDelete)[0].Context, P);
  EXPECT_TRUE(Listed(Olga, OlgaLog, 21).empty());
  EXPECT_TRUE(Errors(*OlgaLog).empty());

  // Someone else's task is refused, and the modes are 0 to 2.
  const int32_t other = StoreTask(AdminId, AdminId, "root's own");
  OnServer([&] { Olga->TodoDelete(PackIds({other}), 2); });
  OnServer([&] { Olga->TodoDelete(PackIds({other}), 3); });
  EXPECT_EQ(Errors(*OlgaLog), (std::vector<int32_t>{srverr::kTaskChangeRefused, srverr::kRequestRecordInvalid}));
  EXPECT_TRUE(Task(other));
}

// All Projects deletes with no project open: every task is weighed under its
// own project, so one refusal leaves the other projects' tasks to go.
TEST_F(TaskOps, DeleteWithoutAVisitWeighsEachTaskUnderItsOwnProject) {
  const int32_t q = NewProject("Clutch");
  Grant(PeteId, P, prView);  // Pete may view P only
  const int32_t inP = StoreTask(OlgaId, PeteId, "adjust the gears");
  const int32_t inQ = StoreTask(OlgaId, PeteId, "bleed the clutch", 0, q);
  const int32_t rootsInQ = StoreTask(AdminId, AdminId, "root's clutch plate", 0, q);

  OnServer([&] { Pete->TodoDelete(PackIds({inQ, inP}), 1); });
  EXPECT_EQ(Errors(*PeteLog), std::vector<int32_t>{srverr::kTaskProjectRefused}) << "no view on Clutch";
  EXPECT_EQ(Task(inP)->Status, tsDeleted);
  EXPECT_EQ(Task(inQ)->Status, tsPending);

  OnServer([&] { Olga->TodoDelete(PackIds({rootsInQ, inQ}), 1); });
  EXPECT_EQ(Errors(*OlgaLog), std::vector<int32_t>{srverr::kTaskChangeRefused}) << "neither hers to give nor given";
  EXPECT_EQ(Task(rootsInQ)->Status, tsPending);
  EXPECT_EQ(Task(inQ)->Status, tsDeleted);

  // An administrator takes every project's tasks in one request; each
  // removal is announced under its own project.
  Listen();
  OnServer([&] { Admin->TodoDelete(PackIds({inP, rootsInQ, inQ, 999999}), 2); });
  EXPECT_TRUE(Errors(*AdminLog).empty());
  for (int32_t id : {inP, inQ, rootsInQ}) EXPECT_FALSE(Task(id)) << id;
  std::multiset<int32_t> contexts;
  for (const TNotice& notice : Notices(bkTasks, ccDelete)) contexts.insert(notice.Context);
  EXPECT_EQ(contexts, (std::multiset<int32_t>{P, q, q}));
}

// The stream a user names with his own id (the to-do counter's) follows his
// tasks in every project as they change, and lets go of one given away.
TEST_F(TaskOps, AUsersOwnStreamFollowsHisTasksInEveryProject) {
  OnServer([&] {
    Olga->TodoEnum(51, OlgaId);
    Pete->TodoEnum(52, PeteId);
    Admin->TodoEnum(53, AdminId);
  });
  for (auto* log : {&OlgaLog, &PeteLog, &AdminLog}) (*log)->Clear();
  // What a stream heard: (change, description or the removed ids).
  auto heard = [](std::shared_ptr<TMessageLog>& log, uint32_t handle) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const TMessage& m : log->All()) {
      if ((m.Code & 0xFF) != chTasks || static_cast<uint32_t>(m.Value) != handle) continue;
      TToDoListItem task;
      std::vector<int32_t> ids;
      if (LoadRecordText(m.Text, task))
        out.emplace_back(m.Code & 0xFF00, task.Description);
      else if (UnpackIds(m.Text, ids) && ids.size() == 1)
        out.emplace_back(m.Code & 0xFF00, "id " + std::to_string(ids[0]));
    }
    log->Clear();
    return out;
  };
  using THeard = std::vector<std::pair<int32_t, std::string>>;
  const int32_t id = StoreTask(PeteId, OlgaId, "check the seals");
  EXPECT_EQ(heard(OlgaLog, 51), (THeard{{ccAdd, "check the seals"}})) << "the assignee";
  EXPECT_EQ(heard(PeteLog, 52), (THeard{{ccAdd, "check the seals"}})) << "the assignor";
  const THeard stranger = heard(AdminLog, 53);
  for (const auto& [change, what] : stranger) EXPECT_NE(what, "check the seals") << "never shown to others";

  auto task = Task(id);
  ASSERT_TRUE(task);
  task->Assignee = AdminId;
  OnServer([&] { ASSERT_TRUE(Server->StoreTask(PeteId, *task)); });
  const std::string removed = "id " + std::to_string(id);
  EXPECT_EQ(heard(OlgaLog, 51), (THeard{{ccDelete, removed}})) << "given away: gone from her list";
  EXPECT_EQ(heard(AdminLog, 53), (THeard{{ccUpdate, "check the seals"}}));

  OnServer([&] { Olga->TodoLastView(45678.5); });
  const auto all = OlgaLog->All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Code, ccNote2 | chTasks) << "her own stream hears her last view";
  EXPECT_EQ(all[0].Value, 51);
}

TEST_F(TaskOps, LastViewReachesOnlyTheCallersOwnStreamsOfObjectZero) {
  std::shared_ptr<TMessageLog> secondLog;
  TRecordedSession* second = NewSession(&secondLog);
  SetSessionUser(second, OlgaId);
  OnServer([&] {
    Olga->TodoEnum(31, 0);
    Olga->TodoEnum(32, P);
    second->TodoEnum(33, 0);
  });
  OlgaLog->Clear();
  secondLog->Clear();
  const double dt = 45678.25;
  OnServer([&] { Olga->TodoLastView(dt); });
  const auto heard = OlgaLog->All();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Code, ccNote2 | chTasks);
  EXPECT_EQ(heard[0].Value, 31);
  EXPECT_EQ(heard[0].Text, std::string(reinterpret_cast<const char*>(&dt), 8));
  EXPECT_TRUE(secondLog->All().empty());
  OnServer([&] {
    TEnumUser* user = nullptr;
    ASSERT_TRUE(Server->GetUser(OlgaId, user));
    double stored = 0;
    std::memcpy(&stored, user->TodoLastView.data(), 8);
    EXPECT_EQ(stored, dt);
    Server->ReleaseUser(user);
  });
}

}  // namespace
