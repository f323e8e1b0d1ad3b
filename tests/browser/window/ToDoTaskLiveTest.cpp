// "Add To-Do Task" > "Current Project..." of the whole main window, chosen
// from the Project menu with the mouse and the keys over a page with a
// selection: the editor opens linked to the page with the selection as its
// description, and its OK reaches the server, whose task comes back into the
// window's own task list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ToDoWindowsLive.h"
#include "browser/chrome/FControlBar.h"
#include "collab/FToDoList.h"
#include "collab/FToDoTask.h"
#include "collab/ToDoRVProxy.h"
#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/records/EnumUser.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "core/records/ToDoListItem.h"
#include "server/PackedIds.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

// A task the user gives himself in the project.
TToDoListItem OwnTask(const TBrowserClient& client, int32_t project, const std::string& description) {
  TToDoListItem task;
  task.ProjectId = project;
  task.Description = description;
  task.Assignor = client.GetUserId();
  task.Assignee = client.GetUserId();
  task.Status = tsPending;
  return task;
}

class ToDoTaskLive : public TToDoWindowTest {
 protected:
  ToDoTaskLive() : TToDoWindowTest("todo-task-live") {}
};

TEST_F(ToDoTaskLive, TheProjectMenuGivesATaskOfThePageAndTheServerKeepsIt) {
  AddTaskPage();
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const int32_t project = Window->CurrentProjectId();
  ASSERT_GT(project, 0);
  ASSERT_NO_FATAL_FAILURE(ShowTaskPage());

  std::string title, link, description, assignee;
  bool closed = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoTaskForm&>(dialog);
    title = form.windowTitle().toStdString();
    link = form.editLinkedTo->text().toStdString();
    description = form.memoTaskDesc->toPlainText().toStdString();
    assignee = form.cbAssignTo->currentText().toStdString();
    form.cbPriority->setFocus();
    QTest::keyClick(form.cbPriority, Qt::Key_Down);  // High
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    closed = !dialog.isVisible();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseAddTaskToProject());
  ASSERT_TRUE(RunUntil([&] { return !title.empty(); }));

  EXPECT_EQ(title.rfind("Add To-Do Task - ", 0), 0u) << title;
  EXPECT_EQ(link, kTaskPage);
  EXPECT_EQ(description, "Check these figures");
  EXPECT_EQ(assignee, Window->Client()->User.FullName) << "the user is offered first";
  EXPECT_TRUE(closed);

  // The server's task comes back into the window's own list.
  TEnumTasks2& tasks = Window->Client()->Tasks;
  ASSERT_TRUE(RunUntil([&] { return tasks.Count() == 1; }));
  const TToDoListItem& task = *tasks.GetItem(0);
  EXPECT_GT(task.Id, 0);
  EXPECT_EQ(task.ProjectId, project);
  EXPECT_EQ(task.Description, "Check these figures");
  EXPECT_EQ(task.LinkedUrl, kTaskPage);
  EXPECT_EQ(task.Priority, 2);
  EXPECT_EQ(task.Assignor, Window->Client()->GetUserId());
  EXPECT_EQ(task.Assignee, Window->Client()->GetUserId());
  EXPECT_EQ(task.Status, tsPending);
  EXPECT_EQ(task.Flags, tfSticky | tfCreated);
  EXPECT_EQ(task.Due, 0);
}

// A task given to a workgroup: its members are offered, the assignor is
// told who has not completed it, and the server keeps it pending and new.
TEST_F(ToDoTaskLive, AWorkgroupTaskTellsTheAssignorItsMembers) {
  AddTaskPage();
  OpenLoggedOnWindow();
  TBrowserClient& client = *Window->Client();
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t lab = MakeLab(admin, {{"bea", "Bea Bell"}, {"carl", "Carl Cole"}});
  ASSERT_NE(lab, 0);
  const int32_t project = admin.NewProject("Optics");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(admin.Grant(lab, project, pcProjectAccess, prView));
  ASSERT_TRUE(admin.Errors().empty());
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return client.Memberships.CountMembers(lab) == 2 && client.Users.Count() >= 3; }));
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowTaskPage());

  const double due = TomorrowAtTen();
  std::vector<std::string> offered, boxes;
  bool closed = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoTaskForm&>(dialog);
    for (int i = 0; i < form.cbAssignTo->count(); ++i) offered.push_back(form.cbAssignTo->itemText(i).toStdString());
    AssignToLabDue(form, due);
    AnswerNextModal([&](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    closed = !dialog.isVisible();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseAddTaskToProject());
  ASSERT_TRUE(RunUntil([&] { return !offered.empty(); }));
  // Administration and its member first (a work project), Lab and its members; users by name.
  std::vector<std::string> users{client.User.FullName, "Bea Bell", "Carl Cole"};
  std::sort(users.begin(), users.end(), [](const std::string& a, const std::string& b) {
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  users.insert(users.begin(), {"Administration", "Lab"});
  EXPECT_EQ(offered, users);
  EXPECT_TRUE(closed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Not completed by 'Lab' workgroup members below:\r\nBea Bell, Carl Cole"), std::string::npos)
      << boxes[0];

  TEnumTasks2& tasks = client.Tasks;
  const TToDoListItem* task = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (int i = 0; i < tasks.Count(); ++i)
      if (tasks.GetItem(i)->Assignee == lab) task = tasks.GetItem(i);
    return task != nullptr;
  }));
  EXPECT_EQ(task->ProjectId, project);
  EXPECT_EQ(task->Assignor, client.GetUserId());
  EXPECT_EQ(task->Flags, tfSticky | tfCreated);
  EXPECT_EQ(task->Status, tsPending);
  EXPECT_EQ(task->LateAction, 1);
  EXPECT_NEAR(task->Due, LocalToUTC(due), 1e-6);
}

}  // namespace

namespace {

// "To-&Do Tasks..." of the Tools menu and the control bar's to-do button
// open "My To-Do Tasks" on the open project; deleting the task there goes to
// the server, and the row goes when the server's change comes back.
TEST_F(ToDoTaskLive, TheToDoListShowsTheUsersTaskAndDeletesItThroughTheServer) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const int32_t project = Window->CurrentProjectId();
  ASSERT_GT(project, 0);
  TBrowserClient& client = *Window->Client();
  client.TodoUpdate(project, ToDoTaskRecord(OwnTask(client, project, "Read the minutes")));
  ASSERT_TRUE(RunUntil([&] { return client.Tasks.Count() == 1; }));
  const std::string projectName = client.Folders.FindById(project)->Name;

  struct TSeen {
    std::string Title, Pending, Overdue, Completed, Asked;
    size_t Rows = 0;
    bool RowGone = false;
  };
  auto look = [](TSeen& seen, bool remove) {
    return [&seen, remove](QDialog& dialog) {
      auto& form = static_cast<TToDoListForm&>(dialog);
      seen.Title = form.windowTitle().toStdString();
      seen.Pending = form.lblPending->text().toStdString();
      seen.Overdue = form.lblOverdue->text().toStdString();
      seen.Completed = form.lblCompleted->text().toStdString();
      seen.Rows = form.CurrentProjectView() ? form.CurrentProjectView()->Model().Enumerate().size() : 0;
      if (remove && seen.Rows == 1) {
        TReportView* list = form.rvCurrentProjectTasks;
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        AnswerNextModal([&seen](QDialog& box) {
          seen.Asked = static_cast<QMessageBox&>(box).text().toStdString();
          return static_cast<int>(QMessageBox::Yes);
        });
        QTest::keyClick(list, Qt::Key_Delete);
        seen.RowGone = ProcessMessagesUntil(
            [&] { return form.CurrentProjectView()->Model().Enumerate().empty(); }, kLoggedOnWaitMs);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  };

  TSeen fromMenu;
  AnswerNextModal(look(fromMenu, false));
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(RunUntil([&] { return !fromMenu.Title.empty(); }));
  EXPECT_EQ(fromMenu.Title, "My To-Do Tasks (project: " + projectName + ")");
  EXPECT_EQ(fromMenu.Rows, 1u);
  EXPECT_EQ(fromMenu.Pending, "1 pending");
  EXPECT_EQ(fromMenu.Overdue, "0 overdue");
  EXPECT_EQ(fromMenu.Completed, "0 completed");

  TSeen fromButton;
  AnswerNextModal(look(fromButton, true));
  QToolButton* button = Window->findChild<TControlBarFrame*>()->TasksButton();
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !fromButton.Title.empty(); }));
  EXPECT_EQ(fromButton.Rows, 1u);
  EXPECT_EQ(fromButton.Asked, "Delete task \"Read the minutes\" from " + client.User.FullName);
  EXPECT_TRUE(fromButton.RowGone) << "the server's change removes the row";
  const TToDoListItem* left = client.Tasks.Count() > 0 ? client.Tasks.GetItem(0) : nullptr;
  EXPECT_TRUE(!left || left->IsDeleted());
}

}  // namespace

namespace {

// Two tasks selected in "My To-Do Tasks" and Delete: while the first
// question is open a second client deletes the other task at the server
// (the window's copy of it goes). The next question still names it, and
// the answers send the ids asked about.
TEST_F(ToDoTaskLive, ATaskDeletedAtTheServerWhileTheDeleteQuestionIsOpenIsStillNamedByItsQuestion) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  const int32_t project = Window->CurrentProjectId();
  TBrowserClient& client = *Window->Client();
  for (const char* description : {"Read the minutes", "Order the lenses"})
    client.TodoUpdate(project, ToDoTaskRecord(OwnTask(client, project, description)));
  ASSERT_TRUE(RunUntil([&] { return client.Tasks.Count() == 2; }));
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));

  std::vector<std::string> asked, named;
  std::vector<int32_t> order;
  bool gone = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoListForm&>(dialog);
    TReportView* list = form.rvCurrentProjectTasks;
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    for (const TToDoListItem* task : form.CurrentProjectView()->GetSelectedTasks()) {
      order.push_back(task->Id);
      named.push_back(task->Description);
    }
    // The first question: the other task is deleted for good meanwhile.
    AnswerNextModal([&](QDialog& box) {
      asked.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      other.Api.TodoDelete(PackIds({order.at(1)}), 2);
      gone = other.Sync() && ProcessMessagesUntil([&] { return client.Tasks.FindById(order.at(1)) == nullptr; },
                                                  kLoggedOnWaitMs);
      return static_cast<int>(QMessageBox::No);
    });
    AnswerNextModal([&](QDialog& box) {
      asked.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Yes);
    });
    QTest::keyClick(list, Qt::Key_Delete);
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(RunUntil([&] { return asked.size() == 2; }));
  ASSERT_EQ(order.size(), 2u);
  EXPECT_TRUE(gone) << "the window's copy of the other task went while the question was open";
  const std::string from = "\" from " + client.User.FullName;
  EXPECT_EQ(asked, (std::vector<std::string>{"Delete task \"" + named[0] + from, "Delete task \"" + named[1] + from}));
}

}  // namespace

namespace {

const TToDoListItem* TaskNamed(const TBrowserClient& client, const std::string& description) {
  for (const auto& task : client.Tasks.Items())
    if (task->Description == description) return task.get();
  return nullptr;
}

// The tasks of a view's rows, in their order.
std::vector<int32_t> RowIds(const TToDoRVProxy& view) {
  std::vector<int32_t> ids;
  for (const void* rec : view.Model().Enumerate()) ids.push_back(static_cast<const TToDoListItem*>(rec)->Id);
  return ids;
}

// The views fill a few records per turn while it lives, so that a few
// tasks keep them filling for several turns.
class TSmallFillSlices {
 public:
  explicit TSmallFillSlices(int records) : fSaved(TToDoRVProxy::FillSlice) { TToDoRVProxy::FillSlice = records; }
  ~TSmallFillSlices() { TToDoRVProxy::FillSlice = fSaved; }

 private:
  int fSaved;
};

class ToDoFillLive : public ToDoTaskLive {
 protected:
  static constexpr int kTasks = 12;

  // The window logged on with kTasks tasks of the user in the open project,
  // and a second client of the same user.
  void SetUpTasks() {
    OpenLoggedOnWindow();
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    Project = Window->CurrentProjectId();
    ASSERT_GT(Project, 0);
    TBrowserClient& client = *Window->Client();
    for (int i = 0; i < kTasks; ++i)
      client.TodoUpdate(Project, ToDoTaskRecord(OwnTask(client, Project, "Task " + std::to_string(i))));
    ASSERT_TRUE(RunUntil([&] { return client.Tasks.Count() == kTasks; }));
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  }
  // "To-Do Tasks..." of the Tools menu; `shown` runs on the list when it
  // shows and gives the answer that closes it.
  bool OpenList(const std::function<int(TToDoListForm&)>& shown) {
    bool answered = false;
    AnswerNextModal([&](QDialog& dialog) {
      const int result = shown(static_cast<TToDoListForm&>(dialog));
      answered = true;
      return result;
    });
    QApplication::setActiveWindow(Window.get());
    return ChooseFromMenuBar("miTools", "miViewToDoList") && RunUntil([&] { return answered; });
  }
  static bool Filling(const TToDoListForm& form) {
    return form.AllProjectsView()->Model().Busy() ||
           (form.CurrentProjectView() && form.CurrentProjectView()->Model().Busy());
  }

  int32_t Project = 0;
  testsupport::TLiveClient Other;
};

// "My To-Do Tasks" opened on more tasks than a slice of its fill: once both
// views took a slice, a second client renames a task they took, deletes for
// good one they did not reach yet and adds one, and the changes come while
// the views fill. Once filled, each view shows every task the client holds
// once, in the order of a list opened afterwards (on All Projects, which
// keeps tasks of equal keys in the order they came, the added one last),
// and the counts follow.
TEST_F(ToDoFillLive, TasksChangedAtTheServerWhileTheListFillsShowAsTheServerHasThem) {
  ASSERT_NO_FATAL_FAILURE(SetUpTasks());
  TBrowserClient& client = *Window->Client();
  const int32_t renamed = client.Tasks.GetItem(0)->Id;
  const int32_t deleted = client.Tasks.GetItem(client.Tasks.Count() - 1)->Id;
  const auto arrived = [&] {
    const TToDoListItem* now = client.Tasks.FindById(renamed);
    return TaskNamed(client, "Added") && now && now->Description == "Renamed" && !client.Tasks.FindById(deleted);
  };
  std::vector<int32_t> current, all;
  std::string pending;
  std::set<int32_t> whileFilling;  // the kinds of change that came while the views filled
  bool tookASlice = false, settled = false;
  {
    const TSmallFillSlices slices(2);
    ASSERT_TRUE(OpenList([&](TToDoListForm& form) {
      const TReportModel* models[] = {&form.AllProjectsView()->Model(), &form.CurrentProjectView()->Model()};
      // One turn at a time: each takes at most one slice.
      for (int turn = 0; turn < 1000 && (models[0]->ItemCount() == 0 || models[1]->ItemCount() == 0); ++turn)
        QCoreApplication::processEvents();
      tookASlice = models[0]->Filling() && models[1]->Filling();
      static const char kArrivalTag = 0;
      Window->Hooks().AddHook2(
          hidTasks, MakeHookFn2(this, &kArrivalTag, [&](void*, int32_t code, intptr_t, const std::string&) {
            const int32_t change = HookChange(code);
            if ((change == ccAdd || change == ccUpdate || change == ccDelete) && Filling(form))
              whileFilling.insert(change);
          }));
      TToDoListItem changed = *client.Tasks.FindById(renamed);
      changed.Description = "Renamed";
      Other.Api.TodoUpdate(Project, ToDoTaskRecord(changed));
      Other.Api.TodoDelete(PackIds({deleted}), 2);
      Other.Api.TodoUpdate(Project, ToDoTaskRecord(OwnTask(client, Project, "Added")));
      // The server's changes are taken as they come while the fill's turns
      // (timers) wait, so that they come during the fill.
      QElapsedTimer waited;
      waited.start();
      while (!arrived() && waited.elapsed() < kLoggedOnWaitMs)
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
      settled = RunUntil([&] { return arrived() && !Filling(form); });
      Window->Hooks().RemoveHook2(MakeHookFn2(this, &kArrivalTag, nullptr).Key);
      current = RowIds(*form.CurrentProjectView());
      all = RowIds(*form.AllProjectsView());
      pending = form.lblPending->text().toStdString();
      return static_cast<int>(QDialog::Rejected);
    }));
  }
  EXPECT_TRUE(tookASlice) << "both views took a slice and went on filling";
  ASSERT_TRUE(settled);
  EXPECT_EQ(whileFilling, (std::set<int32_t>{ccAdd, ccUpdate, ccDelete})) << "each change came while the views filled";
  EXPECT_EQ(static_cast<int>(current.size()), client.Tasks.Count());
  EXPECT_EQ(static_cast<int>(all.size()), client.Tasks.Count());
  EXPECT_EQ(std::set<int32_t>(all.begin(), all.end()).size(), all.size()) << "a row shown twice";
  EXPECT_EQ(pending, std::to_string(client.Tasks.Count()) + " pending");

  std::vector<int32_t> currentAfter, allAfter;
  ASSERT_TRUE(OpenList([&](TToDoListForm& form) {
    RunUntil([&] { return !Filling(form); });
    currentAfter = RowIds(*form.CurrentProjectView());
    allAfter = RowIds(*form.AllProjectsView());
    return static_cast<int>(QDialog::Rejected);
  }));
  EXPECT_EQ(current, currentAfter);
  const auto added = std::find(allAfter.begin(), allAfter.end(), TaskNamed(client, "Added")->Id);
  ASSERT_NE(added, allAfter.end());
  std::rotate(added, added + 1, allAfter.end());
  EXPECT_EQ(all, allAfter);
}

// The list closed with Escape while its views fill: the fill stops with
// it, and the changes that come afterwards reach the client's task list
// only (nothing of the closed list is touched).
TEST_F(ToDoFillLive, TheListClosedWhileItFillsLeavesTheTasksThatFollowToTheClient) {
  ASSERT_NO_FATAL_FAILURE(SetUpTasks());
  TBrowserClient& client = *Window->Client();
  const TSmallFillSlices slices(2);
  bool filled = false;
  ASSERT_TRUE(OpenList([&](TToDoListForm& form) {
    filled = Filling(form);
    QTest::keyClick(&form, Qt::Key_Escape);
    return static_cast<int>(QDialog::Rejected);
  }));
  EXPECT_TRUE(filled) << "closed while filling";
  Other.Api.TodoUpdate(Project, ToDoTaskRecord(OwnTask(client, Project, "After the close")));
  Other.Api.TodoDelete(PackIds({client.Tasks.GetItem(0)->Id}), 2);
  ASSERT_TRUE(Other.Sync());
  EXPECT_TRUE(RunUntil([&] { return TaskNamed(client, "After the close") && client.Tasks.Count() == kTasks; }));
}

}  // namespace
