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
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowChrome.h"
#include "core/records/EnumFolders.h"
#include "snippets/SnippetBox.h"
#include "ui/controls/EzRgnBtn.h"
#include "workspace/FProjectProps.h"
#include "workspace/FProjects.h"

namespace {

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
  std::string ClickForDialog(QPushButton& button, std::string* projectName = nullptr) {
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

// "Project Properties" stands over every section but the Scrapbook's and
// edits the open project; the Scrapbook's "Properties" stands over its own
// section and edits the user's Scrapbook project; "DataSearch" opens the
// Project Manager with its search dialog.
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

  EXPECT_NE(ClickForDialog(First().DataSearchButton()), "") << "the search dialog";
  TProjectsForm* manager = Window->ProjectsWindow().Form();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->isVisible());
}

}  // namespace
