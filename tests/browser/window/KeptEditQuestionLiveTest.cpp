// The save-back question of an edit in another program that outlived a
// lost session, in the whole window logged on to a server in a process of
// its own: the program ends and the window asks "Save '...' back to
// project?"; under that question the server dies, comes back, and the user
// logs on again in the logon dialog, so the job carries on while its own
// question is still open. The session's end closed that question
// unanswered: the job is asked once more after the logon, and that answer
// ends the job: No as it was, Yes once the project holds the edit (its
// copy, the only one of the edit, goes only then).
#include "DocTabLive.h"

namespace {

using namespace doctablive;
using editrestest::TTestLauncher;

constexpr const char* kNotesText = "line one\nline two\n";

class KeptEditQuestionLive : public DocTabLive, public testing::WithParamInterface<int> {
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

TEST_P(KeptEditQuestionLive, AnEditCarriedOnUnderItsOwnQuestionIsAskedOnce) {
  const int answer = GetParam();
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
  // and the job carries on; the loss closed the box unanswered, so the
  // question comes again and the user answers that one.
  const std::vector<std::string> listen = PeerListen();
  bool carriedOn = false;
  KeepBox(answer, [&] {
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
    // The question again, once the job carried on: the user's answer.
    KeepBox(answer);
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
  ASSERT_TRUE(RunUntil([&] { return Asked.size() >= 3 && !Jobs().JobById(jobId); }))
      << "asked: " << Asked.size() << ", state " << State();
  EXPECT_TRUE(carriedOn) << "the job carried on under its question, not ended by a second one nobody saw";
  const size_t unused = ClearModalAnswers();

  ASSERT_GE(Asked.size(), 3u);
  EXPECT_EQ(Asked[1], "Save 'Walk notes' back to project?");
  EXPECT_EQ(Asked[2], "Save 'Walk notes' back to project?") << "the unanswered question comes again";
  EXPECT_EQ(Asked.size(), 3u) << "asked again: " << Asked.back();
  EXPECT_EQ(unused, 0u);
  // The open question's answer ended the job and let the lock go.
  EXPECT_TRUE(RunUntil([&] {
    const TEnumResource* record = Listed(notesId);
    return record && (record->Flags & rfLocked) == 0;
  }));
  if (answer != QMessageBox::Yes) return;
  // Yes stored the edit, the only one of it once its copy is gone.
  testsupport::TLiveClient reader;
  ASSERT_TRUE(reader.ConnectAndLogon(Address(), "admin", "secret"));
  EXPECT_EQ(editrestest::PlainContent(editrestest::DownloadResource(reader, Project, notesId)),
            std::string(kNotesText) + "edited by the test editor\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, KeptEditQuestionLive, testing::Values(int(QMessageBox::No), int(QMessageBox::Yes)),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == QMessageBox::Yes ? "Yes" : "No";
                         });

}  // namespace
