// Domainsift in the assembled main window, logged on as "admin" to the
// window's own server: admin's project "Site survey" holds bookmarks of two
// pages of a real HTTP server on 127.0.0.1 (/docs/a/p1.html, /docs/b/p2.html);
// a tab shows p1 as that server serves it. A second client (B) works in the
// same project: admin's again, or another user's ("bea", no administrator)
// given the rights to open the project and see and add bookmarks in it. Shared by the
// live and the on-display tests, which drive the window by real clicks and keys.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "ServedPages.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowViewer.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "rpc/EnumBookmarks2.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "workspace/FSiteItems.h"

class TSiteItemsLive : public TLoggedOnWindowTest {
 protected:
  static constexpr int kPopupWaitMs = 5000;

  explicit TSiteItemsLive(std::string folder) : TLoggedOnWindowTest(std::move(folder)) { Engine = &FakeEngine; }

  void TearDown() override {
    BReplica.reset();
    B.Disconnect();
    AdminClient.Disconnect();
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  std::string PageUrl(const std::string& path) const { return Pages.URL("/docs/" + path); }

  // The page as the HTTP server serves it, shown by the fake engine's tab.
  void ServePage(const std::string& path) { servedpages::ServeThroughFakeEngine(FakeEngine, PageUrl(path)); }

  static TEnumBookmark SiteBookmark(const std::string& url, const std::string& title) {
    TEnumBookmark b;
    b.Url = url;
    b.Description = title;
    b.Status = kBookmarked;
    return b;
  }

  enum class TBAccount { Admin, AnotherUser };

  // Admin's project with the two bookmarks, open in the shown window, p1 in a tab.
  void OpenSurvey(TBAccount account = TBAccount::Admin) {
    ASSERT_TRUE(Pages.Started()) << Pages.Error();
    ASSERT_NO_FATAL_FAILURE(ServePage("a/p1.html"));
    ASSERT_NO_FATAL_FAILURE(ServePage("b/p2.html"));
    OpenLoggedOnWindow();
    ASSERT_TRUE(AdminClient.ConnectAndLogon(Address(), "admin", "secret"));
    Project = AdminClient.NewProject("Site survey");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(AdminClient.AddBookmarks(Project, {SiteBookmark(PageUrl("a/p1.html"), "First page"),
                                                   SiteBookmark(PageUrl("b/p2.html"), "Second page")}));
    if (account == TBAccount::Admin) {
      ASSERT_TRUE(B.ConnectAndLogon(Address(), "admin", "secret"));
    } else {
      ASSERT_TRUE(AdminClient.NewAccount("bea", "bea-pw"));
      ASSERT_TRUE(B.ConnectAndLogon(Address(), "bea", "bea-pw"));
      ASSERT_NE(B.UserId, AdminClient.UserId);
      // The administrator's grants: Bea may open the project (the server
      // asks project access [modify] for that) and see and add bookmarks.
      ASSERT_TRUE(AdminClient.Grant(B.UserId, Project, pcProjectAccess, prView | prModify));
      ASSERT_TRUE(AdminClient.Grant(B.UserId, Project, pcBookmarks, prView | prAdd));
      ASSERT_TRUE(AdminClient.Errors().empty());
    }
    B.Api.OpenProject(Project, 0x02);
    ASSERT_TRUE(B.Sync());
    ASSERT_TRUE(B.Errors().empty()) << "B opens the project";
    BReplica = std::make_unique<TEnumBookmarks2>(TReplicaContext{&B.Api, &B.Hub(), nullptr, nullptr});
    BReplica->SetProject(Project, {});
    ASSERT_TRUE(OpenProject(Project));
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_NE(Frame().GoUrl(PageUrl("a/p1.html"), kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
    const TProjectLists& lists = Session().Projects()->Switch.Lists();
    ASSERT_TRUE(RunUntil([&] { return lists.Bookmarks && lists.Bookmarks->IsComplete() && lists.Bookmarks->Count() >= 2; }));
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TSiteItemsForm* SiteItems() { return Window->SiteItemsWindow().Form(); }
  bool SiteItemsShow() { return SiteItems() && SiteItems()->isVisible(); }

  // Opens the View menu with a click on its title in the menu bar.
  QMenu* OpenViewMenu() {
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    QMenu* view = Window->MainMenu().Menu("miView");
    QMenuBar* bar = Window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    ProcessMessagesUntil([&] { return QApplication::activePopupWidget() == view; }, kPopupWaitMs);
    return QApplication::activePopupWidget() == view ? view : nullptr;
  }
  // Chooses the Domainsift item of the View menu; its caption as the menu showed it.
  QString ChooseDomainsift() {
    QMenu* view = OpenViewMenu();
    if (!view) return "(the View menu did not open)";
    QAction* item = Window->MainMenu().Item("miViewDomainsift");
    const QString caption = item->text();
    if (!item->isEnabled()) return caption + " (greyed)";
    QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(item).center());
    ProcessMessages();
    return caption;
  }

  static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  // A click on the node (its folders unfolded first), the site-items window active.
  void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    SiteItems()->activateWindow();
    QApplication::setActiveWindow(SiteItems());
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    ASSERT_EQ(tree->currentItem(), node);
  }
  // A right click on the current node; the pop-up menu once shown.
  QMenu* RightClick(QTreeWidget* tree) {
    const QPoint at = tree->visualItemRect(tree->currentItem()).center();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    QMenu* menu = SiteItems()->menuItems;
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
      QApplication::sendEvent(tree->viewport(), &event);
    }
    ProcessMessagesUntil([menu] { return menu->isVisible(); }, kPopupWaitMs);
    return menu;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::THttpPeer Pages;
  testsupport::TLiveClient AdminClient;  // sets the survey up and asks the server what it keeps
  testsupport::TLiveClient B;
  std::unique_ptr<TEnumBookmarks2> BReplica;
  int32_t Project = 0;
};
