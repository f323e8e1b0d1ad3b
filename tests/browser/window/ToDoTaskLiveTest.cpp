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
#include <string>
#include <vector>

#include "ToDoWindowsLive.h"
#include "browser/chrome/FControlBar.h"
#include "collab/FToDoList.h"
#include "collab/FToDoTask.h"
#include "collab/ToDoRVProxy.h"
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
  TToDoListItem task;
  task.ProjectId = project;
  task.Description = "Read the minutes";
  task.Assignor = client.GetUserId();
  task.Assignee = client.GetUserId();
  task.Status = tsPending;
  client.TodoUpdate(project, ToDoTaskRecord(task));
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
  for (const char* description : {"Read the minutes", "Order the lenses"}) {
    TToDoListItem task;
    task.ProjectId = project;
    task.Description = description;
    task.Assignor = client.GetUserId();
    task.Assignee = client.GetUserId();
    task.Status = tsPending;
    client.TodoUpdate(project, ToDoTaskRecord(task));
  }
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
