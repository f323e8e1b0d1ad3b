// The controls of the assembled main window that act on the open project,
// logged on against its own server: without a project they take no input
// (clicks on them do nothing) and they come back when a project opens; the
// first page's buttons above its sections edit the open project's and the
// Scrapbook's properties and start a project search.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <string>

#include "FakeBrowserEngine.h"
#include "analysis/FFind.h"
#include "LoggedOnWindowTest.h"
#include "browser/chrome/FControlBar.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/ExplorerBar.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowChrome.h"
#include "core/records/EnumFolders.h"
#include "snippets/SnippetBox.h"
#include "ui/controls/CPanelBar.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FProjectProps.h"
#include "workspace/FProjects.h"

namespace {

constexpr const char* kPage = "http://127.0.0.1:9/page.html";

class ProjectControlsLive : public TLoggedOnWindowTest {
 protected:
  ProjectControlsLive() : TLoggedOnWindowTest("project-controls") { Engine = &FakeEngine; }
  void TearDown() override {
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TFirstPage& First() { return Frame().FirstPage(); }
  TEzRgnBtn& ToolbarButton(TViewerToolbar::TButton which) { return Frame().Toolbar().Button(which); }
  QWidget* Pages() { return First().findChild<QStackedWidget*>("pagesextra"); }
  void ClickSection(int section) {
    auto* lookOut = First().findChild<QListWidget*>("obExtras");
    ASSERT_NE(lookOut, nullptr);
    QTest::mouseClick(lookOut->viewport(), Qt::LeftButton, {},
                      lookOut->visualItemRect(lookOut->item(section - 1)).center());
    ASSERT_EQ(First().Section(), section);
  }
  // A click on the first page's button: the title of the dialog it opened
  // (within the click: a dialog runs its own loop) and, for the properties
  // dialog, the name of the project it shows (the dialog is cancelled);
  // empty when none opened.
  std::string ClickForDialog(QAbstractButton& button, std::string* projectName = nullptr) {
    std::string title;
    AnswerNextModal([&](QDialog& dialog) {
      title = dialog.windowTitle().toStdString();
      if (auto* form = dynamic_cast<TProjectPropertiesForm*>(&dialog); form && projectName) {
        ProcessMessagesUntil([&] { return !form->editProjectName->text().isEmpty(); }, kLoggedOnWaitMs);
        *projectName = form->editProjectName->text().toStdString();
      }
      return int(QDialog::Rejected);
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    ClearModalAnswers();
    return title;
  }
  std::string FolderName(int32_t id) {
    const TEnumFolder* folder = Window->Client()->Folders.FindById(id);
    return folder ? folder->Name : std::string();
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

// Without a project the project's controls are greyed and a click on them
// does nothing; once a project opens they are enabled and work again.
TEST_F(ProjectControlsLive, WithoutAProjectItsControlsAreOffAndComeBackWithOne) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_GT(Window->CurrentProjectId(), 0);
  ASSERT_TRUE(CloseProject());
  ASSERT_NE(Pages(), nullptr);

  struct TControl {
    const char* name;
    QWidget* widget;
  };
  TControlBarFrame& bar = Window->Chrome()->ControlBar();
  const TControl controls[] = {
      {"Explorer-bar button", &ToolbarButton(TViewerToolbar::btnExBar)},
      {"Back button", &ToolbarButton(TViewerToolbar::btnBack)},
      {"Go button", &ToolbarButton(TViewerToolbar::btnGo)},
      {"Keywords button", &ToolbarButton(TViewerToolbar::btnKeyWords)},
      {"project-search button", &ToolbarButton(TViewerToolbar::btnProjectSearch)},
      {"snippet box", Window->SnippetBox()},
      {"first page's Project Properties", &First().ProjectPropertiesButton()},
      {"first page's section pages", Pages()},
      {"control bar's project title", bar.ProjectTitle()},
  };
  for (const TControl& c : controls) {
    ASSERT_NE(c.widget, nullptr) << c.name;
    EXPECT_FALSE(c.widget->isEnabled()) << c.name;
  }
  EXPECT_EQ(ToolbarButton(TViewerToolbar::btnKeyWords).FaceIndex(), TViewerToolbar::kKeywordDisabledFace)
      << "the greyed face";

  // Clicks reach none of them: no keyword window, no snippet tab, no dialog.
  TEzRgnBtn& keywords = ToolbarButton(TViewerToolbar::btnKeyWords);
  QTest::mouseClick(&keywords, Qt::LeftButton, {}, keywords.rect().center());
  QTest::mouseClick(Window->SnippetBox(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(ClickForDialog(First().ProjectPropertiesButton()), "");
  EXPECT_TRUE(SyncWindow());
  EXPECT_FALSE(Window->KeywordWindow().Form() && Window->KeywordWindow().Form()->isVisible());
  EXPECT_EQ(Frame().SnippetTab, nullptr);

  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = other.NewProject("Controls");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  for (const TControl& c : controls) EXPECT_TRUE(c.widget->isEnabled()) << c.name;
  EXPECT_NE(ToolbarButton(TViewerToolbar::btnKeyWords).FaceIndex(), TViewerToolbar::kKeywordDisabledFace);
  QTest::mouseClick(&keywords, Qt::LeftButton, {}, keywords.rect().center());
  EXPECT_TRUE(RunUntil([&] { return Window->KeywordWindow().Form() && Window->KeywordWindow().Form()->isVisible(); }));
}

// The Explorer bar takes no input while no project is open: its toolbar
// button does not bring it up beside a page, and the bar built all the
// same ignores a click on its tabs. With a project open both answer clicks.
TEST_F(ProjectControlsLive, TheExplorerBarTakesNoInputWithoutAProject) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(CloseProject());
  FakeEngine.AddPage(kPage, TFakeFrame{});
  ASSERT_NE(Frame().GoUrl(kPage, kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() && Frame().CurrentBrowserTab()->URL() == kPage; }));

  TEzRgnBtn& button = ToolbarButton(TViewerToolbar::btnExBar);
  ASSERT_TRUE(button.isVisible());
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  EXPECT_TRUE(SyncWindow());
  EXPECT_FALSE(Frame().ExplorerBarVisible());
  EXPECT_FALSE(button.Down());

  Frame().ShowExplorerBar(true);
  ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible(); }));
  TPanelBar& panel = Frame().Documents()->Bar()->Panel();
  EXPECT_FALSE(panel.isEnabled());
  const int shown = panel.ActiveTabIndex();
  const int other = shown == TExplorerBar::tabScrapbook ? TExplorerBar::tabProject : TExplorerBar::tabScrapbook;
  QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.TabRects().at(other).center());
  EXPECT_TRUE(SyncWindow());
  EXPECT_EQ(panel.ActiveTabIndex(), shown);

  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = admin.NewProject("Explorer");
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return Frame().CurrentBrowserTab() != nullptr; }));
  if (!Frame().ExplorerBarVisible()) QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  ASSERT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible(); }));
  TPanelBar& bar = Frame().Documents()->Bar()->Panel();
  EXPECT_TRUE(bar.isEnabled());
  QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.TabRects().at(TExplorerBar::tabScrapbook).center());
  EXPECT_TRUE(RunUntil([&] { return bar.ActiveTabIndex() == TExplorerBar::tabScrapbook; }));
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  EXPECT_TRUE(RunUntil([&] { return !Frame().ExplorerBarVisible(); }));
}

// "Project Properties" stands over every section but the Scrapbook's and
// edits the open project, as the control bar's project title does; the
// Scrapbook's "Properties" stands over its own section and edits the
// user's Scrapbook project; "DataSearch" opens the Project Manager with its
// search dialog.
TEST_F(ProjectControlsLive, TheFirstPagesButtonsEditPropertiesAndSearch) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(Frame().ActivateTab(Frame().FirstPageTab()));
  const int32_t project = Window->CurrentProjectId();
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(project, 0);
  ASSERT_GT(scrapbook, 0);
  ASSERT_NE(project, scrapbook);

  QPushButton& projectProperties = First().ProjectPropertiesButton();
  QPushButton& scrapbookProperties = First().ScrapbookPropertiesButton();
  for (int section = kSectionResearch; section <= kSectionScrapbook; ++section) {
    ASSERT_NO_FATAL_FAILURE(ClickSection(section));
    const bool onScrapbook = section == kSectionScrapbook;
    EXPECT_EQ(projectProperties.isVisible(), !onScrapbook) << section;
    EXPECT_EQ(scrapbookProperties.isVisible(), onScrapbook) << section;
    EXPECT_TRUE(First().DataSearchButton().isVisible()) << section;
  }

  std::string shown;
  EXPECT_EQ(ClickForDialog(scrapbookProperties, &shown), "Project Properties");
  EXPECT_EQ(shown, FolderName(scrapbook));
  ASSERT_NO_FATAL_FAILURE(ClickSection(kSectionBookmarks));
  shown.clear();
  EXPECT_EQ(ClickForDialog(projectProperties, &shown), "Project Properties");
  EXPECT_EQ(shown, FolderName(project));

  // The control bar's project title edits the open project too; the
  // Project Manager stays closed.
  shown.clear();
  EXPECT_EQ(ClickForDialog(*Window->Chrome()->ControlBar().ProjectTitle(), &shown), "Project Properties");
  EXPECT_EQ(shown, FolderName(project));
  EXPECT_EQ(Window->ProjectsWindow().Form(), nullptr);

  // The picture before the project's title opens the Project Manager.
  QTest::mouseClick(Window->Chrome()->ControlBar().ProjectHotspot(), Qt::LeftButton);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Window->ProjectsWindow().Form() != nullptr; }, kLoggedOnWaitMs));
  EXPECT_TRUE(Window->ProjectsWindow().Form()->isVisible());
  Window->ProjectsWindow().Form()->close();

  EXPECT_NE(ClickForDialog(First().DataSearchButton()), "") << "the search dialog";
  TProjectsForm* manager = Window->ProjectsWindow().Form();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->isVisible());
}

}  // namespace
