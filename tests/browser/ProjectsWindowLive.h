// The assembled main window logged on as "admin" to its own server, a
// second client of admin's ("Other") that makes the project "Beam" and the
// account "bob", and bob's own client, who works in "Beam" unasked. Shared
// by the Project Manager's live and on-display tests, which drive it by
// real keys and clicks.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "core/records/Permissions.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/ReportView.h"
#include "workspace/FProjects.h"

class TProjectsWindowLive : public TLoggedOnWindowTest {
 protected:
  explicit TProjectsWindowLive(std::string folder) : TLoggedOnWindowTest(std::move(folder)) { Engine = &FakeEngine; }

  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  TProjectsForm* Manager() { return Window ? Window->ProjectsWindow().Form() : nullptr; }

  // "Beam" made by admin's other client, bob with every right on it.
  void MakeBeam() {
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Beam");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(Other.NewAccount("bob", "bobpw"));
    ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    for (uint8_t category = 0; category < pcCategoryCount; ++category)
      ASSERT_TRUE(Other.Grant(Bob.UserId, Project, category, prAll));
  }
  // Bob bookmarks a page of "Beam" (in the project, open
  // for him: the server keeps a bookmark's editor from the open visit).
  void BobBookmarks(const std::string& title, const std::string& url) {
    Bob.Api.OpenProject(Project, 0x02);
    TEnumBookmark bm;
    bm.Url = url;
    bm.Description = title;
    bm.Status = kBookmarked;
    bm.CategoryId = -1;
    Bob.Api.BookmarkProps(Project, RecordText(bm), "Lasers", {});
    ASSERT_TRUE(Bob.Sync());
  }
  // The main window shown, Ctrl+O pressed on it: the Project Manager shows.
  void OpenManagerByKey() {
    Window->resize(900, 650);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(RunUntil([&] { return Manager() && Manager()->isVisible(); }));
  }
  // A click on a node's line in the Manager's tree.
  void ClickNode(int32_t id) {
    TProjectsForm& f = *Manager();
    ASSERT_TRUE(RunUntil([&] { return f.TreeProxy()->FindNode(id) != nullptr; })) << "node " << id;
    QTreeWidgetItem* item = f.TreeProxy()->FindNode(id);
    f.tvProjects->scrollToItem(item);
    QTest::mouseClick(f.tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, f.tvProjects->visualItemRect(item).center());
    ASSERT_EQ(f.SelectedId(), id);
  }
  // Right-clicks the view's current line and clicks the item of its menu.
  void ContextItem(QAbstractItemView* view, QMenu* menu, QAction* item) {
    const QPoint at = view->currentIndex().isValid() ? view->visualRect(view->currentIndex()).center() : QPoint(5, 5);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    ASSERT_TRUE(RunUntil([menu] { return menu->isVisible(); }));
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  bool PageShows(const std::string& text) {
    return RunUntil([&] { return Manager()->ShownPage().find(text) != std::string::npos; });
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TLiveClient Other;
  testsupport::TLiveClient Bob;
  int32_t Project = 0;
};
