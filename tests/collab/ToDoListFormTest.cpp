// "My To-Do Tasks" on a client whose requests stay in memory, its task list
// filled by hand, driven with keys and clicks: the pages and their captions,
// the status counts, deleting with the confirmation's answers, editing
// rights, opening a task's project, the start-up check, a task selected
// through the hub and the main window's status refresh on activation.
#include "collab/FToDoList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "ToDoTaskFormFixture.h"
#include "collab/ToDoRVProxy.h"
#include "core/records/EnumFolders.h"
#include "ui/adapters/ReportView.h"

namespace {

using namespace todotest;

// Project ids that the constructor registers beside the ones from the base fixture.
constexpr int32_t kCommunity = 502, kGone = 503;

// Bob is the user these tests act for: a task counts for him when it is assigned to him, or when
// he completed his share of a group task. A test fills Client.Tasks with AddTask, calls Open and
// then works the window through the helpers below, which send mouse and key events instead of
// calling the form's handlers.
class ToDoListForm : public todotest::TToDoEditorFixture {
 protected:
  ToDoListForm() {
    Folder(kCommunity, 1, fkCommunity, 0, "Community");
    // The deleted flag lets a test show that a task can sit in the client's list and still stay
    // out of the form.
    Folder(kGone, 1, fkProject, ffDeleted, "Gone");
    Client.ServerConfig.CommunityFolderId = kCommunity;
    // A default that a test can replace, as long as it does so before Open or tells the form
    // through the hub afterwards.
    Client.CurrentProjectId = kProject;
  }
  // The form is built on Client, so it has to go while the base fixture still exists.
  ~ToDoListForm() override { Form.reset(); }

  TToDoListItem* AddTask(int32_t id, int32_t assignor, int32_t assignee, int32_t status = tsPending,
                         int32_t project = kProject, const std::string& description = {}) {
    auto task = std::make_unique<TToDoListItem>();
    task->Id = id;
    task->ProjectId = project;
    task->Description = description.empty() ? "Task " + std::to_string(id) : description;
    task->Assignor = assignor;
    task->Assignee = assignee;
    task->Status = status;
    // Each id gets its own creation time, and a higher id is older: task 3 was created three hours
    // before kNow.
    task->Created = kNow - id * kHour;
    // The form's clock stands still at kNow, so a due time of kNow - 1 has just passed, whenever
    // the test runs.
    if (status == tsOverdue) {
      task->LateAction = 1;
      task->Due = kNow - 1;
    }
    // A group task is completed member by member, so the status alone would not show that bob did
    // his part; the completion entry under his id records it.
    if (status == tsCompleted && IsWorkgroupId(assignee)) task->AddCompletion(kBob);
    return Client.Tasks.Merge(std::move(task));
  }
  // An ASSERT leaves just the function it stands in, so callers wrap this in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. The window is asked to become active but not
  // waited for; helpers that need the focus call Activate.
  void Open() {
    Form = std::make_unique<TToDoListForm>(Client, nullptr, [] { return kNow; });
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->activateWindow();
  }
  TReportView* ActiveList() const {
    // Follows the page that is showing, so the same helper steps work on both pages once ClickPage
    // has switched.
    return Form->CurrentPage() == TToDoListForm::kCurrentPage ? Form->rvCurrentProjectTasks : Form->rvAllProjectTasks;
  }
  // Clicks the page's tab.
  void ClickPage(int page) {
    // A click on the tab, unlike setting the index from code, is ignored when the tab is disabled;
    // the test without a current project depends on that.
    QTabBar* bar = Form->pcTasks->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
  }
  // The list focused, every row selected with Ctrl+A.
  void SelectAllRows() {
    // Key events reach the list as they would for a user only when its window is active, hence the
    // wait before the focus is set.
    Activate();
    TReportView* list = ActiveList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  }
  // A box that went leaves the window inactive on some platforms.
  void Activate() {
    Form->activateWindow();
    // A failed wait is reported, but the caller goes on, because EXPECT does not return.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  // Clicks the row of the task in the active list.
  void ClickTask(int32_t id, bool doubleClick = false) {
    Activate();
    TReportView* list = ActiveList();
    // A row inside a closed group has no rectangle on screen, so there would be nothing to click.
    list->expandAll();
    const TToDoListItem* task = Client.Tasks.FindById(id);
    ASSERT_TRUE(task);
    // ShowRecord makes the task's row the current one; the click position below is worked out from
    // that current index.
    ASSERT_TRUE(list->ShowRecord(task));
    // On the description, past the icon field that opens and closes groups.
    const QPoint at = list->visualRect(list->currentIndex().siblingAtColumn(1)).center();
    // Clears what an earlier step such as Ctrl+A selected, so that the click alone decides the
    // selection. The position was taken before and stays valid.
    list->clearSelection();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (doubleClick) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  // Opens the list's menu with a right-click on the focused row; the menu
  // stays open for the caller.
  QMenu* RightClickFocused() {
    // Works on the current row, so a test calls ClickTask first. The result is null when no menu
    // came up, which callers check before using it.
    TReportView* list = ActiveList();
    const QRect row = list->visualRect(list->currentIndex());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row.center());
    if (!Form->menuToDoList->isVisible()) {
      // The platform sends the menu event with the click only on some systems.
      QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), list->viewport()->mapToGlobal(row.center()));
      // sendEvent delivers at once, so the menu's visibility can be read straight after it.
      QApplication::sendEvent(list->viewport(), &event);
    }
    return Form->menuToDoList->isVisible() ? Form->menuToDoList : nullptr;
  }
  // Collects the id list of every delete request in Client.Sent and skips other packets. Reading
  // moves a packet on to its next field, so call this once per batch and clear Client.Sent before
  // the next one.
  std::vector<std::vector<int32_t>> DeleteRequests() {
    std::vector<std::vector<int32_t>> out;
    for (auto& packet : Client.Sent) {
      if (packet->Function() != opTodoDelete) continue;
      const std::string ids = packet->GetStr();
      // The ids travel as raw four-byte integers packed into one string: 12 bytes give three ids.
      std::vector<int32_t> list(ids.size() / 4);
      std::memcpy(list.data(), ids.data(), list.size() * 4);
      // This byte follows the id string in the packet, so it can be read only after GetStr.
      EXPECT_EQ(packet->GetU8(), 1) << "the tasks are marked deleted";
      out.push_back(list);
    }
    return out;
  }

  // Null until Open, or until a test builds the form itself to set something before it shows.
  std::unique_ptr<TToDoListForm> Form;
};

// Expected on the current project's page: task 1 pending, task 2 overdue, task 3 completed. The
// all-projects page adds task 5, which makes two pending; task 4 is listed there but not counted,
// and task 6 appears in neither.
TEST_F(ToDoListForm, PagesCaptionsAndCountsOfTheTasksGivenToTheUser) {
  AddTask(1, kAnn, kBob);                               // pending, given to bob
  AddTask(2, kAnn, kBob, tsOverdue);                    // overdue
  AddTask(3, kAnn, Lab, tsCompleted);                   // bob completed the group task
  AddTask(4, kBob, kCarol);                             // given by bob: not counted
  AddTask(5, kAnn, kBob, tsPending, kPersonalProject);  // another project
  AddTask(6, kAnn, kBob, tsPending, kGone);             // a deleted project: skipped
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Form->windowTitle(), "My To-Do Tasks (project: P)");
  EXPECT_EQ(Form->lblPending->text(), "1 pending");
  EXPECT_EQ(Form->lblOverdue->text(), "1 overdue");
  EXPECT_EQ(Form->lblCompleted->text(), "1 completed");
  // Each count follows its LED image.
  const QLabel* labels[] = {Form->lblPending, Form->lblOverdue, Form->lblCompleted};
  for (int i = 0; i < 3; ++i) {
    // The first label among the parent's children is taken as the LED, so the form has to create
    // it before the text. Its ledImage runs 0, 1, 2 for pending, overdue and completed.
    const auto* led = labels[i]->parentWidget()->findChildren<QLabel*>().first();
    EXPECT_EQ(led->property("ledImage").toInt(), i);
    EXPECT_LT(led->x(), labels[i]->x());
  }

  ClickPage(TToDoListForm::kAllPage);
  EXPECT_EQ(Form->windowTitle(), "My To-Do Tasks (all projects)");
  EXPECT_EQ(Form->lblPending->text(), "2 pending");
  // Open tasks only until the history is shown.
  std::vector<int32_t> shown;
  for (const void* rec : Form->AllProjectsView()->Model().Enumerate())
    shown.push_back(static_cast<const TToDoListItem*>(rec)->Id);
  // The view's own order is not what is tested here, so the ids are sorted before comparing.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 4, 5}));
  ClickTask(1);
  QMenu* menu = RightClickFocused();
  ASSERT_TRUE(menu);
  EXPECT_FALSE(Form->miShowHistory->isChecked());
  EXPECT_EQ(Form->miShowHistory->toolTip(), "Display all tasks(including previously completed tasks)");
  // Return on the active item triggers it as a user would, which also closes the menu.
  menu->setActiveAction(Form->miShowHistory);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(Form->AllProjectsView()->Model().Enumerate().size(), 5u) << "the completed task comes back";
  // The switch was thrown from the all-projects page, yet the other page's view has to change its
  // filter too.
  EXPECT_EQ(Form->CurrentProjectView()->FilterIndex(), 0) << "both views follow the history switch";
}

// Tasks that arrive and go while the window shows are counted, many at a
// time as a download brings them, and on both pages.
TEST_F(ToDoListForm, TheCountsFollowTasksArrivingAndGoingWhileTheWindowShows) {
  AddTask(1, kAnn, kBob);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Form->lblPending->text(), "1 pending");
  // Ids 10 to 29 are pending and 30 to 39 overdue. With task 1 that makes 21 pending and 10
  // overdue; task 40 belongs to another project and must not show in this page's count.
  for (int32_t id = 10; id < 40; ++id) AddTask(id, kAnn, kBob, id < 30 ? tsPending : tsOverdue);
  AddTask(40, kAnn, kBob, tsPending, kPersonalProject);
  // The labels may be updated later from the event loop, so the test keeps events running until
  // the text appears or the wait times out. The overdue label is then read without a wait, as both
  // are expected to change in the same refresh.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->lblPending->text() == "21 pending"; }))
      << Form->lblPending->text().toStdString();
  EXPECT_EQ(Form->lblOverdue->text(), "10 overdue");
  // One pending and one overdue task go, so each count drops by one: 21 to 20 and 10 to 9.
  Client.Tasks.DeleteId(1);
  Client.Tasks.DeleteId(30);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->lblPending->text() == "20 pending"; }))
      << Form->lblPending->text().toStdString();
  EXPECT_EQ(Form->lblOverdue->text(), "9 overdue");
  ClickPage(TToDoListForm::kAllPage);
  // The 20 pending tasks of the current project plus task 40. Task 41 below then brings it to 22.
  EXPECT_EQ(Form->lblPending->text(), "21 pending") << "the other project's task too";
  AddTask(41, kAnn, kBob, tsPending, kPersonalProject);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->lblPending->text() == "22 pending"; }))
      << Form->lblPending->text().toStdString();
}

TEST_F(ToDoListForm, WithoutACurrentProjectTheAllProjectsPageShowsAndCounts) {
  // Has to be set before Open, since the form picks its first page from it.
  Client.CurrentProjectId = 0;
  AddTask(1, kAnn, kBob);
  AddTask(2, kAnn, kBob, tsPending, kPersonalProject);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(Form->pcTasks->isTabEnabled(TToDoListForm::kCurrentPage));
  EXPECT_EQ(Form->pcTasks->tabText(TToDoListForm::kCurrentPage), "[No Current Project]");
  EXPECT_EQ(Form->CurrentPage(), TToDoListForm::kAllPage);
  EXPECT_EQ(Form->windowTitle(), "My To-Do Tasks (all projects)");
  EXPECT_EQ(Form->lblPending->text(), "2 pending") << "counted without a project too";
  ClickPage(TToDoListForm::kCurrentPage);
  EXPECT_EQ(Form->CurrentPage(), TToDoListForm::kAllPage) << "the disabled page cannot be chosen";

  // A project opened while the window shows enables its page.
  Client.CurrentProjectId = kProject;
  // Fire runs the hooks before it returns, so the tab can be checked on the next line; an event
  // sent with Post has to be waited for.
  Hub.Fire(hkProjectChanged);
  EXPECT_TRUE(Form->pcTasks->isTabEnabled(TToDoListForm::kCurrentPage));
  EXPECT_EQ(Form->pcTasks->tabText(TToDoListForm::kCurrentPage), "Current Project");
  ClickPage(TToDoListForm::kCurrentPage);
  EXPECT_EQ(Form->windowTitle(), "My To-Do Tasks (project: P)");
  // Task 2 lies in the other project, so the count falls from two to one on this page.
  EXPECT_EQ(Form->lblPending->text(), "1 pending");
}

TEST_F(ToDoListForm, DeleteAsksForEachTaskAndSendsTheTakenOnes) {
  // One row per run of the confirmation boxes. Answers are given in the order the boxes appear,
  // and there are fewer of them than tasks when Cancel or All ends the questions early.
  struct Case {
    const char* Name;
    std::vector<int> Answers;
    std::vector<size_t> Taken;  // positions in the order asked; empty: nothing sent
  };
  // Cancel stops the questions but keeps what was already accepted: Yes then Cancel still deletes
  // the first task. All takes the task being asked about and the ones after it.
  const Case cases[] = {
      {"Yes then Cancel", {QMessageBox::Yes, QMessageBox::Cancel}, {0}},
      {"All at the first", {QMessageBox::YesToAll}, {0, 1, 2}},
      {"No, Yes, No", {QMessageBox::No, QMessageBox::Yes, QMessageBox::No}, {1}},
      {"Cancel at once", {QMessageBox::Cancel}, {}},
  };
  // Ten characters over the 50 that the question shows, so the text is cut and "..." added.
  const std::string longText(60, 'x');
  AddTask(1, kAnn, kBob, tsPending, kProject, longText);
  AddTask(2, kAnn, kBob);
  AddTask(3, kBob, kCarol);
  ASSERT_NO_FATAL_FAILURE(Open());
  // The tasks in the order the list selects them.
  SelectAllRows();
  // Taken from the view, so the expected results hold whatever order the list sorts in.
  std::vector<int32_t> order;
  for (const TToDoListItem* task : Form->CurrentProjectView()->GetSelectedTasks()) order.push_back(task->Id);
  ASSERT_EQ(order.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Client.Sent.clear();
    std::vector<std::string> texts;
    std::vector<QString> allCaptions;
    // The boxes are modal and the Delete key press does not return until they are closed, so the
    // answers have to be queued beforehand. The answer is captured by value because the loop
    // variable is gone when the box opens.
    for (int answer : c.Answers)
      AnswerNextModal([&texts, &allCaptions, answer](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        texts.push_back(box.text().toStdString());
        if (QAbstractButton* all = box.button(QMessageBox::YesToAll)) allCaptions.push_back(all->text());
        return answer;
      });
    // Selected again for each case. The same three tasks are still there, because a delete request
    // does not touch the local list.
    SelectAllRows();
    QTest::keyClick(ActiveList(), Qt::Key_Delete);
    // Nothing left over means that as many boxes opened as the case has answers.
    EXPECT_EQ(ClearModalAnswers(), 0u);
    ASSERT_EQ(texts.size(), c.Answers.size());
    ASSERT_FALSE(allCaptions.empty());
    EXPECT_EQ(allCaptions.front(), "&All");
    for (size_t i = 0; i < texts.size(); ++i) {
      // Box i asks about the i-th selected task, so its text is checked against order[i].
      const TToDoListItem* task = Client.Tasks.FindById(order[i]);
      const std::string shown = task->Id == 1 ? std::string(50, 'x') + "..." : task->Description;
      const std::string assignor = task->Id == 3 ? "Bob Brown" : "Ann Admin";
      EXPECT_EQ(texts[i], "Delete task \"" + shown + "\" from " + assignor);
    }
    std::vector<int32_t> expected;
    for (size_t at : c.Taken) expected.push_back(order[at]);
    const auto requests = DeleteRequests();
    if (expected.empty()) {
      EXPECT_TRUE(requests.empty());
    } else {
      // Accepted tasks are gathered and sent together once the questions are over, not one request
      // per box.
      ASSERT_EQ(requests.size(), 1u) << "one request for the tasks taken";
      EXPECT_EQ(requests[0], expected);
    }
  }

  // One task: Yes and No only.
  Client.Sent.clear();
  QMessageBox::StandardButtons buttons;
  AnswerNextModal([&buttons](QDialog& dialog) {
    buttons = static_cast<QMessageBox&>(dialog).standardButtons();
    return static_cast<int>(QMessageBox::Yes);
  });
  ClickTask(2);
  QTest::keyClick(ActiveList(), Qt::Key_Delete);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(DeleteRequests(), (std::vector<std::vector<int32_t>>{{2}}));
  EXPECT_TRUE(Client.Tasks.FindById(2)) << "the list changes only when the server says so";
}

TEST_F(ToDoListForm, ATaskNeitherGivenNorReceivedCannotBeEdited) {
  // Bob may view the project, so what keeps him from editing task 1 is that he neither gave nor
  // received it.
  Client.Permissions.Merge({kBob, kProject, pcProjectAccess, prView});
  AddTask(1, kAnn, kCarol);  // neither given nor received by bob
  AddTask(2, kAnn, kBob);
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(TToDoListForm::kAllPage);
  ClickTask(1);
  QMenu* menu = RightClickFocused();
  ASSERT_TRUE(menu);
  EXPECT_FALSE(Form->miEdit->isEnabled());
  EXPECT_FALSE(Form->miDelete->isEnabled());
  EXPECT_TRUE(Form->miCopy->isEnabled());
  // An open popup takes the mouse input, so it has to close before the next click on the list.
  menu->close();

  // The user's own task opens the editor.
  std::string title;
  AnswerNextModal([&title](QDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  ClickTask(2, true);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  // rfind with position 0 tests for a prefix; whatever follows it in the title is left open.
  EXPECT_EQ(title.rfind("Edit To-Do Task", 0), 0u) << title;

  std::vector<std::string> boxes;
  AnswerNextModal([&boxes](QDialog& dialog) {
    boxes.push_back(static_cast<QMessageBox&>(dialog).text().toStdString());
    return static_cast<int>(QMessageBox::Ok);
  });
  // The double-click must lead to a message box here. If the editor opened instead, the cast in
  // the queued answer would be wrong.
  ClickTask(1, true);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(boxes, std::vector<std::string>{"You must be the assignee or assignor of this item to edit"});
}

TEST_F(ToDoListForm, OpenProjectOnlyOnAllProjectsAndNotForTheCommunity) {
  AddTask(1, kAnn, kBob, tsPending, kPersonalProject);
  AddTask(2, kAnn, kBob, tsPending, kCommunity);
  AddTask(3, kAnn, kBob);
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    int Page;
    int32_t Task;
    bool Offered;
  };
  // The offered case stands last on purpose: the code after the loop opens the menu again and
  // relies on the all-projects page showing with task 1 focused.
  const Case cases[] = {{TToDoListForm::kCurrentPage, 3, false},
                        {TToDoListForm::kAllPage, 2, false},
                        {TToDoListForm::kAllPage, 1, true}};
  for (const Case& c : cases) {
    ClickPage(c.Page);
    ClickTask(c.Task);
    QMenu* menu = RightClickFocused();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Form->miOpenProject->isVisible(), c.Offered) << c.Task;
    menu->close();
  }
  int32_t opened = 0, code = 0;
  // The hook writes to local variables by reference, so it is kept in onOpen and removed at the
  // end of the test, before they go out of scope.
  THookEvent onOpen = MakeHookFn(this, &opened, [&](int32_t hookCode, intptr_t data, const std::string&) {
    code = hookCode;
    opened = static_cast<int32_t>(data);
  });
  Hub.AddHook(chProjectOpen, onOpen);
  QMenu* menu = RightClickFocused();
  ASSERT_TRUE(menu);
  menu->setActiveAction(Form->miOpenProject);
  QTest::keyClick(menu, Qt::Key_Return);
  // The request comes through the event loop after the menu closes, hence the wait. A project id
  // is never 0 here, so 0 can mean "not yet".
  ASSERT_TRUE(ProcessMessagesUntil([&] { return opened != 0; }, 5000));
  EXPECT_EQ(opened, kPersonalProject);
  // The listener gets the code it registered for with the bits of 0x8200 added, so a handler
  // comparing for plain equality with chProjectOpen would miss it.
  EXPECT_EQ(code, chProjectOpen | 0x8200);
  Hub.RemoveHook(onOpen);
}

TEST_F(ToDoListForm, AlwaysCheckAtStartUpSendsTheUserRecordWithoutPassword) {
  // Starts with another option set, to show that ticking the box adds its own flag and keeps the
  // rest.
  Client.User.Options = uoShowStickyNotes;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_FALSE(Form->chkbCheckAtStartup->isChecked());
  // Aimed at the tick mark on the left, because a check box ignores clicks on the empty space past
  // its caption, where the centre of a wide one may lie.
  QTest::mouseClick(Form->chkbCheckAtStartup, Qt::LeftButton, {}, QPoint(4, Form->chkbCheckAtStartup->height() / 2));
  ASSERT_EQ(Client.Sent.size(), 1u);
  TRPCData& packet = *Client.Sent[0];
  EXPECT_EQ(packet.Function(), opUserUpdate);
  TEnumUser sent;
  // The first string in the packet holds the user record and the second the password, so the two
  // GetStr calls cannot change places.
  ASSERT_TRUE(LoadBlockFromStr(packet.GetStr(), TEnumUser::Tag,
                               [&](TStream& s, uint16_t v) { sent.ReadFromStream(s, v); }));
  EXPECT_EQ(sent.Options, uoShowStickyNotes | uoShowOutstandingTasks);
  EXPECT_EQ(packet.GetStr(), "") << "no password travels";
  EXPECT_EQ(Client.User.Options, uoShowStickyNotes) << "the record changes when the server sends it back";

  // The server's copy sets the box without sending again.
  Client.User.Options |= uoShowOutstandingTasks;
  Client.Sent.clear();
  // The earlier click left the box ticked. It is cleared from code first, so that finding it
  // ticked afterwards shows the event did it; neither change from code may send a request.
  Form->chkbCheckAtStartup->setChecked(false);
  Hub.Fire(hkCurrentUserChanged);
  EXPECT_TRUE(Form->chkbCheckAtStartup->isChecked());
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(ToDoListForm, ASelectedTaskIsFocusedInBothViewsAndOpened) {
  AddTask(1, kAnn, kBob);
  AddTask(2, kAnn, kBob);
  AddTask(3, kAnn, kBob, tsPending, kPersonalProject);
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<std::string> titles;
  auto answer = [&titles](QDialog& dialog) {
    titles.push_back(dialog.windowTitle().toStdString());
    return static_cast<int>(QDialog::Rejected);
  };
  AnswerNextModal(answer);
  // Post returns before the form has reacted. The title captured from the editor tells the test
  // that the selection arrived and the task was opened.
  Hub.Post(hkSelectTask, 2);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !titles.empty(); }, 5000));
  EXPECT_EQ(Form->AllProjectsView()->GetFocusedTask()->Id, 2);
  EXPECT_EQ(Form->CurrentProjectView()->GetFocusedTask()->Id, 2);

  AnswerNextModal(answer);
  Hub.Post(hkSelectTask, 3);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return titles.size() == 2; }, 5000));
  EXPECT_EQ(Form->AllProjectsView()->GetFocusedTask()->Id, 3);
  // Task 3 is not in the current project, so that view keeps its earlier focus on task 2 instead
  // of losing it.
  EXPECT_EQ(Form->CurrentProjectView()->GetFocusedTask()->Id, 2) << "another project's task stays off this page";
}

TEST_F(ToDoListForm, CopyAndChosenColumnsOfTheActiveView) {
  AddTask(1, kAnn, kBob);
  AddTask(2, kAnn, kBob);
  ASSERT_NO_FATAL_FAILURE(Open());
  ClickPage(TToDoListForm::kAllPage);
  SelectAllRows();
  QTest::keyClick(ActiveList(), Qt::Key_C, Qt::ControlModifier);
  // Lines are separated by CR LF, and empty ones are dropped so that a trailing break does not
  // count. Two tasks selected give three lines.
  const QStringList lines = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), 3) << QApplication::clipboard()->text().toStdString();

  // "Ch&oose Columns..." OK stores the layout in text 6 for the all-projects view.
  AnswerNextModal(QDialog::Accepted);
  ClickTask(1);
  QMenu* menu = RightClickFocused();
  ASSERT_TRUE(menu);
  menu->setActiveAction(Form->miChooseColumns);
  QTest::keyClick(menu, Qt::Key_Return);
  // Each view stores its columns under its own text number, so changing one must leave the other's
  // text empty.
  EXPECT_FALSE(Client.GUIConfig.GetText(TToDoListForm::kAllColumnsText).empty());
  EXPECT_TRUE(Client.GUIConfig.GetText(TToDoListForm::kCurrentColumnsText).empty());
}

}  // namespace

namespace {

TEST_F(ToDoListForm, AddTaskOffersTheCurrentProjectAndTheCommunityProject) {
  AddTask(1, kAnn, kBob);
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    // A pointer to member, because the table names the menu items without tying them to one form
    // object; it is applied to the open form in the loop.
    QAction* TToDoListForm::*Item;
    const char* Title;
  };
  const Case cases[] = {{&TToDoListForm::miAddCurrentProject, "Add To-Do Task - P"},
                        {&TToDoListForm::miAddAnyUser, "Add To-Do Task - Community"}};
  for (const Case& c : cases) {
    ClickTask(1);
    QMenu* menu = RightClickFocused();
    ASSERT_TRUE(menu);
    // unique_ptr has no ->* operator, so the raw pointer is needed here.
    QAction* item = Form.get()->*c.Item;
    QMenu* sub = Form->menuToDoList->findChild<QMenu*>("miAddTask");
    ASSERT_TRUE(sub);
    menu->setActiveAction(sub->menuAction());
    // The right arrow opens the submenu as a user would. It must be visible before one of its
    // items can be made active and triggered.
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return sub->isVisible(); }, 5000));
    std::string title;
    // Queued before Return is pressed, since the editor is modal and would otherwise wait for
    // input with nobody to close it.
    AnswerNextModal([&title](QDialog& dialog) {
      title = dialog.windowTitle().toStdString();
      return static_cast<int>(QDialog::Rejected);
    });
    sub->setActiveAction(item);
    QTest::keyClick(sub, Qt::Key_Return);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !title.empty(); }, 5000));
    EXPECT_EQ(title, c.Title);
  }
  EXPECT_TRUE(Client.Sent.empty()) << "a cancelled editor sends nothing";
}

// The main window refreshes its status display when the list window is
// activated and when another window takes the focus from it.
TEST_F(ToDoListForm, ActivationAndDeactivationAskTheMainWindowToRefreshItsStatus) {
  std::vector<uint32_t> posted;
  // Built here instead of through Open because PostToMainWindow has to be in place before the
  // window shows; an activation during show would otherwise go unrecorded.
  Form = std::make_unique<TToDoListForm>(Client, nullptr, [] { return kNow; });
  Form->PostToMainWindow = [&posted](uint32_t message) { posted.push_back(message); };
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Activate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !posted.empty(); }, 5000));
  // One activation must post one message, so the whole list is compared and not just its first
  // entry.
  EXPECT_EQ(posted, std::vector<uint32_t>{0x0805});

  // A separate top-level window that takes the activation away from the form. Going back to the
  // form afterwards must post a third time, so the refresh is not limited to the first activation.
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return posted.size() == 2; }, 5000));
  EXPECT_EQ(posted[1], 0x0805u) << "deactivated";
  Activate();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return posted.size() == 3; }, 5000));
}

}  // namespace
