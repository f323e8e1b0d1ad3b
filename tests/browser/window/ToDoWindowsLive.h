// The whole main window for the to-do live tests: a page with a selection
// to link tasks to, the Project menu's "Add To-Do Task" > "Current
// Project..." chosen with the mouse and the keys, and the workgroup "Lab".
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimeEdit>
#include <cmath>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/FHtmlViewer.h"
#include "collab/FToDoTask.h"
#include "core/Streams.h"
#include "core/TimeUtils.h"
#include "core/records/EnumUser.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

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

  // Tomorrow at 10:00 local time.
  static double TomorrowAtTen() { return std::floor(UTCToLocal(NowUTC())) + 1 + 10.0 / 24; }
  // In the task editor, with the keys: assigned to "Lab", "Flag as overdue"
  // when not finished by `due` (local time).
  static void AssignToLabDue(TToDoTaskForm& form, double due) {
    form.cbAssignTo->setFocus();
    while (form.cbAssignTo->currentText() != "Lab" && form.cbAssignTo->currentIndex() > 0)
      QTest::keyClick(form.cbAssignTo, Qt::Key_Up);
    form.cbLateAction->setFocus();
    QTest::keyClick(form.cbLateAction, Qt::Key_Down);  // "Flag as overdue"
    const TDateFields local = DecodeDateTime(due);
    form.datePickCompletion->setDate(QDate(local.Year, local.Month, local.Day));
    form.timePickCompletion->setTime(QTime(local.Hour, local.Minute));
  }

  struct TPerson {
    std::string Name, FullName;
    bool InLab = true;
  };
  // The workgroup "Lab" and the people's accounts (password: the name and
  // "pw"), made through the administrator's client; Lab's id once the
  // window knows it, 0 when it never came.
  int32_t MakeLab(testsupport::TLiveClient& admin, const std::vector<TPerson>& people) {
    TBrowserClient& client = *Window->Client();
    admin.Api.GroupsUpdate(1, GroupRecToStr({0, "Lab", 0, "the lab"}));
    if (!admin.Sync() || !RunUntil([&] { return client.Groups.IndexOfName("Lab") >= 0; })) return 0;
    const int32_t lab = client.Groups.GetItem(client.Groups.IndexOfName("Lab"))->Id;
    TMemoryStream member;
    WriteI32(member, lab);
    for (const TPerson& person : people) {
      TEnumUser user;
      user.UserName = person.Name;
      user.FullName = person.FullName;
      admin.Api.UserUpdate(RecordText(user), person.Name + "pw", person.InLab ? member.Data() : std::string());
    }
    return admin.Sync() ? lab : 0;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};
