/*
 * Exercises a to-do task and the list that holds tasks. The fixture builds a task assigned by user
 * 1 to a workgroup; the status a viewer gets follows from who looks, the present members, the
 * stored completions, the due time and the late action. Single tasks are then checked for status,
 * texts and comparison, and for their stream forms across record versions. The list tests follow
 * tasks through Merge, Add, DeleteIds and LoadFromStream while a THubTape records what is
 * announced under the list's HookId. Tests that compare announcements reset the tape after their
 * preparation, so that only the step under test is on it.
 */
#include <gtest/gtest.h>

#include "HubTape.h"
#include "RecordBytes.h"
#include "SharedRecordSamples.h"
#include "core/records/PermUserGroups.h"
#include "core/records/ToDoItemList.h"

namespace {

// The id itself tells a workgroup from a user: 0x0FFFFFFF still counts as a single user, as
// TextsAndAllUsersAssignee checks, and this value lies above it.
constexpr int32_t kTeam = 0x10000004;
constexpr double kDue = 46000.5;

// A workgroup task assigned by user 1 to the team of users 2, 3 and 4.
class ToDoGroupTask : public ::testing::Test {
 protected:
  // Also called by hand inside a test to rebuild the team. It sets neither LateAction nor the
  // completions, so a caller that wants a fresh task must reset fTask first.
  void SetUp() override {
    for (int32_t user : {2, 3, 4}) {
      TPermUserGroupRec rec;
      rec.UserId = user;
      rec.AddGroup(kTeam);
      fGroups.Merge(rec);
    }
    fTask.Id = 8;
    fTask.Assignor = 1;
    fTask.Assignee = kTeam;
    fTask.Status = tsPending;
    fTask.Due = kDue;
  }
  // The viewer holds a pointer to fGroups, not a copy, so a viewer sees the members as they are
  // when it is used. Without a second argument the time lies before the due time.
  TToDoViewer As(int32_t user, double now = kDue - 1) const { return {user, &fGroups, now}; }

  TPermUserGroups fGroups;
  TToDoListItem fTask;
};

TEST_F(ToDoGroupTask, EachUserSeesHisOwnStatus) {
  fTask.AddCompletion(2);
  fTask.AddCompletion(3);
  // Without a late action nobody would be overdue, and the rows after the due time would fail.
  fTask.LateAction = 1;
  struct TCase {
    const char* Who;
    TToDoViewer Viewer;
    int Status;
  };
  // Several rows use a time equal to Due: the due moment itself already counts as late. A member's
  // own completion outranks lateness, so user 3 stays completed after the due time while user 4,
  // who has done nothing, turns overdue.
  const TCase cases[] = {
      {"assignor before the due time", As(1), tsPending},
      {"assignor after the due time", As(1, kDue), tsOverdue},
      {"member who completed", As(2), tsCompleted},
      {"member who completed, after the due time", As(3, kDue + 1), tsCompleted},
      {"member who did not complete", As(4), tsPending},
      {"member who did not complete, after the due time", As(4, kDue), tsOverdue},
  };
  for (const auto& c : cases) EXPECT_EQ(fTask.GetStatus(c.Viewer), c.Status) << c.Who;

  EXPECT_TRUE(fTask.IsPendingFor(4, &fGroups));
  EXPECT_FALSE(fTask.IsPendingFor(2, &fGroups));
  EXPECT_FALSE(fTask.IsPendingFor(9, &fGroups));  // not a member
  EXPECT_EQ(fTask.GetStatusImage(As(4, kDue)), tiOverdue);
  EXPECT_EQ(fTask.GetStatusText(As(2)), "Completed");

  fTask.AddCompletion(4);  // the last member: done for everyone
  EXPECT_EQ(fTask.GetStatus(As(1, kDue)), tsCompleted);
  EXPECT_FALSE(fTask.IsOverdue(As(1, kDue)));
  EXPECT_EQ(fTask.GetServerStatus(&fGroups, kDue), tsCompleted);
}

// User 2 completes his part and then leaves the team; user 3 completes hers.
// User 4 has still not done it: the task is not finished for its assignor
// nor for the server, which keeps watching it for its late action.
TEST_F(ToDoGroupTask, CompletionsOfFormerMembersFinishNothing) {
  // Each row is a different way of leaving the team. The lambdas capture nothing, which is what
  // lets them convert to a plain function pointer.
  struct TCase {
    const char* How;
    void (*Leave)(TPermUserGroups&);
  };
  const TCase cases[] = {
      {"left the workgroup",
       [](TPermUserGroups& groups) {
         // A record without groups: merging it replaces the one stored for user 2, so the user
         // stays known but belongs to no team.
         TPermUserGroupRec rec;
         rec.UserId = 2;
         groups.Merge(rec);
       }},
      {"account deleted", [](TPermUserGroups& groups) { groups.Delete(2); }},
  };
  for (const auto& c : cases) {
    // The order matters: the task is emptied and the groups are cleared before SetUp fills both
    // again. Otherwise the completions of the first row would still count in the second.
    fTask = TToDoListItem();
    fGroups.Clear();
    SetUp();
    fTask.LateAction = 1;
    fTask.AddCompletion(2);
    c.Leave(fGroups);
    // Now two users have completed, 2 and 3, and the team has two members, 3 and 4. Comparing the
    // counts alone would call the task finished; each present member must be looked up among the
    // completions.
    fTask.AddCompletion(3);
    EXPECT_EQ(fTask.GetStatus(As(1)), tsPending) << c.How;
    EXPECT_EQ(fTask.GetStatus(As(1, kDue)), tsOverdue) << c.How;
    EXPECT_FALSE(fTask.IsCompleted(As(1))) << c.How;
    EXPECT_EQ(fTask.GetServerStatus(&fGroups, kDue - 1), tsPending) << c.How;
    EXPECT_TRUE(fTask.IsPendingFor(4, &fGroups)) << c.How;

    // Completions are 2, 3 and 4 and the members 3 and 4, so each present member is covered. The
    // extra entry of user 2 does no harm.
    fTask.AddCompletion(4);  // the last present member
    EXPECT_EQ(fTask.GetStatus(As(1, kDue)), tsCompleted) << c.How;
    EXPECT_EQ(fTask.GetServerStatus(&fGroups, kDue), tsCompleted) << c.How;
  }
}

// The fixture leaves LateAction at its default. Time alone then makes nothing overdue, neither for
// the assignor, nor for a member, nor for the server; setting an action changes the answer at
// once, as nothing is stored in between.
TEST_F(ToDoGroupTask, WithoutLateActionNobodyIsOverdue) {
  EXPECT_EQ(fTask.GetStatus(As(1, kDue + 5)), tsPending);
  EXPECT_EQ(fTask.GetStatus(As(4, kDue + 5)), tsPending);
  EXPECT_EQ(fTask.GetServerStatus(&fGroups, kDue + 5), tsPending);
  fTask.LateAction = 3;
  EXPECT_EQ(fTask.GetServerStatus(&fGroups, kDue + 5), tsOverdue);
}

// For a group task SetStatus works on the completions of the given user: tsCompleted adds the id
// once, and tsPending takes it out again without touching the others.
TEST_F(ToDoGroupTask, SetStatusCompletesOncePerUser) {
  fTask.SetStatus(tsCompleted, 3);
  fTask.SetStatus(tsCompleted, 3);
  fTask.SetStatus(tsCompleted, 2);
  ASSERT_EQ(fTask.Completions.Count(), 2u);
  EXPECT_EQ(fTask.Completions[0], 3);  // descending
  EXPECT_EQ(fTask.Completions[1], 2);
  fTask.SetStatus(tsPending, 3);
  EXPECT_EQ(fTask.IndexOfCompletion(3), -1);
  EXPECT_EQ(fTask.IndexOfCompletion(2), 0);
  // Zero and negative ids are no users and are refused, so only the entry of user 2 remains.
  fTask.AddCompletion(0);
  fTask.AddCompletion(-5);
  EXPECT_EQ(fTask.Completions.Count(), 1u);
}

// MarkDeleted keeps what Undelete needs in SavedStatus. After the round trip the viewer must get
// the former status back, SavedStatus must be -1 again and the completions must be what they were,
// whoever deleted the task.
TEST_F(ToDoGroupTask, DeleteAndUndeleteRestoreWhatEachUserSaw) {
  fTask.LateAction = 1;
  fTask.AddCompletion(2);
  struct TCase {
    const char* Who;
    TToDoViewer Viewer;
  };
  const TCase cases[] = {
      {"member who completed", As(2)},
      {"member overdue", As(4, kDue + 1)},
      {"assignor", As(1)},
  };
  for (const auto& c : cases) {
    // Each row works on its own copy, so one viewer's deletion cannot colour the next row.
    TToDoListItem task;
    task.Assign(fTask);
    int before = task.GetStatus(c.Viewer);
    task.MarkDeleted(c.Viewer);
    EXPECT_TRUE(task.IsDeleted()) << c.Who;
    // The change time comes from the viewer's Now and not from the clock, which makes it exact
    // enough to compare.
    EXPECT_EQ(task.LastModified, c.Viewer.Now) << c.Who;
    EXPECT_EQ(task.GetServerStatus(&fGroups, c.Viewer.Now), tsDeleted) << c.Who;
    task.Undelete(c.Viewer);
    EXPECT_EQ(task.GetStatus(c.Viewer), before) << c.Who;
    EXPECT_EQ(task.SavedStatus, -1) << c.Who;
    EXPECT_EQ(task.Completions, fTask.Completions) << c.Who;
  }
}

// User 1 saw the task as completed only because the whole team had finished. Bringing it back must
// not enter the assignor among the completions, hence still three and not four.
TEST_F(ToDoGroupTask, AssignorWhoseTeamFinishedStaysFinishedAfterUndelete) {
  for (int32_t user : {2, 3, 4}) fTask.AddCompletion(user);
  fTask.MarkDeleted(As(1));
  fTask.Undelete(As(1));
  EXPECT_EQ(fTask.GetStatus(As(1)), tsCompleted);
  EXPECT_EQ(fTask.Completions.Count(), 3u);
}

TEST(ToDoTask, SingleUserStatusFollowsTheStoredStatus) {
  struct TCase {
    const char* Why;
    int32_t Status, LateAction;
    uint8_t Repeat;
    int Seen, Server;
  };
  // Seen is what the assignee gets and Server what the server works with; they differ in two rows.
  // Overdue without a late action gives the assignee -1, which is no status at all, and a
  // repeating task that is overdue for the assignee is still pending for the server.
  const TCase cases[] = {
      {"pending", tsPending, 0, trNone, tsPending, tsPending},
      {"completed", tsCompleted, 0, trNone, tsCompleted, tsCompleted},
      {"stored overdue without a late action is not overdue", tsOverdue, 0, trNone, -1, tsOverdue},
      {"stored overdue with a late action", tsOverdue, 1, trNone, tsOverdue, tsOverdue},
      {"a repeating task stored overdue is pending to the server", tsOverdue, 1, trDaily, tsOverdue, tsPending},
      {"deleted", tsDeleted, 1, trNone, tsDeleted, tsDeleted},
  };
  for (const auto& c : cases) {
    TToDoListItem task;
    task.Assignor = 1;
    task.Assignee = 5;
    task.Status = c.Status;
    task.LateAction = c.LateAction;
    task.Repeat = c.Repeat;
    task.Due = kDue;
    // A task for one user needs no groups, so null is passed here and in the calls below.
    TToDoViewer viewer{5, nullptr, kDue + 10};  // long after the due time: the stored status decides
    EXPECT_EQ(task.GetStatus(viewer), c.Seen) << c.Why;
    EXPECT_EQ(task.GetServerStatus(nullptr, kDue + 10), c.Server) << c.Why;
    // True in each row, even for completed and deleted tasks: for a single assignee the answer
    // depends on the user asked about and not on the stored status.
    EXPECT_EQ(task.IsPendingFor(5, nullptr), true) << c.Why;
    EXPECT_FALSE(task.IsGroupTask());
  }
}

// With nothing saved, Undelete falls back to pending instead of storing -1 as the status. On a
// task that is not deleted it changes nothing, so tsCompleted survives the second call.
TEST(ToDoTask, UndeleteWithoutSavedStatusNeverLeavesAnInvalidStatus) {
  TToDoListItem task;
  task.Assignee = 5;
  task.Status = tsDeleted;  // deleted by the server directly: nothing saved
  task.Undelete({5, nullptr, 0});
  EXPECT_EQ(task.Status, tsPending);
  task.Status = tsCompleted;
  task.Undelete({5, nullptr, 0});
  EXPECT_EQ(task.Status, tsCompleted);
}

// The texts are looked up by index, and an index outside the table gives a marker text instead of
// reading past its ends. For priorities 2 is the last valid index, so 3 is the first one refused;
// -1 checks the lower end.
TEST(ToDoTask, TextsAndAllUsersAssignee) {
  TToDoListItem task;
  task.Priority = 2;
  task.LateAction = 4;
  EXPECT_EQ(task.GetPriorityText(), "High");
  EXPECT_EQ(task.GetLateActionText(), "Email assignor");
  task.Priority = 3;
  task.LateAction = -1;
  EXPECT_EQ(task.GetPriorityText(), "** invalid index **");
  EXPECT_EQ(task.GetLateActionText(), "** invalid index **");
  EXPECT_EQ(TToDoListItem::StatusText(3), "Overdue");
  EXPECT_EQ(TToDoListItem::StatusText(-1), "** invalid index **");
  task.Assignee = kAllUsers;
  EXPECT_TRUE(task.IsGroupTask());
  task.Assignee = 0x0FFFFFFF;
  EXPECT_FALSE(task.IsGroupTask());
}

// SameAs passes over the id, the change data, Linked, the saved status and who completed the task.
// Texts are compared with case, and Repeat counts as an edit.
TEST(ToDoTask, SameAsComparesWhatTheUserEdits) {
  TToDoListItem a;
  a.Description = "Check claims";
  a.AddCompletion(3);
  TToDoListItem b = a;
  b.Id = 9;
  b.LastModified = 5;
  b.Linked = 1;
  b.SavedStatus = 2;
  b.ModifiedBy = 7;
  b.Completions.Clear();
  b.AddCompletion(4);  // another user, same count
  EXPECT_TRUE(a.SameAs(b));
  b.Description = "check claims";
  EXPECT_FALSE(a.SameAs(b));
  b = a;
  b.Repeat = trWeekly;
  EXPECT_FALSE(a.SameAs(b));
}

// The stream tests below rely on details of this sample: exactly two completions, Linked 1 and
// Repeat trMonthly. Changing it means changing their offsets and expected values too.
TToDoListItem FullTask() {
  TToDoListItem t;
  shared_samples::Fill(t);
  return t;
}

// The id is the first four bytes of the full form, and the table blob is the rest. Reading a blob
// therefore cannot set the id, and it is put in by hand before the comparison.
TEST(ToDoTask, TableBlobHasNoId) {
  TToDoListItem t = FullTask();
  TMemoryStream withId, blob;
  t.WriteToStream(withId, kRecordVersion);
  t.WriteTableBlob(blob, kRecordVersion);
  EXPECT_EQ(withId.Data().substr(4), blob.Data());
  TToDoListItem back;
  blob.SetPosition(0);
  back.ReadTableBlob(blob, kRecordVersion);
  back.Id = t.Id;
  EXPECT_EQ(back, t);
}

TEST(ToDoTask, OlderVersionsKeepTheFieldsTheyLack) {
  // The fields after the completions: Linked (from 75) and Repeat (from 119).
  struct TCase {
    uint16_t Version;
    uint8_t WantLinked, WantRepeat;
  };
  // The 9s are the values set in advance: where a version lacks a field, reading must leave them
  // alone. Version 74 lacks both fields, 75 and 118 have Linked only, and 119 has both.
  const TCase cases[] = {{74, 9, 9}, {75, 1, 9}, {118, 1, 9}, {119, 1, trMonthly}};
  TToDoListItem full = FullTask();
  TMemoryStream all;
  full.WriteToStream(all, kRecordVersion);
  for (const auto& c : cases) {
    std::string bytes = all.Data();
    // Linked and Repeat are the last two bytes, one each, so an older record is made by cutting 2,
    // 1 or 0 bytes off the end.
    bytes.resize(bytes.size() - (c.Version < 75 ? 2 : c.Version < 119 ? 1 : 0));  // as that version wrote it
    TToDoListItem back;
    back.Linked = 9;
    back.Repeat = 9;
    // Loading must drop this completion, which the sample does not contain.
    back.AddCompletion(99);
    // Versions up to kLastLegacyVersion are framed in the older record form, later ones in the
    // envelope with its type. Either way the reader is handed the version it must go by.
    ASSERT_TRUE(LoadBlockFromStr(c.Version <= kLastLegacyVersion ? LegacyRecord(c.Version, bytes) : Envelope(c.Version, rtToDoItem, bytes), rtToDoItem,
                                 [&](TStream& s, uint16_t v) { back.ReadFromStream(s, v); }))
        << c.Version;
    EXPECT_EQ(back.Linked, c.WantLinked) << c.Version;
    EXPECT_EQ(back.Repeat, c.WantRepeat) << c.Version;
    EXPECT_EQ(back.Completions, full.Completions) << c.Version;  // replaced, not added to
    EXPECT_EQ(back.Description, full.Description);
  }
}

// A count read from a stream must be checked against the bytes that are left before anything is
// allocated or read by it.
TEST(ToDoTask, ForgedCompletionCountIsRefused) {
  TToDoListItem t = FullTask();
  TMemoryStream s;
  t.WriteToStream(s, kRecordVersion);
  std::string bytes = s.Data();
  size_t at = bytes.size() - 2 - 8 - 4;  // the count before two ids, Linked and Repeat
  // The three values fail in different ways: -1 is negative, 3 needs 12 bytes where only 10 are
  // left, and 0x40000000 times 4 would wrap to 0 in 32 bits and slip past a careless size check.
  for (int32_t forged : {-1, 3, 0x40000000}) {
    std::memcpy(&bytes[at], &forged, 4);
    TMemoryStream in(bytes);
    TToDoListItem back;
    EXPECT_THROW(back.ReadFromStream(in, kRecordVersion), EStreamError) << forged;
  }
}

// ---------------------------------------------------------------------------
// The list

std::unique_ptr<TToDoListItem> Task(int32_t id, const std::string& category = {}) {
  // The description is made from the id, so tasks with different ids also differ in content.
  auto t = std::make_unique<TToDoListItem>();
  t->Id = id;
  t->Category = category;
  t->Description = "task " + std::to_string(id);
  return t;
}

// Merge sorts a new id into descending order. For an id already present it copies the content into
// the existing object, so pointers held elsewhere stay valid, and it announces the change before
// and after with that object's address.
TEST(ToDoList, MergeKeepsDescendingIdsAndAnnounces) {
  THubTape log({hidTasks});
  TToDoItemList list;
  list.HookId = hidTasks;
  for (int32_t id : {3, 9, 5}) list.Merge(Task(id));
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i)->Id);
  EXPECT_EQ(ids, (std::vector<int32_t>{9, 5, 3}));

  TToDoListItem* kept = list.FindById(5);
  auto changed = Task(5);
  changed->Description = "changed";
  log.Reset();
  TToDoListItem* result = list.Merge(std::move(changed));
  EXPECT_EQ(result, kept);
  EXPECT_EQ(kept->Description, "changed");
  EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccPreUpdate, Addr(kept), ""}, {ccUpdate, Addr(kept), ""}}));

  log.Reset();
  // Id 0 is refused without a trace: null comes back, the list stays as it was and nothing is
  // announced.
  EXPECT_EQ(list.Merge(Task(0)), nullptr);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(log.Events.empty());
}

TEST(ToDoList, DeletionsBracketOnlyBatches) {
  THubTape log({hidTasks});
  TToDoItemList list;
  list.HookId = hidTasks;
  for (int32_t id : {1, 2, 3, 4}) list.Merge(Task(id));
  log.Reset();
  const int32_t one[] = {4};
  list.DeleteIds(one);
  // The address of the deleted task is not kept by the test, so the expected entry takes it from
  // the log; what is compared is the single event, its code and its text.
  EXPECT_EQ(log.Events, (std::vector<TAnnounced>{{ccDelete, log.Events[0].Data, "delete"}}));
  log.Reset();
  // The bracket goes by the number of ids asked for, while ccDelete is sent only for tasks found.
  // The unknown 77 therefore adds no event.
  const int32_t two[] = {1, 77, 3};
  list.DeleteIds(two);
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccBeginUpdate, ccDelete, ccDelete, ccEndUpdate}));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->Id, 2);
}

// Add appends and loading keeps that order, so 4, 9, 2 comes back unsorted, unlike tasks entered
// through Merge. A list with a ProjectId of its own writes it into each task it loads.
TEST(ToDoList, LoadKeepsStreamOrderAndStampsTheProject) {
  TToDoItemList source;
  source.ProjectId = 1;
  for (int32_t id : {4, 9, 2}) source.Add(Task(id, "Search"));  // the stored order is kept as it is
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));

  THubTape log({hidTasks});
  TToDoItemList list;
  list.HookId = hidTasks;
  list.ProjectId = 12;
  // This task must vanish on loading. It goes in before OnChange is set and before the log is
  // reset, so neither records its arrival.
  list.Merge(Task(50));
  std::vector<std::pair<int32_t, int32_t>> heard;
  // Clear and loaded events concern the whole list and come without a task, hence the check for
  // null.
  list.OnChange = [&](int32_t code, TToDoListItem* t, int32_t) { heard.push_back({code, t ? t->Id : 0}); };
  log.Reset();
  s.SetPosition(0);
  ASSERT_TRUE(list.LoadFromStream(s));
  std::vector<int32_t> ids;
  for (int i = 0; i < list.Count(); ++i) {
    ids.push_back(list.GetItem(i)->Id);
    EXPECT_EQ(list.GetItem(i)->ProjectId, 12);
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{4, 9, 2}));
  EXPECT_EQ(heard, (std::vector<std::pair<int32_t, int32_t>>{{ccClear, 0}, {ccAdd, 4}, {ccAdd, 9}, {ccAdd, 2},
                                                             {ccLoaded, 0}}));
  // The hub hears only about the list as a whole, while OnChange above also gets one ccAdd for
  // each task.
  EXPECT_EQ(log.Codes(), (std::vector<int32_t>{ccPreClear, ccClear, ccLoaded}));
}

// The user's list spans every project: its tasks keep theirs.
TEST(ToDoList, ListOfEveryProjectKeepsEachTasksProject) {
  TToDoItemList source;
  for (int32_t project : {24, 31}) {
    std::unique_ptr<TToDoListItem> task = Task(project + 100);
    task->ProjectId = project;
    source.Add(std::move(task));
  }
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));
  // No ProjectId is set here, unlike in the test above, and so loading stamps nothing on the
  // tasks.
  TToDoItemList list;
  s.SetPosition(0);
  ASSERT_TRUE(list.LoadFromStream(s));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->ProjectId, 24);
  EXPECT_EQ(list.GetItem(1)->ProjectId, 31);
}

// The tasks lie in the stream without envelopes of their own, so only the list's envelope carries
// a version and all tasks are read by it.
TEST(ToDoList, ListStreamHoldsBareTasks) {
  TToDoItemList list;
  list.Add(Task(7));
  TMemoryStream s;
  ASSERT_TRUE(list.SaveToStream(s));
  TMemoryStream task;
  list.GetItem(0)->WriteToStream(task, kRecordVersion);
  // envelope (8), u32 count, the task's own bytes
  EXPECT_EQ(s.Data().substr(8), std::string("\x01\x00\x00\x00", 4) + task.Data());
  EXPECT_EQ(s.Data().substr(6, 2), std::string("\x3a\x00", 2));  // list type 58
}

TEST(ToDoList, DamagedListsStopWithoutHalfReadTasks) {
  TToDoItemList source;
  source.Add(Task(7));
  // Add takes a task with id 0 and the stream carries it, but loading leaves it out: three are
  // written and two arrive.
  source.Add(Task(0));  // never enters a list that reads it
  source.Add(Task(5));
  TMemoryStream s;
  ASSERT_TRUE(source.SaveToStream(s));

  TToDoItemList list;
  s.SetPosition(0);
  EXPECT_TRUE(list.LoadFromStream(s));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(1)->Id, 5);

  // Cut inside the third task: the first two stay, the list reports the error.
  std::string bytes = s.Data();
  std::string cut = bytes.substr(0, bytes.size() - 3);
  // The length field leaves out the first four bytes. It is rewritten to match the shorter data,
  // so that the envelope still agrees with its content and the error arises inside the third task.
  uint16_t length = static_cast<uint16_t>(cut.size() - 4);
  std::memcpy(&cut[2], &length, 2);
  TMemoryStream in(cut);
  EXPECT_FALSE(list.LoadFromStream(in));
  EXPECT_EQ(LastErr().Code, 6509);
  // The two tasks read before the cut are 7 and the one with id 0, which is left out, so one
  // remains.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItem(0)->Id, 7);
}

// The list is walked from the highest id down, and the first spelling met is kept: Search from
// task 9 stands for SEARCH in task 7, and Review from 8 for review in 5.
TEST(ToDoList, CategoriesAreDistinctIgnoringCase) {
  TToDoItemList list;
  for (auto [id, category] : std::vector<std::pair<int32_t, std::string>>{
           {9, "Search"}, {8, "Review"}, {7, "SEARCH"}, {6, "Filing"}, {5, "review"}})
    list.Merge(Task(id, category));
  EXPECT_EQ(list.GetCategories(), (std::vector<std::string>{"Search", "Review", "Filing"}));
}

}  // namespace
