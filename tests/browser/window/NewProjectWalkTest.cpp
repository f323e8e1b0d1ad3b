// A user makes a project from the assembled main window, logged on as
// "admin" to the window's own server: the Project menu opened by a click on
// the bar, "New..." chosen with the arrow keys and Return; in "Create New
// Project" the new-folder button makes "Lasers", the title "Beam" is typed
// and OK clicked. The outcome is read from the server's records. "Use
// Wizard" instead starts the wizard in its create mode, and a folder the
// Project Manager hands over starts it from that folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "browser/chrome/MainMenu.h"
#include "browser/window/NewProjectCommand.h"
#include "browser/window/WindowSeams.h"
#include "core/records/EnumFolders.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FNewProject.h"
#include "workspace/FNewProjectWiz.h"
#include "ui/adapters/FolderCBProxy.h"
#include "testsupport/LiveClient.h"

namespace {

class NewProjectWalk : public TLoggedOnWindowTest {
 protected:
  NewProjectWalk() : TLoggedOnWindowTest("new-project-walk") {}

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  void ShowWindow() {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
  }

  // Opens the Project menu with a click on the bar and chooses the item
  // with the arrow keys and Return; false when it could not be reached.
  bool ChooseFromProjectMenu(const char* item) {
    QMenuBar* bar = Window->menuBar();
    QMenu* menu = Window->MainMenu().Menu("miProject");
    QAction* target = Window->MainMenu().Item(item);
    if (!menu || !target) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    std::set<QAction*> passed;
    while (menu->activeAction() != target) {
      // Greyed items are passed over: once round the menu and it is not there.
      if (menu->activeAction() && !passed.insert(menu->activeAction()).second) {
        menu->close();
        return false;
      }
      QTest::keyClick(menu, Qt::Key_Down);
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }

  static void ClickNode(QTreeWidget* tree, TFolderTVProxy& proxy, int32_t id) {
    QTreeWidgetItem* item = proxy.FindNode(id);
    ASSERT_NE(item, nullptr) << "node " << id;
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }

  TBrowserServer& Server() { return *Window->Server(); }
  // The server's child of the folder with the name (0: none).
  int32_t ServerChild(int32_t parent, const std::string& name) {
    std::lock_guard guard(Server().ServerLock());
    TEnumFolder* folder = nullptr;
    if (!Server().GetFolder(parent, folder)) return 0;
    const std::vector<int32_t> children(folder->Children.begin(), folder->Children.end());
    Server().ReleaseFolder(folder);
    for (int32_t id : children) {
      TEnumFolder* child = nullptr;
      if (!Server().GetFolder(id, child)) continue;
      const bool match = child->Name == name && !child->IsDeleted();
      Server().ReleaseFolder(child);
      if (match) return id;
    }
    return 0;
  }
  int Reached(const std::string& seam) const { return static_cast<int>(std::count(Seams.begin(), Seams.end(), seam)); }

  std::vector<std::string> Seams;
};

TEST_F(NewProjectWalk, NewFromTheProjectMenuMakesAFolderAndTheProjectInIt) {
  OpenLoggedOnWindow();
  ShowWindow();
  TBrowserClient& client = *Window->Client();
  constexpr int32_t kWork = 1;
  int32_t lasersInTree = 0, selected = 0;
  std::string pathShown;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = dynamic_cast<TNewProjectForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    EXPECT_EQ(form->parentWidget(), Window.get()) << "owned by the main window";
    ClickNode(form->tvWorkFolders, form->WorkTree(), kWork);
    AnswerNextModal([&](QDialog& inner) {
      auto& create = dynamic_cast<TCreateFolderForm&>(inner);
      pathShown = create.lblParentPath->Caption().toStdString();
      QTest::keyClicks(create.editName, "Lasers");
      QTest::mouseClick(create.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    QTest::mouseClick(form->btnNewFolder, Qt::LeftButton);
    // The new folder is selected once the server's reply comes.
    RunUntil([&] {
      const TEnumFolder* node = client.Folders.FindChildByName(kWork, "Lasers");
      lasersInTree = node ? node->Id : 0;
      return lasersInTree != 0 && form->WorkTree().GetSelectedId() == lasersInTree;
    });
    selected = form->WorkTree().GetSelectedId();
    QTest::keyClicks(form->edtTitle, "Beam");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectNew")) << "New... is there and enabled";
  EXPECT_EQ(ClearModalAnswers(), 0u) << "the dialog came";
  EXPECT_EQ(pathShown, client.Folders.GetPath(kWork));
  const int32_t lasers = ServerChild(kWork, "Lasers");
  ASSERT_GT(lasers, 0) << "the folder is on the server";
  EXPECT_EQ(lasers, lasersInTree);
  EXPECT_EQ(selected, lasers);
  int32_t beam = 0;
  ASSERT_TRUE(RunUntil([&] { return (beam = ServerChild(lasers, "Beam")) != 0; })) << "the project is on the server";
  std::lock_guard guard(Server().ServerLock());
  THeldProject project(Server(), beam);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->Kind, fkProject);
  EXPECT_EQ(project->OwnerId, client.GetUserId());
  EXPECT_EQ(project->TemplateId, 0);
  EXPECT_EQ(Reached("Command miProjectNewClick"), 0);
}

TEST_F(NewProjectWalk, UseWizardStartsTheWizardInItsCreateModeAndAFolderStartsItThere) {
  OpenLoggedOnWindow();
  ShowWindow();
  bool wizardOffered = false;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* form = dynamic_cast<TNewProjectForm*>(&dialog)) {
      wizardOffered = form->btnUseWizard->isEnabled();
      QTest::mouseClick(form->btnUseWizard, Qt::LeftButton);
    }
    return int(QDialog::Rejected);
  });
  // Posted: the wizard starts once the menu's event is done, on its first
  // creation page; cancelled, the open project stays.
  int wizardPage = 0;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog)) wizardPage = wizard->Page();
    return int(QDialog::Rejected);
  });
  const int32_t open = Window->CurrentProjectId();
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectNew"));
  EXPECT_TRUE(wizardOffered);
  EXPECT_TRUE(RunUntil([&] { return wizardPage != 0; }));
  EXPECT_EQ(wizardPage, 1);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(Window->CurrentProjectId(), open);

  // A folder from the Project Manager starts it there; folder 0 is none.
  int32_t preselected = 0;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog)) {
      wizardPage = wizard->Page();
      // A radio button takes clicks on its mark.
      QTest::mouseClick(wizard->rdo1New, Qt::LeftButton, {}, QPoint(8, wizard->rdo1New->height() / 2));
      QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
      if (wizard->TopicFolders() && wizard->TopicFolders()->GetSelected())
        preselected = wizard->TopicFolders()->GetSelected()->Id;
    }
    return int(QDialog::Rejected);
  });
  wizardPage = 0;
  const int32_t work = testsupport::kWorkFolder;
  StartNewProjectInFolder(*Window, 0);
  StartNewProjectInFolder(*Window, work);
  EXPECT_TRUE(RunUntil([&] { return wizardPage != 0; }));
  EXPECT_EQ(wizardPage, 1);
  EXPECT_EQ(preselected, work);
  // A call queued after both runs after what they posted: no second wizard.
  bool after = false;
  QMetaObject::invokeMethod(Window.get(), [&after] { after = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(RunUntil([&] { return after; }));
  EXPECT_EQ(ClearModalAnswers(), 0u);

  // "Project &Wizard..." starts it on its start page.
  wizardPage = 0;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog)) wizardPage = wizard->Page();
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectNewProject"));
  EXPECT_TRUE(RunUntil([&] { return wizardPage != 0; }));
  EXPECT_EQ(wizardPage, 6);
  EXPECT_EQ(Reached("Command miProjectNewProjectClick"), 0) << "the command is the window's own now";
}

}  // namespace
