// The ends of a session in the whole window: Exit, Login... as another user
// and a connection to another project database ask about a document with
// unsaved text first, and Cancel there changes nothing; a project switch
// leaves the session's windows open; a closed project leaves nothing of
// its own on screen.
#include <QTextEdit>

#include "DocTabLive.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/services/ProjectDocuments.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FDownloadStatus.h"
#include "browser/window/WindowTransfers.h"
#include "browser/viewer/ResearchLogBook.h"
#include "ui/controls/CURLRichEdit.h"
#include "collab/FUserCollab.h"
#include "core/OSettings.h"
#include "rpc/orpc.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/ServerProcess.h"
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
  // The server goes while the editor holds unsaved text, with no question
  // open or while the save question of a project switch is; it comes back
  // before the logon dialog that follows is answered.
  void LoseTheServerAndComeBack(bool questionOpen) {
    testsupport::TServerProcess peer(testsupport::NewTempFolder("lost-peer"));
    ASSERT_NO_FATAL_FAILURE(MakeDocumentOnPeer(peer));
    const int32_t other = Admin.NewProject("Acoustics");
    ASSERT_GT(other, 0);
    QPointer<TDocTabSheet> tab = EditTyped();
    ASSERT_TRUE(tab);
    ASSERT_NO_FATAL_FAILURE(LoseAndLogOnAgain(peer, tab, questionOpen ? other : 0));
    if (questionOpen) {
      ASSERT_EQ(Asked.size(), 1u);
      EXPECT_EQ(Asked[0], "Save \"Lens notes\" back to project resources?");
    } else {
      EXPECT_TRUE(Asked.empty()) << "nothing asked to save what could not be saved: " << Asked.front();
    }
    ASSERT_NO_FATAL_FAILURE(SaveKeptTextBack(tab, "Typed Focal", "Lens notes [edit] - "));
  }
  // The server goes while the editor holds unsaved text (with no question
  // open, or while the save question of the switch to `switchTo` is); it
  // comes back before the logon dialog that follows is answered, and the
  // project is open again.
  void LoseAndLogOnAgain(testsupport::TServerProcess& peer, const QPointer<TDocTabSheet>& tab, int32_t switchTo) {
    const bool questionOpen = switchTo != 0;
    const std::vector<std::string> listen = PeerListen();
    bool restarted = false;
    Asked.clear();
    if (questionOpen) {
      AnswerNextModal([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        Asked.push_back(box ? box->text().toStdString() : dialog.windowTitle().toStdString());
        peer.Kill();
        EXPECT_TRUE(RunUntil([&] { return State() != csLoggedOn; })) << "the loss arrives while the box is open";
        return int(QMessageBox::Cancel);
      });
    }
    AnswerNextModal([&](QDialog& dialog) {
      auto* logon = qobject_cast<TLogonForm*>(&dialog);
      if (!logon) {
        Asked.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Rejected);
      }
      EXPECT_EQ(Window->CurrentProjectId(), 0) << "the project closed with the session";
      EXPECT_TRUE(tab) << "the document's tab stays";
      restarted = peer.Start(listen);
      logon->SetLocal(false);
      logon->SetServer(Address());
      logon->SetUserName("admin");
      logon->editPassword->setText("secret");
      return int(QDialog::Accepted);
    });
    AnswerAfterLogonWizard();
    if (questionOpen)
      Window->AskToOpenProject(switchTo);
    else
      peer.Kill();
    // The logon dialog came (the server was started again there), then the logon.
    ASSERT_TRUE(RunUntil([&] { return restarted && State() == csLoggedOn; }))
        << "state " << State() << ", asked: " << (Asked.empty() ? std::string() : Asked.back()) << "\n"
        << peer.Err();
    ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
    if (Window->CurrentProjectId() != Project) ASSERT_TRUE(OpenProject(Project));
    ASSERT_TRUE(Loaded(Project));
  }
  // The kept tab still shows its text (starting `text`); made current, it
  // names its document (the window's title starts `title`), and Ctrl+S
  // saves the text to the resource.
  void SaveKeptTextBack(const QPointer<TDocTabSheet>& tab, const char* text, const char* title) {
    ASSERT_TRUE(tab) << "the kept tab outlived the logon and the project's open";
    TTXTextControl* control = tab->GetTextControl();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(ShownText(*control).startsWith(text)) << ShownText(*control).toStdString();

    Window->Viewer()->ActivateTab(tab);
    EXPECT_TRUE(Window->windowTitle().startsWith(title)) << Window->windowTitle().toStdString();
    QApplication::setActiveWindow(Window.get());
    control->focusProxy()->setFocus();
    QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
    testsupport::TLiveClient reader;
    ASSERT_TRUE(reader.ConnectAndLogon(Address(), "bob", "bobpw"));
    std::string stored;
    EXPECT_TRUE(RunUntil([&] {
      stored = editrestest::PlainContent(editrestest::DownloadResource(reader, Project, ResourceId));
      return stored.find("Typed") != std::string::npos;
    })) << "stored: " << stored;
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

// A lost connection ends the session in one state (logged off, the
// project closed, the document's tab kept with its text, nothing asking to
// save what can no longer be saved); once the server is back and the user
// has logged on again, the project opens as after any logon and Ctrl+S
// saves the kept text to the resource.
TEST_F(SessionEndsLive, ALostConnectionKeepsTheTextToSaveToTheProjectOnceTheSessionIsBack) {
  LoseTheServerAndComeBack(false);
}

// The same while the save question of a project switch is open: its
// Cancel keeps the text, and the switch has nothing left to do.
TEST_F(SessionEndsLive, ALostConnectionUnderTheSaveQuestionKeepsTheTextToSaveOnceTheSessionIsBack) {
  LoseTheServerAndComeBack(true);
}

// The project's own document was being edited when the connection was
// lost: once the user has logged on again, the reopened project shows its
// document in the tab that kept the text, not in a second tab, and
// "Project Page" brings that tab to the front. The kept text still saves
// to the document.
TEST_F(SessionEndsLive, TheReopenedProjectShowsItsDocumentInTheKeptTabAlone) {
  testsupport::TServerProcess peer(testsupport::NewTempFolder("lost-peer"));
  ASSERT_NO_FATAL_FAILURE(MakeDocumentOnPeer(peer));
  Admin.Api.OpenProject(Project, 0x02);
  Admin.Api.ProjectPageCreate(Project, 0);
  ASSERT_TRUE(Admin.Sync());
  const auto documents = [&] {
    const TEnumProject* project = Window->Client()->Projects.Peek(Project);
    return project ? ProjectDocumentIds(*project) : std::vector<int32_t>{};
  };
  ASSERT_TRUE(RunUntil([&] { return documents().size() == 1; }));
  ResourceId = documents()[0];
  ASSERT_TRUE(RunUntil([&] { return Record() != nullptr; }));
  QPointer<TDocTabSheet> tab = EditTyped();
  ASSERT_TRUE(tab);
  ASSERT_TRUE(tab->IsProjectDocument());
  ASSERT_NO_FATAL_FAILURE(LoseAndLogOnAgain(peer, tab, 0));
  EXPECT_TRUE(Asked.empty()) << Asked.front();

  // The window's own menu is in the bar while the first page is current.
  Window->Viewer()->ActivateTab(Window->Viewer()->FirstPageTab());
  ASSERT_TRUE(ChooseFromMenuBar("miView", "miViewProjectPage"));
  ASSERT_TRUE(RunUntil([&] { return tab && Window->Viewer()->CurrentTab() == tab; }))
      << "the kept tab is the project's document";
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(DocumentTabs(), 1) << "one tab for the document";
  EXPECT_EQ(Jobs().FindJob(ResourceId, Project), nullptr) << "nothing fetched the document for a second tab";
  ASSERT_NO_FATAL_FAILURE(SaveKeptTextBack(tab, "Typed ", "Project Document [edit] - "));
}

// A lost connection under an editor with no unsaved text: nothing asks
// whether to keep a lock the session held (no answer could reach the
// server); the tab closes with the project and its job ends.
TEST_F(SessionEndsLive, ALostConnectionAsksNothingAboutTheLockOfAnUnchangedEditor) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  Window->Settings().SMTPServer = "127.0.0.1";
  Jobs().DownloadAndEdit(Project, Record(), nullptr, 1, ejfLock);
  ASSERT_TRUE(RunUntil([&] { return DocumentTab() && DocumentTab()->Editor() && !DocumentTab()->FileName().empty(); }));
  ASSERT_TRUE(RunUntil([&] { return Record() && Record()->LockedBy == Window->Client()->GetUserId(); }));
  QPointer<TDocTabSheet> tab = DocumentTab();
  const uint32_t serial = Window->Client()->SessionSerial();

  Asked.clear();
  AnswerSession({QMessageBox::No, {}, "admin", "secret"});
  Window->Connection()->Disconnect();
  ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->Client()->SessionSerial() != serial; }));
  ASSERT_NO_FATAL_FAILURE(AwaitLastProject());
  for (const std::string& text : Asked) EXPECT_NE(text.rfind("Keep resource", 0), 0u) << text;
  EXPECT_FALSE(tab) << "the unchanged editor closed with the project";
  EXPECT_TRUE(RunUntil([&] { return Jobs().Jobs().empty(); })) << "no edit job outlived the session";
}

// The same user elsewhere marks the open project deleted (the server keeps
// it open for this window): the window closes it at once as a lost
// connection does, asking nothing, and says once why. The editor with
// unsaved text keeps its tab and text, the unchanged one closes, and both
// locks are let go; once the project is back and open again, Ctrl+S saves
// the kept text to the resource.
TEST_F(SessionEndsLive, TheOpenProjectDeletedElsewhereClosesAskingNothingAndSaysSoOnce) {
  ASSERT_NO_FATAL_FAILURE(MakeDocument());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  Window->Settings().SMTPServer = "127.0.0.1";
  const int32_t prismsId = editrestest::UploadResource(
      Admin, Project, "Prisms", "prisms.txw",
      Compressed((TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Prism angles\\par}")).toStdString()));
  ASSERT_GT(prismsId, 0);
  auto prisms = [&]() -> const TEnumResource* {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    return list ? list->FindById(prismsId, 0) : nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return prisms() != nullptr; }));
  QPointer<TDocTabSheet> typed = EditTyped();
  ASSERT_TRUE(typed);
  Jobs().DownloadAndEdit(Project, prisms(), nullptr, 1, ejfLock);
  QPointer<TDocTabSheet> unchanged;
  ASSERT_TRUE(RunUntil([&] {
    THtmlViewerFrame& frame = *Window->Viewer();
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i)); tab && tab != typed) unchanged = tab;
    return unchanged && unchanged->Editor() && !unchanged->FileName().empty();
  }));
  const int32_t me = Window->Client()->GetUserId();
  ASSERT_TRUE(RunUntil([&] { return Record()->LockedBy == me && prisms()->LockedBy == me; }));

  Asked.clear();
  AnswerSession({QMessageBox::No, {}, "admin", "secret"});
  Admin.Api.FolderDelete(Project, 1);
  ASSERT_TRUE(Admin.Sync());
  ASSERT_TRUE(Admin.Errors().empty());
  ASSERT_TRUE(RunUntil([&] { return Window->CurrentProjectId() == 0 && !Asked.empty(); }))
      << "the project stays open";
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(Asked, std::vector<std::string>{"Project 'Optics' was deleted by another user"});
  ClearModalAnswers();  // nothing else is asked from here on
  EXPECT_EQ(State(), csLoggedOn) << "the session goes on";
  EXPECT_FALSE(unchanged) << "the unchanged editor closed with the project";
  ASSERT_TRUE(typed) << "the editor with unsaved text stays";
  EXPECT_TRUE(ShownText(*typed->GetTextControl()).startsWith("Typed Focal"));
  EXPECT_TRUE(RunUntil([&] { return Jobs().Jobs().empty(); })) << "no edit job outlived the project";

  // Back, the project is free of the window's locks and opens again.
  Admin.Api.FolderDelete(Project, 0);
  ASSERT_TRUE(Admin.Sync());
  Bob.Api.OpenProject(Project, 0x02);
  for (int32_t id : {ResourceId, prismsId}) Bob.Api.ResourceLock(Project, id, 1);
  ASSERT_TRUE(Bob.Sync());
  const std::vector<int32_t> refused = Bob.Errors();
  EXPECT_EQ(std::count(refused.begin(), refused.end(), int32_t(srverr::kResourceLockedByOther)), 0);
  for (int32_t id : {ResourceId, prismsId}) Bob.Api.ResourceLock(Project, id, 0);
  ASSERT_TRUE(Bob.Sync());
  ASSERT_TRUE(OpenProject(Project));
  ASSERT_TRUE(Loaded(Project));
  Window->Viewer()->ActivateTab(typed);
  TTXTextControl* control = typed->GetTextControl();
  QApplication::setActiveWindow(Window.get());
  control->focusProxy()->setFocus();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  std::string stored;
  EXPECT_TRUE(RunUntil([&] {
    stored = StoredText();
    return stored.find("Typed") != std::string::npos;
  })) << "stored: " << stored;
}

// A download that outlived a project switch (its wait answered Cancel:
// close without waiting) and a withdrawn log-off (the wait's close box):
// Exit, its wait answered Cancel too, logs off and the window's end is the
// program's end (OnClosed ends the event loop whatever window is still up).
TEST_F(SessionEndsLive, ExitAfterADownloadOutlivedASwitchAndAWithdrawnLogoffEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(MakePeople());
  Window->Settings().SMTPServer = "127.0.0.1";
  const int32_t other = Admin.NewProject("Optics");
  ASSERT_GT(other, 0);
  bool ended = false;
  Window->OnClosed = [&ended] { ended = true; };
  const int download = 0;
  Window->Transfers().Create();
  Window->Client()->Transfers.Add(&download, 1, nullptr, nullptr, "Download of report.pdf");
  Window->Transfers().Update();
  ASSERT_TRUE(Window->Transfers().Form() && Window->Transfers().Form()->isVisible());
  // The wait's Cancel (Esc) closes without waiting; its close box keeps the project.
  auto answerWait = [](int result, std::vector<std::string>& seen) {
    AnswerNextModal([result, &seen](QDialog& dialog) {
      seen.push_back(dialog.windowTitle().toStdString());
      if (result == QMessageBox::Yes) QTest::keyClick(&dialog, Qt::Key_Escape);
      return result;
    });
  };
  std::vector<std::string> waits;

  answerWait(QMessageBox::Yes, waits);
  ASSERT_TRUE(OpenProject(other)) << "the switch went on without waiting";

  AnswerNextModal([](QDialog& dialog) {
    auto* logon = qobject_cast<TLogonForm*>(&dialog);
    if (!logon) return int(QDialog::Rejected);
    logon->SetLocal(true);
    logon->SetUserName("admin");
    logon->editPassword->setText("secret");
    return int(QDialog::Accepted);
  });
  answerWait(QDialog::Rejected, waits);
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectLogon"));
  ASSERT_TRUE(RunUntil([&] { return waits.size() == 2; }));
  ASSERT_TRUE(SyncWindow());
  EXPECT_EQ(State(), csLoggedOn) << "the log-off was withdrawn";
  EXPECT_EQ(Window->CurrentProjectId(), other);

  // Exit: every question with Yes, the wait (if it comes) with Cancel.
  std::vector<std::string> exitBoxes;
  std::function<void()> answerExit = [&] {
    AnswerNextModal([&](QDialog& dialog) {
      if (qobject_cast<TDownloadStatusForm*>(&dialog)) {
        waits.push_back(dialog.windowTitle().toStdString());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return int(QMessageBox::Yes);
      }
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      exitBoxes.push_back(box ? box->text().toStdString() : dialog.windowTitle().toStdString());
      answerExit();
      return int(QMessageBox::Yes);
    });
  };
  answerExit();
  ASSERT_TRUE(ChooseFromProjectMenu("miProjectExit"));
  ASSERT_TRUE(RunUntil([&] { return ended; })) << "the window's end ends the program";
  EXPECT_EQ(exitBoxes, (std::vector<std::string>{"Close Corvallumen Browser ?"}));
  EXPECT_EQ(waits, (std::vector<std::string>(3, "Pending - closing project")));
  EXPECT_FALSE(Window->isVisible());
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
