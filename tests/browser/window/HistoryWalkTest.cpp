// A user's afternoon with the history window in the assembled main window,
// logged on as "admin" to the window's own server: "ann" makes "Laser
// survey", admin opens it and works in it through real clicks and keys on
// the control bar and the history window; ann's changes arrive live, and her
// author lock holds against the window and against cvclient as admin.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

#include "HistoryWindowLive.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "server/OBrowserServer.h"
#include "workspace/FBookmarkProps.h"
#include "workspace/FTourProps.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryTours.h"

// cvclient is built beside the program.
#define CV_CLIENT_PATH (QFileInfo(QString::fromUtf8(CV_PROGRAM_PATH)).dir().filePath("cvclient"))
#include "server/ClientProcess.h"
#undef CV_CLIENT_PATH

namespace {

using TEntries = std::vector<int32_t>;  // a tour's bookmarks, in order

constexpr const char* kLaserUrl = "http://127.0.0.1/lasers";
constexpr const char* kPulsedUrl = "http://127.0.0.1/lasers/pulsed";
// A page nobody visited: its bookmark row is ann's own (a visited page's row
// stays its first visitor's).
constexpr const char* kAnnsUrl = "http://127.0.0.1/lasers/ann";

class HistoryWalk : public THistoryWindowLive {
 protected:
  HistoryWalk() : THistoryWindowLive("history-walk") {}
  void TearDown() override {
    if (History())
      for (QMenu* menu : {Commands().menuUrls, Commands().menuBookmarks, Commands().menuHistoryTab, Tours().menuTours})
        if (menu) menu->hide();
    THistoryWindowLive::TearDown();
  }

  // Ann (an account admin makes, who may add projects to "Work") makes the
  // project; admin's other client visits three pages in it; the window
  // opens it with a page showing and the history window shown by its button.
  void OpenAnnsSurvey() {
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Other.NewAccount("ann", "annpw"));
    ASSERT_TRUE(Ann.ConnectAndLogon(Address(), "ann", "annpw"));
    ASSERT_TRUE(Other.Grant(Ann.UserId, testsupport::kWorkFolder, pcProjectAccess, prView | prAdd));
    Project = Ann.NewProject("Laser survey");
    ASSERT_GT(Project, 0);
    historylive::TResearcher admin{Other, Project};
    ASSERT_TRUE(admin.VisitsThreePages());
    Session().SetProject(Project);
    ASSERT_TRUE(ShowsProject(Project));
    Window->resize(1000, 700);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_NE(Frame().GoUrl(kHistoryPage, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
    ASSERT_TRUE(RunUntil([&] { return Lists().URLs && Lists().URLs->IsComplete() && Lists().URLs->Count() >= 3; }));
    // The project's history window, made as the project opens.
    ASSERT_TRUE(RunUntil([&] { return History() != nullptr; }));
    RecordOpensAndEnds();
    ASSERT_TRUE(ClickRoamrecorder());
    History()->resize(420, 500);
  }

  const TProjectLists& Lists() { return Session().Projects()->Switch.Lists(); }
  THistoryTours& Tours() { return History()->Tours(); }
  int32_t BookmarkId(const std::string& url) {
    for (const auto& bookmark : Lists().Bookmarks->Items())
      if (bookmark->Url == url && (bookmark->Status & kBookmarked)) return bookmark->Id;
    return 0;
  }
  const TEnumTour* Tour(const std::string& name) { return Window->Client()->Tours.FindByName(name); }
  // The entries of the tour as the window's client holds them.
  TEntries TourEntries(const std::string& name) {
    TEntries out;
    if (const TEnumTour* tour = Tour(name))
      for (const auto& site : tour->Sites) out.push_back(static_cast<int32_t>(site->ItemId));
    return out;
  }
  // The main window's last box while it is still shown.
  QMessageBox* OpenBox() {
    QMessageBox* box = Window->LastBoxWidget();
    return box && box->isVisible() ? box : nullptr;
  }
  // The server's own entries of the tour.
  TEntries ServerEntries(const std::string& name) {
    const TEnumTour* tour = Tour(name);
    TEnumTour stored;
    TEntries out;
    if (!tour || !Window->Server()->FindTour(Project, tour->Id, stored)) return out;
    for (const auto& site : stored.Sites) out.push_back(static_cast<int32_t>(site->ItemId));
    return out;
  }

  // Opens the submenu of `menu`'s item by the mouse (or, where the platform
  // opens submenus only on hover, by the Right key on the item) and clicks
  // its item with the caption.
  static void ClickSubItem(QMenu* menu, QMenu* sub, const QString& caption) {
    ASSERT_TRUE(menu->isVisible());
    const QPoint at = menu->actionGeometry(sub->menuAction()).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    if (!ProcessMessagesUntil([sub] { return sub->isVisible(); }, 2000)) {
      menu->setActiveAction(sub->menuAction());
      QTest::keyClick(menu, Qt::Key_Right);
    }
    ASSERT_TRUE(ProcessMessagesUntil([sub] { return sub->isVisible(); }, kPopupWaitMs)) << caption.toStdString();
    for (QAction* item : sub->actions())
      if (item->text() == caption) return ClickItem(sub, item);
    FAIL() << "no item " << caption.toStdString();
  }
  // The tab's arrow pops its menu.
  QMenu* PopTabMenu(int tab) {
    ClickHistoryTab(tab);
    QTest::mouseClick(History()->tabHistory, Qt::LeftButton, {}, History()->tabHistory->ArrowRect(tab).center());
    ProcessMessagesUntil([&] { return Commands().menuHistoryTab->isVisible(); }, kPopupWaitMs);
    return Commands().menuHistoryTab;
  }

  // Visits row `title` of the Nav. History and adds it to the project's
  // bookmarks in the category typed into the bookmark dialog.
  void BookmarkVisit(const QString& title, const QString& category) {
    ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
    ASSERT_NO_FATAL_FAILURE(ClickRow(History()->vlbNavHistory, title));
    bool shown = false;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TBookmarkPropertiesForm&>(dialog);
      shown = true;
      ProcessMessagesUntil([&] { return !form.LookupRunning(); }, kLoggedOnWaitMs);
      QLineEdit* edit = form.cbCategory->lineEdit();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, category);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    QMenu* menu = RightClick(History()->vlbNavHistory, Commands().menuUrls);
    ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miUrlsAddToProjectBookmarks));
    ASSERT_TRUE(shown) << "the bookmark dialog";
  }
  // "Add Tour..." on the Tours tab: the tour's dialog filled and OK'd.
  void AddTour(const QString& name) {
    ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabTours));
    AnswerNextModal([name](QDialog& dialog) {
      auto& props = static_cast<TTourPropsForm&>(dialog);
      QTest::keyClicks(props.editName, name);
      QTest::keyClicks(props.memoDesc, name + " to see");
      QTest::mouseClick(props.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);
    });
    QMenu* menu = RightClick(History()->tvTours, Tours().menuTours, false);
    ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Tours().miToursNew));
    ASSERT_TRUE(RunUntil([&] { return Tour(name.toStdString()) != nullptr; })) << name.toStdString();
  }

  testsupport::TLiveClient Ann;
};

// The window's own bookmarks, find and tours.
TEST_F(HistoryWalk, BookmarksFindAndTours) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenAnnsSurvey());
  THistoryForm& form = *History();

  // Three visits, one a row.
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabNavHistory));
  ASSERT_TRUE(RunUntil([&] { return form.vlbNavHistory->model() && form.vlbNavHistory->model()->rowCount() >= 3; }));
  EXPECT_EQ(form.vlbNavHistory->model()->rowCount(), 3);

  // Two of them bookmarked in "Lasers" through the bookmark dialog.
  ASSERT_NO_FATAL_FAILURE(BookmarkVisit("Lasers", "Lasers"));
  ASSERT_TRUE(RunUntil([&] { return BookmarkId(kLaserUrl) > 0; }));
  ASSERT_NO_FATAL_FAILURE(BookmarkVisit("Pulsed lasers", "Lasers"));
  ASSERT_TRUE(RunUntil([&] { return BookmarkId(kPulsedUrl) > 0; }));
  const int32_t laser = BookmarkId(kLaserUrl), pulsed = BookmarkId(kPulsedUrl);

  // Contents: both under "Lasers".
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabContents));
  ASSERT_TRUE(RunUntil([&] {
    QTreeWidgetItem* folder = TopNode(form.tvBookmarks, "Lasers");
    return folder && folder->childCount() == 2;
  })) << "both bookmarks under Lasers";

  // Find "laser" selects the first.
  ASSERT_NO_FATAL_FAILURE(ClickNode(form.tvBookmarks, TopNode(form.tvBookmarks, "Lasers")));
  QMenu* menu = RightClick(form.tvBookmarks, Commands().menuBookmarks);
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miBookmarkSearch));
  // The find dialog, by its name (its header's option type shares a name with the main window's).
  QWidget* find = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "dlgFind" && widget->isVisible()) find = widget;
    return find != nullptr;
  }));
  auto* findText = find->findChild<QLineEdit*>("editFind");
  auto* findNext = find->findChild<QPushButton*>("btnFindNext");
  ASSERT_TRUE(findText && findNext);
  findText->clear();
  QTest::keyClicks(findText, "laser");
  QTest::mouseClick(findNext, Qt::LeftButton);
  ProcessMessages();
  ASSERT_NE(form.CurrentView(), nullptr);
  EXPECT_EQ(form.CurrentView()->GetSelectedUrl(), kLaserUrl);
  QTest::keyClick(find, Qt::Key_Escape);
  ProcessMessages();

  // "Add Tour..." makes "Patents"; "Add to Tour" adds both bookmarks.
  ASSERT_NO_FATAL_FAILURE(AddTour("Patents"));
  EXPECT_TRUE(ServerEntries("Patents").empty());
  for (const char* url : {kLaserUrl, kPulsedUrl}) {
    SCOPED_TRACE(url);
    ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabContents));
    const bool isPulsed = url == std::string(kPulsedUrl);
    QTreeWidgetItem* folder = TopNode(form.tvBookmarks, "Lasers");
    ASSERT_NE(folder, nullptr);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < folder->childCount(); ++i)
      if (folder->child(i)->text(0).contains("Pulsed") == isPulsed) node = folder->child(i);
    ASSERT_NO_FATAL_FAILURE(ClickNode(form.tvBookmarks, node));
    ASSERT_EQ(form.CurrentView()->GetSelectedUrl(), url);
    menu = RightClick(form.tvBookmarks, Commands().menuBookmarks);
    ASSERT_NO_FATAL_FAILURE(ClickSubItem(menu, Commands().miBookmarksAddToTour->menu(), "Patents"));
    const size_t count = isPulsed ? 2 : 1;
    ASSERT_TRUE(RunUntil([&] { return Tour("Patents") && Tour("Patents")->Sites.size() == count; }));
  }
  ASSERT_TRUE(Other.Sync());
  EXPECT_EQ(ServerEntries("Patents"), (TEntries{laser, pulsed}));

  // "Shift Down" on the first entry: the order turns.
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabTours));
  QTreeWidgetItem* patents = TopNode(form.tvTours, "Patents");
  ASSERT_NE(patents, nullptr);
  ASSERT_TRUE(RunUntil([&] { return patents->childCount() == 2; }));
  ASSERT_NO_FATAL_FAILURE(ClickNode(form.tvTours, patents->child(0)));
  menu = RightClick(form.tvTours, Tours().menuTours);
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Tours().miToursShiftDown));
  ASSERT_TRUE(RunUntil([&] { return ServerEntries("Patents") == TEntries{pulsed, laser}; }))
      << "Shift Down moves the entry one down on the server";

  // The down-trail button walks the tour: its entries open in the tour's
  // order (hub 174), then the end is told. The server's order is not yet
  // the window's: the move arrives on its own, and stepping before it came
  // would walk the old order (or a tree re-placing the node under the walk).
  ASSERT_TRUE(RunUntil([&] {
    patents = TopNode(form.tvTours, "Patents");
    return patents && patents->childCount() == 2 && TourEntries("Patents") == TEntries{pulsed, laser} &&
           patents->child(0)->text(0).contains("Pulsed");
  })) << "the window's tour follows the move";
  ASSERT_EQ(OpenBox(), nullptr) << "no box of an earlier step is left";
  ASSERT_NO_FATAL_FAILURE(ClickNode(form.tvTours, patents));
  Opened.clear();
  const int ends = ListEnds;
  for (const char* url : {kPulsedUrl, kLaserUrl}) {
    SCOPED_TRACE(url);
    const size_t opened = Opened.size();
    Click(Bar().TrailButton(1));
    ASSERT_TRUE(RunUntil([&] { return Opened.size() == opened + 1; }));
    EXPECT_EQ(Opened.back(), url);
  }
  Click(Bar().TrailButton(1));
  ASSERT_TRUE(RunUntil([&] { return ListEnds == ends + 1 && OpenBox() != nullptr; })) << "the end of the tour";
  EXPECT_EQ(Window->LastShownBox().Text, "You have reached the end of tour 'Patents'");
  EXPECT_EQ(Opened.size(), 2u) << "nothing opens at the end";
  OpenBox()->close();
  ASSERT_TRUE(RunUntil([&] { return OpenBox() == nullptr; }));

  // An entry dragged onto a second tour and moved there arrives once.
  ASSERT_NO_FATAL_FAILURE(AddTour("Suppliers"));
  ASSERT_TRUE(RunUntil([&] {
    patents = TopNode(form.tvTours, "Patents");
    return patents && patents->childCount() == 2 && TopNode(form.tvTours, "Suppliers");
  }));
  form.tvTours->scrollToItem(patents->child(0));
  const QPoint start = form.tvTours->visualItemRect(patents->child(0)).center();
  const QPoint target = form.tvTours->visualItemRect(TopNode(form.tvTours, "Suppliers")).center();
  DragOnTours(start, target);
  ASSERT_TRUE(RunUntil([&] { return Tours().menuTourMoveCopy->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(ClickItem(Tours().menuTourMoveCopy, Tours().miDragSiteMove));
  ASSERT_TRUE(RunUntil([&] { return ServerEntries("Patents") == TEntries{laser}; }));
  ASSERT_TRUE(Other.Sync() && Ann.Sync());
  EXPECT_EQ(ServerEntries("Suppliers"), TEntries{pulsed}) << "the moved entry arrives once";
  EXPECT_EQ(ServerEntries("Patents"), TEntries{laser});
}

// Ann's bookmark and rename arrive in the window; her author lock holds
// against admin's Delete and against cvclient as admin.
TEST_F(HistoryWalk, AnnsChangesArriveAndHerAuthorLockHolds) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenAnnsSurvey());
  THistoryForm& form = *History();
  ASSERT_NO_FATAL_FAILURE(BookmarkVisit("Lasers", "Lasers"));
  ASSERT_TRUE(RunUntil([&] { return BookmarkId(kLaserUrl) > 0; }));
  ASSERT_NO_FATAL_FAILURE(ClickHistoryTab(THistoryForm::tabContents));

  // Ann bookmarks the pulsed page in "Lasers": the folder shows two.
  Ann.Api.OpenProject(Project, 0x02);
  Ann.Api.BookmarkProps(Project, RecordText(testsupport::BookmarkOf(kAnnsUrl, "Ann's pulses")), "Lasers", {});
  ASSERT_TRUE(Ann.Sync());
  ASSERT_TRUE(RunUntil([&] {
    QTreeWidgetItem* folder = TopNode(form.tvBookmarks, "Lasers");
    return folder && folder->childCount() == 2 && Node(form.tvBookmarks, "Ann's pulses");
  })) << "ann's bookmark under Lasers";

  // She renames "Lasers": the folder follows.
  int32_t category = 0;
  for (int i = 0; i < Lists().Categories->Count(); ++i)
    if (Lists().Categories->GetItem(i)->Name == "Lasers") category = Lists().Categories->GetItem(i)->Id;
  ASSERT_GT(category, 0);
  historylive::TResearcher ann{Ann, Project};
  ASSERT_TRUE(ann.RenamesCategory(category, "Laser sources"));
  ASSERT_TRUE(RunUntil([&] {
    QTreeWidgetItem* folder = TopNode(form.tvBookmarks, "Laser sources");
    return folder && folder->childCount() == 2;
  })) << "the renamed folder";

  // She locks the project.
  TEnumProject locked;
  locked.Assign(*Lists().Project);
  locked.Flags |= pfAuthorLock;
  Ann.Api.ProjectUpdate(Project, RecordText(locked));
  ASSERT_TRUE(Ann.Sync());
  ASSERT_TRUE(RunUntil([&] { return (Lists().Project->Flags & pfAuthorLock) != 0; }));
  const int32_t hers = BookmarkId(kAnnsUrl);
  ASSERT_GT(hers, 0);

  // Admin's Delete on her bookmark: the lock's text, and nothing goes out.
  ASSERT_NO_FATAL_FAILURE(ClickNode(form.tvBookmarks, Node(form.tvBookmarks, "Ann's pulses")));
  // No question is asked (a scripted answer would record it).
  std::vector<std::string> questions;
  AnswerNextModal([&questions](QDialog& box) {
    questions.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return int(QMessageBox::No);
  });
  QTest::keyClick(form.tvBookmarks, Qt::Key_Delete);
  const std::string lockText = "Project is author locked - only the creator of this bookmark can delete it";
  EXPECT_TRUE(RunUntil([&] { return Window->LastShownBox().Text == lockText; })) << Window->LastShownBox().Text;
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  EXPECT_TRUE(questions.empty()) << questions.front();
  ClearModalAnswers();
  ASSERT_TRUE(Other.Sync() && Ann.Sync());
  EXPECT_GT(BookmarkId(kAnnsUrl), 0);

  // cvclient as admin asks the server straight: it keeps the bookmark.
  servertest::TClientProcess client(testsupport::NewTempFolder("history-walk-cvclient"));
  ASSERT_TRUE(client.Start(Address()));
  client.Send("Logon admin secret \"\"");
  ASSERT_TRUE(client.WaitCode(0x8008, kLoggedOnWaitMs)) << client.Transcript();
  client.Send("OpenProject " + std::to_string(Project) + " 2");
  client.Send("BookmarkDeletePend " + std::to_string(Project) + " " + std::to_string(hers) + " 1");
  ASSERT_TRUE(client.WaitMsg([](const servertest::TClientMsg& m) {
    return (m.Code & 0xFF) == chError || (m.Code & 0xFF00) == 0x0B00;
  }, kLoggedOnWaitMs)) << "the refusal; " << client.Transcript();
  EXPECT_TRUE(client.Quit());
  ASSERT_TRUE(Other.Sync() && Ann.Sync());
  const TEnumBookmark* kept = nullptr;
  for (const auto& bookmark : Lists().Bookmarks->Items())
    if (bookmark->Id == hers) kept = bookmark.get();
  ASSERT_NE(kept, nullptr) << "the server keeps ann's bookmark";
  EXPECT_EQ(kept->Status & kBookmarkMarked, 0) << "not even marked for deletion";
  EXPECT_NE(Node(form.tvBookmarks, "Ann's pulses"), nullptr);
}

// Closing the project stores the window's settings; reopened, they come back.
TEST_F(HistoryWalk, ReopeningTheProjectRestoresTabModesFontAndFilter) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenAnnsSurvey());
  QMenu* menu = PopTabMenu(THistoryForm::tabNavTrail);
  ASSERT_TRUE(menu->isVisible());
  ASSERT_NO_FATAL_FAILURE(ClickItem(menu, Commands().miHistoryViewBySite));
  menu = PopTabMenu(THistoryForm::tabNavTrail);
  ASSERT_NO_FATAL_FAILURE(ClickSubItem(menu, Commands().miHistoryFonts, "&Large"));
  menu = PopTabMenu(THistoryForm::tabNavTrail);
  ASSERT_NO_FATAL_FAILURE(ClickSubItem(menu, Commands().miHistoryViewUsers, "The Administrator"));
  IHistoryProxy* trail = History()->CurrentView();
  ASSERT_NE(trail, nullptr);
  const int32_t mode = trail->GetViewMode();
  ASSERT_EQ(trail->GetFontSize(), 2);
  ASSERT_TRUE(trail->GetUserFilterOn());
  const std::vector<std::string> filter = trail->GetUserFilter();

  ASSERT_TRUE(CloseProject());
  Session().SetProject(Project);
  ASSERT_TRUE(RunUntil([&] { return History() && History()->TabIndex() == THistoryForm::tabNavTrail; }))
      << (History() ? History()->TabIndex() : -1);
  ASSERT_TRUE(ClickRoamrecorder());
  trail = History()->CurrentView();
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->GetViewMode(), mode);
  EXPECT_EQ(trail->GetFontSize(), 2);
  EXPECT_TRUE(trail->GetUserFilterOn());
  EXPECT_EQ(trail->GetUserFilter(), filter);
}

}  // namespace
