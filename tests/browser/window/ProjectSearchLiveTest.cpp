// The main window's project search, driven by a click on its toolbar button:
// the Project Manager opens with the search dialog, the words typed there
// find a project's page on the window's own server and a shortcut file on a
// drive, and the Manager shows both in the user's search results.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "ProjectsSearchLive.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/RegistryLists.h"
#include "core/records/EnumBookmarks.h"
#include "rpc/EnumBookmarks2.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/OwnSearchServices.h"
#include "workspace/SearchTextHistory.h"

namespace {

constexpr const char* kProjectPage = "http://127.0.0.1/beam/laser-optics";
constexpr const char* kDrivePage = "http://127.0.0.1/drive/laser-notes.html";

class ProjectSearchLive : public TProjectsSearchLive {
 protected:
  ProjectSearchLive() : TProjectsSearchLive("project-search-live") {}
  // The bookmark of the Manager's node list with the URL, once the list shows it.
  const TEnumBookmark* ShownMark(const std::string& url) {
    const TEnumBookmark* mark = nullptr;
    RunUntil([&] {
      mark = nullptr;
      if (TEnumBookmarks2* list = Manager()->NodeBookmarks())
        for (const auto& bm : list->Items())
          if (bm->Url == url) mark = bm.get();
      return mark && Manager()->rvProjects->ShowRecord(mark);
    });
    return mark;
  }
};

TEST_F(ProjectSearchLive, TheToolbarsSearchFindsProjectPagesAndDriveShortcutsThroughTheDialog) {
  OpenLoggedOnWindow([](TBrowserForm& window) {
    window.resize(1000, 700);
    window.show();
  });
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  std::vector<TEnumBookmark> pages(1);
  pages[0].Url = kProjectPage;
  pages[0].Description = "Laser optics";
  pages[0].Status = kBookmarked;
  pages[0].CategoryId = -1;
  ASSERT_TRUE(Other.AddBookmarks(Project, pages));
  ASSERT_TRUE(Own.WriteShortcut("Laser notes.url", kDrivePage));
  ASSERT_TRUE(Own.WriteShortcut("Cooking.url", "http://127.0.0.1/drive/cooking.html"));
  TEzRgnBtn& button = Window->Viewer()->Toolbar().Button(TViewerToolbar::btnProjectSearch);
  ASSERT_TRUE(button.Enabled()) << "the search dialog is there";

  AnswerNextModal([](QDialog& shown) { return ownsearch::StartSearchInDialog(shown, "laser"); });
  SetAlertBeep([] {});
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  EXPECT_EQ(ClearModalAnswers(), 0u) << "the search dialog showed";
  ASSERT_NE(Manager(), nullptr);
  EXPECT_TRUE(Manager()->isVisible());
  EXPECT_EQ(Own.MaxItems, 500);
  std::string boxText;
  AnswerNextModal([&boxText](QDialog& box) {
    boxText = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::Ok);
  });
  ASSERT_TRUE(RunUntil([&] { return !boxText.empty(); }));
  EXPECT_EQ(boxText, "Project search complete");

  // The Manager shows the results folder with both finds; the other shortcut is not there.
  const int32_t results = Window->Client()->User.SearchFolderId;
  EXPECT_EQ(Manager()->SelectedId(), results);
  EXPECT_NE(ShownMark(kProjectPage), nullptr);
  EXPECT_NE(ShownMark(kDrivePage), nullptr);
  for (const auto& bm : Manager()->NodeBookmarks()->Items()) EXPECT_EQ(bm->Url.find("cooking"), std::string::npos);

  // The words went to the user's search history on this server.
  std::vector<std::string> history;
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER,
                          SearchTextHistoryKey(Window->Client()->ServerConfig.ServerId, Window->Client()->GetUserId()),
                          history));
  EXPECT_EQ(history, std::vector<std::string>{"laser"});
}

}  // namespace
