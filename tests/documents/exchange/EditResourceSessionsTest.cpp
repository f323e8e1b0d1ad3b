// Edit sessions of the resource edit manager: the change check, the
// program's own handlers, launch failures, downloads to a file or a mail, a
// resource known only by its id, another user's new content, log-off and
// closing. Against the server program with a second client.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <QBuffer>
#include <QImage>

#include "core/HookIds.h"
#include "core/SendFileParams.h"
#include "core/UsualFileMode.h"
#include "core/ohooks.h"
#include "exchange/EditResourceLiveFixture.h"
#include "testsupport/BlockedTempFolder.h"

#ifdef CV_SERVER_PATH

using namespace editrestest;

namespace {

// Every event of a number on the hub: sub-code, text and the handler record
// or mail it carried.
struct THubLog {
  THubLog(THooks& hub, int32_t number) : fHub(hub) {
    hub.AddHook(number, MakeHookFn(this, &kTag, [this, number](int32_t code, intptr_t data, const std::string& text) {
                  Codes.push_back((code >> 8) & 0xFF);
                  Texts.push_back(text);
                  if (number == hkResourceEdit) Handlers.push_back(*reinterpret_cast<const TExtHandlerRec*>(data));
                  if (number == hkSendEmail) {
                    const auto& mail = *reinterpret_cast<const TSendFileParams*>(data);
                    Subjects.push_back(mail.Subject);
                    for (const TSendFileObj& file : mail.Attachments()) Attachments.push_back(file);
                  }
                }));
  }
  ~THubLog() { fHub.RemoveHook(MakeHookFn(this, &kTag, nullptr)); }
  THooks& fHub;
  std::vector<int32_t> Codes;
  std::vector<std::string> Texts, Subjects;
  std::vector<TExtHandlerRec> Handlers;
  std::vector<TSendFileObj> Attachments;
  static inline const char kTag = 0;
};

}  // namespace

class EditResourceSessions : public EditResourceLive {
 protected:
  // An edit of the resource open in an application that handed the file
  // to a running instance: the session goes on without a process.
  TEditResource* EditWithoutProcess(const TEnumResource& resource, TLiveClient& who) {
    TEditResourcesManager& manager = *TEditResourcesManager::Of(who.Api);
    Answers.Next(QMessageBox::Ok);
    manager.DownloadAndEdit(Project, &resource, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
    TEditResource* job = nullptr;
    EXPECT_TRUE(Pump([&] {
      job = manager.FindJob(resource.Id, Project);
      return (job && job->State == ersEditing && job->LaunchedWithoutProcess) || !Errors.empty();
    }));
    return Errors.empty() ? job : nullptr;
  }
  // "Notes" stored by A and edited by B in a session without a process,
  // locked on the server; B's job.
  TEditResource* EditedNotes(TEnumResource& notes) {
    StartManagers(A);
    LoadFolderTree();
    Launcher.HandingOver();
    notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
    TEditResource* job = EditWithoutProcess(notes, B);
    if (job) EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
    return job;
  }
  // B's copy changed and the change question answered Yes: it is saved back.
  void SaveChangedCopy(TEditResource& job, bool keepLocked) {
    PutFile(job.LocalCopy, std::string(kNotes) + kEditedLine);
    ShiftWriteTime(job.LocalCopy, 5);
    Answers.NextWithCheck(QMessageBox::Yes, keepLocked);
    MB().CheckEditedFiles();
  }
};

// The change question of a session without a process, by its answer and
// the state of "Keep resource locked to prevent editing by other users".
TEST_F(EditResourceSessions, ChangeQuestionSavesKeepsOrEndsTheSession) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.HandingOver();
  struct TCase {
    const char* Name;
    int Answer;
    bool KeepLocked;
    bool Saved, SessionStays, LockStays;
  };
  const TCase cases[] = {
      {"Yes, kept locked", QMessageBox::Yes, true, true, true, true},
      {"Yes, lock released", QMessageBox::Yes, false, true, false, false},
      {"No, lock released", QMessageBox::No, false, false, false, false},
      {"No, kept locked", QMessageBox::No, true, false, true, true},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    const TEnumResource notes = Store(A, "Notes " + std::to_string(++n), "notes.txt", Compressed(kNotes));
    TEditResource* job = EditWithoutProcess(notes, A);
    ASSERT_TRUE(job);
    EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
    PutFile(job->LocalCopy, std::string(kNotes) + kEditedLine);
    ShiftWriteTime(job->LocalCopy, 5);
    Answers.NextWithCheck(c.Answer, c.KeepLocked);
    MA().CheckEditedFiles();
    EXPECT_EQ(Answers.Checks.back(), "Keep resource locked to prevent editing by other users");
  EXPECT_EQ(Answers.Asked.back(), fmt::sprintf(
        "Resource '%s' has changed.\r\rSelect [Yes] to save changes back to the project\rSelect [No] to wait for the "
        "file to change before asking again", notes.Description));
    // Settled: every upload done, the session there or gone as expected.
    ASSERT_TRUE(Pump([&] {
      const TEditResource* held = MA().FindJob(notes.Id, Project);
      return MA().Jobs().size() == (c.SessionStays ? 1u : 0u) && (!held || held->State == ersEditing);
    }));
    EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
    EXPECT_EQ(Plain(Stored(B, notes.Id)), c.Saved ? std::string(kNotes) + kEditedLine : std::string(kNotes));
    EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id) == c.LockStays; }));
    if (TEditResource* held = MA().FindJob(notes.Id, Project)) MA().EndJob(held);
  }
}

// The outside editor ends while the change question is open: the "Yes"
// given then still saves the edited copy (the session ends with it, as the
// editor is gone) and the copy is not deleted before it went up.
TEST_F(EditResourceSessions, AnEditorThatEndsWhileTheChangeQuestionIsOpenLosesNoSave) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.Waiting();
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  TEditResource* job = nullptr;
  ASSERT_TRUE(Pump([&] {
    job = MA().FindJob(notes.Id, Project);
    return job && job->State == ersEditing && job->Process;
  }));
  const uint32_t id = job->Id;
  PutFile(job->LocalCopy, std::string(kNotes) + kEditedLine);
  ShiftWriteTime(job->LocalCopy, 5);
  bool ended = false;
  AnswerNextModal([&](QDialog& form) {
    Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
    // The user closes the editor before answering.
    Launcher.Release();
    ended = Pump([&] {
      const TEditResource* held = MA().JobById(id);
      return !held || !held->Process;
    });
    return int(QMessageBox::Yes);
  });
  MA().CheckEditedFiles();
  EXPECT_TRUE(ended);
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty(); })) << "saved, the session ends";
  EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(Plain(Stored(B, notes.Id)), std::string(kNotes) + kEditedLine) << "the Yes was not lost";
  EXPECT_EQ(Answers.Asked.size(), 2u) << "no further question";
}

// A touched file with no later write time and the same size has not
// changed; a later write time alone has.
TEST_F(EditResourceSessions, OnlyALaterWriteTimeOrAnotherSizeCountsAsAChange) {
  StartManagers(A);
  Launcher.HandingOver();
  // A personal project in A's tree: never locked, and the change question
  // has no keep-locked choice.
  TEnumFolder personal;
  personal.Id = Project;
  personal.Kind = fkPersonal;
  personal.Name = "Lens";
  A.Api.Folders.AddCopy(personal);
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  TEditResource* job = EditWithoutProcess(notes, A);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->Flags & ejfLock, 0);
  const std::string local = job->LocalCopy;
  ShiftWriteTime(local, -30);
  MA().CheckEditedFiles();
  EXPECT_EQ(Answers.Asked.size(), 1u) << "no question for an older time and the same size";
  ShiftWriteTime(local, 60);
  Answers.NextWithCheck(QMessageBox::No, true);
  MA().CheckEditedFiles();
  EXPECT_EQ(Answers.Asked.size(), 2u) << "a later write time alone is a change";
  EXPECT_EQ(Answers.Checks, std::vector<std::string>{""});
  EXPECT_FALSE(LockedOnServer(notes.Id));
  MA().CheckEditedFiles();
  EXPECT_EQ(Answers.Asked.size(), 2u) << "asked once for one change";
}

// A failed save-back ends only the upload: the session, its lock and the
// local copy stay, and the next change check asks again.
TEST_F(EditResourceSessions, AFailedSaveBackKeepsTheSession) {
  TEnumResource notes;
  TEditResource* job = EditedNotes(notes);
  ASSERT_TRUE(job);
  ASSERT_TRUE(A.Grant(B.UserId, Project, pcResources, prView));  // B may no longer change it
  SaveChangedCopy(*job, false);
  ASSERT_TRUE(Pump([&] { return !Errors.empty(); }));
  ASSERT_TRUE(Pump([&] { return MB().Jobs().size() == 1 && MB().Jobs()[0]->State == ersEditing; }));
  EXPECT_TRUE(FileExists(MB().Jobs()[0]->LocalCopy));
  EXPECT_TRUE(LockedOnServer(notes.Id));
  EXPECT_EQ(Plain(Stored(A, notes.Id)), kNotes);
  Answers.NextWithCheck(QMessageBox::No, true);
  MB().CheckEditedFiles();
  EXPECT_EQ(Answers.Asked.size(), 3u) << "asked again";
}

// The server cannot make the file an upload goes to: the user is told why
// (2233, before any content was sent), and a save-back keeps its session
// and its lock for the next try; a new file's upload ends.
TEST_F(EditResourceSessions, AnUploadTheServerHasNoFileForIsToldToTheUser) {
  TEnumResource notes;
  TEditResource* job = EditedNotes(notes);
  ASSERT_TRUE(job);
  const std::string report = JoinPath(DataDir(), "report.txt");
  PutFile(report, kNotes);
  {
    testsupport::TBlockedTempFolder blocked(Server->Home());
    ASSERT_TRUE(blocked.Blocked());
    SaveChangedCopy(*job, true);
    ASSERT_TRUE(Pump([&] { return !Errors.empty(); }));
    ASSERT_TRUE(Pump([&] { return MB().Jobs().size() == 1 && MB().Jobs()[0]->State == ersEditing; }));
    EXPECT_TRUE(HasError(2233, "Server is unable to create temporary resource upload file")) << Errors[0].Text;

    Errors.clear();
    TEnumResource templ;
    templ.Description = "Report";
    ASSERT_TRUE(MA().Uploads().UploadFile(Project, report, {}, 0, templ, {}));
    ASSERT_TRUE(Pump([&] { return MA().Jobs().empty() && !Errors.empty(); }));
    EXPECT_TRUE(HasError(2233, "Server is unable to create temporary resource upload file")) << Errors[0].Text;
  }
  EXPECT_TRUE(LockedOnServer(notes.Id)) << "the edit keeps its lock";
  EXPECT_EQ(Plain(Stored(A, notes.Id)), kNotes);
  EXPECT_EQ(FileText(report), kNotes) << "the user's file stays";
}

// The program's own editor takes the copy through hub event 137 and its
// close (175/0x89) unlocks and ends the job.
TEST_F(EditResourceSessions, OwnEditorTakesTheCopyAndItsCloseUnlocks) {
  StartManagers(A);
  LoadFolderTree();
  THubLog edits(A.Hub(), hkResourceEdit);
  MA().RegisterExtHandler({".TXT", 3, 1});
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] { return !edits.Codes.empty() || !Errors.empty(); }));
  EXPECT_TRUE(Answers.Asked.empty()) << "no question for the program's own editor";
  EXPECT_EQ(edits.Codes[0], reOwnEdit);
  EXPECT_EQ(edits.Handlers[0].Extension, "TXT");
  EXPECT_EQ(edits.Handlers[0].Kind, 1);
  const TEditResource* job = MA().FindJob(notes.Id, Project);
  ASSERT_TRUE(job);
  EXPECT_EQ(edits.Handlers[0].Job, job->Id);
  EXPECT_EQ(edits.Texts[0], job->LocalCopy);
  EXPECT_EQ(FileText(job->LocalCopy), kNotes);
  EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
  // Editing it again brings the editor forward.
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  EXPECT_EQ(edits.Codes.back(), reAlreadyEdited);
  A.Hub().Post(hkResourceJob | (rjOwnHandlerClosed << 8), static_cast<intptr_t>(job->Id));
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty(); }));
  EXPECT_TRUE(Pump([&] { return !LockedOnServer(notes.Id); }));
}

// Launch failures: no application, a missing program, executable content;
// with the program's own viewer the copy goes there instead.
TEST_F(EditResourceSessions, LaunchFailuresReleaseTheLock) {
  StartManagers(A);
  LoadFolderTree();
  THubLog edits(A.Hub(), hkResourceEdit);
  struct TCase {
    const char* Name;
    std::string FileName, Content, Program;
    bool OwnViewer;
    std::string Expected;
  };
  const TCase cases[] = {
      {"missing program", "notes.txt", kNotes, "/nonexistent/editor", false,
       "Error launching the application registered for \"Notes\""},
      {"script by content", "notes.txt", "#!/bin/sh\necho run\n", "", false, "the file is a script"},
      {"program by content", "notes.txt", std::string("\x7F" "ELF\x02\x01\x01", 7), "", false, "the file is a program"},
      {"desktop entry by name", "open.desktop", "[Desktop Entry]\nExec=rm -rf /tmp/x\n", "", false, "never run"},
      {"own viewer instead", "notes.txt", kNotes, "/nonexistent/editor", true,
       "Error launching the application registered for \"Notes\" - internal viewer used instead"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    MA().ClearExtHandlers();
    if (c.OwnViewer) MA().RegisterExtHandler({"txt", 2, 2});
    Launcher.Install("exit 0", "text/plain", c.Program);
    const TEnumResource notes = Store(A, "Notes", c.FileName, Compressed(c.Content));
    Answers.Next(QMessageBox::Ok);
    MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
    ASSERT_TRUE(Pump([&] { return !Errors.empty(); }));
    EXPECT_EQ(Errors[0].Code, editres::kLaunchEditFailed);
    EXPECT_NE(Errors[0].Text.find(c.Expected), std::string::npos) << Errors[0].Text;
    EXPECT_EQ(Errors[0].Flags & erfInformation, c.OwnViewer ? erfInformation : 0);
    EXPECT_TRUE(Pump([&] { return !LockedOnServer(notes.Id); })) << "the lock is released";
    if (c.OwnViewer) {
      EXPECT_EQ(edits.Codes.back(), reOwnView);
      EXPECT_EQ(MA().Jobs().size(), 1u);
    } else {
      EXPECT_TRUE(Pump([&] { return MA().Jobs().empty(); }));
    }
    if (TEditResource* held = MA().FindJob(notes.Id, Project)) MA().EndJob(held);
  }
  for (const std::string& file : {JoinPath(TempDir(), "notes.txt"), JoinPath(TempDir(), "open.desktop")})
    if (FileExists(file)) {
      struct stat st {};
      ::stat(file.c_str(), &st);
      EXPECT_EQ(st.st_mode & 0111, 0u) << file << " never executable";
    }
}

// A download into the user's file, into a mail, and of an id the list does
// not hold.
TEST_F(EditResourceSessions, DownloadsToAFileToAMailAndOfAnUnknownId) {
  StartManagers(A);
  THubLog mails(A.Hub(), hkSendEmail);
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));

  MA().DownloadToFile(Project, &notes, "/nonexistent-folder/out.txt");
  EXPECT_TRUE(HasError(editres::kTargetCreateFailed, "Unable to create file \"/nonexistent-folder/out.txt\""));
  EXPECT_TRUE(MA().Jobs().empty());

  const std::string target = JoinPath(DataDir(), "saved notes.txt");
  MA().DownloadToFile(Project, &notes, target);
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty(); }));
  EXPECT_TRUE(Told(fmt::sprintf("Resource \"Notes\" has been saved to file \"%s\"", target)));
  EXPECT_EQ(FileText(target), kNotes);
  struct stat saved {};
  ASSERT_EQ(::stat(target.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 0777, UsualFileMode()) << "the saved file is the user's, not private to the program";

  MA().DownloadAndEmail(Project, &notes);
  ASSERT_TRUE(Pump([&] { return !mails.Texts.empty(); }));
  EXPECT_EQ(mails.Texts[0], "resourceemail");
  EXPECT_EQ(mails.Subjects[0], "Corvallumen Browser project resource file attached");
  ASSERT_EQ(mails.Attachments.size(), 1u);
  EXPECT_EQ(mails.Attachments[0].DisplayName, "notes.txt");
  EXPECT_FALSE(FileExists(mails.Attachments[0].Path)) << "nobody took the mail: its file is gone";
  EXPECT_TRUE(MA().Jobs().empty());

  // Known only by id: the list's load starts the view, or says it is not there.
  A.Api.Resources.Release(ListA);
  ListA = nullptr;
  Launcher.HandingOver();
  MA().DownloadAndView2(Project, notes.Id, ejfDeleteLocalCopy, "Notes", 1);
  MA().DownloadAndView2(Project, 987654, 0, "Ghost", 1);
  Answers.Next(QMessageBox::Ok);
  A.Api.Resources.Acquire(Project, ListA);
  ASSERT_TRUE(Pump([&] { return HasError(editres::kNotFound) && MA().HasLocalCopy(notes.Id, Project); }));
  EXPECT_TRUE(HasError(editres::kNotFound, "Unable to download resource Ghost - resource not found"));
  EXPECT_EQ(MA().Jobs().size(), 1u);
}

// A download into a file the user chose to replace: the old file stays as
// it was until the download is complete, whatever ends it before, and no
// part of the download is left beside it.
TEST_F(EditResourceSessions, ADownloadReplacesTheUsersFileOnlyOnceComplete) {
  StartManagers(A);
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  const TEnumResource sealed =
      Store(A, "Sealed", "sealed.txt", Enciphered(Compressed(kNotes), "pw12"), rfEnciphered);
  TEnumResource ghost = notes;
  ghost.Id = 987654;
  struct TCase {
    const char* Name;
    const TEnumResource* Resource;
    bool CancelPassword;
    bool Replaced;
  };
  const TCase cases[] = {
      {"unknown to the server", &ghost, false, false},
      {"password question cancelled", &sealed, true, false},
      {"complete", &notes, false, true},
  };
  const std::string folder = JoinPath(DataDir(), "chosen");
  ASSERT_TRUE(ForceDirectories(folder));
  const std::string target = JoinPath(folder, "report.txt");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PutFile(target, "the user's old report");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    if (c.CancelPassword) Answers.CancelPassword();
    MA().DownloadToFile(Project, c.Resource, target);
    ASSERT_TRUE(Pump([&] { return MA().Jobs().empty(); }));
    EXPECT_EQ(FileText(target), c.Replaced ? std::string(kNotes) : "the user's old report");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.Replaced ? UsualFileMode() : 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"report.txt"}) << "nothing of the download beside it";
  }
}

// Another user stores new content of a resource B views: B is asked to
// reload, and Yes brings the new bytes.
TEST_F(EditResourceSessions, AnotherUsersNewContentOffersAReload) {
  StartManagers(B);
  Launcher.HandingOver();
  const TEnumResource notes = Store(B, "Notes", "notes.txt", Compressed(kNotes));
  Answers.Next(QMessageBox::Ok);
  MB().DownloadAndView(Project, &notes, 1, ejfDeleteLocalCopy);
  ASSERT_TRUE(Pump([&] { return MB().HasLocalCopy(notes.Id, Project); }));

  Launcher.Waiting();
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] { return MA().CountExternalSessions() == 1; }));
  PutFile(MA().FindJob(notes.Id, Project)->LocalCopy, std::string(kNotes) + kEditedLine);
  Answers.Next(QMessageBox::Yes);  // A saves back
  Answers.Next(QMessageBox::Yes);  // B reloads
  Answers.Next(QMessageBox::Ok);   // B's view question
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return MB().Jobs().size() == 2 && MB().Jobs()[1]->State == ersViewing; }));
  EXPECT_EQ(Answers.Asked[3], "Resource 'Notes' has changed - reload");
  EXPECT_EQ(FileText(MB().Jobs()[1]->LocalCopy), std::string(kNotes) + kEditedLine);
  EXPECT_EQ(MB().Jobs()[1]->Flags & (ejfReload | ejfNewJob), ejfReload | ejfNewJob);
}

// Log-off ends the project's jobs but those of the program's own views;
// closing ends every outside session, unlocked, without a question.
TEST_F(EditResourceSessions, LogOffAndClosingEndTheSessions) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.Waiting();
  const TEnumResource first = Store(A, "First", "first.txt", Compressed(kNotes));
  const TEnumResource second = Store(A, "Second", "second.txt", Compressed(kNotes));
  for (const TEnumResource* r : {&first, &second}) {
    Answers.Next(QMessageBox::Ok);
    MA().DownloadAndEdit(Project, r, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  }
  ASSERT_TRUE(Pump([&] { return MA().CountExternalSessions() == 2; }));
  EXPECT_TRUE(Pump([&] { return LockedOnServer(first.Id) && LockedOnServer(second.Id); }));
  EXPECT_TRUE(MA().CloseAllSessions());
  EXPECT_TRUE(MA().Jobs().empty());
  EXPECT_EQ(Answers.Asked.size(), 2u) << "no question while closing";
  EXPECT_TRUE(Pump([&] { return !LockedOnServer(first.Id) && !LockedOnServer(second.Id); }));
  Launcher.Release();

  MA().RegisterExtHandler({"txt", 2, 2});
  Launcher.HandingOver();
  A.Api.CurrentProjectId = Project;
  MA().DownloadAndView(Project, &first, 1, ejfDeleteLocalCopy);  // the program's own viewer
  MA().DownloadAndMsg(Project, &second, ejfDeleteLocalCopy);     // a plain local copy
  ASSERT_TRUE(Pump([&] { return MA().HasLocalCopy(first.Id, Project) && MA().HasLocalCopy(second.Id, Project); }));
  EXPECT_TRUE(Told("Resource \"Second\" has been downloaded from the server"));
  MA().EndProjectJobs();
  ASSERT_EQ(MA().Jobs().size(), 1u);
  EXPECT_EQ(MA().Jobs()[0]->Resource.Id, first.Id);
}

// The session ends under a resource edited in another program (the
// connection is lost), running or handed over: nothing can be saved back
// through it, so the change check asks nothing (no keep-locked choice);
// the edit sessions are kept by their ids for the next logon
// (EditResourceLostSessionTest.cpp), their edited local copies untouched.
TEST_F(EditResourceSessions, ALostSessionAsksNothingAndKeepsOutsideEditsForTheNextLogon) {
  StartManagers(A);
  LoadFolderTree();
  const TEnumResource running = Store(A, "Running", "running.txt", Compressed(kNotes));
  const TEnumResource handed = Store(A, "Handed", "handed.txt", Compressed(kNotes));
  Launcher.Waiting();
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &running, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] {
    const TEditResource* job = MA().FindJob(running.Id, Project);
    return job && job->State == ersEditing && job->Process;
  }));
  Launcher.HandingOver();
  ASSERT_NE(EditWithoutProcess(handed, A), nullptr);
  ASSERT_TRUE(Pump([&] { return LockedOnServer(running.Id) && LockedOnServer(handed.Id); }));
  std::vector<std::string> copies;
  for (const TEnumResource* r : {&running, &handed}) {
    const std::string copy = MA().FindJob(r->Id, Project)->LocalCopy;
    PutFile(copy, std::string(kNotes) + kEditedLine);
    ShiftWriteTime(copy, 5);
    copies.push_back(copy);
  }
  const size_t asked = Answers.Asked.size();

  A.Disconnect();
  ASSERT_EQ(MA().Jobs().size(), 2u) << "the edit sessions outlived the session";
  for (const auto& job : MA().Jobs()) EXPECT_TRUE(job->WaitsForLogon());
  EXPECT_EQ(MA().CountExternalSessions(), 0) << "a project switch has nothing of them to discard";
  MA().CheckEditedFiles();
  A.Api.CurrentProjectId = Project;
  MA().EndProjectJobs();
  EXPECT_EQ(MA().Jobs().size(), 2u);
  EXPECT_EQ(Answers.Asked.size(), asked) << "asked: " << Answers.Asked.back();
  for (const std::string& copy : copies)
    EXPECT_EQ(editrestest::FileText(copy), std::string(kNotes) + kEditedLine) << copy;
  Launcher.Release();
  // The manager goes with the program: the edited copies, the only ones of
  // their edits now, go where nothing of the program clears them. Both
  // editors were let go with the session a moment ago and may still save
  // where they are: each copy is copied, and stays for them.
  A.Api.EditResources.SetWork(nullptr);
  for (const std::string& copy : copies) {
    const std::string kept = JoinPath(KeptEditsDir(), ExtractFileName(copy));
    EXPECT_TRUE(FileExists(copy)) << copy;
    EXPECT_EQ(editrestest::FileText(kept), std::string(kNotes) + kEditedLine) << kept;
  }
}

// A project switch or log-off asks "Discard changes and continue?" for the
// edits whose changes it would discard: those whose program still runs,
// and those handed to an instance already running whose copy changed.
TEST_F(EditResourceSessions, EditsWhoseCopyChangedCountAsChangesToDiscardWithOrWithoutAProcess) {
  StartManagers(A);
  LoadFolderTree();
  struct TCase {
    const char* Name;
    bool HandedOver, Changed;
    int Counted;
  };
  const TCase cases[] = {
      {"program running, copy unchanged", false, false, 1},
      {"program running, copy changed", false, true, 1},
      {"handed over, copy unchanged", true, false, 0},
      {"handed over, copy changed", true, true, 1},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TEnumResource notes = Store(A, "Notes " + std::to_string(++n), "notes.txt", Compressed(kNotes));
    TEditResource* job = nullptr;
    if (c.HandedOver) {
      Launcher.HandingOver();
      job = EditWithoutProcess(notes, A);
    } else {
      Launcher.Waiting();
      Answers.Next(QMessageBox::Ok);
      MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
      ASSERT_TRUE(Pump([&] {
        job = MA().FindJob(notes.Id, Project);
        return job && job->State == ersEditing && job->Process;
      }));
    }
    ASSERT_TRUE(job);
    const std::string copy = job->LocalCopy;
    if (c.Changed) {
      PutFile(copy, std::string(kNotes) + kEditedLine);
      ShiftWriteTime(copy, 5);
    }
    EXPECT_EQ(MA().CountExternalSessions(), c.Counted);
    // Discarded (the user said Yes to the question): the copy goes.
    MA().CloseAllSessions();
    EXPECT_TRUE(MA().Jobs().empty());
    EXPECT_FALSE(FileExists(copy));
    Launcher.Release();
  }
}

// QuickShare views of two slots whose records had not arrived: the list
// comes, and under the first view's question the connection goes and frees
// the list's records. Nothing of the list is read afterwards: each view
// says it was not opened, and no further question comes.
TEST_F(EditResourceSessions, TheListFreedUnderAPendingViewsQuestionIsNotReadAgain) {
  StartManagers(A);
  Launcher.HandingOver();
  const TEnumResource first = Store(A, "First", "first.txt", Compressed(kNotes));
  const TEnumResource second = Store(A, "Second", "second.txt", Compressed(kNotes));
  A.Api.Resources.Release(ListA);
  ListA = nullptr;
  MA().DownloadAndView2(Project, first.Id, ejfDeleteLocalCopy, "Quick 1", 1);
  MA().DownloadAndView2(Project, second.Id, ejfDeleteLocalCopy, "Quick 2", 1);
  AnswerNextModal([&](QDialog& form) {
    Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
    A.Disconnect();
    return int(QMessageBox::Ok);
  });
  A.Api.Resources.Acquire(Project, ListA);
  ASSERT_TRUE(Pump([&] {
    return MA().Jobs().empty() && Told("Resource 'First' was not opened: the connection was lost") &&
           Told("Resource 'Quick 2' was not opened: the connection was lost");
  })) << Answers.Asked.size() << " asked";
  EXPECT_EQ(Answers.Asked.size(), 1u) << "no question after the connection went";
}

// A JPEG picture is edited as a bitmap and saved back as JPEG with a
// thumbnail 120 pixels wide.
TEST_F(EditResourceSessions, JpegPictureIsEditedAsBitmapAndSavedAsJpeg) {
  StartManagers(A);
  Launcher.Waiting();
  QImage picture(240, 160, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG");
  const TEnumResource photo = Store(A, "Photo", "photo.jpg", Compressed(jpeg.toStdString()), rfJpegPicture);
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &photo, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] { return MA().CountExternalSessions() == 1 || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  const TEditResource* job = MA().FindJob(photo.Id, Project);
  EXPECT_EQ(ExtractFileName(job->LocalCopy), "photo.bmp");
  QImage edited(240, 160, QImage::Format_RGB32);
  edited.fill(Qt::red);
  ASSERT_TRUE(edited.save(QString::fromStdString(job->LocalCopy), "BMP"));
  Answers.Next(QMessageBox::Yes);
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty() || !Errors.empty(); }));
  EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(Answers.Asked.back(), "Save changes to 'Photo'?");
  const std::string stored = Plain(Stored(A, photo.Id));
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored.substr(0, 2), "\xFF\xD8") << "stored as JPEG";
  const QImage back = QImage::fromData(QByteArray::fromStdString(stored));
  EXPECT_EQ(back.size(), QSize(240, 160));
  EXPECT_GT(qRed(back.pixel(10, 10)), 200);
  const TEnumResource listed = Listed(A, photo.Id);
  const QImage thumb = QImage::fromData(QByteArray::fromStdString(ResourceThumbnail(listed)));
  EXPECT_EQ(thumb.width(), 120);
}

#endif

#ifdef CV_SERVER_PATH

// A new edit or view of a resource that already has a job: downloading,
// being edited (resume, or save back and start afresh), open in the
// program's own editor.
TEST_F(EditResourceSessions, AnExistingJobAnswersANewEditOrView) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.Waiting();
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\n";
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(big));

  // Downloading: the chunks are held back after the first.
  A.Api.HoldSteps = true;
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] {
    const TEditResource* job = MA().FindJob(notes.Id, Project);
    return job && job->Done > 0;
  }));
  EXPECT_TRUE(MA().HasDownloads());
  // The transfer list's entry and its hint: the project and the bytes so far.
  const TEditResource* downloading = MA().FindJob(notes.Id, Project);
  const int entry = A.Api.Transfers.IndexOfOwner(downloading);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(A.Api.Transfers.GetItem(entry)->Text, "Downloading resource 'Notes'");
  A.Api.Transfers.GetItem(entry)->OnText(downloading);
  EXPECT_EQ(A.Api.Transfers.GetItem(entry)->Text,
            fmt::sprintf("Project: %s, %d of %d bytes received (%d%%)", A.Api.Folders.FindById(Project)->Name,
                         static_cast<int>(downloading->Done), static_cast<int>(downloading->Total),
                         static_cast<int>(std::lround(100.0 * downloading->Done / downloading->Total))));
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  EXPECT_TRUE(Told("Resource 'Notes' is being downloaded. Please wait..."));
  A.Api.ReleaseSteps();
  A.Api.HoldSteps = false;
  ASSERT_TRUE(Pump([&] { return MA().CountExternalSessions() == 1; }));
  EXPECT_FALSE(MA().HasDownloads());

  Errors.clear();
  MA().DownloadAndView(Project, &notes, 1, 0);
  MA().DownloadAndMsg(Project, &notes, 0);
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0].Text, "Resource 'Notes' is being edited");
  EXPECT_EQ(Errors[1].Text, "Resource 'Notes' is being edited");

  // Resume: the application again on the same copy.
  const uint32_t first = MA().FindJob(notes.Id, Project)->Id;
  Answers.Next(QMessageBox::Yes);
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  EXPECT_EQ(Answers.Asked.back(), "You already have resource 'Notes' locked for editing - resume edit session");
  EXPECT_EQ(MA().Jobs().size(), 1u);
  EXPECT_EQ(MA().Jobs()[0]->Id, first);

  // No: the old session is offered for saving (No), ended, and a new one starts.
  Answers.Next(QMessageBox::No);
  Answers.Next(QMessageBox::No);
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  const size_t n = Answers.Asked.size();
  EXPECT_EQ(Answers.Asked[n - 2], "Save 'Notes' back to project?");
  EXPECT_EQ(Answers.Asked[n - 1].rfind("Edit 'Notes' with the application registered for this file type?", 0), 0u);
  ASSERT_TRUE(Pump([&] {
    const TEditResource* job = MA().FindJob(notes.Id, Project);
    return job && job->Id != first && job->State == ersEditing;
  }));

  // The program's own viewer cannot show what is being edited.
  Errors.clear();
  MA().RegisterExtHandler({"txt", 2, 2});
  MA().DownloadAndView(Project, &notes, 1, 0);
  EXPECT_TRUE(HasError(editres::kBeingEdited, "Resource 'Notes' is currently being edited"));
  // An application that ends at once leaving the file alone handed it on:
  // the session stays, watched by the change check.
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return MA().Jobs().size() == 1 && MA().Jobs()[0]->LaunchedWithoutProcess; }));
  EXPECT_EQ(MA().CountExternalSessions(), 0);
  MA().EndJob(MA().Jobs()[0].get());
}

// A session handed to an instance already running is over once no process
// holds its copy open any more: while the instance holds it the change
// check leaves it alone; then the user is asked to save it back, and the
// lock goes with the answer, without a log-off.
TEST_F(EditResourceSessions, AHandedOverSessionEndsOnceNoProcessHoldsTheCopy) {
  StartManagers(A);
  LoadFolderTree();
  struct TCase {
    const char* Name;
    int Answer;
    bool Edited;
  };
  const TCase cases[] = {
      {"No: ended unsaved", QMessageBox::No, false},
      {"Yes: the edit saved, then ended", QMessageBox::Yes, true},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    Launcher.HandingOverToHolder();
    const TEnumResource notes = Store(A, "Notes " + std::to_string(++n), "notes.txt", Compressed(kNotes));
    TEditResource* job = EditWithoutProcess(notes, A);
    ASSERT_TRUE(job);
    const uint32_t id = job->Id;
    const std::string copy = job->LocalCopy;
    ASSERT_TRUE(Pump([&] { return FileExists(Launcher.Holding()); })) << "the instance holds the copy";
    EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
    const size_t asked = Answers.Asked.size();
    MA().CheckEditedFiles();
    EXPECT_EQ(Answers.Asked.size(), asked) << "held open: still in use";
    ASSERT_TRUE(MA().JobById(id));

    // The user saves in the instance and closes the document there.
    if (c.Edited) {
      PutFile(copy, std::string(kNotes) + kEditedLine);
      ShiftWriteTime(copy, 5);
    }
    Launcher.Release();
    ASSERT_TRUE(Pump([&] { return !FileExists(Launcher.Holding()); }));
    Answers.Next(c.Answer);
    MA().CheckEditedFiles();
    ASSERT_EQ(Answers.Asked.size(), asked + 1);
    EXPECT_EQ(Answers.Asked.back(), fmt::sprintf("Save '%s' back to project?", notes.Description));
    ASSERT_TRUE(Pump([&] { return MA().Jobs().empty(); })) << "the session ends";
    EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
    EXPECT_TRUE(Pump([&] { return !LockedOnServer(notes.Id); })) << "the lock went with it";
    EXPECT_EQ(Plain(Stored(B, notes.Id)), c.Edited ? std::string(kNotes) + kEditedLine : std::string(kNotes));
  }
}

#endif

#ifdef CV_SERVER_PATH

// A file of this computer added through the manager's uploads: compressed,
// enciphered with the password and stored; the user's file stays.
TEST_F(EditResourceSessions, AnUploadedFileTakesTheUploadSteps) {
  StartManagers(A);
  const std::string file = JoinPath(DataDir(), "report.txt");
  PutFile(file, kNotes);
  TEnumResource templ;
  templ.Description = "Report";
  ListA = nullptr;
  A.Api.Resources.Acquire(Project, ListA);
  ASSERT_TRUE(MA().Uploads().UploadFile(Project, file, "pw12", 0, templ, {}));
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty() || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  const TEnumResource* stored = nullptr;
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < ListA->Count(); ++i)
      if (ListA->GetItem(i)->Description == "Report") stored = ListA->GetItem(i);
    return stored != nullptr;
  }));
  EXPECT_NE(stored->Flags & rfEnciphered, 0);
  EXPECT_EQ(Plain(Stored(A, stored->Id), "pw12"), kNotes);
  EXPECT_EQ(FileText(file), kNotes) << "the user's file stays";
}

#endif
