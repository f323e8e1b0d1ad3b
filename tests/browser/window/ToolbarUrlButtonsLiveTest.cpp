// The browser toolbar's address side in the whole window: the "&URL" button
// with its menu of new tabs (enabled while a page is current), the picture
// of the address's kind in the address box, a click into the box letting go
// of the comments a selected bookmark pinned, Back and Forward dropping
// the tab's history down, and the log book's "Last modified by" following
// a user's new name, its own menu with the font dialog, and its limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QToolButton>

#include "ports/SiteItemsLive.h"
#include "browser/chrome/BannerArea.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ResearchLogBook.h"
#include "browser/viewer/TabStripLook.h"
#include "browser/viewer/ViewerToolbar.h"
#include "collab/FontColorDialog.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/forms/FBase.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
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
  // A right press on the toolbar button drops its menu down; the captions
  // shown and the default one are noted, and the entry with that caption
  // is chosen with the arrow keys.
  struct TDropDown {
    std::vector<QString> Captions;
    QString Default;
  };
  TDropDown ChooseFromDropDown(TViewerToolbar::TButton button, const QString& caption) {
    TDropDown shown;
    bool popped = false;
    Frame().PopupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
      popped = true;
      for (QAction* item : menu.actions()) shown.Captions.push_back(item->text());
      if (menu.defaultAction()) shown.Default = menu.defaultAction()->text();
      QAction* picked = nullptr;
      // A menu may outlive this call (the page menu does): the connection
      // ends with the call, or a later choice writes into its gone frame.
      QObject scope;
      QObject::connect(&menu, &QMenu::triggered, &scope, [&picked](QAction* action) { picked = action; });
      menu.popup(at);
      EXPECT_TRUE(RunUntil([&] { return menu.isVisible(); }));
      for (int i = 0; i < menu.actions().size() && (!menu.activeAction() || menu.activeAction()->text() != caption);
           ++i)
        QTest::keyClick(&menu, Qt::Key_Down);
      QTest::keyClick(&menu, menu.activeAction() && menu.activeAction()->text() == caption ? Qt::Key_Return
                                                                                           : Qt::Key_Escape);
      return picked;
    };
    Activate();
    TEzRgnBtn& pressed = Frame().Toolbar().Button(button);
    QTest::mouseClick(&pressed, Qt::RightButton, {}, pressed.rect().center());
    Frame().PopupMenu = nullptr;
    EXPECT_TRUE(popped) << "no menu dropped down";
    return shown;
  }
  // The current tab, once it shows the page and is idle.
  bool ShowsPage(TBrowserTabSheet* tab, const std::string& path) {
    return RunUntil([&] { return tab->URL() == PageUrl(path) && !tab->Browser()->Host().Busy(); });
  }
  // A right click in the log book opens its menu; the arrow keys reach the item.
  QMenu* OpenNotesMenu(TResearchLogBook& book) {
    Activate();
    TURLRichEdit& edit = book.Editor();
    QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, QPoint(20, 10));
    QMenu* menu = &book.NotesMenu();
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), edit.viewport()->mapToGlobal(QPoint(20, 10)));
      QApplication::sendEvent(edit.viewport(), &event);
    }
    return RunUntil([&] { return QApplication::activePopupWidget() == menu; }) ? menu : nullptr;
  }
};

TEST_F(ToolbarUrlButtons, BackAndForwardDropTheTabsHistoryDown) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
  ASSERT_TRUE(ShowsPage(tab, "a/p1.html"));
  const QString first = HistoryMenuCaption(tab->Title());
  Frame().GoUrl(PageUrl("b/p2.html"), kGoCurrent);
  ASSERT_TRUE(ShowsPage(tab, "b/p2.html"));
  const QString second = HistoryMenuCaption(tab->Title());

  const TDropDown back = ChooseFromDropDown(TViewerToolbar::btnBack, first);
  EXPECT_EQ(back.Captions, (std::vector<QString>{first, second}));
  EXPECT_EQ(back.Default, second) << "the page shown is the default entry";
  EXPECT_TRUE(ShowsPage(tab, "a/p1.html")) << "the entry chosen is travelled to";

  const TDropDown forward = ChooseFromDropDown(TViewerToolbar::btnForward, second);
  EXPECT_EQ(forward.Captions, (std::vector<QString>{first, second}));
  EXPECT_EQ(forward.Default, first);
  EXPECT_TRUE(ShowsPage(tab, "b/p2.html"));
}

TEST_F(ToolbarUrlButtons, TheLogBooksMenuSetsTheSelectionsFontAndTheTextKeepsItsLimit) {
  ASSERT_NO_FATAL_FAILURE(OpenSurvey());
  Frame().ShowCorehallSection(1);
  TResearchLogBook& book = Frame().FirstPage().LogBook();
  TURLRichEdit& edit = book.Editor();
  ASSERT_TRUE(RunUntil([&] { return book.isVisible() && !edit.toPlainText().isEmpty(); }));

  // Read-only: only Select All, and Copy once text is selected.
  QMenu* menu = OpenNotesMenu(book);
  ASSERT_NE(menu, nullptr) << "the log book's own menu";
  auto enabled = [menu] {
    std::vector<std::string> names;
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && item->isEnabled()) names.push_back(item->text().toStdString());
    return names;
  };
  EXPECT_EQ(enabled(), std::vector<std::string>{"Se&lect All"});
  QTest::keyClick(menu, Qt::Key_Escape);

  // Editing, with the text selected: every item, and Font... sets the
  // selection's font and colour.
  QTest::mouseClick(&book.EditButton(), Qt::LeftButton);
  ASSERT_FALSE(edit.isReadOnly());
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&edit, "Lens survey");
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  menu = OpenNotesMenu(book);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(enabled(), (std::vector<std::string>{"Cu&t", "&Copy", "&Paste", "Se&lect All", "&Font..."}));
  bool asked = false;
  AnswerNextModal([&asked](QDialog& dialog) {
    auto* fonts = qobject_cast<TFontColorDialog*>(&dialog);
    if (!fonts) return int(QDialog::Rejected);
    asked = true;
    QFont larger = fonts->ChosenFont();
    larger.setPointSize(18);
    fonts->SetChosenFont(larger);
    fonts->cbColor->setFocus();
    const int red = fonts->cbColor->findText("Red");
    while (fonts->cbColor->currentIndex() < red) QTest::keyClick(fonts->cbColor, Qt::Key_Down);
    return int(QDialog::Accepted);
  });
  for (int i = 0; i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->text() != "&Font...");
       ++i)
    QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return asked && edit.textCursor().charFormat().foreground().color() == QColor(Qt::red); }));
  QTextCursor cursor(edit.document());
  cursor.setPosition(3);
  EXPECT_EQ(cursor.charFormat().font().pointSize(), 18);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));

  // The text ends at 32,768 characters, pasted or typed.
  QApplication::clipboard()->setText(QString(40000, QLatin1Char('x')));
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.TextLength(), kLogBookLimit);
  QTest::keyClicks(&edit, "yz");
  EXPECT_EQ(edit.TextLength(), kLogBookLimit);
  QTest::mouseClick(&book.CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(edit.isReadOnly());
}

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
