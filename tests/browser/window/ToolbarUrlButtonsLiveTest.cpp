// The browser toolbar's address side in the whole window: the "&URL" button
// with its menu of new tabs (enabled while a page is current), the picture
// of the address's kind in the address box, a click into the box letting go
// of the comments a selected bookmark pinned, and the log book's "Last
// modified by" following a user's new name.
#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

#include "ports/SiteItemsLive.h"
#include "browser/chrome/BannerArea.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowChrome.h"
#include "server/RecordBlobs.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/Permissions.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/CBrowserComboBox.h"

namespace {

class ToolbarUrlButtons : public TSiteItemsLive {
 protected:
  ToolbarUrlButtons() : TSiteItemsLive("toolbar-url") {}

  QToolButton* UrlButton() { return Frame().Toolbar().UrlTextButton(); }
  void Activate() {
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
  }
  // Chooses the item of the "&URL" button's menu with the arrow keys.
  bool ChooseFromUrlMenu(const char* itemName) {
    QMenu* menu = Window->MainMenu().Menu("menuUrlGo");
    QAction* item = Window->MainMenu().Item(itemName);
    Activate();
    QTest::mouseClick(UrlButton(), Qt::LeftButton);
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    const QPoint below = UrlButton()->mapToGlobal(QPoint(0, UrlButton()->height()));
    EXPECT_EQ(menu->pos(), below) << "the menu opens under the button's left edge";
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != item; ++i) QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != item) return false;
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
};

TEST_F(ToolbarUrlButtons, TheUrlButtonsMenuOpensTabsAndTheBoxShowsTheAddressKind) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  EXPECT_EQ(UrlButton()->text(), "&URL");
  EXPECT_EQ(UrlButton()->toolTip(), "Click to open a new browser tab");
  EXPECT_TRUE(UrlButton()->isEnabled()) << "a page is current";
  EXPECT_EQ(Frame().UrlBox().ImageIndex(), UrlImageIndex(PageUrl("a/p1.html"), 0)) << "an http address";

  const int tabs = Frame().TabCount();
  ASSERT_TRUE(ChooseFromUrlMenu("miUrlGoBlankPage"));
  ASSERT_TRUE(RunUntil([&] { return Frame().TabCount() == tabs + 1; })) << "Blank Page opens a tab";

  // On the Project Organizer the button is greyed, and again usable on a page.
  ASSERT_TRUE(Frame().ActivateTab(Frame().FirstPageTab()));
  ASSERT_TRUE(RunUntil([&] { return !UrlButton()->isEnabled(); }));
  ASSERT_TRUE(Frame().ActivateTab(Frame().TabAtIndex(1)));
  ASSERT_TRUE(RunUntil([&] { return UrlButton()->isEnabled(); }));
}

TEST_F(ToolbarUrlButtons, AClickIntoTheAddressBoxLetsGoOfTheSelectedBookmarksComments) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  // The site map's bookmark chosen with a click pins its comments.
  ASSERT_EQ(ChooseDomainsift(), "Show Domain&sift...");
  ASSERT_TRUE(SiteItemsShow());
  QTreeWidget* tree = SiteItems()->tvItems;
  ASSERT_TRUE(RunUntil([&] { return Node(tree, "Second page") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(ClickNode(tree, Node(tree, "Second page")));
  TBannerArea& banner = Window->Chrome()->Banner();
  ASSERT_TRUE(RunUntil([&] { return banner.PinnedUrl() == PageUrl("b/p2.html"); }));
  EXPECT_TRUE(banner.CommentsRequested());

  Activate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  QTest::mouseClick(&Frame().UrlBox(), Qt::LeftButton, {}, Frame().UrlBox().rect().center());
  EXPECT_TRUE(RunUntil([&] { return banner.PinnedUrl().empty() && !banner.CommentsRequested(); }))
      << "the address box took the focus";
  EXPECT_EQ(banner.CommentsUrl(), PageUrl("a/p1.html")) << "the current page's comments are asked for again";
}

TEST_F(ToolbarUrlButtons, TheLogBooksLastChangeFollowsTheUsersNewName) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  QLabel* modifiedBy = Frame().FirstPage().findChild<QLabel*>("lblLastModUser");
  ASSERT_NE(modifiedBy, nullptr);
  // The administrator's other session writes the log book.
  TEnumProject record;
  record.Assign(*Window->Client()->Projects.FindProject(Project));
  record.Text2 = "{\\rtf1 survey notes}";
  AdminClient.Api.ProjectUpdate(Project, RecordText(record));
  ASSERT_TRUE(AdminClient.Sync());
  const std::string name = Window->Client()->User.FullName;
  ASSERT_TRUE(RunUntil([&] { return modifiedBy->text().toStdString() == "Last modified by: " + name; }))
      << modifiedBy->text().toStdString();
  const QString before = modifiedBy->text();

  // Another session of the administrator renames him.
  TEnumUser renamed = Window->Client()->User;
  renamed.FullName = "Renamed Researcher";
  AdminClient.Api.UserUpdate(RecordText(renamed), {}, IdText(kAdministrationGroup));
  ASSERT_TRUE(AdminClient.Sync());
  ASSERT_TRUE(AdminClient.Errors().empty());
  EXPECT_TRUE(RunUntil([&] { return modifiedBy->text() == "Last modified by: Renamed Researcher"; }))
      << "was " << before.toStdString() << ", is " << modifiedBy->text().toStdString();
}

}  // namespace
