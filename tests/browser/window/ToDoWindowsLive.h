// The whole main window for the to-do live tests: a page with a selection
// to link tasks to, and the Project menu's "Add To-Do Task" >
// "Current Project..." chosen with the mouse and the keys.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <string>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/tab/OBrowserTab.h"
#include "browser/viewer/tab/ZTWWebBrowser.h"

class TToDoWindowTest : public TLoggedOnWindowTest {
 public:
  static constexpr const char* kTaskPage = "http://127.0.0.1/task-page";

  static QMenu* ActiveMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Moves the open menu's highlight to the item with the arrow keys.
  static bool Highlight(QMenu* menu, QAction* item) {
    for (int i = 0; i < 40 && menu->activeAction() != item; ++i) QTest::keyClick(menu, Qt::Key_Down);
    return menu->activeAction() == item;
  }

 protected:
  explicit TToDoWindowTest(std::string folderName) : TLoggedOnWindowTest(std::move(folderName)) {
    Engine = &FakeEngine;
  }

  // The page the tasks are linked to, its first words selected.
  void AddTaskPage() {
    TFakeFrame page;
    page.Title = "Figures";
    page.Text = "Check these figures before Friday.";
    page.Selected = "Check these figures";
    FakeEngine.AddPage(kTaskPage, page);
  }
  // The task page in a tab of its own, its selection made.
  void ShowTaskPage() {
    THtmlViewerFrame& frame = *Window->Viewer();
    frame.GoUrl(kTaskPage, kGoNewTab);
    ASSERT_TRUE(RunUntil([&] {
      TBrowserTabSheet* tab = frame.CurrentBrowserTab();
      return tab && tab->URL() == kTaskPage && tab->Browser() && !tab->Browser()->Host().Busy() &&
             !frame.SelectedText().empty();
    }));
  }
  // Project > Add To-Do Task > Current Project... with the mouse and the keys.
  void ChooseAddTaskToProject() {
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
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};
