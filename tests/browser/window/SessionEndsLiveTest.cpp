// The ends of a session in the whole window: Exit, Login... as another user
// and a connection to another project database ask about a document with
// unsaved text first, and Cancel there changes nothing; a project switch
// leaves the session's windows open; a closed project leaves nothing of
// its own on screen.
#include <QTextEdit>

#include "DocTabLive.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ResearchLogBook.h"
#include "ui/controls/CURLRichEdit.h"
#include "collab/FUserCollab.h"
#include "core/OSettings.h"
#include "rpc/orpc.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjects.h"

namespace {

using namespace doctablive;

class SessionEndsLive : public DocTabLive {
 protected:
  // The resource's editor with "Typed " typed at its start.
  TDocTabSheet* EditTyped() {
    Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
    if (!RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }))
      return nullptr;
    TDocTabSheet* tab = DocumentTab();
    TTXTextControl* control = tab->GetTextControl();
    QApplication::setActiveWindow(Window.get());
    control->focusProxy()->setFocus();
    QTest::keyClicks(control->focusProxy(), "Typed ");
    return tab;
  }
  // Every window a session's end shows, answered as the user would, until
  // the last one expected: the logon dialog (this computer's database or
  // `Server`, the user, the password), the save question with `Save`
  // (Cancel ends the answers), "Keep resource ... locked" with No (it ends
  // them unless a logon follows), the after-logon wizard with Escape (it
  // ends them), every other box (the remote clients, closing) with Yes.
  // The texts of the boxes go to Asked.
  struct TSessionAnswers {
    int Save = QMessageBox::Cancel;
    std::string Server, User, Password;  // no user: no logon dialog expected
  };
  void AnswerSession(const TSessionAnswers& a) {
    AnswerNextModal([this, a](QDialog& dialog) {
      if (auto* logon = qobject_cast<TLogonForm*>(&dialog)) {
        logon->SetLocal(a.Server.empty());
        if (!a.Server.empty()) logon->SetServer(a.Server);
        logon->SetUserName(a.User);
        logon->editPassword->setText(QString::fromStdString(a.Password));
        AnswerSession(a);
        return int(QDialog::Accepted);
      }
      if (qobject_cast<TNewProjectWizForm*>(&dialog)) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return int(QDialog::Rejected);
      }
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      const std::string text = box ? box->text().toStdString() : dialog.windowTitle().toStdString();
      Asked.push_back(text);
      const bool save = text.rfind("Save \"", 0) == 0, keep = text.rfind("Keep resource", 0) == 0;
      const bool last = (save && a.Save == QMessageBox::Cancel) || (keep && a.User.empty());
      if (!last) AnswerSession(a);
      return save ? a.Save : keep ? int(QMessageBox::No) : int(QMessageBox::Yes);
    });
  }
  // The main menu is the window's own while the first page is current.
  bool ChooseFromProjectMenu(const char* item) {
    Window->Viewer()->ActivateTab(Window->Viewer()->FirstPageTab());
    return ChooseFromMenuBar("miProject", item);
  }
  std::vector<std::string> Asked;
};

// Cancel at 'Save "..." back to project resources?' stops each way out of
// the session: the same session, user, project and tab with its text.
TEST_F(SessionEndsLive, CancelAtTheSaveQuestionKeepsTheSessionTheProjectAndTheText) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  Window->Settings().SMTPServer = "127.0.0.1";  // no question about the mail server
  TDocTabSheet* tab = EditTyped();
  ASSERT_NE(tab, nullptr);
  const uint32_t session = Window->Client()->SessionHandle;
  const int32_t user = Window->Client()->GetUserId();
  const std::string other = "localhost:" + std::to_string(Port);
  const struct {
    const char* Name;
    std::function<void()> Answers;
    const char* Item;
  } ways[] = {
      // The remote clients (this test's own) and "Close ... ?" come first.
      {"Project > Exit", [&] { AnswerSession({}); }, "miProjectExit"},
      {"Login... as another user", [&] { AnswerSession({QMessageBox::Cancel, {}, "bob", "bobpw"}); },
       "miProjectLogon"},
      {"Login... to another project database",
       [&] { AnswerSession({QMessageBox::Cancel, other, "admin", "secret"}); }, "miProjectLogon"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    Asked.clear();
    way.Answers();
    ASSERT_TRUE(ChooseFromProjectMenu(way.Item));
    ASSERT_TRUE(RunUntil([&] { return !Asked.empty() && Asked.back().rfind("Save \"", 0) == 0; }));
    EXPECT_EQ(Asked.back(), "Save \"Lens notes\" back to project resources?");
    ASSERT_TRUE(SyncWindow());
    EXPECT_EQ(State(), csLoggedOn);
    EXPECT_EQ(Window->Client()->SessionHandle, session) << "the same session";
    EXPECT_EQ(Window->Client()->GetUserId(), user);
    EXPECT_EQ(Window->Connection()->Address(), Address());
    EXPECT_EQ(Window->CurrentProjectId(), Project);
    EXPECT_TRUE(Window->isVisible());
    ASSERT_EQ(DocumentTab(), tab) << "the tab stays";
    EXPECT_TRUE(ShownText(*tab->GetTextControl()).startsWith("Typed Focal"));
  }

  // Answered No at last, Exit ends the session: the tab goes, its lock
  // with it, and the stored text stays as it was.
  Asked.clear();
  AnswerSession({QMessageBox::No});
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectExit"));
  ASSERT_TRUE(RunUntil([&] { return State() == kStateFinal; }));
  EXPECT_EQ(Asked.back(), "Keep resource 'Lens notes' locked to disable editing by others?");
  EXPECT_EQ(StoredText().find("Typed"), std::string::npos);
}

// Answered No, Login... as another user closes the last user's document
// and project: the next user sees his own project and no tab of the last.
TEST_F(SessionEndsLive, TheNextUserSeesNothingOfTheLastUsersTabsAndProject) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NE(EditTyped(), nullptr);
  AnswerSession({QMessageBox::No, {}, "bob", "bobpw"});
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectLogon"));
  ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->Client()->GetUserId() == Bob.UserId; }));
  ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  EXPECT_EQ(Asked, (std::vector<std::string>{"Save \"Lens notes\" back to project resources?",
                                             "Keep resource 'Lens notes' locked to disable editing by others?"}))
      << "asked once";
  EXPECT_NE(Window->CurrentProjectId(), Project);
  EXPECT_EQ(DocumentTabs(), 0);
  EXPECT_EQ(StoredText().find("Typed"), std::string::npos) << "No kept the stored text";
}

// A switch keeps the session's windows open: the Project Manager and the
// collaboration window outlive the project.
TEST_F(SessionEndsLive, AProjectSwitchLeavesTheProjectManagerAndTheCollaborationWindowOpen) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  const int32_t first = Admin.NewProject("Optics"), second = Admin.NewProject("Acoustics");
  ASSERT_TRUE(first > 0 && second > 0);
  ASSERT_TRUE(OpenProject(first));
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectSelectProject"));
  ASSERT_TRUE(RunUntil([&] { return Window->ProjectsWindow().Form() && Window->ProjectsWindow().Form()->isVisible(); }));
  QApplication::setActiveWindow(Window.get());
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miProjectCollab"));
  ASSERT_TRUE(RunUntil([&] { return Window->CollabWindow().Form() && Window->CollabWindow().Form()->isVisible(); }));
  QPointer<QWidget> manager = Window->ProjectsWindow().Form(), collab = Window->CollabWindow().Form();

  ASSERT_TRUE(OpenProject(second));
  ASSERT_TRUE(SyncWindow());
  ASSERT_TRUE(manager && collab);
  EXPECT_TRUE(manager->isVisible()) << "the Project Manager stays";
  EXPECT_TRUE(collab->isVisible()) << "the collaboration window stays";
}

// Closing the project empties the log book and the statistics and shows the
// log book's tab again, so that nothing of it is left for the next user.
TEST_F(SessionEndsLive, AClosedProjectLeavesNoLogBookOrStatisticsBehind) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  TFirstPage& page = Window->Viewer()->FirstPage();
  ASSERT_TRUE(RunUntil([&] { return !page.LogBook().Editor().toPlainText().isEmpty(); })) << "the project's log book";
  page.StatsSummary().setPlainText("12 bookmarks, 3 resources");
  page.ResearchTabs().setCurrentIndex(1);
  ASSERT_TRUE(CloseProject());
  EXPECT_TRUE(page.LogBook().Editor().toPlainText().isEmpty());
  EXPECT_TRUE(page.StatsSummary().toPlainText().isEmpty());
  EXPECT_EQ(page.ResearchTabs().currentWidget(), &page.LogBook());
  EXPECT_EQ(page.ResearchTabs().tabText(page.ResearchTabs().currentIndex()), "Research LogBook");
}

}  // namespace
