// The projects window's commands whose work another part of the program
// does (export, viewing and saving a resource, the new-project wizard, the
// search) are there whatever the services installed, and hand their work on
// (here to services that record it); only the link check waits for the
// main window's checker. Checked on the real buttons and by popping the
// real menus.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "IdleLinkChecker.h"
#include "ProjectsCommandsFixture.h"
#include "ui/forms/SeamRecorder.h"

namespace projectscommands {
namespace {

class ProjectsGreying : public ProjectsCommandsLive {
 protected:
  void TearDown() override {
    seam::SetSeamRecorder({});
    WithdrawLinkChecker(&Checker);
    ProjectsCommandsLive::TearDown();
  }
  // Pops the open-project list's menu on its current line, reads an item, closes it.
  bool ItemEnabled(QAction* item) {
    OpenMenu(Form->rvOpenProject, Form->menuOpenProjects);
    const bool enabled = item->isVisible() && item->isEnabled();
    QTest::keyClick(Form->menuOpenProjects, Qt::Key_Escape);
    Pump([this] { return !Form->menuOpenProjects->isVisible(); });
    return enabled;
  }
  void DoubleClickCurrent(TReportView* view) {
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    Settle();
  }
  TIdleLinkChecker Checker;
};

TEST_F(ProjectsGreying, ResourceExportAndWizardCommandsAreThereAndHandTheirWorkOn) {
  SetProjectsServices(&Services);
  InstallLinkChecker(&Checker);
  std::vector<std::string> reached;
  seam::SetSeamRecorder([&reached](const std::string& name) { reached.push_back(name); });
  OpenWindow("admin", "secret", Data().Optics);

  ClickNode(Data().Optics);
  EXPECT_TRUE(Form->btnOpen->isEnabled());
  EXPECT_TRUE(Form->btnAdd->isEnabled());
  EXPECT_TRUE(Form->btnSearch->isEnabled());
  EXPECT_TRUE(Form->btnSend->isEnabled());
  EXPECT_TRUE(Form->btnVerify->isEnabled());

  // A resource opens and saves; a double click opens it read-only, its
  // copy deleted when closed.
  SelectRows(Form->rvOpenProject, {"Laser table"});
  EXPECT_TRUE(ItemEnabled(Form->miOpenProjectsOpen));
  EXPECT_TRUE(ItemEnabled(Form->miOpenProjectsSaveAs));
  DoubleClickCurrent(Form->rvOpenProject);
  ASSERT_EQ(Services.Calls.size(), 1u);
  EXPECT_EQ(Services.Calls[0].rfind("view " + std::to_string(Data().Optics) + " Laser table 1 128", 0), 0u);
  SelectRows(Form->rvOpenProject, {"Laser quote"});
  EXPECT_TRUE(ItemEnabled(Form->miOpenProjectsOpen));
  EXPECT_TRUE(reached.empty()) << reached.front();

  // The tree's "&Project..." on a topic folder hands over to the new-project wizard.
  ClickNode(Data().Folder);
  QTreeWidgetItem* folder = NodeItem(Data().Folder);
  ASSERT_NE(folder, nullptr);
  const QPoint at = Form->tvProjects->visualItemRect(folder).center();
  QTest::mouseClick(Form->tvProjects->viewport(), Qt::RightButton, {}, at);
  if (!Form->menuProjectTreeview->isVisible()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Form->tvProjects->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Form->tvProjects->viewport(), &event);
  }
  ASSERT_TRUE(Pump([&] { return Form->menuProjectTreeview->isVisible(); }));
  EXPECT_TRUE(Form->miProjectNewFolder->isEnabled());
  EXPECT_TRUE(Form->miProjectNewProject->isEnabled());
  Form->menuProjectTreeview->hide();
}

// With the program's own services the export button opens the program's
// export dialog (Cancel exports nothing); without the main window's checker
// there is nothing to check links with.
TEST_F(ProjectsGreying, TheExportButtonOpensTheProgramsExportDialogAndTheLinkCheckWaitsForAChecker) {
  SetProjectsServices(nullptr);
  OpenWindow("admin", "secret", Data().Optics);
  ClickNode(Data().Optics);
  EXPECT_FALSE(Form->btnVerify->isEnabled());
  ASSERT_TRUE(Form->btnSend->isEnabled());
  std::string shown;
  AnswerNextModal([&shown](QDialog& dialog) {
    shown = dialog.windowTitle().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  QTest::mouseClick(Form->btnSend, Qt::LeftButton);
  EXPECT_EQ(shown, "Export Project as file");
}

}  // namespace
}  // namespace projectscommands
