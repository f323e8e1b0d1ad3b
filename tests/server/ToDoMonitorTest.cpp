// The to-do monitor on a real server thread: tasks stored in the task table,
// users and workgroups made through the account routines, the server's clock
// replaced by one the test moves, and a mail queue that keeps what it is
// given. Mails are compared with the texts in fixtures/todo/.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ServerTestUtil.h"
#include "core/records/Permissions.h"
#include "server/OToDoMonitor.h"
#include "server/ToDoAlertText.h"
#include "server/ToDoSchedule.h"

namespace {

using namespace servertest;

// Dates are doubles counted in days. If the fields do not encode, the test is marked failed but
// goes on with the value 0.
double At(int year, int month, int day, int hour, int minute, int second = 0, int millis = 0) {
  TDateFields f;
  f.Year = year;
  f.Month = month;
  f.Day = day;
  f.Hour = hour;
  f.Minute = minute;
  f.Second = second;
  f.Millis = millis;
  double out = 0;
  EXPECT_TRUE(TryEncodeDateTime(f, out));
  return out;
}
// One millisecond as a fraction of a day, so a millisecond offset can be added straight to a date:
// At(...) + 3500 * kMs is 3.5 seconds later.
constexpr double kMs = 1.0 / 86400000.0;
constexpr double kMinute = 60000 * kMs;

struct TMailItem {
  std::string Sender;
  std::vector<std::string> Recipients, Body;
  std::string Subject;
};

// Keeps mails instead of sending them. The lock is needed because the server thread adds items
// while a test thread may be polling Items(), which therefore hands out a copy. The using line
// keeps the base class's other AddMailItem overloads visible beside the override.
class TRecordingMail : public TMailQueue {
 public:
  using TMailQueue::AddMailItem;
  void AddMailItem(const std::string& sender, const std::vector<std::string>& recipients,
                   const std::vector<std::string>& body, const std::string& subject) override {
    std::lock_guard<std::mutex> guard(fLock);
    fItems.push_back({sender, recipients, body, subject});
  }
  std::vector<TMailItem> Items() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fItems;
  }

 private:
  mutable std::mutex fLock;
  std::vector<TMailItem> fItems;
};

// The server's monitor, counting how often a pass loads a project.
class TCountingMonitor : public TToDoMonitor {
 public:
  using TToDoMonitor::TToDoMonitor;
  int Loads = 0;

 protected:
  // Counts every attempt, whether or not the project can be loaded, then leaves the work to the
  // real monitor.
  bool LoadProject(int32_t projectId, TEnumProject*& project) override {
    ++Loads;
    return TToDoMonitor::LoadProject(projectId, project);
  }
};

// Mails as the fixtures hold them: sender, recipients, subject, "--", the
// body lines, "==". No line of a body may hold a line break of its own.
std::string Rendered(const std::vector<TMailItem>& mails) {
  // No mails give an empty string, which is what tests compare with when a pass must send nothing.
  std::string out;
  for (const TMailItem& m : mails) {
    out += "From: " + m.Sender + "\n";
    for (const std::string& to : m.Recipients) out += "To: " + to + "\n";
    out += "Subject: " + m.Subject + "\n--\n";
    for (const std::string& line : m.Body) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
      out += line + "\n";
    }
    out += "==\n";
  }
  return out;
}

// A file that cannot be opened yields empty text, which would equal the rendering of no mails; the
// check on the stream keeps that from passing unnoticed.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(CV_TESTS_SOURCE_DIR) + "/server/fixtures/todo/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The overdue report's (project, assignee) pairs.
std::vector<std::pair<int32_t, int32_t>> ReportPairs(const std::string& data) {
  // The data is a run of 8-byte records, two 32-bit numbers in the machine's byte order. A length
  // that is no multiple of 8 fails the test, and the loop bound keeps the leftover bytes from
  // being read.
  std::vector<std::pair<int32_t, int32_t>> out;
  EXPECT_EQ(data.size() % 8, 0u);
  for (size_t at = 0; at + 8 <= data.size(); at += 8) {
    int32_t project = 0, assignee = 0;
    std::memcpy(&project, data.data() + at, 4);
    std::memcpy(&assignee, data.data() + at + 4, 4);
    out.emplace_back(project, assignee);
  }
  return out;
}

// Ann; Bob, Cid and Dee form "Review team".
struct TCast {
  int32_t Ann = 0, Bob = 0, Cid = 0, Dee = 0, Team = 0;
};

class ToDoMonitorTest : public ServerTest {
 protected:
  // The clock and both factories are set in the callback of StartServer, so that the server builds
  // its mail queue and monitor from them. The server receives the unique_ptrs; Mail and Monitor
  // are plain pointers into its objects and must not be used once it has let go of them.
  void SetUp() override {
    ServerTest::SetUp();
    StartServer([this](TBrowserServer& s) {
      s.Clock.UtcNow = [this] { return Now.load(); };
      s.MakeMailQueue = [this] {
        auto mail = std::make_unique<TRecordingMail>();
        Mail = mail.get();
        return mail;
      };
      s.MakeToDoMonitor = [this, &s](TMailQueue* mail) {
        auto monitor = std::make_unique<TCountingMonitor>(mail, &s);
        Monitor = monitor.get();
        return monitor;
      };
    });
    OnServer([&] { Server->Config->ServerName = "alpha"; });
    Recorder = AddRecorder(5);
    Patents = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "Patents", fkProject); });
    ASSERT_GT(Patents, 0);
  }

  // UpdateUser writes the new id into the record, which is how it gets back to the caller. The
  // group ids are joined into one text of IdText pieces. A failing ASSERT leaves just the lambda,
  // so the helper still returns.
  int32_t NewUser(const std::string& name, const std::string& full, const std::string& email, std::vector<int32_t> groups = {}) {
    TEnumUser user;
    user.UserName = name;
    user.FullName = full;
    user.Email = email;
    user.Description = full + " works on patents";
    std::string groupText;
    for (int32_t g : groups) groupText += IdText(g);
    OnServer([&] { ASSERT_TRUE(Server->UpdateUser(user, "pw", groupText, false)) << LastErr().Text; });
    return user.Id;
  }
  TCast MakeCast() {
    TCast c;
    // The group is stored before the users because their membership text needs its id, which
    // StoreGroups fills into the vector in place of the 0.
    OnServer([&] {
      std::vector<TGroupRec> groups{{0, "Review team", 0, "Reviews claims"}};
      Server->StoreGroups(groups);
      c.Team = groups[0].Id;
    });
    c.Ann = NewUser("ann", "Ann Archer", "ann@example.test");
    c.Bob = NewUser("bob", "Bob Baker", "bob@example.test", {c.Team});
    c.Cid = NewUser("cid", "Cid Cole", "cid@example.test", {c.Team});
    c.Dee = NewUser("dee", "Dee Dunn", "dee@example.test", {c.Team});
    return c;
  }

  // Builds a pending task without storing it. What is not passed in is constant, so that mails
  // made from it can match the stored texts. The id is left for SaveTask to fill, or for the
  // caller to set when the task goes straight to Watch.
  TToDoListItem Task(int32_t project, int32_t assignor, int32_t assignee, int32_t lateAction, double due) {
    TToDoListItem t;
    t.ProjectId = project;
    t.Assignor = assignor;
    t.Assignee = assignee;
    t.LateAction = lateAction;
    t.Due = due;
    t.Status = tsPending;
    t.Created = At(2023, 3, 10, 8, 15);
    t.Description = "Check the claims of EP1234567";
    t.Category = "Review";
    t.Priority = 2;
    return t;
  }
  // Stores the task and hands it to the monitor, as storing a task does.
  int32_t Store(TToDoListItem& task) {
    // Saving comes first because it gives the task its id, and the monitor's entry refers to the
    // task by that id. The task is taken by reference so that the caller sees the id too.
    OnServer([&] {
      ASSERT_TRUE(Server->SaveTask(task, false));
      Monitor->Update(task);
    });
    return task.Id;
  }
  // Reads the row back from the task table, not from the watch list, so it shows what a pass has
  // saved. A missing row fails the test and gives a default item.
  TToDoListItem Stored(int32_t id) {
    std::unique_ptr<TToDoListItem> task;
    OnServer([&] { EXPECT_TRUE(Server->GetTask(id, task)); });
    return task ? *task : TToDoListItem{};
  }
  // Runs one pass at once on the server thread, without waiting for the timer.
  void Pass() {
    OnServer([&] { Monitor->Run(); });
  }
  std::vector<TToDoItem> Watched() {
    std::vector<TToDoItem> out;
    OnServer([&] { out = Monitor->Entries(); });
    return out;
  }
  // The overdue reports broadcast so far, one for a pass that found due entries; ReportPairs
  // unpacks their data.
  std::vector<TNotice> Reports() { return NoticesOf(*Log, bkTasks, ccNote1); }

  // Atomic because the test thread moves it while the server thread reads it through the clock
  // callback. It stands still between moves, so due times can be compared exactly.
  std::atomic<double> Now{At(2023, 3, 15, 9, 30)};
  TRecordingMail* Mail = nullptr;
  TCountingMonitor* Monitor = nullptr;
  TRecordingSession* Recorder = nullptr;
  int32_t Patents = 0;
};

// ---------------------------------------------------------------------------
// Timer arithmetic and texts

TEST(ToDoSchedule, IntervalIsTheTimeToTheFirstDueClampedToTenAndSixtyThousand) {
  const double now = At(2023, 3, 15, 9, 30);
  struct {
    double OffsetMs;
    int Interval;
  } cases[] = {{300000, 60000}, {60001, 60000}, {59999, 59999}, {3500, 3500}, {10, 10},
               {5, 10},         {0, 10},         {-1000, 10},    {-86400000.0 * 30, 10}};
  // A date near day 45000 is held to less than a microsecond, so a difference can land a hair
  // below a whole millisecond. The exact results, such as 59999, rely on that not costing one.
  for (const auto& c : cases) EXPECT_EQ(ToDoIntervalMs(now + c.OffsetMs * kMs, now), c.Interval) << c.OffsetMs;
}

TEST(ToDoSchedule, ARepeatMovesTheDueTimeOneStepOrToNow) {
  // Lies before every due date in the table, so rows using it show the plain step; the row using
  // now shows the limit. There 10 March plus a day is 11 March, before 15 March 09:30, so the
  // result is now.
  const double early = At(2000, 1, 1, 0, 0);
  const double now = At(2023, 3, 15, 9, 30);
  struct {
    double Due;
    uint8_t Repeat;
    double Now;
    const char* Next;
  } cases[] = {
      {At(2023, 3, 15, 9, 0), trHourly, early, "15Mar2023 10:00:00"},
      {At(2023, 3, 15, 9, 0), trDaily, early, "16Mar2023 09:00:00"},
      {At(2023, 3, 15, 9, 0), trWeekly, early, "22Mar2023 09:00:00"},
      {At(2023, 1, 31, 10, 0), trMonthly, early, "03Mar2023 10:00:00"},  // January has 31 days
      {At(2023, 2, 10, 10, 0), trMonthly, early, "10Mar2023 10:00:00"},  // February 2023: 28
      {At(2024, 2, 10, 10, 0), trMonthly, early, "10Mar2024 10:00:00"},  // February 2024: 29
      {At(2023, 3, 10, 9, 0), trDaily, now, "15Mar2023 09:30:00"},       // a step still in the past: now
      {At(2023, 3, 15, 9, 0), trNone, early, "15Mar2023 09:00:00"},
      {At(2023, 3, 15, 9, 0), 9, early, "15Mar2023 09:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToDoDateText(ToDoNextDue(c.Due, c.Repeat, c.Now)), c.Next) << int(c.Repeat) << " " << ToDoDateText(c.Due);
  // The text above shows whole seconds; this requires the very value of now, without a rounding
  // step between.
  EXPECT_EQ(ToDoNextDue(At(2023, 3, 10, 9, 0), trDaily, now), now);
}

TEST(ToDoAlertTexts, SubjectsSendersAndPendingLines) {
  TEnumUser ann;
  ann.UserName = "ann";
  ann.FullName = "Ann Archer";
  ann.Email = "ann@example.test";
  ann.Description = "Searcher";
  TEnumProject project;
  project.Name = "Patents";
  TToDoListItem task;
  TToDoAlertFacts facts;
  // The facts hold pointers, so changes made to the task further down show up in AlertBody without
  // setting them again.
  facts.Task = &task;
  facts.Project = &project;
  facts.ServerName = "alpha";

  EXPECT_EQ(AlertSubject(facts), "Corvallumen Browser Alert: Patents, from alpha");
  // The community flag switches the subject from the project's name to the assignor's, and a null
  // assignor becomes "unknown user".
  facts.Community = true;
  facts.Assignor = &ann;
  EXPECT_EQ(AlertSubject(facts), "Corvallumen Browser Alert from Ann Archer at alpha");
  facts.Assignor = nullptr;
  EXPECT_EQ(AlertSubject(facts), "Corvallumen Browser Alert from unknown user at alpha");

  EXPECT_EQ(AlertSenderText(&ann, "alpha"), "ann@example.test|Ann Archer");
  EXPECT_EQ(AlertSenderText(nullptr, "alpha"), "todo-monitor@alpha");
  // A user without an address gets the same fallback sender as no user at all. The copy leaves
  // ann's address in place for the checks that follow.
  TEnumUser silent = ann;
  silent.Email.clear();
  EXPECT_EQ(AlertSenderText(&silent, "alpha"), "todo-monitor@alpha");
  // The line carries its own line break, so that lines of several members can be joined into the
  // pending text used below.
  EXPECT_EQ(PendingMemberLine(ann), "Ann Archer (ann)\r\n");
  EXPECT_EQ(PendingAssigneeText(&ann), "Ann Archer (ann), Searcher, ann@example.test");
  EXPECT_EQ(PendingAssigneeText(nullptr), "<Unknown user>");
  EXPECT_EQ(ToDoDateText(At(2023, 1, 31, 14, 5, 9)), "31Jan2023 14:05:09");
  EXPECT_EQ(ToDoDateText(At(2024, 12, 1, 0, 0, 0)), "01Dec2024 00:00:00");

  // Line breaks inside a field start new body lines.
  task.Description = "First step\r\nSecond step\nThird step";
  task.LinkedUrl = "file:///tmp/a";
  facts.Pending = "Ann Archer (ann)\r\nBob Baker (bob)\r\n";
  std::vector<std::string> body = AlertBody(facts);
  // The last entry is empty because the pending text ends in a line break. Taking the last four
  // needs a body of at least that many lines.
  std::vector<std::string> tail(body.end() - 4, body.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Yet to be completed by:", "Ann Archer (ann)", "Bob Baker (bob)", ""}));
  EXPECT_EQ(std::count(body.begin(), body.end(), "Second step"), 1);
  EXPECT_EQ(std::count(body.begin(), body.end(), "Third step"), 1);
  for (const std::string& line : body) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}

// ---------------------------------------------------------------------------
// The watch list

TEST_F(ToDoMonitorTest, NextIntervalFollowsTheEarliestWatchedTask) {
  TCast cast = MakeCast();
  struct {
    const char* Name;
    std::vector<double> OffsetsMs;  // due times of the watched tasks
    int Interval;
  } cases[] = {
      {"nothing watched", {}, 0},
      {"due in five minutes", {300000}, 60000},
      {"due in 3.5 seconds", {3500}, 3500},
      {"the earliest of several", {300000, 3500, 90000}, 3500},
      {"already due", {-1000, 300000}, 10},
  };
  for (const auto& c : cases) {
    // Starts at -1, since 0 is a real answer here: it means that nothing is watched and no timer
    // is needed.
    int interval = -1;
    OnServer([&] {
      // A separate monitor keeps the server's own watch list out of the case. It gets no mail
      // queue because no pass is run, and its tasks are never stored, so Watch has to work from
      // the item it is handed.
      TToDoMonitor monitor(nullptr, Server.get());
      int32_t id = 100;
      for (double offset : c.OffsetsMs) {
        TToDoListItem task = Task(Patents, cast.Ann, cast.Bob, laFlag, Now.load() + offset * kMs);
        task.Id = ++id;
        monitor.Watch(task);
      }
      interval = monitor.NextInterval();
    });
    EXPECT_EQ(interval, c.Interval) << c.Name;
  }
}

TEST_F(ToDoMonitorTest, OnlyTasksPendingForTheServerWithALateActionAreWatched) {
  TCast cast = MakeCast();
  const double later = Now.load() + 60 * kMinute, earlier = Now.load() - 60 * kMinute;
  // A single pending task is watched even when late, so that it still gets its alert. A late group
  // task is watched just when it repeats, and so is a task already marked overdue. For a group,
  // the members without a completion count, not the number of completions: Ann, Bob and Cid make
  // three for three members, yet Dee's part is open.
  struct {
    const char* Name;
    int32_t LateAction, Status, Assignee;
    uint8_t Repeat;
    double Due;
    std::vector<int32_t> Completions;
    bool Watched;
  } cases[] = {
      {"no late action", laNone, tsPending, cast.Bob, trNone, later, {}, false},
      {"pending single task", laFlag, tsPending, cast.Bob, trNone, later, {}, true},
      {"single task already past its due time", laFlag, tsPending, cast.Bob, trNone, earlier, {}, true},
      {"completed", laFlag, tsCompleted, cast.Bob, trNone, later, {}, false},
      {"deleted", laFlag, tsDeleted, cast.Bob, trNone, later, {}, false},
      {"overdue", laFlag, tsOverdue, cast.Bob, trNone, earlier, {}, false},
      {"overdue repeating", laFlag, tsOverdue, cast.Bob, trDaily, earlier, {}, true},
      {"group task, one done", laMailAssignee, tsPending, cast.Team, trNone, later, {cast.Bob}, true},
      {"group task past its due time", laMailAssignee, tsPending, cast.Team, trNone, earlier, {}, false},
      {"repeating group task past its due time", laMailAssignee, tsPending, cast.Team, trWeekly, earlier, {}, true},
      {"group task all done", laMailAssignee, tsPending, cast.Team, trNone, later, {cast.Bob, cast.Cid, cast.Dee}, false},
      // Ann is no member (any more): her completion leaves Dee's part open.
      {"group task done by as many users as members, one no member", laMailAssignee, tsPending, cast.Team, trNone,
       later, {cast.Ann, cast.Bob, cast.Cid}, true},
  };
  for (const auto& c : cases) {
    // Starts at a count no case expects, so a lambda that never got as far as counting cannot pass
    // for an empty list.
    size_t count = 99;
    OnServer([&] {
      TToDoMonitor monitor(nullptr, Server.get());
      TToDoListItem task = Task(Patents, cast.Ann, c.Assignee, c.LateAction, c.Due);
      task.Id = 7;
      task.Status = c.Status;
      task.Repeat = c.Repeat;
      for (int32_t user : c.Completions) task.AddCompletion(user);
      monitor.Watch(task);
      count = monitor.WatchCount();
    });
    EXPECT_EQ(count, c.Watched ? 1u : 0u) << c.Name;
  }
}

TEST_F(ToDoMonitorTest, UpdateAndRemoveReplaceTheTasksEntry) {
  TCast cast = MakeCast();
  OnServer([&] {
    TToDoMonitor monitor(nullptr, Server.get());
    TToDoListItem a = Task(Patents, cast.Ann, cast.Bob, laFlag, Now.load() + 10 * kMinute);
    a.Id = 1;
    TToDoListItem b = Task(Patents, cast.Ann, cast.Bob, laFlag, Now.load() + 20 * kMinute);
    b.Id = 2;
    monitor.Watch(a);
    monitor.Watch(b);
    a.Due = Now.load() + 30 * kMinute;
    // Update replaces the entry rather than adding a second one, and the list stays in order of
    // due time: task 1 moves from 10 to 30 minutes, behind task 2 at 20.
    monitor.Update(a);
    std::vector<TToDoItem> entries = monitor.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].TaskId, 2);
    EXPECT_EQ(entries[1].TaskId, 1);
    EXPECT_EQ(entries[1].Due, a.Due);
    a.Status = tsCompleted;
    monitor.Update(a);  // no longer pending: only dropped
    EXPECT_EQ(monitor.WatchCount(), 1u);
    monitor.Remove(b);
    monitor.Remove(b);  // nothing left to drop
    EXPECT_EQ(monitor.WatchCount(), 0u);
    EXPECT_EQ(monitor.NextInterval(), 0);
  });
}

// ---------------------------------------------------------------------------
// Alerts

TEST_F(ToDoMonitorTest, FlagOnlyMarksOverdueAndReportsWithoutMail) {
  TCast cast = MakeCast();
  // Already a minute late when stored. That works for a single task, which is watched even past
  // its due time.
  TToDoListItem task = Task(Patents, cast.Ann, cast.Bob, laFlag, Now.load() - kMinute);
  int32_t id = Store(task);
  Pass();
  EXPECT_TRUE(Mail->Items().empty());
  EXPECT_EQ(Stored(id).Status, tsOverdue);
  EXPECT_TRUE(Watched().empty());
  std::vector<TNotice> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  // The report carries context 0, as it covers all projects of the pass, while the change notice
  // below carries the project's id.
  EXPECT_EQ(reports[0].Context, 0);
  EXPECT_EQ(ReportPairs(reports[0].Data), (std::vector<std::pair<int32_t, int32_t>>{{Patents, cast.Bob}}));
  std::vector<TNotice> changes = NoticesOf(*Log, bkTasks, ccUpdate);
  ASSERT_EQ(changes.size(), 1u);  // the followers of the task hear of the change
  EXPECT_EQ(changes[0].Context, Patents);
  TToDoListItem sent;
  ASSERT_TRUE(LoadRecordText(changes[0].Data, sent));
  EXPECT_EQ(sent.Id, id);
  EXPECT_EQ(sent.Status, tsOverdue);
}

TEST_F(ToDoMonitorTest, GroupTaskMailsEachMemberWhoHasNotCompletedIt) {
  TCast cast = MakeCast();
  // Stored while still ahead of its due time and made late by moving the clock, because a group
  // task that does not repeat is not watched once it is past due.
  TToDoListItem task = Task(Patents, cast.Ann, cast.Team, laMailAssignee, Now.load() + kMinute);
  task.AddCompletion(cast.Bob);  // Cid and Dee have not completed it
  task.LinkedUrl = "https://patents.example.test/EP1234567";
  int32_t id = Store(task);
  Now = Now.load() + 2 * kMinute;
  Pass();
  EXPECT_EQ(Rendered(Mail->Items()), Fixture("group_task.txt"));
  EXPECT_EQ(Stored(id).Status, tsOverdue);
  EXPECT_TRUE(Watched().empty());
  ASSERT_EQ(Reports().size(), 1u);
  // The report names the group itself as the assignee, not the members who were mailed.
  EXPECT_EQ(ReportPairs(Reports()[0].Data), (std::vector<std::pair<int32_t, int32_t>>{{Patents, cast.Team}}));
}

TEST_F(ToDoMonitorTest, LateActionsTwoAndFourMailAdministrationAndTheAssignor) {
  TCast cast = MakeCast();
  // Root is made before the second administrator and so has the lower id, which decides who gets
  // the mail.
  NewUser("root", "Rita Root", "root@example.test", {kAdministrationGroup});
  NewUser("second", "Sam Second", "second@example.test", {kAdministrationGroup});
  int32_t silent = NewUser("silent", "Sid Silent", "");
  struct {
    const char* Name;
    int32_t LateAction, Assignor, Assignee;
    const char* Fixture;  // every mail of the pass; nullptr: none
  } cases[] = {
      {"the administrator with the lowest id", laMailAdministration, cast.Ann, cast.Cid, "administration.txt"},
      {"the assignor", laMailAssignor, cast.Ann, cast.Cid, "assignor.txt"},
      {"an assignor without an address", laMailAssignor, silent, cast.Cid, nullptr},
      {"an assignee that does not exist", laMailAssignee, cast.Ann, 99999, nullptr},
  };
  // The queue keeps the mails of all cases, so this marks where those of the current case begin.
  size_t before = 0;
  for (const auto& c : cases) {
    TToDoListItem task = Task(Patents, c.Assignor, c.Assignee, c.LateAction, Now.load() - kMinute);
    task.Category.clear();
    task.Priority = 0;
    int32_t id = Store(task);
    Pass();
    std::vector<TMailItem> items = Mail->Items();
    std::vector<TMailItem> sent(items.begin() + static_cast<ptrdiff_t>(before), items.end());
    EXPECT_EQ(Rendered(sent), c.Fixture ? Fixture(c.Fixture) : std::string()) << c.Name;
    // A task becomes overdue even if nobody could be mailed; otherwise the cases without a
    // recipient would be alerted again on the next pass.
    EXPECT_EQ(Stored(id).Status, tsOverdue) << c.Name;
    before = items.size();
  }
}

TEST_F(ToDoMonitorTest, ATaskForEveryoneMailsNobody) {
  TCast cast = MakeCast();
  TToDoListItem task = Task(Patents, cast.Ann, kAllUsers, laMailAssignee, Now.load() + kMinute);
  task.AddCompletion(cast.Bob);
  int32_t id = Store(task);
  // One user's completion does not settle a task for everyone, so it is still watched. The pass
  // then marks and reports it like others, with kAllUsers as the assignee, but sends no mail.
  ASSERT_EQ(Watched().size(), 1u);
  Now = Now.load() + 2 * kMinute;
  Pass();
  EXPECT_TRUE(Mail->Items().empty());
  EXPECT_EQ(Stored(id).Status, tsOverdue);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(ReportPairs(Reports()[0].Data), (std::vector<std::pair<int32_t, int32_t>>{{Patents, kAllUsers}}));
}

TEST_F(ToDoMonitorTest, CommunityProjectNamesTheAssignorAndLeavesOutTheProjectLine) {
  TCast cast = MakeCast();
  int32_t community = Server->RunInThread([&] { return static_cast<int32_t>(Server->Config->CommunityFolderId); });
  ASSERT_GT(community, 0);
  struct {
    // 99998 is no user's id, which gives the mail whose assignor is unknown.
    int32_t Assignor;
    const char* Fixture;
  } cases[] = {{cast.Ann, "community.txt"}, {99998, "community_unknown_assignor.txt"}};
  size_t before = 0;
  for (const auto& c : cases) {
    TToDoListItem task = Task(community, c.Assignor, cast.Bob, laMailAssignee, Now.load() - kMinute);
    Store(task);
    Pass();
    std::vector<TMailItem> items = Mail->Items();
    EXPECT_EQ(Rendered(std::vector<TMailItem>(items.begin() + static_cast<ptrdiff_t>(before), items.end())),
              Fixture(c.Fixture));
    before = items.size();
  }
}

TEST_F(ToDoMonitorTest, MonthlyTaskDueOnTheLastOfJanuaryMovesToTheThirdOfMarch) {
  TCast cast = MakeCast();
  // Five milliseconds past the due time: late enough for the pass to pick the task up, while the
  // next step, 3 March, still lies ahead and is not pulled back to now.
  Now = At(2023, 1, 31, 10, 0, 0, 5);
  TToDoListItem task = Task(Patents, cast.Ann, cast.Bob, laMailAssignee, At(2023, 1, 31, 10, 0));
  task.Repeat = trMonthly;
  int32_t id = Store(task);
  Pass();
  TToDoListItem stored = Stored(id);
  EXPECT_EQ(ToDoDateText(stored.Due), "03Mar2023 10:00:00");
  EXPECT_EQ(stored.Status, tsOverdue);  // stored overdue, still pending for the server as it repeats
  std::vector<TToDoItem> watched = Watched();
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].Due, stored.Due);
  std::vector<TMailItem> items = Mail->Items();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_FALSE(items[0].Body.empty());
  // The mail shows the date the task has moved to, not the one missed, so the due time is advanced
  // before the text is made.
  EXPECT_EQ(items[0].Body[0], "To-Do Task not completed by finish date (03Mar2023 10:00:00(UCT)):");
}

TEST_F(ToDoMonitorTest, ARepeatingTaskFoundLongOverdueIsAlertedTwiceThenMovesAFullStep) {
  TCast cast = MakeCast();
  const double start = Now.load();
  TToDoListItem task = Task(Patents, cast.Ann, cast.Bob, laMailAssignee, start - 5.0);
  task.Repeat = trDaily;
  int32_t id = Store(task);
  std::vector<double> dues;
  std::vector<int> intervals;
  // Both passes run in a single call on the server thread, so the server's own timer cannot slip a
  // pass in between and change the counts.
  OnServer([&] {
    intervals.push_back(Monitor->NextInterval());
    Monitor->Run();
    dues.push_back(Monitor->Entries().at(0).Due);
    intervals.push_back(Monitor->NextInterval());
    Now = Now.load() + 10 * kMs;  // timer 2 fires 10 ms later
    Monitor->Run();
    dues.push_back(Monitor->Entries().at(0).Due);
    intervals.push_back(Monitor->NextInterval());
  });
  // First the task is five days late, giving the minimum of 10. A day's step would reach four days
  // ago, so it becomes due now, again 10. The second pass moves it to start plus one day, which is
  // cut to 60000.
  EXPECT_EQ(intervals, (std::vector<int>{10, 10, 60000}));
  ASSERT_EQ(dues.size(), 2u);
  EXPECT_EQ(dues[0], start);        // the step still lay in the past: due now
  EXPECT_EQ(dues[1], start + 1.0);  // then one full day on
  EXPECT_EQ(Stored(id).Due, start + 1.0);
  EXPECT_EQ(Mail->Items().size(), 2u);
  EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(ToDoMonitorTest, DueTasksAreAlertedProjectByProjectLoadingEachOnce) {
  TCast cast = MakeCast();
  int32_t designs = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "Designs", fkProject); });
  // The report lists projects by ascending id, so the expected order below holds just if Designs
  // has the higher one.
  ASSERT_GT(designs, Patents);
  // Due order: Designs, Patents, Designs.
  TToDoListItem t1 = Task(designs, cast.Ann, cast.Bob, laFlag, Now.load() - 3 * kMinute);
  TToDoListItem t2 = Task(Patents, cast.Ann, cast.Cid, laFlag, Now.load() - 2 * kMinute);
  TToDoListItem t3 = Task(designs, cast.Ann, cast.Dee, laFlag, Now.load() - 1 * kMinute);
  TToDoListItem later = Task(Patents, cast.Ann, cast.Bob, laFlag, Now.load() + 5 * kMinute);
  // Goes through pointers so that Store writes the ids into the tasks themselves; later.Id is
  // needed at the end.
  for (TToDoListItem* t : {&t1, &t2, &t3, &later}) Store(*t);
  Pass();
  // Two projects, three due tasks: grouping by project keeps Designs from being loaded again after
  // Patents. Within Designs the order of due times remains, Bob's task before Dee's.
  EXPECT_EQ(Monitor->Loads, 2);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(ReportPairs(Reports()[0].Data),
            (std::vector<std::pair<int32_t, int32_t>>{{Patents, cast.Cid}, {designs, cast.Bob}, {designs, cast.Dee}}));
  std::vector<TToDoItem> watched = Watched();
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].TaskId, later.Id);
}

TEST_F(ToDoMonitorTest, EntriesWhoseTaskOrProjectIsGoneAreDroppedSilently) {
  TCast cast = MakeCast();
  int32_t doomed = Server->RunInThread([&] { return Server->CreateFolder(1, 0, 0, "Doomed", fkProject); });
  TToDoListItem orphan = Task(doomed, cast.Ann, cast.Bob, laMailAssignee, Now.load() - kMinute);
  TToDoListItem purged = Task(Patents, cast.Ann, cast.Bob, laMailAssignee, Now.load() - kMinute);
  Store(orphan);
  Store(purged);
  OnServer([&] {
    ASSERT_TRUE(Server->DeleteProject(doomed));
    // The row is taken out of the table directly, without a call to Monitor, so the entry stays on
    // the watch list until the pass finds its task gone. FindKey searches the index chosen here
    // and has to succeed first, because Delete removes the row it stopped at.
    TTableHold t = Server->Table(TServerTable::UserTasks);
    t->SetIndexFieldNames("TaskId");
    ASSERT_TRUE(t->FindKey({purged.Id}));
    t->Delete();
  });
  Pass();
  EXPECT_TRUE(Mail->Items().empty());
  EXPECT_TRUE(Watched().empty());
  // A pass whose due entries all turn out to be gone still broadcasts its report, with no pairs in
  // it.
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_TRUE(Reports()[0].Data.empty());
}

TEST_F(ToDoMonitorTest, TimerTwoRunsThePassAndIsKilledWhenNothingIsLeft) {
  TCast cast = MakeCast();
  TToDoListItem task = Task(Patents, cast.Ann, cast.Bob, laMailAssignee, Now.load() + 5 * kMinute);
  Store(task);
  // Arming and reading happen in one call on the server thread, so the timer cannot fire in
  // between. Five minutes are cut to the maximum of 60000.
  EXPECT_EQ(Server->RunInThread([&] {
    Server->ArmToDoTimer();
    return Server->TimerInterval(2);
  }),
            60000);
  Now = Now.load() + 6 * kMinute;
  // Moving the test's clock does not touch the real timer, which would still run for up to a
  // minute. Arming it again works out the interval from the new time: a minute late gives 10.
  EXPECT_EQ(Server->RunInThread([&] {
    Server->ArmToDoTimer();
    return Server->TimerInterval(2);
  }),
            10);
  EXPECT_TRUE(WaitFor([&] { return Mail->Items().size() == 1; }));  // the real timer, 10 ms on
  // An interval of 0 means the timer is not set. This is waited for separately, since the mail is
  // queued during the pass and the timer may be stopped a little later.
  EXPECT_TRUE(WaitFor([&] { return Server->RunInThread([&] { return Server->TimerInterval(2); }) == 0; }));
  EXPECT_EQ(Mail->Items()[0].Recipients, std::vector<std::string>{"bob@example.test|Bob Baker"});
}

}  // namespace
