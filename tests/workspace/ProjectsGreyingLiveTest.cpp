// The projects window's commands whose work another part of the program
// does (export, the link check, viewing and saving a resource) stay greyed
// while their service is missing, and work once it is there: checked on
// the real buttons and by popping the real menus. The search is there with
// the program's own services.
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "ProjectsCommandsFixture.h"
#include "ui/forms/SeamRecorder.h"

namespace projectscommands {
namespace {

struct TGreyCase {
  const char* Name;
  bool Placeholders;  // the program's placeholders, else the scripted services
  bool Offered;       // what the scripted services say
  bool Enabled;       // the commands' state expected
};

class ProjectsGreying : public ProjectsCommandsLive, public testing::WithParamInterface<TGreyCase> {
 protected:
  void TearDown() override {
    seam::SetSeamRecorder({});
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
};

TEST_P(ProjectsGreying, CommandsFollowWhetherTheirServiceIsThere) {
  const TGreyCase& c = GetParam();
  Services.Offered = c.Offered;
  SetProjectsServices(c.Placeholders ? nullptr : &Services);
  std::vector<std::string> reached;
  seam::SetSeamRecorder([&reached](const std::string& name) { reached.push_back(name); });
  OpenWindow("admin", "secret", Data().Optics);

  ClickNode(Data().Optics);
  EXPECT_TRUE(Form->btnOpen->isEnabled()) << "the window's own command is never greyed by a service";
  EXPECT_EQ(Form->btnVerify->isEnabled(), c.Enabled);
  EXPECT_TRUE(Form->btnAdd->isEnabled());
  // The search and export dialogs are the program's own: there unless
  // services say otherwise.
  EXPECT_EQ(Form->btnSearch->isEnabled(), c.Placeholders || c.Offered);
  EXPECT_EQ(Form->btnSend->isEnabled(), c.Placeholders || c.Offered);
  // A click on a greyed button reaches nothing.
  if (!c.Enabled) QTest::mouseClick(Form->btnVerify, Qt::LeftButton);
  if (!Form->btnSend->isEnabled()) QTest::mouseClick(Form->btnSend, Qt::LeftButton);
  if (c.Placeholders) {
    // The program's export dialog for the project; Cancel exports nothing.
    std::string shown;
    AnswerNextModal([&shown](QDialog& dialog) {
      shown = dialog.windowTitle().toStdString();
      return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(Form->btnSend, Qt::LeftButton);
    EXPECT_EQ(shown, "Export Project as file");
  }

  SelectRows(Form->rvOpenProject, {"Laser table"});
  EXPECT_EQ(ItemEnabled(Form->miOpenProjectsOpen), c.Enabled);
  EXPECT_EQ(ItemEnabled(Form->miOpenProjectsSaveAs), c.Enabled);
  DoubleClickCurrent(Form->rvOpenProject);
  // A snippet opens in the program's own box: never greyed.
  SelectRows(Form->rvOpenProject, {"Laser quote"});
  EXPECT_TRUE(ItemEnabled(Form->miOpenProjectsOpen));

  EXPECT_TRUE(reached.empty()) << reached.front();
  if (c.Enabled) {
    ASSERT_EQ(Services.Calls.size(), 1u);
    EXPECT_EQ(Services.Calls[0].rfind("view " + std::to_string(Data().Optics) + " Laser table 1 128", 0), 0u);
  } else {
    EXPECT_TRUE(Services.Calls.empty()) << Services.Calls.front();
  }

  // The tree's "&Project..." on a topic folder hands over to the new-project
  // wizard: the program's own, always there unless services say otherwise.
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
  EXPECT_EQ(Form->miProjectNewProject->isEnabled(), c.Placeholders || c.Offered);
  Form->menuProjectTreeview->hide();
}

const TGreyCase kGreyCases[] = {
    {"Placeholders", true, false, false},
    {"ServicesMissing", false, false, false},
    {"ServicesThere", false, true, true},
};

INSTANTIATE_TEST_SUITE_P(Services, ProjectsGreying, testing::ValuesIn(kGreyCases),
                         [](const testing::TestParamInfo<TGreyCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace projectscommands
