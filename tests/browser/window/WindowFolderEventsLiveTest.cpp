// The main window follows the client's folder tree: another session renames
// the topic folder that holds the open project, and the control bar's
// project hint names the new path.
#include <gtest/gtest.h>

#include <QLabel>

#include "LoggedOnWindowTest.h"
#include "browser/chrome/FControlBar.h"
#include "browser/window/WindowChrome.h"
#include "core/records/EnumFolders.h"
#include "testsupport/LiveClient.h"
#include "workspace/FCreateFolder.h"

namespace {

class WindowFolderEventsLive : public TLoggedOnWindowTest {
 protected:
  WindowFolderEventsLive() : TLoggedOnWindowTest("window-folder-events") {}
  QString ProjectHint() { return Window->Chrome()->ControlBar().ProjectLabel()->toolTip(); }
};

TEST_F(WindowFolderEventsLive, ARenamedFolderOfTheOpenProjectShowsInItsPath) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  testsupport::TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(SendNewTopicFolder(other.Api, testsupport::kWorkFolder, "Optics", 1));
  const int32_t folder = WorkFolderNamed("Optics");
  ASSERT_GT(folder, 0);
  const int32_t project = other.NewProject("Lenses", folder);
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  ASSERT_TRUE(RunUntil([&] { return ProjectHint().contains("Work\\Optics\\Lenses"); })) << ProjectHint().toStdString();

  TEnumFolder renamed = *Window->Client()->Folders.FindById(folder);
  renamed.Name = "Photonics";
  ASSERT_TRUE(SendFolderRecord(other.Api, renamed, 2));
  ASSERT_TRUE(other.Sync());
  EXPECT_TRUE(RunUntil([&] { return ProjectHint().contains("Work\\Photonics\\Lenses"); }))
      << ProjectHint().toStdString();
}

}  // namespace
