// The save-back question of an edit in another program that outlived a
// lost session, in the whole window logged on to a server in a process of
// its own: the program ends and the window asks "Save '...' back to
// project?"; under that question the server dies, comes back, and the user
// logs on again in the logon dialog, so the job carries on while its own
// question is still open. The job is asked once, by the question that is
// open, and its answer ends the job.
#include "DocTabLive.h"

namespace {

using namespace doctablive;
using editrestest::TTestLauncher;

constexpr const char* kNotesText = "line one\nline two\n";

class KeptEditQuestionLive : public DocTabLive {
 protected:
  void SetUp() override {
    DocTabLive::SetUp();
    for (const char* name : kLauncherVariables)
      if (const char* value = std::getenv(name)) fLauncherEnv.emplace_back(name, value);
  }
  void TearDown() override {
    DocTabLive::TearDown();
    for (const char* name : kLauncherVariables) unsetenv(name);
    for (const auto& [name, value] : fLauncherEnv) setenv(name.c_str(), value.c_str(), 1);
  }
  // The window's latest revision of the resource.
  const TEnumResource* Listed(int32_t id) {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    const TEnumResource* found = nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      if (list->GetItem(i)->Id == id && (!found || list->GetItem(i)->Revision >= found->Revision))
        found = list->GetItem(i);
    return found;
  }
  // The box's text kept, then `then` run inside it; `answer` given.
  void KeepBox(int answer, std::function<void()> then = {}) {
    AnswerNextModal([this, answer, then](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Asked.push_back(box ? box->text().toStdString() : dialog.windowTitle().toStdString());
      if (then) then();
      return answer;
    });
  }

  static constexpr const char* kLauncherVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  std::vector<std::pair<std::string, std::string>> fLauncherEnv;
  std::vector<std::string> Asked;
};

TEST_F(KeptEditQuestionLive, AnEditCarriedOnUnderItsOwnQuestionIsAskedOnce) {
  testsupport::TServerProcess peer(testsupport::NewTempFolder("kept-question-peer"));
  ASSERT_NO_FATAL_FAILURE(MakeDocumentOnPeer(peer));
  const int32_t notesId =
      editrestest::UploadResource(Admin, Project, "Walk notes", "notes.txt", Compressed(kNotesText));
  ASSERT_GT(notesId, 0);
  ASSERT_TRUE(RunUntil([&] { return Listed(notesId) != nullptr; }));
  const TEnumResource notes = *Listed(notesId);

  // Edited in the desktop's program for text, which runs until released.
  TTestLauncher launcher;
  launcher.Waiting("printf 'edited by the test editor\\n' >> \"$1\"");
  KeepBox(QMessageBox::Ok);  // "Edit '...' with the application registered ...?"
  Jobs().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  uint32_t jobId = 0;
  ASSERT_TRUE(RunUntil([&] {
    TEditResource* job = Jobs().FindJob(notesId, Project);
    jobId = job && job->State == ersEditing && job->Process ? job->Id : 0;
    return jobId != 0;
  }));

  // The program ends: "Save ... back to project?". Under it the server
  // dies and comes back, the user logs on again, the project opens again
  // and the job carries on; then the user answers No.
  const std::vector<std::string> listen = PeerListen();
  bool carriedOn = false;
  KeepBox(QMessageBox::No, [&] {
    // The answers of what the loss brings, queued before it.
    AnswerNextModal([&](QDialog& dialog) {
      auto* logon = qobject_cast<TLogonForm*>(&dialog);
      if (!logon) return int(QDialog::Rejected);
      EXPECT_TRUE(peer.Start(listen)) << peer.Err();
      logon->SetLocal(false);
      logon->SetServer(Address());
      logon->SetUserName("admin");
      logon->editPassword->setText("secret");
      return int(QDialog::Accepted);
    });
    AnswerAfterLogonWizard();
    // A second question about the same job, should one come.
    KeepBox(QMessageBox::No);
    peer.Kill();
    ASSERT_TRUE(RunUntil([&] { return State() != csLoggedOn; })) << "the loss arrives while the box is open";
    ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn && Window->CurrentProjectId() != 0; }));
    if (Window->CurrentProjectId() != Project) ASSERT_TRUE(OpenProject(Project));
    carriedOn = RunUntil([&] {
      TEditResource* job = Jobs().JobById(jobId);
      return job && !job->WaitsForLogon();
    });
    ASSERT_TRUE(SyncWindow());
  });
  launcher.Release();
  ASSERT_TRUE(RunUntil([&] { return Asked.size() >= 2 && !Jobs().JobById(jobId); }))
      << "asked: " << Asked.size() << ", state " << State();
  EXPECT_TRUE(carriedOn) << "the job carried on under its question, not ended by a second one nobody saw";
  const size_t unused = ClearModalAnswers();

  ASSERT_GE(Asked.size(), 2u);
  EXPECT_EQ(Asked[1], "Save 'Walk notes' back to project?");
  EXPECT_EQ(Asked.size(), 2u) << "asked again: " << Asked.back();
  EXPECT_EQ(unused, 1u) << "no second question took the answer kept for it";
  // The open question's No ended the job and let the lock go.
  EXPECT_TRUE(RunUntil([&] {
    const TEnumResource* record = Listed(notesId);
    return record && (record->Flags & rfLocked) == 0;
  }));
}

}  // namespace
