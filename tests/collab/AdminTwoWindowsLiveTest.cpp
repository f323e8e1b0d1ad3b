// Rights given and taken in the administration window reach another user's
// whole window: the administrator A in this process (the assembled window on
// its own server), bob (B) in a window of a child process of this test
// program, logged on to A's server. A grants the project "Prism" to bob's
// workgroup and later takes the delete right on its bookmarks back; B's
// Project Manager shows Prism and he opens it, then his Delete key in the
// bookmark pane is refused: his window has the server's news of the taken
// right and refuses without asking, and the server keeps the bookmark. B
// prints what his window shows;
// the two sides take turns through files in a handshake folder.
#include <cstdlib>
#include <sstream>

#include "AdminWindowLive.h"
#include "PeerWindowProcess.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "core/records/EnumBookmarks.h"
#include "rpc/EnumBookmarks2.h"
#include "ui/adapters/ReportView.h"
#include "workspace/FProjects.h"

namespace adminwindow {
namespace {

using peerwindow::HandOver;
using peerwindow::HasShownLine;
using peerwindow::PrintShown;

// "address project handshake-folder" for the child process; unset in the parent.
constexpr const char* kAdminPeerVariable = "CV_ADMIN_TWO_WINDOWS_PEER";

class AdminTwoWindowsLive : public TAdminWindowLive {
 protected:
  AdminTwoWindowsLive() : TAdminWindowLive("admin-two-windows") {}
  void TearDown() override {
    Bob.Stop();
    if (HasFailure()) std::printf("B's window said:\n%s\n", Bob.Process.readAll().constData());
    TAdminWindowLive::TearDown();
  }
  bool AwaitBob(const char* name) { return Bob.Await(Handshake, name); }

  peerwindow::TPeerProcess Bob;
  std::string Handshake;
};

// Bob is in Optics from the start; Prism, with one bookmark, is granted to
// nobody. Each administration session is short: B's steps run between them.
TEST_F(AdminTwoWindowsLive, AGrantReachesBsWindowAndATakenRightIsRefusedThere) {
  Root = std::make_unique<TLiveClient>();
  ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(Root->NewAccount("bob", "bobpw"));
  const int32_t bob = UserId("bob");
  const int32_t optics = NewGroup("Optics");
  ASSERT_TRUE(bob && optics);
  SetMemberships(*Root, bob, {optics});
  const int32_t prism = Root->NewProject("Prism");
  ASSERT_GT(prism, 0);
  TEnumBookmark bookmark;
  bookmark.Url = "http://127.0.0.1/prism.html";
  bookmark.Description = "Prism angles";
  bookmark.CategoryId = 1;
  bookmark.Status = kBookmarked;
  ASSERT_TRUE(Root->AddBookmarks(prism, {bookmark}));

  Handshake = testsupport::NewTempFolder("admin-two-windows-handshake");
  Bob.Start(kAdminPeerVariable, Address() + " " + std::to_string(prism) + " " + Handshake,
            "AdminTwoWindowsLiveChild.*");
  ASSERT_TRUE(Bob.Process.waitForStarted(10000));
  ASSERT_TRUE(AwaitBob("ready")) << "B's Project Manager";

  // Access Rights: Prism, "Add...", Optics ticked, OK.
  // The workgroup's default rights come with it (the server gives a new
  // workgroup some), else every right in each of the seven categories.
  std::map<int, int> granted = Entries(optics, kNewProjectTemplate);
  if (granted.empty())
    for (int category = 0; category < 7; ++category) granted[category] = 15;
  InAdministration([&](TAdministrationForm& form) {
    ASSERT_NO_FATAL_FAILURE(AddToAccessList(form, prism, "Optics"));
    EXPECT_TRUE(RunUntil([&] { return Entries(optics, prism) == granted; }))
        << ::testing::PrintToString(Entries(optics, prism));
  });
  HandOver(Handshake, "granted");
  ASSERT_TRUE(AwaitBob("opened")) << "B opens Prism";

  // Optics' "Bookmarks" row on Prism: Delete unticked.
  InAdministration([&](TAdministrationForm& form) {
    ASSERT_NO_FATAL_FAILURE(ShowSection(form, form.tvProjects));
    ClickRow(form.tvProjects, form.AccessTree().FindNode(prism));
    const int category = ClickRightsRow(form, "Optics", "Bookmarks");
    ASSERT_GE(category, 0) << "a Bookmarks row";
    ASSERT_TRUE(form.chkDelete->isEnabled());
    if (!form.chkDelete->isChecked()) {
      // Given without it: ticked first, so that B could delete until now.
      ClickBox(form.chkDelete);
      ASSERT_TRUE(RunUntil([&] { return (Entries(optics, prism)[category] & 4) != 0; }));
    }
    const int before = Entries(optics, prism)[category];
    ClickBox(form.chkDelete);
    EXPECT_TRUE(RunUntil([&] { return Entries(optics, prism)[category] == (before & ~4); }))
        << ::testing::PrintToString(Entries(optics, prism));
  });
  HandOver(Handshake, "no-delete");

  bool passed = false;
  const std::string output = Bob.Output(passed);
  const std::vector<std::string> shown = peerwindow::ShownLines(output);
  EXPECT_TRUE(passed) << "B's window:\n" << output;
  EXPECT_TRUE(HasShownLine(shown, "Project Manager before the grant: Prism missing")) << output;
  EXPECT_TRUE(HasShownLine(shown, "Project Manager after the grant: Prism")) << output;
  EXPECT_TRUE(HasShownLine(shown, "open project: Prism")) << output;
  EXPECT_TRUE(HasShownLine(shown, "asked: nothing")) << output;
  EXPECT_TRUE(HasShownLine(shown, "refused: Error \\d+: Bookmark \\[delete\\] privilege required for project 'Prism'.*")) << output;
  EXPECT_TRUE(HasShownLine(shown, "bookmark pane after the refusal: Prism angles")) << output;
  // The server still holds it, not marked for deletion.
  TEnumBookmarks2* held = nullptr;
  Root->Api.Bookmarks.Acquire(prism, held);
  ASSERT_TRUE(held);
  EXPECT_TRUE(RunUntil([&] { return held->IsComplete(); }));
  EXPECT_EQ(held->Count(), 1);
  Root->Api.Bookmarks.Release(held);
}

// B's part, in a window of a child process of the test above: logs on to
// A's server as bob and works in Prism by keys and clicks, printing what his
// window shows. Skipped on its own.
class AdminTwoWindowsLiveChild : public TLoggedOnWindowTest {
 protected:
  AdminTwoWindowsLiveChild() : TLoggedOnWindowTest("admin-two-windows-bob") {}
  void SetUp() override {
    const char* peer = std::getenv(kAdminPeerVariable);
    if (!peer) GTEST_SKIP() << "started by AdminTwoWindowsLive only";
    std::istringstream words(peer);
    words >> ServerAddress >> Project >> Handshake;
    ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("admin-two-windows-bob")));
    CmdLine().SetArguments({"-server=" + ServerAddress});
  }
  // The window without a server of its own, logged on to A's as bob.
  void OpenBobsWindow() {
    peerwindow::AnswerRemoteLogon(ServerAddress, "bob", "bobpw");
    Window = std::make_unique<TBrowserForm>(peerwindow::RemoteWindowOptions());
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << Window->LastShownBox().Text;
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  }
  bool AwaitA(const char* name) {
    const std::string file = Handshake + "/" + name;
    return ProcessMessagesUntil([&] { return FileExists(file); }, peerwindow::kChildWaitMs);
  }
  TProjectsForm* Manager() { return Window->ProjectsWindow().Form(); }
  TProjectPanes& Panes() { return Session().Projects()->Panes; }
  void ActivateMainWindow() {
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
  }

  std::string ServerAddress, Handshake;
  int32_t Project = 0;
};

TEST_F(AdminTwoWindowsLiveChild, OpensTheGrantedProjectAndIsRefusedADelete) {
  ASSERT_NO_FATAL_FAILURE(OpenBobsWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());

  // Ctrl+O: the Project Manager, its tree filled as far as bob may see.
  QTest::keyClick(Window.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return Manager() && Manager()->isVisible(); }));
  TProjectsForm& manager = *Manager();
  const int32_t home = Window->CurrentProjectId();
  ASSERT_TRUE(RunUntil([&] { return manager.TreeProxy()->FindNode(home) != nullptr; })) << "his own project shows";
  PrintShown(std::string("Project Manager before the grant: ") +
        (manager.TreeProxy()->FindNode(Project) ? "Prism shown" : "Prism missing"));
  HandOver(Handshake, "ready");

  // After A's grant Prism comes into the open tree; a click and "Open".
  ASSERT_TRUE(AwaitA("granted"));
  ASSERT_TRUE(RunUntil([&] { return manager.TreeProxy()->FindNode(Project) != nullptr; })) << "Prism shows";
  QTreeWidgetItem* node = manager.TreeProxy()->FindNode(Project);
  PrintShown("Project Manager after the grant: " + node->text(0).toStdString());
  QApplication::setActiveWindow(&manager);
  manager.tvProjects->scrollToItem(node);
  QTest::mouseClick(manager.tvProjects->viewport(), Qt::LeftButton, {}, manager.tvProjects->visualItemRect(node).center());
  ASSERT_EQ(manager.SelectedId(), Project);
  ASSERT_TRUE(RunUntil([&] { return manager.btnOpen->isEnabled(); }));
  QTest::mouseClick(manager.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project)) << Window->LastShownBox().Text;
  PrintShown("open project: " + Session().Projects()->Switch.Lists().Project->Name);
  manager.hide();
  HandOver(Handshake, "opened");

  // Once A took the delete right back: the bookmark pane, its row clicked,
  // the Delete key, the question answered OK.
  ASSERT_TRUE(AwaitA("no-delete"));
  ActivateMainWindow();
  THtmlViewerFrame& frame = *Window->Viewer();
  frame.ActivateTab(frame.FirstPageTab());
  frame.ShowCorehallSection(kSectionBookmarks);
  ASSERT_TRUE(RunUntil([&] { return Panes().Filled() && Panes().RowCount(TCountedPane::ProjectBookmarks) == 1; }));
  TReportView* view = Panes().Bookmarks().View();
  const std::vector<const void*> rows = Panes().Bookmarks().Model().Enumerate();
  ASSERT_EQ(rows.size(), 1u);
  view->ShowRecord(rows[0]);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->ReportModel()->IndexOf(rows[0])).center());
  ASSERT_EQ(view->SelectedRecords().size(), 1u);
  // Without the right no question comes: a box here would be recorded.
  std::string asked;
  AnswerNextModal([&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    asked = box ? box->text().toStdString() : "(not a box)";
    return int(QMessageBox::Cancel);
  });
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Delete);

  // The refusal, shown by the window; the bookmark stays.
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Text.rfind("Error ", 0) == 0; }))
      << "no refusal shown: " << Window->LastShownBox().Text;
  QString refusal = QString::fromStdString(Window->LastShownBox().Text);
  PrintShown("refused: " + refusal.replace("\r\n", " ").replace('\n', ' ').toStdString());
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  ClearModalAnswers();
  PrintShown("asked: " + (asked.empty() ? std::string("nothing") : asked));
  ASSERT_TRUE(SyncWindow());
  const std::vector<const void*> left = Panes().Bookmarks().Model().Enumerate();
  std::string shown;
  for (const void* row : left) shown += static_cast<const TEnumBookmark*>(row)->Description;
  PrintShown("bookmark pane after the refusal: " + shown);
}

}  // namespace
}  // namespace adminwindow
