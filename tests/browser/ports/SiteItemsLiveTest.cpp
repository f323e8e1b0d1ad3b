// Domainsift in the assembled main window (see SiteItemsLive.h): opened on
// a page of a real HTTP server through the View menu, its site map follows
// another client's new bookmark unasked, the hidden window makes the URL
// button blink, and the administrator's delete goes for good on the server
// and in the other client's replica.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QToolButton>

#include "SiteItemsLive.h"
#include "browser/chrome/WindowIndicators.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "server/ServerErrors.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/WindowTimers.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/ProjectItemCommands.h"

namespace {

class SiteItemsLive : public TSiteItemsLive {
 protected:
  SiteItemsLive() : TSiteItemsLive("site-items-live") {}

  // The site map under its root as "folder/folder/title" lines, in tree order.
  std::vector<std::string> MapLines() {
    std::vector<std::string> out;
    std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* node, const std::string& at) {
      for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (TSiteItemsTVProxy::FolderOf(child))
          walk(child, at + child->text(0).toStdString() + "/");
        else
          out.push_back(at + child->text(0).toStdString());
      }
    };
    QTreeWidget* tree = SiteItems()->tvItems;
    if (tree->topLevelItemCount() == 1) walk(tree->topLevelItem(0), tree->topLevelItem(0)->text(0).toStdString() + ":");
    return out;
  }
  int UrlGlyph() { return Frame().Toolbar().SiteItemsGlyph(); }
  // Deletes the selected node's bookmark through the pop-up menu, "Yes" to
  // the question; the question asked.
  std::string DeleteThroughMenu(QTreeWidget* tree) {
    QMenu* menu = RightClick(tree);
    if (!menu->isVisible()) return "(the pop-up menu did not show)";
    if (!SiteItems()->miItemsDelete->isEnabled()) return "(Delete greyed)";
    std::string question;
    AnswerNextModal([&question](QDialog& box) {
      question = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Yes);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(SiteItems()->miItemsDelete).center());
    ProcessMessages();
    return question;
  }
  // B's replica holds the URL as a bookmark.
  bool BHolds(const std::string& url) {
    const int index = BReplica->IndexOfURL(url);
    const TEnumBookmark* b = index >= 0 ? BReplica->GetItem(index) : nullptr;
    return b && (b->Status & kBookmarked) != 0 && (b->Status & kBookmarkMarked) == 0;
  }
};

TEST_F(SiteItemsLive, OpenedOnAPageItFollowsTheProjectAndDeletesForGood) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  ASSERT_NE(SiteItems(), nullptr) << "made hidden during start-up";
  EXPECT_FALSE(SiteItemsShow());

  // The View menu's item shows it, for p1's site.
  EXPECT_EQ(ChooseDomainsift(), "Show Domain&sift...");
  ASSERT_TRUE(SiteItemsShow());
  TSiteItemsForm& form = *SiteItems();
  EXPECT_EQ(form.windowTitle(), "Domainsift (127.0.0.1) - 'Site survey' Project");
  QTreeWidget* tree = form.tvItems;
  ASSERT_TRUE(RunUntil([&] { return tree->topLevelItemCount() == 1 && MapLines().size() == 2; }));
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "127.0.0.1");
  EXPECT_EQ(MapLines(), (std::vector<std::string>{"127.0.0.1:docs/a/First page", "127.0.0.1:docs/b/Second page"}));
  EXPECT_NE(UrlGlyph(), TSiteItemsGlyph::kNoItems) << "the page's site holds items: 61 or 62";
  EXPECT_TRUE(Window->ViewerSide()->SiteItemsGlyph().Blinking());

  // B's new bookmark on the site shows without anyone asking.
  const std::string third = PageUrl("b/p3.html");
  ASSERT_TRUE(B.AddBookmarks(Project, {SiteBookmark(third, "Third page")}));
  ASSERT_TRUE(RunUntil([&] { return Node(tree, "Third page") != nullptr; })) << "B's bookmark arrives";
  EXPECT_EQ(Node(tree, "Third page")->parent()->text(0), "b");

  // Hidden (the item again, now "Hide"), the URL button blinks on timer 8.
  EXPECT_EQ(ChooseDomainsift(), "Hide Domain&sift");
  ASSERT_FALSE(SiteItemsShow());
  EXPECT_TRUE(Window->Timers().IsSet(TBrowserForm::kTimerSiteItems));
  EXPECT_TRUE(Window->ViewerSide()->SiteItemsGlyph().Blinking());
  ASSERT_TRUE(RunUntil([&] { return UrlGlyph() == TSiteItemsGlyph::kBlink; })) << "62 shows";
  ASSERT_TRUE(RunUntil([&] { return UrlGlyph() == TSiteItemsGlyph::kItems; })) << "then 61 again";

  // The toolbar's Domainsift button brings it back, and in front of the
  // main window again while it shows.
  QToolButton* button = Frame().Toolbar().SiteItemsButton();
  EXPECT_EQ(button->toolTip(), "Use Domainsift to locate previously visited project pages");
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(SiteItemsShow());
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(SiteItemsShow());
  EXPECT_TRUE(RunUntil([&] { return QApplication::activeWindow() == SiteItems(); })) << "in front again";

  // Admin, an administrator, deletes B's bookmark from the site map: asked
  // to delete for good, and so it goes (mode 2) on the server.
  ASSERT_TRUE(RunUntil([&] { return BHolds(third); }));
  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, Node(tree, "Third page")));
  EXPECT_EQ(DeleteThroughMenu(tree), "Permanently delete selected bookmark?");
  ASSERT_TRUE(RunUntil([&] { return !BHolds(third); })) << "B's replica loses it";
  TEnumBookmark stored;
  bookmarklive::StoredBookmark(B, Project, third, stored);
  EXPECT_EQ(stored.Status & (kBookmarked | kBookmarkMarked), 0) << "deleted for good on the server, not marked";
  ASSERT_TRUE(RunUntil([&] {
    QTreeWidgetItem* node = Node(tree, "Third page");
    return !node || TSiteItemsProxy::ImageOf(TSiteItemsProxy::NodeRecord(node)) == TSiteItemsProxy::kPageImage;
  })) << "the site map follows: no longer a bookmark";
  EXPECT_NE(Node(tree, "Second page"), nullptr);

  // While the user works in the main window, B marks the selected bookmark
  // deleted: it leaves the site map, and the focus stays with the page.
  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, Node(tree, "Second page")));
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == Window.get(); }));
  const int second = BReplica->IndexOfURL(PageUrl("b/p2.html"));
  ASSERT_GE(second, 0);
  std::string id(4, '\0');
  for (int i = 0; i < 4; ++i) id[i] = static_cast<char>((BReplica->GetItem(second)->Id >> (8 * i)) & 0xFF);
  B.Api.BookmarkDeletePend(Project, id, 1);
  ASSERT_TRUE(RunUntil([&] { return Node(tree, "Second page") == nullptr; })) << "marked deleted: no longer listed";
  ProcessMessages();
  EXPECT_EQ(QApplication::activeWindow(), Window.get()) << "the page keeps the focus";

  // Browsing on to a site without items: the window follows the page.
  TFakeFrame elsewhere;
  elsewhere.Title = "Elsewhere";
  FakeEngine.AddPage("http://fake.test/elsewhere", elsewhere);
  ASSERT_NE(Frame().GoUrl("http://fake.test/elsewhere", kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return form.PageUrl() == "http://fake.test/elsewhere"; }));
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(UrlGlyph(), TSiteItemsGlyph::kNoItems);
  EXPECT_EQ(QApplication::activeWindow(), Window.get());
}

// B is another user than A: Bea, no administrator, given by the
// administrator the rights to open admin's project and see and add
// bookmarks in it (not to delete them). Her bookmark reaches A's site map unasked, the hidden window blinks,
// and A's delete as administrator goes for good on the server and in Bea's replica.
TEST_F(SiteItemsLive, AnotherUsersBookmarkArrivesAndTheAdministratorDeletesItForGood) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey(TBAccount::AnotherUser));
  ASSERT_TRUE(RunUntil([&] { return BReplica->IsComplete() && BReplica->Count() == 2; })) << "Bea sees the project";
  EXPECT_EQ(ChooseDomainsift(), "Show Domain&sift...");
  ASSERT_TRUE(SiteItemsShow());
  QTreeWidget* tree = SiteItems()->tvItems;
  ASSERT_TRUE(RunUntil([&] { return MapLines().size() == 2; }));

  const std::string third = PageUrl("b/p3.html");
  ASSERT_TRUE(B.AddBookmarks(Project, {SiteBookmark(third, "Third page")})) << "Bea's right to add is honoured: " << ::testing::PrintToString(B.Errors());
  TEnumBookmark stored;
  ASSERT_TRUE(bookmarklive::StoredBookmark(AdminClient, Project, third, stored));
  EXPECT_EQ(stored.BookmarkedBy, B.UserId) << "filed as Bea's";
  ASSERT_TRUE(RunUntil([&] { return Node(tree, "Third page") != nullptr; })) << "Bea's bookmark arrives";
  EXPECT_EQ(MapLines(), (std::vector<std::string>{"127.0.0.1:docs/a/First page", "127.0.0.1:docs/b/Second page",
                                                  "127.0.0.1:docs/b/Third page"}));

  // Hidden, the URL button blinks: 62, then 61 again.
  EXPECT_EQ(ChooseDomainsift(), "Hide Domain&sift");
  ASSERT_FALSE(SiteItemsShow());
  EXPECT_TRUE(Window->Timers().IsSet(TBrowserForm::kTimerSiteItems));
  ASSERT_TRUE(RunUntil([&] { return UrlGlyph() == TSiteItemsGlyph::kBlink; }));
  ASSERT_TRUE(RunUntil([&] { return UrlGlyph() == TSiteItemsGlyph::kItems; }));

  // A, the administrator, deletes Bea's bookmark: for good (mode 2), so the
  // server no longer holds it as a bookmark, marked or not, and Bea's replica loses it.
  EXPECT_EQ(ChooseDomainsift(), "Show Domain&sift...");
  ASSERT_TRUE(SiteItemsShow());
  ASSERT_TRUE(RunUntil([&] { return BHolds(third); }));
  // Bea was not given the right to delete: her own delete is refused.
  B.Api.BookmarkDeletePend(Project, PackedId(BReplica->GetItem(BReplica->IndexOfURL(third))->Id), 1);
  ASSERT_TRUE(B.Sync());
  EXPECT_EQ(B.Errors(), (std::vector<int32_t>{srverr::kBookmarkDeleteRefused}));
  ASSERT_TRUE(bookmarklive::StoredBookmark(AdminClient, Project, third, stored));
  EXPECT_EQ(stored.Status & (kBookmarked | kBookmarkMarked), kBookmarked) << "kept as it was";
  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, Node(tree, "Third page")));
  EXPECT_EQ(DeleteThroughMenu(tree), "Permanently delete selected bookmark?");
  ASSERT_TRUE(RunUntil([&] { return !BHolds(third); })) << "Bea's replica loses it";
  ASSERT_TRUE(AdminClient.Sync());
  bookmarklive::StoredBookmark(AdminClient, Project, third, stored);
  EXPECT_EQ(stored.Status & (kBookmarked | kBookmarkMarked), 0) << "deleted for good on the server, not marked";
  EXPECT_NE(Node(tree, "Second page"), nullptr);
  EXPECT_NE(Node(tree, "First page"), nullptr);
}

}  // namespace
