// "Add To-Do Task" > "Current Project..." of the whole main window, chosen
// from the Project menu with the mouse and the keys over a page with a
// selection: the editor opens linked to the page with the selection as its
// description, and its OK reaches the server, whose task comes back into the
// window's own task list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <string>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/tab/OBrowserTab.h"
#include "browser/viewer/tab/ZTWWebBrowser.h"
#include "collab/FToDoTask.h"
#include "core/records/ToDoListItem.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

constexpr const char* kTaskPage = "http://127.0.0.1/task-page";

class ToDoTaskLive : public TLoggedOnWindowTest {
 protected:
  ToDoTaskLive() : TLoggedOnWindowTest("todo-task-live") { Engine = &FakeEngine; }

  static QMenu* ActiveMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Moves the open menu's highlight to the item with the arrow keys.
  bool Highlight(QMenu* menu, QAction* item) {
    for (int i = 0; i < 40 && menu->activeAction() != item; ++i) QTest::keyClick(menu, Qt::Key_Down);
    return menu->activeAction() == item;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

TEST_F(ToDoTaskLive, TheProjectMenuGivesATaskOfThePageAndTheServerKeepsIt) {
  TFakeFrame page;
  page.Title = "Figures";
  page.Text = "Check these figures before Friday.";
  page.Selected = "Check these figures";
  FakeEngine.AddPage(kTaskPage, page);
  OpenLoggedOnWindow();
  Window->resize(1000, 700);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  const int32_t project = Window->CurrentProjectId();
  ASSERT_GT(project, 0);
  THtmlViewerFrame& frame = *Window->Viewer();
  frame.GoUrl(kTaskPage, kGoNewTab);
  ASSERT_TRUE(RunUntil([&] {
    TBrowserTabSheet* tab = frame.CurrentBrowserTab();
    return tab && tab->URL() == kTaskPage && tab->Browser() && !tab->Browser()->Host().Busy() &&
           !frame.SelectedText().empty();
  }));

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
  QMenuBar* bar = Window->menuBar();
  QMenu* projectMenu = Window->MainMenu().Menu("miProject");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(projectMenu->menuAction()).center());
  ASSERT_TRUE(RunUntil([&] { return ActiveMenu() == projectMenu; }));
  QAction* taskItem = Window->MainMenu().Item("miProjectAddToDoItem");
  ASSERT_TRUE(taskItem->isEnabled());
  ASSERT_TRUE(Highlight(projectMenu, taskItem));
  QTest::keyClick(projectMenu, Qt::Key_Right);
  ASSERT_TRUE(RunUntil([&] { return ActiveMenu() == taskItem->menu(); }));
  ASSERT_TRUE(Highlight(taskItem->menu(), Window->MainMenu().Item("miProjectAddTaskToProject")));
  QTest::keyClick(taskItem->menu(), Qt::Key_Return);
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

}  // namespace
