// The history window's popups as the user opens them: which items are
// enabled, visible, checked and how they read, by tab, selected item,
// server protocol, the main window's offers and the user's options.
#include <QLabel>

#include "HistoryCommandsFixture.h"
#include "core/records/EnumURLs.h"
#include "workspace/HistoryStatusBar.h"
#include "workspace/HistoryTabBar.h"

namespace historycommands {
namespace {

class HistoryCommandsMenus : public THistoryCommandsLive {};

std::string EnabledItems(QMenu* menu) {
  std::string out;
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->isVisible() && item->isEnabled()) out += item->objectName().toStdString() + " ";
  return out;
}

std::string HiddenItems(QMenu* menu) {
  std::string out;
  for (QAction* item : menu->actions())
    if (!item->isVisible()) out += (item->isSeparator() ? std::string("-") : item->objectName().toStdString()) + " ";
  return out;
}

TEST_F(HistoryCommandsMenus, ContentsPopupFollowsItemAndProtocol) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  struct TCase {
    const char* Select;  // nullptr: nothing selected yet
    uint16_t Protocol;
    const char* Enabled;
  };
  const TCase cases[] = {
      {nullptr, 29, ""},
      {"Laser patents", 29,
       "miBookmarkGoTo miBookmarkOpenNewWin miBookmarkSendToWin miBookmarksTransfer miBookmarksAddToTour "
       "miBookmarkDelete miBookmarkSaveURLAsProjectResource miBookmarkCopyLink miBookmarkProperties "},
      // Servers before the transfer protocol cannot move items between projects.
      {"Laser patents", 12,
       "miBookmarkGoTo miBookmarkOpenNewWin miBookmarkSendToWin miBookmarksAddToTour miBookmarkDelete "
       "miBookmarkSaveURLAsProjectResource miBookmarkCopyLink miBookmarkProperties "},
      {"Quote", 29,
       "miBookmarkGoTo miBookmarksTransfer miBookmarksAddToTour miBookmarkDelete "
       "miBookmarkSaveURLAsProjectResource miBookmarkCopyLink miBookmarkProperties "},
      // A file uploaded from disk has no source address: nothing to save or copy.
      {"Spectra table", 29,
       "miBookmarkGoTo miBookmarksTransfer miBookmarksAddToTour miBookmarkDelete miBookmarkProperties "},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Select ? k.Select : "(none)") + " protocol " + std::to_string(k.Protocol));
    if (k.Select) ClickNode(Form->tvBookmarks, k.Select);
    A.Api.ServerInfo.Build = k.Protocol;
    QMenu* menu = RightClick(Form->tvBookmarks, c.menuBookmarks);
    ASSERT_TRUE(menu->isVisible());
    const std::string expected = k.Enabled;
    // The items enabled whatever is selected are taken out first.
    std::string enabled = EnabledItems(menu);
    for (const char* fixed :
         {"miBookmarkSearch ", "miBookmarkFonts ", "miBookmarkHideStatus ", "miBookmarkDlbClickClose "}) {
      const size_t at = enabled.find(fixed);
      EXPECT_NE(at, std::string::npos) << fixed;
      if (at != std::string::npos) enabled.erase(at, std::string(fixed).size());
    }
    EXPECT_EQ(enabled, expected);
    EXPECT_EQ(c.miBookmarkHideStatus->text().toStdString(), "Hide Status");
    EXPECT_FALSE(c.miBookmarkDlbClickClose->isChecked());
    CloseMenu(menu);
  }
}

TEST_F(HistoryCommandsMenus, UrlsPopupHidesAddItemsForSnippetPageLinks) {
  OpenWindow("admin", "secret", Data().Survey);
  ClickTab(THistoryForm::tabNavHistory);
  THistoryCommands& c = Commands();
  struct TCase {
    const char* Select;
    const char* Enabled;
    const char* Hidden;
  };
  const TCase cases[] = {
      {"Pulsed lasers",
       "miUrlsGoTo miUrlsOpenNewWin miUrlsSendToNewWin miUrlsAddToProjectBookmarks "
       "miUrlsAddToTemporaryOtherBookmarks miUrlsAddToDoItem miUrlsAddToTour miUrlsBlockURL miUrlsSaveAsResource "
       "miUrlsCopyLink ",
       ""},
      {"Snippet page",
       "miUrlsGoTo miUrlsOpenNewWin miUrlsSendToNewWin miUrlsAddToTour miUrlsSaveAsResource miUrlsCopyLink ",
       "- miUrlsAddToProjectBookmarks miUrlsAddToTemporaryOtherBookmarks miUrlsAddToDoItem miUrlsBlockURL "},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Select ? k.Select : "(none)");
    if (k.Select) ClickRow(Form->vlbNavHistory, k.Select);
    QMenu* menu = RightClick(Form->vlbNavHistory, c.menuUrls);
    ASSERT_TRUE(menu->isVisible());
    std::string enabled = EnabledItems(menu);
    for (const char* fixed : {"miUrlsSearch ", "miUrlsFonts ", "miUrlsHideStatus ", "miUrlsDlbClickClose "}) {
      const size_t at = enabled.find(fixed);
      EXPECT_NE(at, std::string::npos) << fixed;
      if (at != std::string::npos) enabled.erase(at, std::string(fixed).size());
    }
    EXPECT_EQ(enabled, k.Enabled);
    EXPECT_EQ(HiddenItems(menu), k.Hidden);
    EXPECT_EQ(c.miUrlsHideStatus->text().toStdString(), "Hide Status");
    CloseMenu(menu);
  }
}

// The tab arrow's menu: items and hints by tab, the user list, the filter.
TEST_F(HistoryCommandsMenus, HistoryTabMenuByTabAndUserFilter) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  auto popArrow = [&](int tab) {
    ClickTab(tab);
    const QRect arrow = Form->tabHistory->ArrowRect(tab);
    EXPECT_FALSE(arrow.isEmpty());
    QTest::mouseClick(Form->tabHistory, Qt::LeftButton, {}, arrow.center());
    return Pump([&] { return c.menuHistoryTab->isVisible(); });
  };
  struct TCase {
    int Tab;
    bool Category, Visit, Rating;
    const char* DateHint;
    const char* SiteHint;
  };
  const TCase cases[] = {
      {THistoryForm::tabContents, true, false, false, "Sort items by date added (most recent to oldest)",
       "View items in URL site folders"},
      {THistoryForm::tabNavTrail, false, true, true, "Sort URLs by time of last visit (chronological order)",
       "View URLs in order of site domain"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Tab);
    ASSERT_TRUE(popArrow(k.Tab));
    EXPECT_EQ(c.miHistoryViewByCategory->isVisible(), k.Category);
    EXPECT_EQ(c.miHistoryViewByVisit->isVisible(), k.Visit);
    EXPECT_EQ(c.miHistorySortByRating->isVisible(), k.Rating);
    EXPECT_FALSE(c.miHistorySortByPopularity->isVisible());
    EXPECT_EQ(c.miHistorySortByDateTime->statusTip().toStdString(), k.DateHint);
    EXPECT_EQ(c.miHistoryViewBySite->statusTip().toStdString(), k.SiteHint);
    EXPECT_TRUE(c.miHistoryViewSearch->isEnabled());
    // The view's own settings are checked: sort by date, smallest text.
    EXPECT_TRUE(c.miHistorySortByDateTime->isChecked());
    int checkedSizes = 0;
    for (QAction* size : c.miHistoryFonts->actions()) checkedSizes += size->isChecked() ? 1 : 0;
    EXPECT_EQ(checkedSizes, 1);
    CloseMenu(c.menuHistoryTab);
  }

  // The trail's users: "All", a line, then bob (the one who visited).
  ASSERT_TRUE(popArrow(THistoryForm::tabNavTrail));
  QStringList captions;
  for (QAction* item : c.miHistoryViewUsers->actions()) captions << (item->isSeparator() ? "-" : item->text());
  EXPECT_EQ(captions.join("|").toStdString(), "All|-|bob");
  EXPECT_TRUE(c.miHistoryViewUsers->actions().first()->isChecked());
  // Bob once: only his; bob again: the filter is off.
  IHistoryProxy* trail = Form->CurrentView();
  for (bool on : {true, false}) {
    if (!c.menuHistoryTab->isVisible()) ASSERT_TRUE(popArrow(THistoryForm::tabNavTrail));
    QMenu* users = c.miHistoryViewUsers;
    c.menuHistoryTab->setActiveAction(users->menuAction());
    users->popup(c.menuHistoryTab->mapToGlobal(c.menuHistoryTab->actionGeometry(users->menuAction()).topRight()));
    ASSERT_TRUE(Pump([&] { return users->isVisible(); }));
    QAction* bob = users->actions().last();
    ASSERT_EQ(bob->text().toStdString(), "bob");
    EXPECT_EQ(bob->isChecked(), !on);
    QTest::mouseClick(users, Qt::LeftButton, {}, users->actionGeometry(bob).center());
    EXPECT_EQ(trail->GetUserFilterOn(), on);
    EXPECT_EQ(trail->GetUserFilter(),
              on ? std::vector<std::string>{std::to_string(Data().BobId)} : std::vector<std::string>{});
    EXPECT_EQ(Form->StatusText(1), on ? "User trail: bob (by site)" : "User trail: All (by site)");
    CloseMenu(c.menuHistoryTab);
  }
}

// "&" is doubled in user names and external users say so, sorted by what is shown.
TEST_F(HistoryCommandsMenus, UserNamesShownAsTheListHasThem) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  // The client's copy of bob's record as a renamed external user.
  TEnumUser* bob = A.Api.Users.FindById(Data().BobId);
  ASSERT_NE(bob, nullptr);
  bob->FullName = "R&D bob";
  bob->Flags |= 0x04;
  ClickTab(THistoryForm::tabNavTrail);
  QTest::mouseClick(Form->tabHistory, Qt::LeftButton, {},
                    Form->tabHistory->ArrowRect(THistoryForm::tabNavTrail).center());
  ASSERT_TRUE(Pump([&] { return c.menuHistoryTab->isVisible(); }));
  EXPECT_EQ(c.miHistoryViewUsers->actions().last()->text().toStdString(), "R&&D bob [external user]");
  CloseMenu(c.menuHistoryTab);
}

// "Hide Status" hides the information area, then reads "Show Status".
TEST_F(HistoryCommandsMenus, StatusItemTogglesTheStatusArea) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  ASSERT_TRUE(Form->pnlBase->isVisible());
  QMenu* menu = RightClick(Form->tvBookmarks, c.menuBookmarks);
  ClickItem(menu, c.miBookmarkHideStatus);
  EXPECT_FALSE(Form->pnlBase->isVisible());
  menu = RightClick(Form->tvBookmarks, c.menuBookmarks);
  EXPECT_EQ(c.miBookmarkHideStatus->text().toStdString(), "Show Status");
  ClickItem(menu, c.miBookmarkHideStatus);
  EXPECT_TRUE(Form->pnlBase->isVisible());
}

// The option is the user's, kept by the server: the menu shows it once the
// server's change came back, the password stays, and with it a double
// click on a link closes the window.
TEST_F(HistoryCommandsMenus, CloseOnDoubleClickFollowsTheServer) {
  OpenWindow("admin", "secret", Data().Survey);
  THistoryCommands& c = Commands();
  ClickTab(THistoryForm::tabNavHistory);
  auto serverFlag = [&] {
    const TEnumUser* me = A.Api.Users.FindById(A.UserId);
    return me && (me->Flags & 0x1000) != 0;
  };
  ASSERT_FALSE(serverFlag());
  QMenu* menu = RightClick(Form->vlbNavHistory, c.menuUrls);
  EXPECT_FALSE(c.miUrlsDlbClickClose->isChecked());
  ClickItem(menu, c.miUrlsDlbClickClose);
  ASSERT_TRUE(Pump(serverFlag));
  menu = RightClick(Form->vlbNavHistory, c.menuUrls);
  EXPECT_TRUE(c.miUrlsDlbClickClose->isChecked());
  CloseMenu(menu);
  {
    TLiveClient again;
    EXPECT_TRUE(again.ConnectAndLogon(Address(), "admin", "secret")) << "the password stays as it was";
  }
  // A double click on a row opens it and closes the window.
  THubEvents opened(A.Hub(), {hkOpenURL});
  ClickRow(Form->vlbNavHistory, "Optics");
  QAbstractItemModel* model = Form->vlbNavHistory->model();
  QModelIndex optics;
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->data(model->index(row, 0)).toString().contains("Optics")) optics = model->index(row, 0);
  QTest::mouseDClick(Form->vlbNavHistory->viewport(), Qt::LeftButton, {},
                     Form->vlbNavHistory->visualRect(optics).center());
  EXPECT_TRUE(Pump([&] { return !Form->isVisible(); }));
  ASSERT_FALSE(opened.Events.empty());
  EXPECT_EQ(opened.Events.back().Text, "http://localhost/optics");
  // Back to the option's first state, through the menu again.
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  menu = RightClick(Form->vlbNavHistory, c.menuUrls);
  ClickItem(menu, c.miUrlsDlbClickClose);
  EXPECT_TRUE(Pump([&] { return !serverFlag(); }));
}

}  // namespace
}  // namespace historycommands
