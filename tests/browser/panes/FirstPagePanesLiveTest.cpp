// The project panes on the first page of the whole window: the Scrapbook
// pane on the user's Scrapbook, the view flags and column layouts through
// the user's GUI record at the server, the panes a project limit question
// leads to, a category's first resource, and the find over the pane showing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "../LoggedOnWindowTest.h"
#include "RecordingPaneOperations.h"
#include "browser/panes/PaneMenus.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/chrome/BannerArea.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowPanes.h"
#include "ui/forms/FColumnEditor.h"
#include <QListWidget>
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumResources.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FindDialog.h"

namespace {

// Drives the first page's panes in a shown window that is logged on to a live server. Each test
// starts with OpenWithProject, which swaps in recording operations, lets a second client create a
// project with two bookmarks, and returns once the bookmarks pane holds both. Commands then go
// through real mouse clicks, mostly by way of ChooseFromPaneMenu, and the checks read the panes,
// the client's GUI record and Ops.Calls. The helpers assert inside void methods, so callers wrap
// them in ASSERT_NO_FATAL_FAILURE to stop the test when a helper fails.
TEnumBookmark FirstPageBookmark(const std::string& url, const std::string& description) {
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = description;
  bookmark.CategoryId = 1;
  return bookmark;
}

// Counts the columns marked visible, not all columns, so hiding one lowers the result by one while
// Count() stays the same.
int ShownColumns(const TColumnListProps& columns) {
  int shown = 0;
  for (int i = 0; i < columns.Count(); ++i) shown += columns.Items(i)->Visible ? 1 : 0;
  return shown;
}

class FirstPagePanesLive : public TLoggedOnWindowTest {
 protected:
  FirstPagePanesLive() : TLoggedOnWindowTest("first-page-panes") {}

  TPaneMenus& Menus() { return *Session().PaneMenus(); }
  TProjectPanes& Panes() { return Session().Projects()->Panes; }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TFirstPage& Page() { return Frame().FirstPage(); }

  // The window with the recording operations, and another client's project
  // of two bookmarks opened in it.
  void OpenWithProject() {
    OpenLoggedOnWindow();
    // A fatal assertion only leaves the function it is in, so without this check a failed logon
    // would go on to use Window.
    if (HasFatalFailure()) return;
    Window->resize(1000, 700);
    Window->show();
    // From here on a chosen delete command ends up as a line of text in Ops.Calls, which the tests
    // compare.
    Menus().SetOperations(&Ops);
    // The project is made by a separate client, so what the window shows of it must have come
    // through the server.
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Other.NewProject("Optics");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(Other.AddBookmarks(Project, {FirstPageBookmark("http://127.0.0.1/lens", "lens design"),
                                             FirstPageBookmark("http://127.0.0.1/prism", "prism notes")}));
    ASSERT_TRUE(OpenProject(Project));
    // Both conditions matter: the tests take the first row or expect exactly two, so a pane that
    // is still filling would make them fail at random.
    ASSERT_TRUE(RunUntil([&] { return Panes().Filled() && Panes().RowCount(TCountedPane::ProjectBookmarks) == 2; }));
  }
  // The menu item chosen from the pane's menu opened by a right click on
  // its first row (the pane shown on the first page first).
  void ChooseFromPaneMenu(TPaneKind pane, const std::vector<std::string>& path) {
    // The pane has to be showing before its row is measured and clicked, since the click position
    // comes from the view's own layout.
    Frame().ActivateTab(Frame().FirstPageTab());
    Frame().ShowCorehallSection(pane);
    TReportView* view = PaneAdapter(Panes(), pane)->View();
    const std::vector<const void*> rows = PaneAdapter(Panes(), pane)->Model().Enumerate();
    ASSERT_FALSE(rows.empty());
    // The row is brought up before visualRect is read, because that rectangle is in viewport
    // coordinates and changes with scrolling.
    view->ShowRecord(rows.front());
    const QPoint at = view->visualRect(view->ReportModel()->IndexOf(rows.front())).center();
    QMenu* menu = Menus().Menu(pane);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    // The event is sent only if the click has not opened the menu already, so a platform that
    // opens it by itself does not get a second request.
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
      QApplication::sendEvent(view->viewport(), &event);
    }
    // Walks the path one menu level at a time: wait for the menu, click the item, go on with its
    // submenu. An item without a submenu gives null, so only the last name in a path may be such
    // an item.
    for (const std::string& name : path) {
      ASSERT_TRUE(ProcessMessagesUntil([menu] { return menu->isVisible(); }, 10000)) << name;
      QAction* item = Menus().Item(name);
      ASSERT_TRUE(item && item->isEnabled() && item->isVisible()) << name;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
      menu = item->menu();
    }
    ProcessMessages();
  }

  TRecordingPaneOperations Ops;
  testsupport::TLiveClient Other;
  // Zero until OpenWithProject has created the project; valid ids are above zero.
  int32_t Project = 0;
};

}  // namespace

TEST_F(FirstPagePanesLive, TheScrapbookPaneShowsTheUsersScrapbookLive) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(scrapbook, 0) << "the user has a Scrapbook project";
  EXPECT_EQ(Window->Chrome()->ScrapbookProjectId(), scrapbook);
  EXPECT_EQ(Panes().Scrapbook().RatingMode(), kRatingUserRelevance) << "the bookmark panes rate by user relevance";
  // The Scrapbook belongs to the user and may already hold bookmarks, so the expected numbers are
  // counted from this one. With 2 rows before, the pane must reach 3 and the caption must read "My
  // Scrapbook [3]".
  const int before = Panes().RowCount(TCountedPane::Scrapbook);
  ASSERT_TRUE(Other.AddBookmarks(scrapbook, {FirstPageBookmark("http://127.0.0.1/kept", "kept for later")}));
  ASSERT_TRUE(RunUntil([&] { return Panes().RowCount(TCountedPane::Scrapbook) == before + 1; }))
      << "another client's Scrapbook bookmark arrives live";
  const std::string label = "My Scrapbook [" + std::to_string(before + 1) + "]";
  EXPECT_TRUE(RunUntil([&] { return Page().SectionCaption(kSectionScrapbook).toStdString() == label; }))
      << Page().SectionCaption(kSectionScrapbook).toStdString();

  // The to-do list follows the section showing.
  Frame().ActivateTab(Frame().FirstPageTab());
  Frame().ShowCorehallSection(kSectionScrapbook);
  EXPECT_EQ(Window->Chrome()->ToDoListProjectId(), scrapbook);
  Frame().ShowCorehallSection(kSectionBookmarks);
  EXPECT_EQ(Window->Chrome()->ToDoListProjectId(), Project);

  // Its "&Delete..." deletes in the Scrapbook's project.
  ASSERT_NO_FATAL_FAILURE(ChooseFromPaneMenu(pkScrapbook, {"miTempBookmarksDelete"}));
  ASSERT_EQ(Ops.Calls.size(), 1u);
  // With a start position of 0, rfind can match only at the beginning, so the result is 0 exactly
  // when the call starts with this text. The space after the id keeps project 7 from matching 70;
  // the rest of the call is not compared.
  EXPECT_EQ(Ops.Calls[0].rfind("DeleteScrapbookBookmarks " + std::to_string(scrapbook) + " ", 0), 0u) << Ops.Calls[0];
}

TEST_F(FirstPagePanesLive, ViewFlagsAndColumnsComeBackWithTheGuiRecord) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  ASSERT_NO_FATAL_FAILURE(ChooseFromPaneMenu(
      pkBookmarks, {"miProjectBookmarksDisplayModes", "miProjectBookmarksRatingMode", "miProjectBookmarksRatingMatches"}));
  ASSERT_NO_FATAL_FAILURE(ChooseFromPaneMenu(
      pkBookmarks, {"miProjectBookmarksDisplayModes", "miProjectBookmarksUserMode", "miProjectBookmarksUserLastUser"}));
  ASSERT_EQ(Panes().Bookmarks().RatingMode(), 2);
  // One column fewer, ticked off in the column dialog, stored in the bookmarks' slot.
  const int shownBefore = ShownColumns(Panes().Bookmarks().Columns);
  // The answer is set up before the menu click, because the dialog runs while that click is being
  // handled. With another dialog or fewer than two columns it rejects, and the column count
  // checked afterwards shows the failure.
  AnswerNextModal([](QDialog& dialog) {
    auto* editor = dynamic_cast<TColumnEditorForm*>(&dialog);
    if (!editor || editor->cbColumns->count() < 2) return static_cast<int>(QDialog::Rejected);
    editor->cbColumns->item(1)->setCheckState(Qt::Unchecked);
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseFromPaneMenu(pkBookmarks, {"miProjectBookmarksDisplayModes", "miProjectBookmarksChooseColumns"}));
  ASSERT_EQ(ShownColumns(Panes().Bookmarks().Columns), shownBefore - 1);
  // The column text is in the record as soon as the dialog is accepted. It is kept here to compare
  // with what the server returns later.
  const std::string storedColumns = Window->Client()->GUIConfig.GetText(0);
  ASSERT_FALSE(storedColumns.empty());

  // Leaving the project for another stores the flags and sends the record.
  const int32_t second = Other.NewProject("Filters");
  ASSERT_GT(second, 0);
  ASSERT_TRUE(OpenProject(second));
  EXPECT_EQ(Window->Client()->GUIConfig.GetViewFlag(0), 2) << "the bookmarks' rating mode";
  EXPECT_EQ(Window->Client()->GUIConfig.GetViewFlag(4), 1) << "the bookmarks' user mode";
  // The panes and the client's record are both reset, so the values seen after reopening can't be
  // leftovers in memory and must come from the server.
  Panes().Bookmarks().SetRatingMode(0);
  Panes().Bookmarks().SetUserMode(0);
  Panes().Bookmarks().ResetColumns();
  Window->Client()->GUIConfig = TUserGUI();

  // Opening it again brings the stored record from the server, and the panes take it.
  ASSERT_TRUE(OpenProject(Project));
  // Only the first value is waited for; the others are read directly once the rating mode has
  // changed.
  EXPECT_TRUE(RunUntil([&] { return Panes().Bookmarks().RatingMode() == 2; })) << "flag 0 applied";
  EXPECT_EQ(Panes().Bookmarks().UserMode(), 1) << "flag 4 applied";
  EXPECT_EQ(Window->Client()->GUIConfig.GetText(0), storedColumns);
  EXPECT_EQ(ShownColumns(Panes().Bookmarks().Columns), shownBefore - 1) << "text 0 applied";
}

TEST_F(FirstPagePanesLive, ALimitQuestionLeadsToThePaneWhoseOldEntriesMayGo) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Window->Client()->ServerInfo.Build = 20;
  // Each case gives the error raised, the section that must show after Yes, whether that is its
  // link summary page, and the one operation that must be called.
  const struct {
    int32_t Code;
    int Section;
    bool LinkSummary;
    const char* Call;
  } cases[] = {{2202, kSectionHistory, false, "DeleteOldUrls"}, {2257, kSectionResearch, true, "DeleteOldBookmarks"}};
  for (const auto& c : cases) {
    Ops.Calls.clear();
    // Neither case expects the snippets section, so starting there proves that the answer moved
    // the page.
    Frame().ShowCorehallSection(kSectionSnippets);
    DoError(static_cast<uint16_t>(c.Code), 0, "The project is full");
    // DoError returns with the question still open, so the box is fetched and its button clicked
    // here instead of an answer being set up beforehand.
    QMessageBox* question = Window->LastBoxWidget();
    ASSERT_NE(question, nullptr) << c.Code;
    QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
    ProcessMessages();
    EXPECT_EQ(Page().Section(), c.Section) << c.Code;
    EXPECT_EQ(Page().ShowingLinkSummary(), c.LinkSummary) << c.Code;
    EXPECT_EQ(Ops.Calls, std::vector<std::string>{c.Call}) << c.Code;
  }
}

TEST_F(FirstPagePanesLive, FindGoesOverThePaneShowing) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Frame().ActivateTab(Frame().FirstPageTab());
  Frame().ShowCorehallSection(kSectionBookmarks);
  // "Find..." on the first page: the dialog's find goes to the bookmarks' helper.
  ASSERT_TRUE(ChooseFromMenuBar("miEdit", "miEditFind"));
  ProcessMessages();
  auto* find = Window->findChild<TFindDialog*>();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  find->editFind->setText("prism");
  QTest::mouseClick(find->btnFindNext, Qt::LeftButton);
  ProcessMessages();
  // Only the second bookmark contains "prism", so the selected record shows that the search
  // reached this pane and moved its selection.
  const auto* current = static_cast<const TEnumBookmark*>(Panes().Bookmarks().GetSelectedRecord());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Description, "prism notes");
  // The research section finds only on its link summary page.
  Frame().ShowCorehallSection(kSectionResearch);
  Page().ResearchTabs().setCurrentIndex(0);
  // The helper is looked up from what is showing, so the same section gives null on its first tab
  // and the link summary's own helper after the switch.
  EXPECT_EQ(PaneFindHelper(*Window), nullptr);
  Page().ShowLinkSummary();
  EXPECT_EQ(PaneFindHelper(*Window), &Panes().LinkSummary().FindHelper);
}

TEST_F(FirstPagePanesLive, ARowClickShowsItsBookmarksComments) {
  ASSERT_NO_FATAL_FAILURE(OpenWithProject());
  Frame().ActivateTab(Frame().FirstPageTab());
  Frame().ShowCorehallSection(kSectionBookmarks);
  ProcessMessages();
  TBannerArea& banner = Window->Chrome()->Banner();
  TReportView* view = Panes().Bookmarks().View();
  const std::vector<const void*> rows = Panes().Bookmarks().Model().Enumerate();
  ASSERT_EQ(rows.size(), 2u);
  // Both rows are clicked in turn, so the second click must replace the address that the first one
  // left in the banner.
  for (const void* rec : rows) {
    view->ShowRecord(rec);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->ReportModel()->IndexOf(rec)).center());
    ProcessMessages();
    EXPECT_EQ(banner.CommentsUrl(), static_cast<const TEnumBookmark*>(rec)->Url) << "the clicked row's comments";
  }
}
