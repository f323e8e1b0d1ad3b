// Viewing, editing with the lock and saving back through the resource edit
// manager, against the server program with a second client.
#include "exchange/EditResourceLiveFixture.h"

#ifdef CV_SERVER_PATH

using namespace editrestest;

// A read-only local copy in the private folder with the stored bytes; no lock.
TEST_F(EditResourceLive, ViewMakesAReadOnlyPrivateCopyWithoutALock) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.HandingOver();
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  Answers.Next(QMessageBox::Ok);  // "View 'Notes' (READ ONLY) with the application ..."
  MA().DownloadAndView(Project, &notes, 1, ejfDeleteLocalCopy);
  ASSERT_TRUE(Pump([&] { return MA().HasLocalCopy(notes.Id, Project) || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  ASSERT_EQ(Answers.Asked.size(), 1u);
  EXPECT_EQ(Answers.Asked[0].rfind("View 'Notes' (READ ONLY) with the application registered for this file type?", 0), 0u);
  const TEditResource* job = MA().FindJob(notes.Id, Project);
  ASSERT_TRUE(job);
  EXPECT_EQ(ExtractFileDir(job->LocalCopy), TempDir());
  EXPECT_EQ(ExtractFileName(job->LocalCopy), "notes.txt");
  EXPECT_EQ(FileText(job->LocalCopy), kNotes);
  struct stat st {};
  ASSERT_EQ(::stat(job->LocalCopy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u) << "read-only, owner only, never executable";
  EXPECT_FALSE(LockedOnServer(notes.Id));
  const std::string copy = job->LocalCopy;
  MA().EndJob(MA().FindJob(notes.Id, Project));
  EXPECT_TRUE(Pump([&] { return !FileExists(copy); })) << "flag 0x80 deletes the copy";
}

// The whole edit: enciphered content, the password asked on the first pass,
// the lock that keeps B out, the application's exit, the save-back question,
// the new content enciphered again and the lock released.
TEST_F(EditResourceLive, EditLocksSavesBackEncipheredAndUnlocks) {
  StartManagers(A);
  LoadFolderTree();
  Launcher.Waiting();
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Enciphered(Compressed(kNotes), "pw12"), rfEnciphered);
  Answers.Next(QMessageBox::Ok);  // "Edit 'Notes' with the application ..."
  Answers.Password("pw12");
  MA().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] {
    const TEditResource* job = MA().FindJob(notes.Id, Project);
    return (job && job->State == ersEditing) || !Errors.empty();
  }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  ASSERT_EQ(Answers.Asked.size(), 2u);
  EXPECT_EQ(Answers.Asked[0].rfind("Edit 'Notes' with the application registered for this file type?", 0), 0u);
  EXPECT_NE(Answers.Asked[0].find("Remember to CLOSE your application"), std::string::npos);
  EXPECT_EQ(Answers.Asked[1], "password");
  EXPECT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
  EXPECT_EQ(MA().CountExternalSessions(), 1);

  // B is refused by the lock: the server's own words.
  Answers.Next(QMessageBox::Ok);
  MB().DownloadAndEdit(Project, &notes, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  ASSERT_TRUE(Pump([&] { return !Errors.empty(); }));
  EXPECT_NE(Errors[0].Text.find("is locked by"), std::string::npos) << Errors[0].Text;
  EXPECT_NE(Errors[0].Text.find("to disable editing"), std::string::npos) << Errors[0].Text;
  EXPECT_TRUE(MB().Jobs().empty());
  EXPECT_TRUE(LockedOnServer(notes.Id)) << "B's refusal leaves A's lock alone";
  Errors.clear();

  // The editor changes the file and exits: save back.
  const std::string local = MA().FindJob(notes.Id, Project)->LocalCopy;
  PutFile(local, std::string(kNotes) + kEditedLine);
  Answers.Next(QMessageBox::Yes);
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return MA().Jobs().empty() || !Errors.empty(); }));
  EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(Answers.Asked.back(), "Save 'Notes' back to project?");
  EXPECT_TRUE(Pump([&] { return !LockedOnServer(notes.Id); })) << "the lock goes with the session";
  // What the server keeps is the enciphered resource file again.
  const std::string stored = Stored(B, notes.Id);
  EXPECT_EQ(Plain(stored, "pw12"), std::string(kNotes) + kEditedLine);
  const std::string kept = JoinPath(TempDir(), "kept.kvr");
  PutFile(kept, stored);
  std::string plain;
  EXPECT_EQ(DecipherResourceFile(kept, "wrong", plain), TResourceDecipher::WrongPassword);
  EXPECT_TRUE(Pump([&] { return !FileExists(local); })) << "the local copy goes with the job";
}

// The password questions of an enciphered download.
TEST_F(EditResourceLive, PasswordQuestionsEndAfterThreeWrongOnesOrCancel) {
  StartManagers(A);
  Launcher.HandingOver();
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Enciphered(Compressed(kNotes), "pw12"), rfEnciphered);
  struct TCase {
    const char* Name;
    std::vector<std::string> Passwords;  // "" cancels
    bool Opened;
    uint16_t Error;
  };
  const TCase cases[] = {
      {"right at once", {"pw12"}, true, 0},
      {"two wrong, then right", {"a", "b", "pw12"}, true, 0},
      {"three wrong", {"a", "b", "c"}, false, editres::kPasswordFailed},
      {"cancel", {""}, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    Answers.Asked.clear();
    Answers.Next(QMessageBox::Ok);
    for (const std::string& password : c.Passwords) {
      if (password.empty())
        Answers.CancelPassword();
      else
        Answers.Password(password);
    }
    MA().DownloadAndView(Project, &notes, 1, ejfDeleteLocalCopy);
    ASSERT_TRUE(Pump([&] { return MA().HasLocalCopy(notes.Id, Project) || MA().Jobs().empty(); }));
    EXPECT_EQ(Answers.Asked.size(), c.Passwords.size() + 1);
    EXPECT_EQ(MA().HasLocalCopy(notes.Id, Project), c.Opened);
    if (c.Opened) EXPECT_EQ(FileText(MA().FindJob(notes.Id, Project)->LocalCopy), kNotes);
    if (c.Error) EXPECT_TRUE(HasError(c.Error, "Password match has failed 3 times for \"Notes\""));
    if (!c.Error) EXPECT_TRUE(Errors.empty());
    if (TEditResource* job = MA().FindJob(notes.Id, Project)) MA().EndJob(job);
  }
}

#endif
