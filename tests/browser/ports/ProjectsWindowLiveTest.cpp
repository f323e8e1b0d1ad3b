// The Project Manager in the assembled main window over its own server:
// Ctrl+O opens it, a clicked node shows the server's status of it, another
// user's bookmarks arrive unasked, a clicked row shows them escaped, Open
// switches the main window's project, and the window goes at log-off.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>

#include "ProjectsWindowLive.h"
#include "WorldMovesLive.h"
#include "WindowTestSupport.h"
#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FHtmlViewer.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "platform/Paths.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FileDialogs.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjectCategories.h"

namespace {

class ProjectsWindowLive : public TProjectsWindowLive {
 protected:
  ProjectsWindowLive() : TProjectsWindowLive("projects-window-live") {}
};

TEST_F(ProjectsWindowLive, CtrlOOpensTheManagerWhereNodesShowTheirStatus) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  EXPECT_TRUE(Window->MainMenu().Item("miProjectSelectProject")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  EXPECT_EQ(f.windowTitle().toStdString(), "Project Manager");
  EXPECT_EQ(f.parentWidget(), Window.get()) << "owned by the main window";
  // One window per logon: the command shows the same one again.
  f.hide();
  Window->Commands().Run("miProjectSelectProjectClick");
  EXPECT_EQ(Manager(), &f);
  EXPECT_TRUE(f.isVisible());

  // A node clicked: after the delay the server's status of "Beam".
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  const uint32_t request = f.StatusRequestId();
  EXPECT_NE(request, 0u);
  ASSERT_TRUE(PageShows("Project Status")) << f.ShownPage();
  EXPECT_NE(f.ShownPage().find(">Beam<"), std::string::npos);
  EXPECT_NE(f.ShownPage().find(">Author<"), std::string::npos);
  EXPECT_EQ(f.StatusRequestId(), 0u) << "the shown page ended the request";
  EXPECT_EQ(f.txtProject->Caption().toStdString(), "Work\\Beam");

  // Bob's bookmark arrives in the node list without being asked for.
  ASSERT_NO_FATAL_FAILURE(BobBookmarks("<b>x</b>", "http://127.0.0.1/beam/x"));
  const TEnumBookmark* mark = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    TEnumBookmarks2* list = f.NodeBookmarks();
    mark = nullptr;
    if (list)
      for (const auto& bm : list->Items())
        if (bm->Description == "<b>x</b>") mark = bm.get();
    return mark && f.rvProjects->ShowRecord(mark);
  })) << (f.NodeBookmarks() ? std::to_string(f.NodeBookmarks()->Count()) + " bookmarks, complete " +
                                 std::to_string(f.NodeBookmarks()->IsComplete())
                           : std::string("no bookmark list"))
      << ", found " << (mark != nullptr);
  // Clicked, its row shows the bookmark's page, the title as text.
  const QRect row = f.rvProjects->visualRect(f.rvProjects->currentIndex());
  QTest::mouseClick(f.rvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  ASSERT_TRUE(PageShows("Bookmark Status"));
  EXPECT_NE(f.ShownPage().find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(f.ShownPage().find("http://127.0.0.1/beam/x"), std::string::npos);
  EXPECT_NE(f.ShownPage().find(">Pioneer<"), std::string::npos);

  // Open: the main window switches to "Beam"; the lower list follows it.
  EXPECT_TRUE(f.btnOpen->isEnabled());
  QTest::mouseClick(f.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project));
  EXPECT_TRUE(RunUntil([&] { return f.btnAdd->isEnabled() && f.rvOpenProject->isEnabled(); }));
  EXPECT_EQ(f.txtOpenProject->Caption().toStdString(), "Work\\Beam");
  EXPECT_TRUE(RunUntil([&] { return f.rvOpenProject->ShowRecord(mark); })) << "the open project's list holds it";
}

// A node clicked is named in the "Treeview Project:" line at once, before
// its lists and status arrive; double-clicked, it opens while the Manager
// stays open naming it in both lines.
TEST_F(ProjectsWindowLive, AClickedNodeIsNamedAtOnceAndStaysNamedWhenItOpens) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_TRUE(RunUntil([&] { return f.TreeProxy()->FindNode(Project) != nullptr; }));
  QTreeWidgetItem* item = f.TreeProxy()->FindNode(Project);
  f.tvProjects->scrollToItem(item);
  const QPoint at = f.tvProjects->visualItemRect(item).center();
  QTest::mouseClick(f.tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(f.txtProject->Caption().toStdString(), "Work\\Beam") << "named at the click";
  QTest::mouseDClick(f.tvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(ShowsProject(Project));
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(RunUntil([&] { return f.txtOpenProject->Caption().toStdString() == "Work\\Beam"; }))
      << f.txtOpenProject->Caption().toStdString();
  EXPECT_TRUE(RunUntil([&] { return f.txtProject->Caption().toStdString() == "Work\\Beam"; }))
      << "the treeview line shows '" << f.txtProject->Caption().toStdString() << "'";
}

// A project closed with none to follow opens again from the Manager whole,
// with the user's state for it: the server ended its visit at the close,
// and does not take the second opening for the one still under way.
TEST_F(ProjectsWindowLive, AProjectClosedOpensAgainWithItsState) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  for (const char* visit : {"first", "again"}) {
    SCOPED_TRACE(visit);
    ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
    ASSERT_TRUE(RunUntil([&] { return f.btnOpen->isEnabled(); }));
    QTest::mouseClick(f.btnOpen, Qt::LeftButton);
    ASSERT_TRUE(ShowsProject(Project)) << "the user's state for it arrives";
    ASSERT_TRUE(CloseProject());
  }
}

// The window closed with a folder for a new project asks the main window
// (0x0806, posted) to start one there; the log-off frees the window.
TEST_F(ProjectsWindowLive, NewProjectFolderOnCloseAndTheWindowGoesAtLogoff) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm* f = Manager();
  int wizardPage = 0;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog)) wizardPage = wizard->Page();
    return int(QDialog::Rejected);
  });
  f->NewProjectFolder = 1;
  f->close();
  EXPECT_TRUE(RunUntil([&] { return wizardPage == 1; })) << "the wizard starts in the folder";
  // Shown again, the folder is forgotten.
  Window->Commands().Run("miProjectSelectProjectClick");
  EXPECT_EQ(Manager()->NewProjectFolder, 0);
  QTest::mouseClick(Manager()->btnClose, Qt::LeftButton);
  EXPECT_FALSE(Manager()->isVisible());
  // Log-off: the window goes with the session.
  QPointer<TProjectsForm> held(Manager());
  Session().ReleaseSessionWindows();
  EXPECT_TRUE(held.isNull());
  EXPECT_EQ(Manager(), nullptr);
}

// "&New" > "&Project..." of a topic folder's menu: the wizard starts in
// the folder, and Enter on its first page presses Next.
TEST_F(ProjectsWindowLive, TheNewProjectWizardFromTheManagerTakesEnterForNext) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(SendNewTopicFolder(Other.Api, testsupport::kWorkFolder, "Optics", 1));
  const int32_t folder = WorkFolderNamed("Optics");
  ASSERT_GT(folder, 0);
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  ASSERT_NO_FATAL_FAILURE(ClickNode(folder));
  int pageAfterEnter = 0;
  bool nextDefault = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog);
    if (!wizard) return int(QDialog::Rejected);
    nextDefault = wizard->btnNext->isDefault();
    QTest::mouseClick(wizard->rdo1New, Qt::LeftButton, {}, QPoint(4, wizard->rdo1New->height() / 2));
    QTest::keyClick(wizard, Qt::Key_Return);
    pageAfterEnter = wizard->Page();
    return int(QDialog::Rejected);
  });
  const QRect row = f.tvProjects->visualItemRect(f.TreeProxy()->FindNode(folder));
  QTest::mouseClick(f.tvProjects->viewport(), Qt::RightButton, {}, row.center());
  if (!f.menuProjectTreeview->isVisible()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), f.tvProjects->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(f.tvProjects->viewport(), &event);
  }
  ASSERT_TRUE(RunUntil([&] { return f.menuProjectTreeview->isVisible(); }));
  QTest::keyClick(f.menuProjectTreeview, Qt::Key_N);
  ASSERT_TRUE(RunUntil([&] { return f.miProjectNew->isVisible(); }));
  QTest::keyClick(f.miProjectNew, Qt::Key_P);
  ASSERT_TRUE(RunUntil([&] { return pageAfterEnter != 0; })) << "the wizard opened";
  EXPECT_TRUE(nextDefault) << "Next is the default button";
  EXPECT_EQ(pageAfterEnter, 2) << "Enter went on to the second page";
}

// A resource of the open project in the Manager's lower list: "Save
// As..." writes its content into the file the user names, and a double
// click opens it read-only in a document tab.
TEST_F(ProjectsWindowLive, AResourceOfTheOpenProjectSavesAsAFileAndOpensByDoubleClick) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  const std::string content =
      (TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Beam divergence\\par}")).toStdString();
  const int32_t id =
      editrestest::UploadResource(Other, Project, "Divergence", "divergence.txw", editrestest::Compressed(content));
  ASSERT_GT(id, 0);
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  TProjectsForm& f = *Manager();
  const TEnumResource* resource = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    resource = list ? list->FindById(id, 0) : nullptr;
    return resource && f.rvOpenProject->ShowRecord(resource);
  }));
  const QPoint row = f.rvOpenProject->visualRect(f.rvOpenProject->currentIndex()).center();
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, row);

  // Right click, "Save As...", a file named: the resource's content is there.
  const std::string saved = JoinPath(DataDir(), "beam-divergence.txw");
  QTest::mouseClick(f.rvOpenProject->viewport(), Qt::RightButton, Qt::NoModifier, row);
  if (!f.menuOpenProjects->isVisible()) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, row, f.rvOpenProject->viewport()->mapToGlobal(row));
    QApplication::sendEvent(f.rvOpenProject->viewport(), &event);
  }
  ASSERT_TRUE(RunUntil([&] { return f.menuOpenProjects->isVisible(); }));
  ASSERT_TRUE(f.miOpenProjectsSaveAs->isVisible() && f.miOpenProjectsSaveAs->isEnabled());
  AnswerNextFileDialog(saved);
  QTest::mouseClick(f.menuOpenProjects, Qt::LeftButton, {}, f.menuOpenProjects->actionGeometry(f.miOpenProjectsSaveAs).center());
  ASSERT_TRUE(RunUntil([&] { return editrestest::FileText(saved) == content; }))
      << editrestest::FileText(saved).size() << " bytes";
  EXPECT_EQ(ClearModalAnswers(), 0u);

  // A double click opens it in a document tab of the main window.
  auto documentTab = [&]() -> TDocTabSheet* {
    for (int i = 0; i < Window->Viewer()->TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(Window->Viewer()->TabAtIndex(i))) return tab;
    return nullptr;
  };
  ASSERT_EQ(documentTab(), nullptr);
  QTest::mouseDClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, row);
  EXPECT_TRUE(RunUntil([&] { return documentTab() != nullptr; }));
}

// Logged off there is no folder tree to manage: the Project Manager and
// "New..." (Ctrl+O with the first) are greyed until the next logon.
TEST_F(ProjectsWindowLive, LoggedOffTheManagerIsGreyedUntilTheNextLogon) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  QAction* manager = Window->MainMenu().Item("miProjectSelectProject");
  QAction* newItem = Window->MainMenu().Item("miProjectNew");
  ASSERT_TRUE(manager->isEnabled());
  // Login... with a wrong password: the window logs off, the logon fails,
  // and the logon dialog comes again; the user looks at the menu and logs
  // on right this time.
  auto logon = [](QDialog& dialog, const char* password) {
    auto* form = qobject_cast<TLogonForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->SetLocal(true);
    form->SetUserName("admin");
    form->editPassword->setText(password);
    return static_cast<int>(QDialog::Accepted);
  };
  AnswerNextModal([&](QDialog& dialog) { return logon(dialog, "wrong"); });
  bool managerWhileOff = true, newWhileOff = true, asked = false;
  AnswerNextModal([&](QDialog& dialog) {
    asked = true;
    managerWhileOff = manager->isEnabled();
    newWhileOff = newItem->isEnabled();
    return logon(dialog, "secret");
  });
  AnswerAfterLogonWizard();
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectLogon"));
  ASSERT_TRUE(RunUntil([&] { return asked && State() == csLoggedOn; })) << State();
  EXPECT_FALSE(managerWhileOff);
  EXPECT_FALSE(newWhileOff);
  EXPECT_TRUE(manager->isEnabled());
  EXPECT_TRUE(newItem->isEnabled());
  // The refusal's box outlives the logon dialog it stood over (it went
  // with it once): the user reads it and clicks its OK.
  QPointer<QMessageBox> refusal = Window->LastBoxWidget();
  ASSERT_TRUE(refusal) << "the refusal's box went with the logon dialog";
  EXPECT_TRUE(refusal->isVisible());
  EXPECT_EQ(refusal->text().toStdString().rfind("Error 2107: Login failed", 0), 0u) << refusal->text().toStdString();
  QTest::mouseClick(refusal->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return !refusal || !refusal->isVisible(); }));
  Window->activateWindow();
  QApplication::setActiveWindow(Window.get());
  QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(RunUntil([&] { return Manager() && Manager()->isVisible(); }));
}

}  // namespace

namespace {

// The Manager's Delete button on a resource of the open project: the
// question open while another user deletes the resource, then OK: the user
// is told, and nothing is read of the freed record. A lost connection
// closes the question before its OK lands.
class ProjectsDeleteWhileAskedLive : public ProjectsWindowLive {
 protected:
  std::vector<std::string> DeleteAnsweringOkWhile(const std::function<bool(int32_t resource)>& move) {
    std::vector<std::string> boxes;
    OpenLoggedOnWindow();
    EXPECT_NO_FATAL_FAILURE(MakeBeam());
    const int32_t id = editrestest::UploadResource(Other, Project, "Divergence", "divergence.txw",
                                                   editrestest::Compressed("divergence"));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(OpenProject(Project));
    EXPECT_NO_FATAL_FAILURE(OpenManagerByKey());
    if (HasFailure()) return boxes;
    TProjectsForm& f = *Manager();
    const TEnumResource* resource = nullptr;
    EXPECT_TRUE(RunUntil([&] {
      const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
      resource = list ? list->FindById(id, 0) : nullptr;
      return resource && f.rvOpenProject->ShowRecord(resource);
    }));
    const QPoint row = f.rvOpenProject->visualRect(f.rvOpenProject->currentIndex()).center();
    QTest::mouseClick(f.rvOpenProject->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    worldmoves::AnswerBoxWhile(*Window, boxes, [&move, id] { return move(id); }, QMessageBox::Ok);
    QTest::mouseClick(f.btnDelete, Qt::LeftButton);
    EXPECT_EQ(ClearModalAnswers(), 0u);
    return boxes;
  }
};

}  // namespace

TEST_F(ProjectsDeleteWhileAskedLive, AResourceDeletedElsewhereWhileAskedIsToldAndNotDeletedAgain) {
  const std::vector<std::string> boxes = DeleteAnsweringOkWhile(
      [&](int32_t id) { return worldmoves::ResourceDeletedElsewhere(Other, *Window, Project, id); });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Permanently delete 1 item(s) ?",
                                             "'Divergence' was deleted by another user"}));
}

TEST_F(ProjectsDeleteWhileAskedLive, AConnectionLostWhileAskedEndsTheQuestion) {
  const std::vector<std::string> boxes =
      DeleteAnsweringOkWhile([&](int32_t) { return worldmoves::LoseConnection(*Window); });
  EXPECT_EQ(boxes, std::vector<std::string>{"Permanently delete 1 item(s) ?"});
}

namespace {

// The Manager's Add button on a resource of the node list: the category
// dialog open while another user deletes the resource, then OK; nothing
// is added and the user is told why.
class ProjectsAddWhileAskedLive : public ProjectsWindowLive {};

}  // namespace

TEST_F(ProjectsAddWhileAskedLive, AResourceDeletedElsewhereWhileTheCategoryIsChosenIsNotAdded) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(MakeBeam());
  const int32_t id =
      editrestest::UploadResource(Other, Project, "Mirror", "mirror.txw", editrestest::Compressed("mirror"));
  ASSERT_GT(id, 0);
  ASSERT_NO_FATAL_FAILURE(OpenManagerByKey());
  ASSERT_NO_FATAL_FAILURE(ClickNode(Project));
  TProjectsForm& f = *Manager();
  ASSERT_TRUE(RunUntil([&] {
    const TEnumResource* mark = f.NodeResources() ? f.NodeResources()->FindById(id, 0) : nullptr;
    return mark && f.rvProjects->ShowRecord(mark) && f.btnAdd->isEnabled();
  }));
  const QRect row = f.rvProjects->visualRect(f.rvProjects->currentIndex());
  QTest::mouseClick(f.rvProjects->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  std::vector<std::string> boxes;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TTransferToCategoryForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    EXPECT_TRUE(worldmoves::ResourceDeletedElsewhere(Other, *Window, Project, id))
        << "the change arrived while the dialog was open";
    AnswerNextModal([&](QDialog& told) {
      boxes.push_back(static_cast<QMessageBox&>(told).text().toStdString());
      return int(QMessageBox::Ok);
    });
    form->cbCategory->setEditText("Kept");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(f.btnAdd, Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes, std::vector<std::string>{"'Mirror' was deleted by another user"});
  EXPECT_EQ(ClearModalAnswers(), 0u);
}
