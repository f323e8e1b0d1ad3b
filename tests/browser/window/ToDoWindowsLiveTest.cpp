// A workgroup task from end to end, between whole main windows of different
// users on one server: the administrator A gives the "Lab" workgroup a task
// of project P through the menus; Lab's members B and C, each in a window of
// a child process of this test program, find it in their to-do lists; B
// marks it done on its sticky note, C in the editor, and A's open list
// follows live; A deletes it from All Projects with no project open; D, who
// is none of its people, is refused by the server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToDoWindowsLive.h"
#include "browser/chrome/FControlBar.h"
#include "browser/session/flogonuser.h"
#include "browser/window/WindowChrome.h"
#include "collab/FSticky.h"
#include "collab/FToDoList.h"
#include "collab/FToDoTask.h"
#include "collab/StickyManager.h"
#include "collab/ToDoRVProxy.h"
#include "core/TimeUtils.h"
#include "core/records/EnumUser.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "core/records/ToDoListItem.h"
#include "platform/Paths.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerErrors.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/ReportView.h"
#include "ui/controls/CPassEdit.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/sound/obeeper.h"

namespace {

// "address project user password handshake-folder" for the child process
// ("-": no handshake); unset in the parent.
constexpr const char* kPeerVariable = "CV_TODO_WINDOWS_PEER";
constexpr int kChildWaitMs = 180000;

// Every text a row of the view shows.
std::string RowTexts(const TToDoRVProxy& view, const void* rec) {
  std::string texts;
  for (int field = 0; field < 16; ++field) texts += view.FieldText(rec, field) + "|";
  return texts;
}

// Opens the list's menu with a right-click at the point of the view.
QMenu* RightClickList(TToDoListForm& form, TReportView* list, const QPoint& at) {
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
  if (!form.menuToDoList->isVisible()) {
    // The platform sends the menu event with the click only on some systems.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
  }
  return form.menuToDoList->isVisible() ? form.menuToDoList : nullptr;
}

// Chooses an item of the list's menu opened on the point, with the keys.
bool ChooseFromListMenu(TToDoListForm& form, TReportView* list, const QPoint& at, QAction* item) {
  QMenu* menu = RightClickList(form, list, at);
  if (!menu || !TToDoWindowTest::Highlight(menu, item)) return false;
  QTest::keyClick(menu, Qt::Key_Return);
  return true;
}

// The centre of the task's row, past the field that opens and closes groups;
// the row made visible first.
QPoint RowPoint(TReportView* list, TToDoRVProxy& view, const TToDoListItem* task) {
  list->expandAll();
  if (!view.SelectTask(task)) return {};
  return list->visualRect(list->currentIndex().siblingAtColumn(1)).center();
}

// The list made the active window, for the keys of its menu.
void ActivateForm(QWidget& form) {
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  EXPECT_TRUE(ProcessMessagesUntil([&form] { return QApplication::activeWindow() == &form; }, 10000))
      << form.windowTitle().toStdString();
}

class ToDoWindowsLive : public TToDoWindowTest {
 protected:
  ToDoWindowsLive() : TToDoWindowTest("todo-windows-live") {}

  // Starts one member's part (a test of ToDoWindowsLiveChild) in a window
  // of a child process. With a handshake folder the member waits, the
  // editor's OK not yet clicked, until this test lays the file "go" beside
  // the member's "ready".
  void StartMember(QProcess& child, const char* part, const std::string& user, int32_t project,
                   const std::string& handshake) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPeerVariable, QString::fromStdString(Address() + " " + std::to_string(project) + " " + user +
                                                             " " + user + "pw " + handshake));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=ToDoWindowsLiveChild.") + part});
  }
  // Waits for the member's window to end; its gtest output when it failed,
  // empty when it passed.
  std::string MemberFailure(QProcess& child) {
    // A member may have ended already: only a process that never ran failed to start.
    if (child.state() == QProcess::Starting && !child.waitForStarted(10000)) return "the child did not start";
    if (child.error() == QProcess::FailedToStart) return "the child did not start";
    // The server answers from this process's threads; this loop keeps A's window going.
    if (!ProcessMessagesUntil([&] { return child.state() == QProcess::NotRunning; }, kChildWaitMs)) {
      child.kill();
      child.waitForFinished(5000);
    }
    const std::string output = child.readAll().toStdString();
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.find("[  PASSED  ] 1 test.") != std::string::npos;
    return passed ? std::string() : output;
  }

  // The server's copy of the task.
  std::unique_ptr<TToDoListItem> ServerTask(int32_t id) {
    std::unique_ptr<TToDoListItem> task;
    TBrowserServer& server = *Window->Server();
    server.RunInThread([&] { return server.RecordRows().GetTask(id, task) ? 1 : 0; });
    return task;
  }
};

TEST_F(ToDoWindowsLive, AWorkgroupTaskGoesFromAToItsMembersAndIsDeletedFromAllProjects) {
  AddTaskPage();
  OpenLoggedOnWindow();
  TBrowserClient& client = *Window->Client();
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t lab =
      MakeLab(admin, {{"bea", "Bea Bell"}, {"carl", "Carl Cole"}, {"dan", "Dan Dorn", false}});
  ASSERT_NE(lab, 0);
  const int32_t project = admin.NewProject("P");
  ASSERT_GT(project, 0);
  // View lets Lab's members change the task; a window opening P takes modify
  // on it and shows its panes with view on their items.
  for (uint8_t category = 0; category < pcCategoryCount; ++category)
    ASSERT_TRUE(admin.Grant(lab, project, category, category == pcProjectAccess ? prView | prModify : prView));
  ASSERT_TRUE(admin.Errors().empty());
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return client.Memberships.CountMembers(lab) == 2 && client.Users.Count() >= 4; }));
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowTaskPage());

  // A gives Lab the task through the menus: High, flagged when late, due
  // tomorrow at 10:00, a sticky note.
  const double due = TomorrowAtTen();
  std::vector<std::string> boxes;
  bool sticky = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoTaskForm&>(dialog);
    form.cbPriority->setFocus();
    QTest::keyClick(form.cbPriority, Qt::Key_Down);  // High
    AssignToLabDue(form, due);
    if (!form.chkSticky->isChecked()) QTest::mouseClick(form.chkSticky, Qt::LeftButton);
    sticky = form.chkSticky->isChecked();
    AnswerNextModal([&](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseAddTaskToProject());
  ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); }));
  EXPECT_TRUE(sticky);
  EXPECT_NE(boxes[0].find("Not completed by 'Lab' workgroup members below:\r\nBea Bell, Carl Cole"), std::string::npos)
      << boxes[0];
  const TToDoListItem* task = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    task = client.Tasks.Count() == 1 ? client.Tasks.GetItem(0) : nullptr;
    return task != nullptr;
  }));
  const int32_t taskId = task->Id;
  const std::string description = task->Description;
  {
    const auto stored = ServerTask(taskId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ProjectId, project);
    EXPECT_EQ(stored->Assignee, lab);
    EXPECT_EQ(stored->Flags, tfSticky | tfCreated);
    EXPECT_EQ(stored->Status, tsPending);
    EXPECT_EQ(stored->Priority, 2);
    EXPECT_EQ(stored->LinkedUrl, kTaskPage);
    EXPECT_NEAR(stored->Due, LocalToUTC(due), 1e-6);
  }

  // B marks it done on its sticky note in her window: it reaches A, the
  // task still open for C.
  auto completions = [&] {
    const TToDoListItem* mine = client.Tasks.FindById(taskId);
    return mine ? mine->Completions.Count() : -1;
  };
  {
    QProcess bea;
    StartMember(bea, "MarksTheTaskDoneOnItsStickyNote", "bea", project, "-");
    const std::string failure = MemberFailure(bea);
    EXPECT_TRUE(failure.empty()) << "B's window:\n" << failure;
  }
  ASSERT_TRUE(RunUntil([&] { return completions() == 1; }));
  const TToDoViewer assignor{client.GetUserId(), &client.Memberships, NowUTC()};
  EXPECT_EQ(client.Tasks.FindById(taskId)->GetStatus(assignor), tsPending) << "C has not done it yet";
  {
    // The server holds B's completion and nothing else of hers: her note,
    // going, marked the task seen.
    const auto stored = ServerTask(taskId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Completions.Count(), 1);
    EXPECT_EQ(stored->Flags, tfSticky);
    EXPECT_EQ(stored->Description, description);
    EXPECT_EQ(stored->Assignee, lab);
    EXPECT_EQ(stored->Priority, 2);
    EXPECT_EQ(stored->LinkedUrl, kTaskPage);
    EXPECT_NEAR(stored->Due, LocalToUTC(due), 1e-6);
  }

  // A's list, from the control bar's button, is open when C's done comes.
  const std::string handshake = testsupport::NewTempFolder("todo-windows-handshake");
  QProcess carl;
  StartMember(carl, "MarksTheTaskDoneInTheEditor", "carl", project, handshake);
  ASSERT_TRUE(RunUntil([&] { return FileExists(handshake + "/ready") || carl.state() == QProcess::NotRunning; }))
      << "C's window never got to the editor";
  struct TSeen {
    std::string Title, Pending, Overdue, Completed, Row, HistoryRow;
    std::vector<int> Leds;
    bool LeftAfterC = false;
  } seen;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoListForm&>(dialog);
    seen.Title = form.windowTitle().toStdString();
    seen.Pending = form.lblPending->text().toStdString();
    seen.Overdue = form.lblOverdue->text().toStdString();
    seen.Completed = form.lblCompleted->text().toStdString();
    for (const QLabel* label : {form.lblPending, form.lblOverdue, form.lblCompleted})
      seen.Leds.push_back(label->parentWidget()->findChildren<QLabel*>().first()->property("ledImage").toInt());
    TToDoListRVProxy* view = form.CurrentProjectView();
    if (!view || view->Model().Enumerate().size() != 1) return static_cast<int>(QDialog::Rejected);
    seen.Row = RowTexts(*view, view->Model().Enumerate()[0]);
    std::ofstream(handshake + "/go") << "go";
    seen.LeftAfterC = ProcessMessagesUntil([&] { return view->Model().Enumerate().empty(); }, kLoggedOnWaitMs / 2);

    ActivateForm(form);
    const QPoint inside = form.rvCurrentProjectTasks->viewport()->rect().center();
    if (ChooseFromListMenu(form, form.rvCurrentProjectTasks, inside, form.miShowHistory) &&
        ProcessMessagesUntil([&] { return view->Model().Enumerate().size() == 1; }, kLoggedOnWaitMs / 2))
      seen.HistoryRow = RowTexts(*view, view->Model().Enumerate()[0]);
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(Window->findChild<TControlBarFrame*>()->TasksButton(), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !seen.Title.empty(); }));
  const std::string carlFailure = MemberFailure(carl);
  EXPECT_TRUE(carlFailure.empty()) << "C's window:\n" << carlFailure;
  EXPECT_EQ(seen.Title, "My To-Do Tasks (project: P)");
  EXPECT_NE(seen.Row.find("|Pending|"), std::string::npos) << seen.Row;
  EXPECT_NE(seen.Row.find("|Lab|"), std::string::npos) << seen.Row;
  // Only tasks given to the user are counted: A gave this one.
  EXPECT_EQ(seen.Pending, "0 pending");
  EXPECT_EQ(seen.Overdue, "0 overdue");
  EXPECT_EQ(seen.Completed, "0 completed");
  EXPECT_EQ(seen.Leds, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(seen.LeftAfterC) << "C's done takes the row from A's open tasks";
  EXPECT_NE(seen.HistoryRow.find("|Completed|"), std::string::npos) << seen.HistoryRow;
  {
    const auto stored = ServerTask(taskId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Completions.Count(), 2);
    EXPECT_EQ(stored->Description, description);
  }

  // A's list from the Tools menu; P is closed while it shows (the project
  // commands are greyed without a project), and the task is deleted from All
  // Projects, its history shown.
  std::string asked;
  bool pageDisabled = false, rowShown = false, rowGone = false, closed = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoListForm&>(dialog);
    closed = CloseProject();
    pageDisabled = !form.pcTasks->isTabEnabled(TToDoListForm::kCurrentPage) &&
                   form.CurrentPage() == TToDoListForm::kAllPage;
    TProjToDoRVProxy& view = *form.AllProjectsView();
    TReportView* list = form.rvAllProjectTasks;
    ActivateForm(form);
    if (!ChooseFromListMenu(form, list, list->viewport()->rect().center(), form.miShowHistory))
      return static_cast<int>(QDialog::Rejected);
    rowShown = ProcessMessagesUntil([&] { return view.Model().Enumerate().size() == 1; }, kLoggedOnWaitMs);
    const QPoint row = RowPoint(list, view, client.Tasks.FindById(taskId));
    if (!rowShown || row.isNull()) return static_cast<int>(QDialog::Rejected);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    AnswerNextModal([&](QDialog& box) {
      asked = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Yes);
    });
    if (ChooseFromListMenu(form, list, row, form.miDelete))
      rowGone = ProcessMessagesUntil([&] { return view.Model().Enumerate().empty(); }, kLoggedOnWaitMs);
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(RunUntil([&] { return !asked.empty() || rowGone; }));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(pageDisabled) << "no project open: All Projects shows";
  EXPECT_TRUE(rowShown) << "the completed task shows with the history";
  EXPECT_EQ(asked, "Delete task \"Check these figures\" from " + client.User.FullName);
  EXPECT_TRUE(rowGone) << "the server took the deletion without a visit";
  ASSERT_TRUE(ServerTask(taskId));
  EXPECT_EQ(ServerTask(taskId)->Status, tsDeleted);

  // D changes the task through the client API: refused while he may not view
  // P, and refused as none of its people once he may.
  testsupport::TLiveClient dan;
  ASSERT_TRUE(dan.ConnectAndLogon(Address(), "dan", "danpw"));
  TToDoListItem changed = *ServerTask(taskId);
  changed.Description = "taken over by dan";
  dan.Api.TodoUpdate(project, ToDoTaskRecord(changed));
  ASSERT_TRUE(dan.Sync());
  ASSERT_TRUE(admin.Grant(dan.UserId, project, pcProjectAccess, prView));
  dan.Api.TodoUpdate(project, ToDoTaskRecord(changed));
  ASSERT_TRUE(dan.Sync());
  EXPECT_EQ(dan.Errors(), (std::vector<int32_t>{srverr::kTaskProjectRefused, srverr::kTaskChangeRefused}));
  EXPECT_EQ(ServerTask(taskId)->Description, description) << "nothing changed";
  EXPECT_EQ(ServerTask(taskId)->Status, tsDeleted);
}

// One member's part, in a window of a child process of the test above: the
// window logs on to the parent's server, opens P, finds the task in "My
// To-Do Tasks" and marks it done, on the task's sticky note or in the
// editor. Skipped on its own.
class ToDoWindowsLiveChild : public TToDoWindowTest {
 protected:
  ToDoWindowsLiveChild() : TToDoWindowTest("todo-windows-member") {}
  void SetUp() override {
    const char* peer = std::getenv(kPeerVariable);
    if (!peer) GTEST_SKIP() << "started by ToDoWindowsLive only";
    std::istringstream words(peer);
    words >> ServerAddress >> Project >> UserName >> Password >> Handshake;
    ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("todo-windows-member")));
    CmdLine().SetArguments({"-server=" + ServerAddress});
  }
  // The window without a server of its own, logged on to the parent's; the
  // sounds of the sticky notes are recorded from before the tasks come.
  void OpenRemoteWindow() {
    AnswerNextModal([this](QDialog& dialog) {
      auto* form = qobject_cast<TLogonForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      if (TStickyManager* notes = Window && Window->Chrome() ? Window->Chrome()->StickyNotes() : nullptr)
        notes->PlaySound = [this](const char* event) {
          Sounds.emplace_back(event);
          return true;
        };
      form->SetLocal(false);
      form->SetServer(ServerAddress);
      form->SetUserName(UserName);
      form->editPassword->setText(QString::fromStdString(Password));
      return static_cast<int>(QDialog::Accepted);
    });
    bool offered = false;
    AnswerNextModal([&offered](QDialog& dialog) {
      offered = true;
      QTest::keyClick(&dialog, Qt::Key_Escape);  // the after-logon wizard, turned down
      return static_cast<int>(QDialog::Rejected);
    });
    TBrowserForm::TOptions options;
    options.StartServer = false;
    options.RemoteUsersWaitMs = 2000;
    options.Engine = Engine;
    Window = std::make_unique<TBrowserForm>(std::move(options));
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << Window->LastShownBox().Text;
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
    ASSERT_TRUE(RunUntil([&] { return offered; }));
  }
  // Logged on, P open and the task in the client's list: the task as it
  // came, not yet done by this member.
  void OpenWithTask() {
    ASSERT_NO_FATAL_FAILURE(OpenRemoteWindow());
    TBrowserClient& client = *Window->Client();
    ASSERT_TRUE(OpenProject(Project)) << Window->CurrentProjectId() << " " << Window->LastShownBox().Text;
    ASSERT_TRUE(RunUntil([&] { return client.Tasks.Count() == 1; }));
    // The task's note comes a turn or more after the task. The offscreen
    // platform activates each window it shows, so the member's own window
    // is made the active one once the note is up, as it is for a member
    // working in it when the note arrives.
    TStickyManager& notes = *Window->Chrome()->StickyNotes();
    ASSERT_TRUE(RunUntil([&] { return notes.Notes().size() == 1u && notes.Notes().front()->isVisible(); }))
        << notes.Notes().size() << " notes";
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    Before = *client.Tasks.GetItem(0);
    Me = client.GetUserId();
    ASSERT_LT(Before.IndexOfCompletion(Me), 0);
  }
  // True once the client's copy of the task carries this member's completion.
  bool DoneReached() const {
    const TToDoListItem* now = Window->Client()->Tasks.FindById(Before.Id);
    return now && now->IndexOfCompletion(Me) >= 0;
  }
  // Only this member's completion changed (the new mark aside, which a
  // member's note clears when it goes).
  void ExpectOnlyMyCompletionChanged() {
    const TToDoListItem& after = *Window->Client()->Tasks.FindById(Before.Id);
    EXPECT_EQ(after.Completions.Count(), Before.Completions.Count() + 1);
    EXPECT_GE(after.IndexOfCompletion(Me), 0);
    EXPECT_EQ(after.Flags & ~tfCreated, Before.Flags & ~tfCreated);
    EXPECT_EQ(after.Description, Before.Description);
    EXPECT_EQ(after.Assignor, Before.Assignor);
    EXPECT_EQ(after.Assignee, Before.Assignee);
    EXPECT_EQ(after.Priority, Before.Priority);
    EXPECT_EQ(after.LateAction, Before.LateAction);
    EXPECT_EQ(after.Due, Before.Due);
    EXPECT_EQ(after.LinkedUrl, Before.LinkedUrl);
  }

  std::string ServerAddress, UserName, Password, Handshake;
  int32_t Project = 0;
  TToDoListItem Before;
  int32_t Me = 0;
  std::vector<std::string> Sounds;
};

// B: the task comes as a collapsed note in its priority's colour, marked
// new, with the task sound once; B's list counts it; a click on the title
// opens the note with its link row, and "Mark as Done" ticked on the note
// reaches the server, whose answer takes the note away.
TEST_F(ToDoWindowsLiveChild, MarksTheTaskDoneOnItsStickyNote) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTask());
  TBrowserClient& client = *Window->Client();
  TStickyManager& notes = *Window->Chrome()->StickyNotes();
  ASSERT_TRUE(RunUntil([&] { return notes.Notes().size() == 1u && notes.Notes().front()->isVisible(); }))
      << notes.Notes().size() << " notes";
  QPointer<TStickyForm> note = notes.Notes().front();
  EXPECT_EQ(note->TaskId(), Before.Id);
  const std::string from = client.Users.FullNameOf(Before.Assignor);
  EXPECT_FALSE(from.empty());
  EXPECT_EQ(note->lblTitle->text().toStdString(),
            FormatLocalDateTime("ddMMMyyyy hh:nn", Before.Created) + " To-Do Task from " + from);
  EXPECT_EQ(note->palette().color(QPalette::Window), QColor(255, 204, 204));
  EXPECT_FALSE(note->Expanded());
  EXPECT_FALSE(note->reDesc->isVisible()) << "collapsed: the title alone";
  EXPECT_FALSE(note->imgNew->isHidden());
  EXPECT_EQ(note->imgNew->toolTip(), "Task is new");
  EXPECT_EQ(Sounds, std::vector<std::string>{kTaskReminderSound});

  // B's list counts the task before it is done.
  std::string title, pending;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoListForm&>(dialog);
    title = form.windowTitle().toStdString();
    pending = form.lblPending->text().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(RunUntil([&] { return !title.empty(); }));
  EXPECT_EQ(title, "My To-Do Tasks (project: P)");
  EXPECT_EQ(pending, "1 pending") << "given to the member, not yet done";
  ASSERT_TRUE(note) << "the list left the note alone";

  QTest::mouseClick(note->lblTitle, Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(RunUntil([&] { return note && note->Expanded(); }));
  EXPECT_TRUE(note->reDesc->isVisible());
  EXPECT_TRUE(note->pnlUrl->isVisible()) << "the link row";
  EXPECT_EQ(note->lblUrlLink->text().toStdString(), Before.LinkedUrl);
  ASSERT_TRUE(note->chkbDone->isVisible());
  EXPECT_EQ(note->chkbDone->text(), "Mark as Do&ne");
  QTest::mouseClick(note->chkbDone, Qt::LeftButton, {}, QPoint(6, note->chkbDone->height() / 2));
  EXPECT_TRUE(note->chkbDone->isChecked());
  EXPECT_EQ(notes.FindNote(Before.Id), note.data()) << "the note stays until the server's change comes";

  ASSERT_TRUE(RunUntil([&] { return DoneReached(); })) << "the server's copy carries the member's completion";
  EXPECT_EQ(notes.FindNote(Before.Id), nullptr) << "the server's change takes the note away";
  EXPECT_TRUE(!note || note->isHidden());
  ExpectOnlyMyCompletionChanged();
  // Going, the note marked the task seen.
  EXPECT_TRUE(RunUntil([&] {
    const TToDoListItem* now = client.Tasks.FindById(Before.Id);
    return now && !(now->Flags & tfCreated);
  }));
  EXPECT_TRUE(notes.Notes().empty());
  EXPECT_EQ(Sounds, std::vector<std::string>{kTaskReminderSound}) << "the sound played once";
}

// C: finds the task in "My To-Do Tasks" and marks it done in the editor;
// with a handshake folder C waits, the editor's OK not yet clicked, until
// the parent says "go".
TEST_F(ToDoWindowsLiveChild, MarksTheTaskDoneInTheEditor) {
  ASSERT_NO_FATAL_FAILURE(OpenWithTask());
  TBrowserClient& client = *Window->Client();

  std::string title, pending, editorTitle;
  bool doneEnabled = false, reached = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TToDoListForm&>(dialog);
    title = form.windowTitle().toStdString();
    pending = form.lblPending->text().toStdString();
    TToDoListRVProxy* view = form.CurrentProjectView();
    if (!view) {
      ADD_FAILURE() << "no current project page";
      return static_cast<int>(QDialog::Rejected);
    }
    ActivateForm(form);
    const QPoint row = RowPoint(form.rvCurrentProjectTasks, *view, client.Tasks.GetItem(0));
    if (row.isNull()) {
      ADD_FAILURE() << "the task's row is not shown: " << view->Model().Enumerate().size() << " rows";
      return static_cast<int>(QDialog::Rejected);
    }
    QTest::mouseClick(form.rvCurrentProjectTasks->viewport(), Qt::LeftButton, {}, row);
    AnswerNextModal([&](QDialog& editorDialog) {
      auto& editor = static_cast<TToDoTaskForm&>(editorDialog);
      editorTitle = editor.windowTitle().toStdString();
      doneEnabled = editor.chkbDone->isEnabled();
      QTest::mouseClick(editor.chkbDone, Qt::LeftButton, {}, QPoint(6, editor.chkbDone->height() / 2));
      if (Handshake != "-") {
        std::ofstream(Handshake + "/ready") << "ready";
        EXPECT_TRUE(ProcessMessagesUntil([&] { return FileExists(Handshake + "/go"); }, kLoggedOnWaitMs / 2));
      }
      QTest::mouseClick(editor.btnOk, Qt::LeftButton);
      return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseDClick(form.rvCurrentProjectTasks->viewport(), Qt::LeftButton, {}, row);
    if (editorTitle.empty()) {
      ADD_FAILURE() << "a double-click on the row opened no editor";
      return static_cast<int>(QDialog::Rejected);
    }
    reached = ProcessMessagesUntil([&] { return DoneReached(); }, kLoggedOnWaitMs);
    return static_cast<int>(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewToDoList"));
  ASSERT_TRUE(RunUntil([&] { return !title.empty(); }));
  ASSERT_TRUE(RunUntil([&] { return reached || !editorTitle.empty(); }));
  EXPECT_EQ(title, "My To-Do Tasks (project: P)");
  EXPECT_EQ(pending, "1 pending") << "given to the member, not yet done";
  EXPECT_TRUE(doneEnabled) << editorTitle;
  EXPECT_TRUE(reached) << "the server's copy carries the member's completion";
  ExpectOnlyMyCompletionChanged();
}

}  // namespace
