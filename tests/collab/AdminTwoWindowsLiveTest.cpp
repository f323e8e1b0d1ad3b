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
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AdminWindowLive.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/ProjectsWindowPort.h"
#include "core/records/EnumBookmarks.h"
#include "platform/Paths.h"
#include "rpc/EnumBookmarks2.h"
#include "ui/adapters/ReportView.h"
#include "workspace/FProjects.h"

namespace adminwindow {
namespace {

// "address project handshake-folder" for the child process; unset in the parent.
constexpr const char* kAdminPeerVariable = "CV_ADMIN_TWO_WINDOWS_PEER";
constexpr int kAdminChildWaitMs = 180000;
// What B's side prints of his window starts with this.
constexpr const char* kBShows = "B shows: ";

// One side's turn is over: the other side waits for the file of that name.
void HandOverTurn(const std::string& folder, const char* name) { std::ofstream(folder + "/" + name) << name; }

class AdminTwoWindowsLive : public TAdminWindowLive {
 protected:
  AdminTwoWindowsLive() : TAdminWindowLive("admin-two-windows") {}
  void TearDown() override {
    if (Bob.state() != QProcess::NotRunning) {
      Bob.kill();
      Bob.waitForFinished(5000);
    }
    if (HasFailure()) std::printf("B's window said:\n%s\n", Bob.readAll().constData());
    TAdminWindowLive::TearDown();
  }
  void StartBob(int32_t project) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kAdminPeerVariable,
                       QString::fromStdString(Address() + " " + std::to_string(project) + " " + Handshake));
    Bob.setProcessEnvironment(environment);
    Bob.setProcessChannelMode(QProcess::MergedChannels);
    Bob.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=AdminTwoWindowsLiveChild.*"});
  }
  bool BobEnded() { return Bob.state() == QProcess::NotRunning; }
  // Waits for B's file of that name; false when B ended first.
  bool AwaitBob(const char* name) {
    const std::string file = Handshake + "/" + name;
    return ProcessMessagesUntil([&] { return FileExists(file) || BobEnded(); }, kAdminChildWaitMs) &&
           FileExists(file);
  }
  // Waits for B's window to end: its output; passed when its test passed.
  std::string BobsOutput(bool& passed) {
    if (!ProcessMessagesUntil([&] { return BobEnded(); }, kAdminChildWaitMs)) {
      Bob.kill();
      Bob.waitForFinished(5000);
    }
    const std::string output = Bob.readAll().toStdString();
    passed = Bob.exitStatus() == QProcess::NormalExit && Bob.exitCode() == 0 &&
             output.find("[  PASSED  ] 1 test.") != std::string::npos;
    return output;
  }
  // Whether B printed a line matching the pattern (after the mark).
  static bool Showed(const std::string& output, const std::string& pattern) {
    const QRegularExpression wanted(QString::fromStdString("^" + pattern + "$"));
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kBShows, 0) == 0 &&
          wanted.match(QString::fromStdString(line.substr(std::string(kBShows).size()))).hasMatch())
        return true;
    return false;
  }

  QProcess Bob;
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
  StartBob(prism);
  ASSERT_TRUE(Bob.waitForStarted(10000));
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
  HandOverTurn(Handshake, "granted");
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
  HandOverTurn(Handshake, "no-delete");

  bool passed = false;
  const std::string output = BobsOutput(passed);
  EXPECT_TRUE(passed) << "B's window:\n" << output;
  EXPECT_TRUE(Showed(output, "Project Manager before the grant: Prism missing")) << output;
  EXPECT_TRUE(Showed(output, "Project Manager after the grant: Prism")) << output;
  EXPECT_TRUE(Showed(output, "open project: Prism")) << output;
  EXPECT_TRUE(Showed(output, "asked: nothing")) << output;
  EXPECT_TRUE(Showed(output, "refused: Error \\d+: Bookmark \\[delete\\] privilege required for project 'Prism'.*")) << output;
  EXPECT_TRUE(Showed(output, "bookmark pane after the refusal: Prism angles")) << output;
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
    AnswerNextModal([this](QDialog& dialog) {
      auto* form = qobject_cast<TLogonForm*>(&dialog);
      if (!form) return static_cast<int>(QDialog::Rejected);
      form->SetLocal(false);
      form->SetServer(ServerAddress);
      form->SetUserName("bob");
      form->editPassword->setText("bobpw");
      return static_cast<int>(QDialog::Accepted);
    });
    AnswerAfterLogonWizard();
    TBrowserForm::TOptions options;
    options.StartServer = false;
    options.RemoteUsersWaitMs = 2000;
    Window = std::make_unique<TBrowserForm>(std::move(options));
    ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; })) << Window->LastShownBox().Text;
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  }
  bool AwaitA(const char* name) {
    const std::string file = Handshake + "/" + name;
    return ProcessMessagesUntil([&] { return FileExists(file); }, kAdminChildWaitMs);
  }
  static void Print(const std::string& line) {
    std::printf("%s%s\n", kBShows, line.c_str());
    std::fflush(stdout);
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
  Print(std::string("Project Manager before the grant: ") +
        (manager.TreeProxy()->FindNode(Project) ? "Prism shown" : "Prism missing"));
  HandOverTurn(Handshake, "ready");

  // After A's grant Prism comes into the open tree; a click and "Open".
  ASSERT_TRUE(AwaitA("granted"));
  ASSERT_TRUE(RunUntil([&] { return manager.TreeProxy()->FindNode(Project) != nullptr; })) << "Prism shows";
  QTreeWidgetItem* node = manager.TreeProxy()->FindNode(Project);
  Print("Project Manager after the grant: " + node->text(0).toStdString());
  QApplication::setActiveWindow(&manager);
  manager.tvProjects->scrollToItem(node);
  QTest::mouseClick(manager.tvProjects->viewport(), Qt::LeftButton, {}, manager.tvProjects->visualItemRect(node).center());
  ASSERT_EQ(manager.SelectedId(), Project);
  ASSERT_TRUE(RunUntil([&] { return manager.btnOpen->isEnabled(); }));
  QTest::mouseClick(manager.btnOpen, Qt::LeftButton);
  ASSERT_TRUE(ShowsProject(Project)) << Window->LastShownBox().Text;
  Print("open project: " + Session().Projects()->Switch.Lists().Project->Name);
  manager.hide();
  HandOverTurn(Handshake, "opened");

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
  Print("refused: " + refusal.replace("\r\n", " ").replace('\n', ' ').toStdString());
  if (QMessageBox* box = Window->LastBoxWidget()) box->close();
  ClearModalAnswers();
  Print("asked: " + (asked.empty() ? std::string("nothing") : asked));
  ASSERT_TRUE(SyncWindow());
  const std::vector<const void*> left = Panes().Bookmarks().Model().Enumerate();
  std::string shown;
  for (const void* row : left) shown += static_cast<const TEnumBookmark*>(row)->Description;
  Print("bookmark pane after the refusal: " + shown);
}

}  // namespace
}  // namespace adminwindow
