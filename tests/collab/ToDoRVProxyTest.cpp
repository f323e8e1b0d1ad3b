// The to-do list window's two report views over the client's task list
// filled by hand, at a fixed now: texts, filters, sorting, grouping and the
// copied selection.
#include "collab/ToDoRVProxy.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ToDoTaskFormFixture.h"

namespace {

using namespace todotest;

// Compares the rows, texts and selection of a one-project and an all-projects proxy with tasks
// merged straight into the client's collection. A test adds its tasks, builds a proxy with MakeOne
// or MakeAll, then reads the result through Ids, FieldText or the header. Both proxies draw on the
// same View, so a test that uses both drops the first before making the second. Their clock is a
// lambda returning kNow, which keeps texts counted from now the same on every run.
class ToDoViews : public todotest::TToDoEditorFixture {
 protected:
  ToDoViews() {
    View = std::make_unique<TReportView>("rvToDo");
    View->resize(900, 400);
  }
  // The proxies were given View as a raw pointer, so they go before it. The base fixture's Client
  // and Hub are still alive here, because a derived destructor runs first.
  ~ToDoViews() override {
    One.reset();
    All.reset();
    View.reset();
  }
  TToDoListItem* AddTask(int32_t id, int32_t assignor, int32_t assignee, int32_t status = tsPending,
                         int32_t project = kProject) {
    auto task = std::make_unique<TToDoListItem>();
    task->Id = id;
    task->ProjectId = project;
    task->Description = "Task " + std::to_string(id);
    task->Assignor = assignor;
    task->Assignee = assignee;
    task->Status = status;
    // A higher id means an older task: task 1 was created a day before kNow, task 3 three days
    // before.
    task->Created = kNow - id;
    // An overdue task needs a late action and a finish time already past to be consistent, here
    // one day ago.
    if (status == tsOverdue) {
      task->LateAction = 1;
      task->Due = kNow - 1;
    }
    // Ownership moves to the collection; the returned pointer lets a test go on editing the stored
    // task.
    return Client.Tasks.Merge(std::move(task));
  }
  // Announces a task that was edited through its pointer. The sender is the collection seen as its
  // TToDoItemList base, and the task's address travels in the integer argument.
  void Update(TToDoListItem* task) {
    Hub.FireFrom(static_cast<TToDoItemList*>(&Client.Tasks), hidTasks | ccUpdate, reinterpret_cast<intptr_t>(task));
  }
  void MakeOne() { One = std::make_unique<TToDoListRVProxy>(View.get(), Client, kProject, [] { return kNow; }); }
  void MakeAll() { All = std::make_unique<TProjToDoRVProxy>(View.get(), Client, [] { return kNow; }); }
  // Keeps the order in which the model enumerates its records, which the sorting test relies on.
  // Tests that only care which tasks are shown sort the result first.
  static std::vector<int32_t> Ids(const TToDoRVProxy& proxy) {
    std::vector<int32_t> out;
    for (const void* rec : proxy.Model().Enumerate()) out.push_back(static_cast<const TToDoListItem*>(rec)->Id);
    return out;
  }
  // Field numbers are fixed while column positions depend on the view, so a field is looked up.
  // The answer is -1 when no column shows it.
  static int ColumnOf(const TToDoRVProxy& proxy, int field) {
    for (int c = 0; c < proxy.Model().columnCount(); ++c)
      if (proxy.Model().FieldOfColumn(c) == field) return c;
    return -1;
  }

  std::unique_ptr<TReportView> View;
  std::unique_ptr<TToDoListRVProxy> One;
  std::unique_ptr<TProjToDoRVProxy> All;
};

TEST_F(ToDoViews, TextsOfPrincipalsAndFinishDays) {
  struct Case {
    int32_t Assignee;
    const char* Name;
  };
  const Case names[] = {{kAllUsers, "All"}, {0x20000003, "??"}, {4711, "??"}, {0x10000999, "??"},
                        {kCarol, "Carol Cole"}, {0, "??"}};
  MakeAll();
  for (const Case& c : names) EXPECT_EQ(All->PrincipalName(c.Assignee), c.Name) << c.Assignee;
  EXPECT_EQ(All->PrincipalName(Lab), "Lab");
  EXPECT_EQ(All->PrincipalName(static_cast<int32_t>(0x30000000)), "");

  struct Days {
    double Due;  // from now
    int32_t LateAction;
    const char* Text;
  };
  // Whole days are cut toward zero: -30 hours is -1.25 days and reads "-1", 50 hours is 2.08 days
  // and reads "2". Less than a day ahead reads "<1", and without a late action the finish time is
  // not shown, even five days ahead.
  const Days days[] = {{20 * kHour, 1, "<1"}, {-30 * kHour, 1, "-1"}, {50 * kHour, 1, "2"}, {5, 0, "-"}};
  TToDoListItem* task = AddTask(1, kAnn, kBob);
  for (const Days& d : days) {
    task->Due = kNow + d.Due;
    task->LateAction = d.LateAction;
    EXPECT_EQ(All->FieldText(task, 4), d.Text) << d.Due;
  }
  task->Description = "two\r\nlines";
  EXPECT_EQ(All->FieldText(task, 1), "two lines");
  EXPECT_EQ(All->FieldText(task, 7), "Projects\\P");
}

TEST_F(ToDoViews, OneProjectShowsWhatTheUserGaveOrWasGiven) {
  Member(kDan, {});  // Dan is in no workgroup
  AddTask(1, kBob, kDan);                          // given by the user
  AddTask(2, kAnn, kBob);                          // given to the user
  AddTask(3, kAnn, Lab);                           // to the user's workgroup
  AddTask(4, kAnn, kDan);                          // neither
  AddTask(5, kAnn, kBob, tsDeleted);               // deleted
  AddTask(6, kAnn, kBob, tsCompleted);             // done: history only
  AddTask(7, kAnn, kBob, tsPending, todotest::kPersonalProject);  // another project
  MakeOne();
  EXPECT_EQ(One->FilterIndex(), 0);
  // Compared unsorted, so the default row order is checked too. Task 6 is listed because history
  // is shown at first.
  EXPECT_EQ(Ids(*One), (std::vector<int32_t>{1, 2, 3, 6})) << "every task of the user";
  One->ToggleHistory();
  EXPECT_EQ(One->FilterIndex(), 1);
  EXPECT_EQ(Ids(*One), (std::vector<int32_t>{1, 2, 3}));
  One->ToggleHistory();
  EXPECT_EQ(Ids(*One), (std::vector<int32_t>{1, 2, 3, 6})) << "twice: the rows as before";

  // The user completes the group task: it leaves the open tasks.
  TToDoListItem* group = Client.Tasks.FindById(3);
  // Completed tasks stay listed while history is shown, as task 6 did, so the switch goes off
  // before the group task is completed.
  One->ToggleHistory();
  group->AddCompletion(kBob);
  Update(group);
  EXPECT_EQ(Ids(*One), (std::vector<int32_t>{1, 2}));
}

TEST_F(ToDoViews, AllProjectsGroupsByStatusAndSkipsTasksOfUnknownProjects) {
  AddTask(1, kAnn, kBob);
  AddTask(2, kAnn, kBob, tsCompleted);
  AddTask(3, kAnn, kBob, tsOverdue, todotest::kPersonalProject);
  AddTask(4, kAnn, kBob, tsPending, 9999);  // a project the folder tree does not hold
  AddTask(5, kAnn, kBob, tsDeleted);
  MakeAll();
  const TReportViewDef* view = All->Model().ActiveViewDef();
  ASSERT_NE(view, nullptr);
  ASSERT_GE(view->ViewFields.size(), 2u);
  EXPECT_EQ(view->ViewFields[0].FieldIndex, TProjToDoRVProxy::kStatusField);
  EXPECT_TRUE(view->ViewFields[0].GroupBy);
  EXPECT_EQ(view->ViewFields[0].Width, 24);
  EXPECT_FALSE(view->ViewFields[0].AllowResize);
  EXPECT_EQ(view->ViewFields[1].FieldIndex, 0);
  std::vector<int32_t> shown = Ids(*All);
  // Rows come in group order; sorting leaves only the question of which tasks are shown.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(All->GroupCaption(nullptr, TProjToDoRVProxy::kStatusField, 2), "2");
  // A pending task reads "Assigned" in this field, and the groups are ordered by that text.
  EXPECT_EQ(All->FieldText(Client.Tasks.FindById(1), 8), "Assigned");
  EXPECT_EQ(All->FieldText(Client.Tasks.FindById(3), 8), "Overdue");
  All->ToggleHistory();
  shown = Ids(*All);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 3})) << "open tasks only";
}

TEST_F(ToDoViews, SortingFollowsTheColumnsValues) {
  TToDoListItem* a = AddTask(1, kBob, kBob);
  TToDoListItem* b = AddTask(2, kBob, kBob, tsCompleted);
  TToDoListItem* c = AddTask(3, kBob, kBob, tsOverdue);
  // Last Modified puts b, c, a in order (-3, -2, -1 days), while the finish times below give c, b,
  // a (-0.5, +1, +3), so a sort on the wrong one of the two fails.
  a->LastModified = kNow - 1, b->LastModified = kNow - 3, c->LastModified = kNow - 2;
  a->Due = kNow + 3, b->Due = kNow + 1, c->Due = kNow - 0.5;
  // Without a late action a task shows no finish time, and AddTask sets one only for overdue
  // tasks.
  for (TToDoListItem* t : {a, b, c}) t->LateAction = 1;
  MakeOne();
  struct Case {
    int Field;
    std::vector<int32_t> Ascending;
  };
  // Last Modified, Finish By, Status ("Completed" < "Overdue" < "Pending").
  const Case cases[] = {{9, {2, 3, 1}}, {6, {3, 2, 1}}, {10, {2, 3, 1}}};
  for (const Case& s : cases) {
    SCOPED_TRACE(s.Field);
    const int column = ColumnOf(*One, s.Field);
    ASSERT_GE(column, 0);
    One->Model().sort(column, Qt::AscendingOrder);
    EXPECT_EQ(Ids(*One), s.Ascending);
  }
  TToDoListItem* d = AddTask(4, kBob, kBob);
  d->LateAction = 1;
  d->Due = kNow + 2;
  // The one-project proxy lets go of the shared view before the other is built on it.
  One.reset();
  MakeAll();
  const int finish = ColumnOf(*All, 4);
  All->Model().sort(finish, Qt::AscendingOrder);
  // Groups in the order of their status texts ("Assigned", "Completed",
  // "Overdue"), each sorted by the finish time.
  EXPECT_EQ(Ids(*All), (std::vector<int32_t>{4, 1, 2, 3}));
}

TEST_F(ToDoViews, CopiedSelectionIsAHeaderAndOneLinePerTask) {
  AddTask(1, kBob, kBob);
  AddTask(2, kBob, kBob);
  MakeOne();
  View->SelectRecords({Client.Tasks.FindById(1), Client.Tasks.FindById(2)});
  EXPECT_EQ(One->SelectionKind(), 2);
  const std::string text = One->GetSelectionText();
  std::vector<std::string> lines;
  // Only text closed by a line break is collected, so the count of three also proves that the last
  // task's line ends with one.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0].rfind("Description\tPriority\tAssigned To\t", 0), 0u);
  // The header ends with a tab but the task lines do not; ten tabs in a task line separate eleven
  // columns.
  EXPECT_EQ(lines[0].back(), '\t');
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_NE(lines[i].back(), '\t');
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 10);
  }
  View->ClearSelection();
  EXPECT_EQ(One->SelectionKind(), 0);
  View->SelectRecords({Client.Tasks.FindById(2)});
  EXPECT_EQ(One->SelectionKind(), 1);
  EXPECT_TRUE(One->SelectTask(Client.Tasks.FindById(1)));
  EXPECT_EQ(One->GetFocusedTask(), Client.Tasks.FindById(1));
}

TEST_F(ToDoViews, RebuiltViewsKeepTheHistorySwitchAndNamesFollowTheUsers) {
  AddTask(1, kAnn, kBob);
  MakeOne();
  One->ToggleHistory();
  const std::string before = One->Model().ActiveViewDef()->Name;
  TColumnListProps chosen;
  chosen.Assign(One->Columns, false);
  chosen.Items(0)->Visible = false;  // "Description" taken off, as "Column Settings" would
  // Assigning the changed copy back makes the proxy build a new view, which must take over the
  // history switch.
  One->Columns.Assign(chosen, true);
  EXPECT_NE(One->Model().ActiveViewDef()->Name, before) << "a new view";
  EXPECT_EQ(One->FilterIndex(), 1);
  EXPECT_EQ(One->GetHeaderText().rfind("Priority\t", 0), 0u);
  int changes = 0;
  One->OnChange = [&](THubAdapter&, const void*) { ++changes; };
  // Merging the same id again replaces Ann's record, and the task's text must follow without the
  // task being touched.
  User(kAnn, "Ann Archer");
  EXPECT_EQ(One->FieldText(Client.Tasks.FindById(1), 11), "Ann Archer");
  EXPECT_GT(changes, 0) << "the window's counts hear of the refill";
}

}  // namespace

namespace {

// Every priority a task can have shows whole in both lists' Priority column.
TEST_F(ToDoViews, EveryPriorityShowsWholeInItsColumn) {
  // Gives tasks 1, 2 and 3 the priorities 0, 1 and 2.
  for (int32_t id = 1; id <= 3; ++id) AddTask(id, kAnn, kBob)->Priority = id - 1;
  View->show();
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every project" : "one project");
    One.reset();
    All.reset();
    all ? MakeAll() : MakeOne();
    const QHeaderView& header = *View->header();
    int column = -1;
    // Looked up by caption, since the two lists place the column differently.
    for (int section = 0; section < header.count(); ++section)
      if (header.model()->headerData(section, Qt::Horizontal).toString() == "Priority") column = section;
    ASSERT_GE(column, 0);
    // An item's text keeps the focus frame's margin on each side.
    const int margins = 2 * (View->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View.get()) + 1);
    // Measured with the view's own font, so the check holds whatever font the platform supplies.
    for (const char* priority : {"Low", "Normal", "High"})
      EXPECT_LE(View->fontMetrics().horizontalAdvance(priority) + margins, header.sectionSize(column))
          << priority << " in " << header.sectionSize(column) << " pixels";
  }
}

}  // namespace
