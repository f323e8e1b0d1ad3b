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
#include "browser/ports/NewProjectCommand.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ConnectionMachine.h"
#include "browser/session/flogonuser.h"
#include "core/records/EnumFolders.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "server/BookmarkStore.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FNewProject.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjectCategories.h"
#include "workspace/ProjectsSeams.h"
#include "workspace/SearchNetwork.h"
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <fstream>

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
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectNew")) << "New... is there and enabled";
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
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectNew"));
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
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectNewProject"));
  EXPECT_TRUE(RunUntil([&] { return wizardPage != 0; }));
  EXPECT_EQ(wizardPage, 6);
  EXPECT_EQ(Reached("Command miProjectNewProjectClick"), 0) << "the command is the window's own now";
}


// Each logon offers the wizard on its start page with "open recent" marked.
// After "Beam" was open last, logged on again, the user clicks the earlier
// project in the recent list and Finish: that one opens, not the last one.
TEST_F(NewProjectWalk, TheWizardAfterALogonOpensTheRecentProjectChosen) {
  OpenLoggedOnWindow();
  ShowWindow();
  const int32_t first = Window->CurrentProjectId();
  const std::string firstName = Session().Projects()->Switch.Lists().Project->Name;
  testsupport::TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t beam = admin.NewProject("Beam");
  ASSERT_GT(beam, 0);
  ASSERT_TRUE(OpenProject(beam));

  AnswerNextModal([](QDialog& dialog) {
    auto* logon = qobject_cast<TLogonForm*>(&dialog);
    if (!logon) return int(QDialog::Rejected);
    logon->SetLocal(true);
    logon->SetUserName("admin");
    QTest::keyClicks(logon->editPassword, "secret");
    return int(QDialog::Accepted);
  });
  int page = 0;
  int32_t lastAtOffer = 0, clicked = 0, openAtOffer = -1;
  bool recentMarked = false, finishShown = false;
  std::vector<std::string> listed;
  AnswerNextModal([&](QDialog& dialog) {
    auto* wizard = qobject_cast<TNewProjectWizForm*>(&dialog);
    if (!wizard) return int(QDialog::Rejected);
    page = wizard->Page();
    lastAtOffer = Window->Client()->User.RecentProjects[0];
    recentMarked = wizard->rdo6OpenRecent->isChecked();
    finishShown = wizard->btnFinish->isVisible();
    QListWidget* list = wizard->lb6RecentProjects;
    QListWidgetItem* wanted = nullptr;
    RunUntil([&] {
      // Each entry shows the project's path, ending with its name.
      const auto found = list->findItems("\\" + QString::fromStdString(firstName), Qt::MatchEndsWith);
      wanted = found.isEmpty() ? nullptr : found.front();
      return wanted != nullptr;
    });
    for (int row = 0; row < list->count(); ++row) listed.push_back(list->item(row)->text().toStdString());
    if (!wanted) return int(QDialog::Rejected);
    list->scrollToItem(wanted);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(wanted).center());
    clicked = wizard->RecentList().GetSelectedId();
    openAtOffer = Window->CurrentProjectId();
    QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  Window->ConnectionStep(crChangeLogon, 0, {});
  ASSERT_TRUE(RunUntil([&] { return page != 0 && State() == csLoggedOn; }));
  EXPECT_EQ(page, 6);
  EXPECT_TRUE(recentMarked);
  EXPECT_TRUE(finishShown);
  EXPECT_GE(listed.size(), 2u) << "both projects are recent";
  EXPECT_EQ(lastAtOffer, beam) << "Beam was open last";
  EXPECT_EQ(clicked, first);
  EXPECT_EQ(openAtOffer, 0);
  EXPECT_TRUE(ShowsProject(first)) << "the project clicked opens; open: " << Window->CurrentProjectId() << " first " << first
                                   << " beam " << beam;
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// The wizard seeded by a search, end to end. B owns "Optics", author
// locked, with three "laser" bookmarks. A's drives (a mounts file naming a
// local and a network folder) hold "laser.url", "bookmarks.htm" with two
// "laser" entries (one the shortcut's page, later) and "Bookmark.htm",
// which is no bookmark file. A chooses "Project Wizard...", a new project
// from the template "Optics", "Beam" in a topic folder, searches "laser",
// adds every find into a new "Prior art", cannot remove B's bookmarks,
// adds "Reference Sites" and finishes. The server then holds "Beam" made
// from the template with B's entries and A's default categories.
class WizardLive : public NewProjectWalk {
 protected:
  // The real drive search over the test's mounts.
  class TMountedDrives : public IProjectsServices {
   public:
    std::unique_ptr<IDriveSearch> NewDriveSearch(THooks& hub, int maxItems) override {
      auto search = std::make_unique<TSearchNetwork>(hub);
      search->MaxItems = maxItems;
      search->MountsFile = MountsFile;
      return search;
    }
    std::string MountsFile;
  };
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static void ClickMark(QRadioButton* radio) {
    QCoreApplication::processEvents();
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
  }
  static void Press(QPushButton* button) {
    QCoreApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static void KeepText(std::vector<std::string>& boxes, int answer = QMessageBox::Ok) {
    AnswerNextModal([&boxes, answer](QDialog& box) {
      boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return answer;
    });
  }
};

TEST_F(WizardLive, WizardSeededByASearch) {
  OpenLoggedOnWindow();
  ShowWindow();
  TBrowserClient& A = *Window->Client();
  // B and the template.
  testsupport::TLiveClient admin, B;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
  ASSERT_TRUE(B.ConnectAndLogon(Address(), "bob", "bobpw"));
  const int32_t work = testsupport::kWorkFolder;
  ASSERT_TRUE(admin.Grant(B.UserId, work, pcProjectAccess, prAll));
  const int32_t optics = B.NewProject("Optics", work, 0x01);
  ASSERT_GT(optics, 0);
  std::vector<TEnumBookmark> marks;
  for (const char* name : {"laser one", "laser two", "laser three"}) {
    TEnumBookmark mark;
    mark.Url = "http://127.0.0.1:9/" + std::string(name + 6) + ".html";
    mark.Description = name;
    mark.Status = kBookmarked;
    marks.push_back(mark);
  }
  ASSERT_TRUE(B.AddBookmarks(optics, marks));
  {
    // A locked template's description cannot be typed: it has one.
    std::lock_guard guard(Server().ServerLock());
    THeldProject project(Server(), optics);
    ASSERT_TRUE(project);
    project->Description = "Laser optics";
  }
  // The topic folder "Beam" goes into.
  TEnumFolder topic;
  topic.ParentId = work;
  topic.Name = "Research";
  topic.Kind = fkFolder;
  admin.Api.FolderUpdate(RecordText(topic), 0, 0x777);
  ASSERT_TRUE(admin.Sync());
  // A's drives.
  const std::string local = testsupport::NewTempFolder("wizard-local");
  const std::string share = testsupport::NewTempFolder("wizard-share");
  WriteText(local + "/laser.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/laser-shortcut.html\r\n");
  WriteText(local + "/bookmarks.htm",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
            "<DT><A HREF=\"http://127.0.0.1:9/laser-shortcut.html\" ADD_DATE=\"1900000000\">laser shortcut page</A>\n"
            "<DT><A HREF=\"http://127.0.0.1:9/laser-paper.html\" ADD_DATE=\"1000000000\">laser paper</A>\n</DL>\n");
  WriteText(local + "/Bookmark.htm",
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
            "<DT><A HREF=\"http://127.0.0.1:9/laser-unread.html\" ADD_DATE=\"1000000000\">laser unread</A>\n</DL>\n");
  TMountedDrives drives;
  drives.MountsFile = testsupport::NewTempFolder("wizard-mounts") + "/mounts";
  WriteText(drives.MountsFile, "proc /proc proc rw 0 0\n/dev/sda1 " + local + " ext4 rw 0 0\nsrv:/share " + share +
                                   " nfs rw 0 0\n");
  SetProjectsServices(&drives);
  ASSERT_TRUE(RunUntil([&] { return A.Folders.FindById(optics) != nullptr && A.Folders.FindChildByName(work, "Research"); }));

  std::vector<std::string> boxes;
  int found = 0, driveFinds = 0, kept = 0;
  std::string added;
  bool finished = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* wizard = dynamic_cast<TNewProjectWizForm*>(&dialog);
    if (!wizard) return int(QDialog::Rejected);
    TNewProjectWizForm& w = *wizard;
    ClickMark(w.rdo6CreateNew);
    Press(w.btnNext);
    ClickMark(w.rdo1NewTemplate);
    QCoreApplication::processEvents();
    ClickNode(w.tv1Projects, w.TemplateTree(), optics);
    KeepText(boxes);  // the lock; the resources are not asked about
    Press(w.btnNext);
    if (w.Page() != 2) return int(QDialog::Rejected);
    RunUntil([&] { return !boxes.empty() && w.NewBookmarks().IsComplete() && w.NewBookmarks().Count() == 3; });
    // "Beam" goes into the work root's first topic folder the combo offers.
    w.cb2ProjectFolder->setFocus();
    QCoreApplication::processEvents();
    for (int i = 0; i < 40 && !(w.TopicFolders() && w.TopicFolders()->IsSelectedEnabled()); ++i)
      QTest::keyClick(w.cb2ProjectFolder, Qt::Key_Down);
    Press(w.btnNext);
    if (w.Page() != 3) return int(QDialog::Rejected);
    w.cbo3Keywords->lineEdit()->setFocus();
    w.cbo3Keywords->lineEdit()->selectAll();
    QTest::keyClicks(w.cbo3Keywords->lineEdit(), "laser");
    Press(w.btn3SearchStart);
    RunUntil([&] { return !w.Searching(); });
    found = w.FoundBookmarks().Count();
    if (const TProjectCategoryRec* network = w.FoundCategories().FindById(2)) driveFinds = network->BookmarkCount;
    // Every find into a new category "Prior art".
    AnswerNextModal([](QDialog& transfer) {
      auto& form = static_cast<TTransferToCategoryForm&>(transfer);
      form.cbCategory->setFocus();
      QTest::keyClicks(form.cbCategory, "Prior art");
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return transfer.result();
    });
    KeepText(boxes);
    w.rv3Search->setFocus();
    QTest::keyClick(w.rv3Search, Qt::Key_A, Qt::ControlModifier);
    Press(w.btn3Add);
    added = boxes.back();
    Press(w.btnNext);
    // B's bookmarks stay; the finds go.
    for (int i = 0; i < 3; ++i) KeepText(boxes);
    w.rv4Bookmarks->setFocus();
    QTest::keyClick(w.rv4Bookmarks, Qt::Key_A, Qt::ControlModifier);
    Press(w.btn4Delete);
    kept = w.NewBookmarks().Count();
    Press(w.btnNext);
    RunUntil([&] { return w.UserCategories() != nullptr; });
    QListWidget* defaults = w.lbUserCategories;
    for (int i = 0; i < defaults->count(); ++i)
      if (defaults->item(i)->text() == "Reference Sites")
        QTest::mouseClick(defaults->viewport(), Qt::LeftButton, {}, defaults->visualItemRect(defaults->item(i)).center());
    Press(w.btnUserCategoryAdd);
    Press(w.btnFinish);
    finished = true;
    return dialog.result();
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectNewProject"));
  ASSERT_TRUE(RunUntil([&] { return finished; }));
  SetProjectsServices(nullptr);
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "The selected template project is author locked - the new project can only be unlocked by the template "
            "project author");
  EXPECT_EQ(found, 5) << "three of B's, two of the drive's";
  EXPECT_EQ(driveFinds, 2) << "the shortcut's page once, the paper; Bookmark.htm unread";
  EXPECT_EQ(added, "2 of 5 bookmarks added to your new project (remaining 3 bookmarks already included in project)");
  EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                          [](const std::string& b) { return b.find("is author locked by the template author") != std::string::npos; }),
            3);
  EXPECT_EQ(kept, 3);

  // The server: "Beam" from the template, with B's entries and the category.
  int32_t beam = 0;
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& node : A.Folders.Items())
      if (node->Name == "Optics" && node->Id != optics && node->Kind == fkProject) beam = node->Id;
    return beam != 0;
  })) << "the new project keeps the template's title";
  std::lock_guard guard(Server().ServerLock());
  THeldProject project(Server(), beam);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->TemplateId, optics);
  EXPECT_NE(project->Categories.FindByName("Reference Sites"), nullptr);
  EXPECT_NE(project->Categories.FindByName("Prior art"), nullptr);
  TEnumBookmark stored;
  EXPECT_TRUE(Server().BookmarkStore().GetBookmarkByUrl(beam, "http://127.0.0.1:9/one.html", stored));
  EXPECT_FALSE(Server().BookmarkStore().GetBookmarkByUrl(beam, "http://127.0.0.1:9/laser-paper.html", stored));
  std::string defaults;
  ASSERT_TRUE(Server().RecordRows().LoadDefCategories(A.GetUserId(), defaults));
  EXPECT_NE(defaults.find("Reference Sites"), std::string::npos);
}

}  // namespace
