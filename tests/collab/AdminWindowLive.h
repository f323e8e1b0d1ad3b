// The administration window opened from the Tools menu of the assembled main
// window (the administrator "admin", A) on its own server, with real keys
// and clicks; "cecil" (C) is a second administrator on a client of his own.
// The window is modal: the steps of a test run inside it, and the boxes and
// dialogs it opens are answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "collab/FAdmin.h"
#include "collab/FSelectUserOrGroup.h"
#include "collab/PermissionUsersLBProxy.h"
#include "core/Streams.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "core/records/PermissionGroups.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "workspace/FCreateFolder.h"

namespace adminwindow {

using testsupport::Pump;
using testsupport::TLiveClient;

class TAdminWindowLive : public TLoggedOnWindowTest {
 protected:
  explicit TAdminWindowLive(std::string folder) : TLoggedOnWindowTest(std::move(folder)) {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ShowActiveWindow();
  }
  void TearDown() override {
    C.reset();
    Root.reset();
    TLoggedOnWindowTest::TearDown();
  }

  TBrowserClient& Api() { return *Window->Client(); }

  // Opens the window with Tools › "A&dministration..." by keys, runs the
  // steps in it and closes it with its Close button.
  void InAdministration(const std::function<void(TAdministrationForm&)>& steps) {
    bool ran = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto* form = qobject_cast<TAdministrationForm*>(&dialog);
      EXPECT_TRUE(form) << "not the administration window: " << dialog.windowTitle().toStdString();
      if (form) {
        form->activateWindow();
        QApplication::setActiveWindow(form);
        steps(*form);
        if (form->isVisible()) QTest::mouseClick(form->btnClose, Qt::LeftButton);
      }
      ran = true;
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewAdministration"));
    ASSERT_TRUE(RunUntil([&] { return ran; })) << "the administration window came";
  }

  // A client of the administrator's own, and C: cecil in Administration.
  void SecondAdministrator() {
    Root = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Root->NewAccount("cecil", "cecilpw"));
    ASSERT_TRUE(RunUntil([&] { return Api().Users.FindByName("cecil") != nullptr; }));
    Cecil = Api().Users.FindByName("cecil")->Id;
    SetMemberships(*Root, Cecil, {kAdministrationGroup});
    ASSERT_TRUE(Root->Sync());
    C = std::make_unique<TLiveClient>();
    ASSERT_TRUE(C->ConnectAndLogon(Address(), "cecil", "cecilpw"));
  }
  static void SetMemberships(TLiveClient& by, int32_t user, std::initializer_list<int32_t> groups) {
    TMemoryStream ids;
    for (int32_t group : groups) WriteI32(ids, group);
    by.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({user, ids.TakeData()}));
  }
  // A topic folder made through A's client; its id once A's tree has it.
  int32_t NewTopicFolder(int32_t parent, const std::string& name) {
    SendNewTopicFolder(Api(), parent, name, 0);
    RunUntil([&] { return Api().Folders.FindChildByName(parent, name) != nullptr; });
    const TEnumFolder* folder = Api().Folders.FindChildByName(parent, name);
    return folder ? folder->Id : 0;
  }

  // Queues an answer that records the text of the box it closes.
  void RecordNextBox(int result = QMessageBox::Ok) {
    AnswerNextModal([this, result](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(not a box: " + dialog.windowTitle().toStdString() + ")");
      return result;
    });
  }
  std::string LastBox() const { return Boxes.empty() ? "(no box)" : Boxes.back(); }

  // A click on the row, scrolled into view.
  static void ClickRow(QTreeWidget* view, QTreeWidgetItem* row) {
    ASSERT_TRUE(row);
    view->scrollToItem(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(row).center());
  }
  static QTreeWidgetItem* RowNamed(QTreeWidget* view, const QString& text) {
    const QList<QTreeWidgetItem*> found = view->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
  }
  static QListWidgetItem* ListRow(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  static void ClickListRow(QListWidget* list, const QString& text) {
    QListWidgetItem* row = ListRow(list, text);
    ASSERT_TRUE(row) << text.toStdString();
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
  }
  // A workgroup made by the administrator's own client; its id once A has it.
  int32_t NewGroup(const std::string& name) {
    Root->Api.GroupsUpdate(1, GroupRecToStr({0, name, 0, ""}));
    RunUntil([&] { return Api().Groups.IndexOfName(name) >= 0; });
    const int index = Api().Groups.IndexOfName(name);
    return index < 0 ? 0 : Api().Groups.GetItem(index)->Id;
  }
  int32_t UserId(const std::string& login) {
    RunUntil([&] { return Api().Users.FindByName(login) != nullptr; });
    const TEnumUser* user = Api().Users.FindByName(login);
    return user ? user->Id : 0;
  }
  // Presses a key on a list as the user would: focused first.
  static void PressOn(QWidget* widget, Qt::Key key) {
    widget->setFocus();
    QTest::keyClick(widget, key);
  }
  // The context menu of the view at its current row, and a click on the item.
  static void ChooseFromPopup(QAbstractItemView* view, QMenu* menu, QAction* item) {
    QPoint at(5, 5);
    if (view->currentIndex().isValid()) at = view->visualRect(view->currentIndex()).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    ASSERT_TRUE(Pump([menu] { return menu->isVisible(); })) << "the menu opened";
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString() << " is greyed";
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  // Whether the item is enabled when the view's menu opens.
  static bool EnabledInPopup(QAbstractItemView* view, QMenu* menu, QAction* item) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &event);
    Pump([menu] { return menu->isVisible(); });
    const bool enabled = item->isEnabled();
    menu->close();
    return enabled;
  }
  // Clicks the item's row, then ticks or unticks it with the space bar.
  static void Toggle(QListWidget* list, const QString& text) {
    QListWidgetItem* item = ListRow(list, text);
    ASSERT_TRUE(item) << "no item " << text.toStdString();
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTest::keyClick(list, Qt::Key_Space);
  }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // A's entries of a principal on an object: category -> rights.
  std::map<int, int> Entries(int32_t principal, int32_t object) {
    std::map<int, int> out;
    for (int i = 0; i < Api().Permissions.Count(); ++i) {
      const TPermissionRec* e = Api().Permissions.GetItem(i);
      if (e->Principal == principal && e->Object == object) out[e->Category] = e->Rights;
    }
    return out;
  }
  // A click on the tab of the section holding the widget.
  static void ShowSection(TAdministrationForm& form, QWidget* inside) {
    QWidget* page = inside;
    while (page && form.pcSections->indexOf(page) < 0) page = page->parentWidget();
    ASSERT_TRUE(page) << "not on a section";
    QTabBar* tabs = form.pcSections->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form.pcSections->indexOf(page)).center());
    ASSERT_EQ(form.pcSections->currentWidget(), page);
  }
  // Access Rights: the node clicked, "Add..." with the workgroup or user
  // ticked, OK. OkWasGreyed tells whether OK waited for the tick.
  void AddToAccessList(TAdministrationForm& form, int32_t node, const QString& principal) {
    ASSERT_NO_FATAL_FAILURE(ShowSection(form, form.tvProjects));
    ASSERT_TRUE(RunUntil([&] { return form.AccessTree().FindNode(node) != nullptr; })) << "node " << node;
    ClickRow(form.tvProjects, form.AccessTree().FindNode(node));
    AnswerNextModal([this, principal](QDialog& dialog) {
      auto& access = dynamic_cast<TSelectUserOrGroupForm&>(dialog);
      OkWasGreyed = !access.btnOk->isEnabled();
      Toggle(access.clbGrpsUsrs, principal);
      ClickOk(dialog);
      return int(QDialog::Accepted);
    });
    QTest::mouseClick(form.btnAdd, Qt::LeftButton);
  }
  // The listed principal clicked, then the rights row of that name; the
  // row's category, -1 when there is none.
  int ClickRightsRow(TAdministrationForm& form, const QString& principal, const std::string& rowName) {
    EXPECT_TRUE(RunUntil([&] { return ListRow(form.lbUsersAndGroups, principal) != nullptr; }));
    ClickListRow(form.lbUsersAndGroups, principal);
    int category = -1;
    std::string name;
    for (int position = 0; form.Principals().GetCategoryRow(position, category, name) && name != rowName;)
      ++position;
    const QList<QListWidgetItem*> rows =
        form.lbAccessRights->findItems(QString::fromStdString(rowName), Qt::MatchStartsWith);
    if (name != rowName || rows.size() != 1) return -1;
    QTest::mouseClick(form.lbAccessRights->viewport(), Qt::LeftButton, {},
                      form.lbAccessRights->visualItemRect(rows.first()).center());
    return category;
  }
  // A click on the box of a right.
  static void ClickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

  static void ClickOk(QDialog& dialog) {
    auto* ok = dialog.findChild<QPushButton*>("btnOk");
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
  }

  std::unique_ptr<TLiveClient> Root, C;
  int32_t Cecil = 0;
  std::vector<std::string> Boxes;
  bool OkWasGreyed = false;
};

}  // namespace adminwindow
