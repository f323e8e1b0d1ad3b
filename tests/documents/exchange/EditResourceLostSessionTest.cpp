// An edit in another program outlives a lost session by its job's id: the
// server program is killed under it and started again on the same folder,
// and the same user logs on again. Once the project is open again the edit
// carries on (the save-back question, the upload, the lock let go); where
// it cannot (another user, the resource deleted, locked or changed
// meanwhile) the user is told once where the edited copy is kept, and the
// folder opens on the word.
#include <signal.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>

#include "exchange/EditResourceLiveFixture.h"
#include "testsupport/InProcessServer.h"

#ifdef CV_SERVER_PATH

using namespace editrestest;

namespace {

class EditResourceLostSession : public testing::Test {
 protected:
  void SetUp() override {
    SetGlobalErrorHandler([this](const TDoErrorRec& error) { Errors.push_back(error); });
    ASSERT_TRUE(Server.Start()) << Server.Err();
    Address = Server.Address();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address, "ann", "annpw"));
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    admin.Disconnect();
    ASSERT_TRUE(A.ConnectAndLogon(Address, "ann", "annpw"));
    ASSERT_TRUE(B.ConnectAndLogon(Address, "bob", "bobpw"));
    A.Api.User.Id = A.UserId;
    B.Api.User.Id = B.UserId;
    Project = A.NewProject("Lens");
    ASSERT_GT(Project, 0);
    for (uint8_t category : {uint8_t(pcProjectAccess), uint8_t(pcResources)})
      ASSERT_TRUE(A.Grant(B.UserId, Project, category, prAll));
    SetMainHub(&A.Hub());
    A.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(A.Api));
  }
  void TearDown() override {
    A.Api.EditResources.SetWork(nullptr);
    if (List) A.Api.Resources.Release(List);
    A.Disconnect();
    B.Disconnect();
    SetMainHub(nullptr);
    SetGlobalErrorHandler(nullptr);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used";
  }
  TEditResourcesManager& M() { return *TEditResourcesManager::Of(A.Api); }

  // A's folder tree knows "Lens" as a work project: its edits are locked.
  void WorkProject() {
    A.Api.Folders.SetActive(true, A.Api.GetCacheFileName(0, "folders"));
    ASSERT_TRUE(Pump([&] { return A.Api.Folders.FindById(Project) != nullptr; }));
  }
  // A opens the project as the window does: the project is the current one
  // and its resource list is held.
  void OpenProject() {
    A.Api.OpenProject(Project, 0x02);
    if (!List) A.Api.Resources.Acquire(Project, List);
  }
  const TEnumResource* Latest(int32_t id) const {
    const TEnumResource* found = nullptr;
    for (int i = 0; List && i < List->Count(); ++i)
      if (List->GetItem(i)->Id == id && (!found || List->GetItem(i)->Revision >= found->Revision))
        found = List->GetItem(i);
    return found;
  }
  TEnumResource Store(const std::string& name) {
    const int32_t id = UploadResource(A, Project, name, "notes.txt", Compressed(kNotes));
    OpenProject();
    EXPECT_TRUE(Pump([&] { return Latest(id) != nullptr; }));
    return Latest(id) ? *Latest(id) : TEnumResource{};
  }
  // Edits it in the test launcher's program; the job once it runs there
  // (with a process of its own unless handed over).
  uint32_t Edit(const TEnumResource& resource, bool handedOver) {
    Answers.Next(QMessageBox::Ok);
    M().DownloadAndEdit(Project, &resource, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
    TEditResource* job = nullptr;
    EXPECT_TRUE(Pump([&] {
      job = M().FindJob(resource.Id, Project);
      return (job && job->State == ersEditing && (handedOver ? job->LaunchedWithoutProcess : job->Process != nullptr)) ||
             !Errors.empty();
    }));
    return job && Errors.empty() ? job->Id : 0;
  }
  bool LockedOnServer(int32_t id) {
    return Pump([&] {
      const TEnumResource* record = Latest(id);
      return record && (record->Flags & rfLocked) != 0;
    });
  }
  bool UnlockedOnServer(int32_t id) {
    return Pump([&] {
      const TEnumResource* record = Latest(id);
      return record && (record->Flags & rfLocked) == 0;
    });
  }

  // The server program is killed: the clients' sessions end, and A lets go
  // of the project as a window does.
  bool KillTheServer() {
    Server.Kill();
    const bool ended = Pump([&] { return A.Closed && !A.Api.SessionOpen() && B.Closed; });
    if (List) A.Api.Resources.Release(List);
    List = nullptr;
    A.Api.CurrentProjectId = 0;
    return ended;
  }
  // ... and started again on its folder and address.
  void KillTheServerAndStartItAgain() {
    ASSERT_TRUE(KillTheServer());
    ASSERT_TRUE(Server.Start({"-ports=" + Address})) << Server.Err();
  }
  // The client logs on again to the server on its address.
  static bool LogOnAgain(TLiveClient& c, const std::string& address, const char* user, const char* password) {
    c.Question = 0;
    c.LogonAnswer = 0;
    c.Closed = false;
    return c.ConnectAndLogon(address, user, password);
  }

  testsupport::TServerProcess Server{testsupport::NewTempFolder("lost-session-server")};
  std::string Address;
  TLiveClient A, B;
  int32_t Project = 0;
  TEnumResources2* List = nullptr;
  std::vector<TDoErrorRec> Errors;
  TTestLauncher Launcher;
  TAnswers Answers;
};

const std::string kEdited = std::string(kNotes) + kEditedLine;

}  // namespace

// The server dies under an edit in another program, comes back, and the
// same user logs on and opens the project again: saving and closing in the
// program asks "Save '...' back to project?" as without the loss, Yes
// stores the edit and the lock goes. The same for a program that ended
// while there was no session (asked as soon as the project is open again),
// for a session that ended under that question (its Yes goes nowhere; it
// is asked again) and for a copy handed to an instance already running
// (asked once it lets go of the copy).
TEST_F(EditResourceLostSession, AnOutsideEditCarriesOnOnceTheSameUserHasTheProjectOpenAgain) {
  ASSERT_NO_FATAL_FAILURE(WorkProject());
  enum class TEnd { AfterTheLogon, WithoutASession, UnderTheQuestion, HandedOver };
  struct TCase {
    const char* Name;
    TEnd End;
  };
  const TCase cases[] = {
      {"saved and closed after the logon", TEnd::AfterTheLogon},
      {"saved and closed while there was no session", TEnd::WithoutASession},
      {"the session ends under the save question", TEnd::UnderTheQuestion},
      {"handed to an instance already running", TEnd::HandedOver},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(WorkProject());
    Errors.clear();
    Answers.Asked.clear();
    const bool handedOver = c.End == TEnd::HandedOver;
    if (handedOver)
      Launcher.HandingOverToHolder();
    else
      Launcher.Waiting("printf 'edited by the test editor\\n' >> \"$1\"");
    const TEnumResource notes = Store("Notes " + std::to_string(++n));
    const uint32_t id = Edit(notes, handedOver);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(LockedOnServer(notes.Id));
    const std::string copy = M().JobById(id)->LocalCopy;

    if (c.End == TEnd::UnderTheQuestion) {
      // Closed in the program, Yes is given once the session has ended.
      bool killed = false;
      AnswerNextModal([&](QDialog& form) {
        Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
        killed = KillTheServer();
        return int(QMessageBox::Yes);
      });
      Launcher.Release();
      ASSERT_TRUE(Pump([&] { return killed; }));
      ASSERT_TRUE(M().JobById(id));
      EXPECT_TRUE(M().JobById(id)->WaitsForLogon());
      EXPECT_EQ(M().JobById(id)->State, ersAppEnded) << "nothing went into the lost connection";
      ASSERT_TRUE(Server.Start({"-ports=" + Address})) << Server.Err();
    } else {
      ASSERT_NO_FATAL_FAILURE(KillTheServerAndStartItAgain());
    }
    ASSERT_TRUE(M().JobById(id)) << "the edit outlived the session";
    if (c.End == TEnd::WithoutASession) {
      Launcher.Release();
      ASSERT_TRUE(Pump([&] { return M().JobById(id) && M().JobById(id)->State == ersAppEnded; }));
    }
    const size_t asked = Answers.Asked.size();
    ASSERT_TRUE(LogOnAgain(A, Address, "ann", "annpw"));
    ASSERT_TRUE(LogOnAgain(B, Address, "bob", "bobpw"));
    M().CheckEditedFiles();
    EXPECT_EQ(Answers.Asked.size(), asked) << "nothing asked before the project is open again";

    Answers.Next(QMessageBox::Yes);
    OpenProject();
    if (c.End == TEnd::AfterTheLogon) {
      ASSERT_TRUE(Pump([&] { return M().JobById(id) && !M().JobById(id)->WaitsForLogon(); }));
      Launcher.Release();
    } else if (handedOver) {
      ASSERT_TRUE(Pump([&] { return M().JobById(id) && !M().JobById(id)->WaitsForLogon(); }));
      ASSERT_TRUE(FileExists(Launcher.Holding()));
      M().CheckEditedFiles();  // the instance still holds the copy: nothing asked
      PutFile(copy, kEdited);
      ShiftWriteTime(copy, 5);
      Launcher.Release();
      ASSERT_TRUE(Pump([&] { return !FileExists(Launcher.Holding()); }));
      M().CheckEditedFiles();
    }
    ASSERT_TRUE(Pump([&] { return M().Jobs().empty() || !Errors.empty(); }));
    ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
    ASSERT_EQ(Answers.Asked.size(), asked + 1);
    EXPECT_EQ(Answers.Asked.back(), fmt::sprintf("Save '%s' back to project?", notes.Description));
    EXPECT_EQ(PlainContent(DownloadResource(B, Project, notes.Id)), kEdited) << "the project holds the edit";
    EXPECT_TRUE(UnlockedOnServer(notes.Id)) << "the lock went with the session";
    EXPECT_FALSE(FileExists(copy)) << "saved, the copy goes";
  }
}

// A JPEG picture edited as a bitmap becomes the JPEG before its question
// is asked; the session ends under that question, and the question asked
// again after the logon finds the JPEG already made: Yes stores it.
TEST_F(EditResourceLostSession, AJpegEditAskedAgainAfterItsSessionEndedUnderTheQuestionIsStored) {
  ASSERT_NO_FATAL_FAILURE(WorkProject());
  QImage picture(240, 160, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "JPG"));
  const int32_t photoId =
      UploadResource(A, Project, "Photo", "photo.jpg", Compressed(jpeg.toStdString()), rfJpegPicture);
  OpenProject();
  ASSERT_TRUE(Pump([&] { return Latest(photoId) != nullptr; }));
  const TEnumResource photo = *Latest(photoId);
  // The program changes the bitmap's time, so the edit counts as changed.
  Launcher.Waiting("touch -d 'now + 5 seconds' \"$1\"");
  const uint32_t id = Edit(photo, false);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(LockedOnServer(photo.Id));
  bool killed = false;
  AnswerNextModal([&](QDialog& form) {
    Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
    killed = KillTheServer();
    return int(QMessageBox::Yes);
  });
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return killed; }));
  ASSERT_TRUE(M().JobById(id));
  EXPECT_TRUE(M().JobById(id)->WaitsForLogon());
  const std::string copy = M().JobById(id)->LocalCopy;
  EXPECT_EQ(ExtractFileName(copy), "photo.jpg") << "the bitmap became the JPEG before the question";
  ASSERT_TRUE(Server.Start({"-ports=" + Address})) << Server.Err();
  ASSERT_TRUE(LogOnAgain(A, Address, "ann", "annpw"));
  ASSERT_TRUE(LogOnAgain(B, Address, "bob", "bobpw"));
  Answers.Next(QMessageBox::Yes);
  OpenProject();
  ASSERT_TRUE(Pump([&] { return M().Jobs().empty() || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(Answers.Asked.back(), "Save changes to 'Photo'?");
  const std::string stored = PlainContent(DownloadResource(B, Project, photo.Id));
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored.substr(0, 2), "\xFF\xD8") << "the project holds the edited JPEG";
  EXPECT_FALSE(FileExists(copy)) << "saved, the copy goes";
}

// An edit whose program has ended is being saved back when the server
// dies: the save-back under way (its copy on its way up to a server that
// stopped answering, or still being compressed) goes into the lost
// connection. The edit is kept as one whose program has ended, its copy
// whole, nothing tells the next Edit to wait for an upload, and once the
// same user has the project open again "Save '...' back to project?" is
// asked again: Yes stores the edit, and the lock and the copy go.
TEST_F(EditResourceLostSession, ASaveBackUnderWayWhenTheSessionEndsIsAskedAgainAfterTheLogon) {
  struct TCase {
    const char* Name;
    int StateAtTheKill;  // the job's state when the server dies
  };
  const TCase cases[] = {{"uploading", ersUploading}, {"compressing", ersCompressing}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(WorkProject());
    Errors.clear();
    Answers.Asked.clear();
    Launcher.Waiting("printf 'edited by the test editor\\n' >> \"$1\"");
    const TEnumResource notes = Store("Draft " + std::to_string(++n));
    const uint32_t id = Edit(notes, false);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(LockedOnServer(notes.Id));
    const std::string copy = M().JobById(id)->LocalCopy;

    // The editor saves and ends; Yes to the save-back. Uploading: the
    // server stopped answering first, and dies once the upload went out.
    // Compressing: it dies as soon as the answer is taken (the compression
    // runs on the worker and reports after that).
    int stateAtTheKill = -1;
    const bool uploading = c.StateAtTheKill == ersUploading;
    if (uploading) ASSERT_EQ(::kill(static_cast<pid_t>(Server.Pid()), SIGSTOP), 0);
    AnswerNextModal([&](QDialog& form) {
      Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
      if (!uploading)
        QMetaObject::invokeMethod(
            &M(),
            [&] {
              if (const TEditResource* job = M().JobById(id)) stateAtTheKill = job->State;
              Server.Kill();
            },
            Qt::QueuedConnection);
      return int(QMessageBox::Yes);
    });
    Launcher.Release();
    if (uploading) {
      ASSERT_TRUE(Pump([&] { return M().JobById(id) && M().JobById(id)->State == ersUploading; }));
      stateAtTheKill = ersUploading;
    } else {
      ASSERT_TRUE(Pump([&] { return stateAtTheKill != -1; }));
    }
    EXPECT_EQ(stateAtTheKill, c.StateAtTheKill);
    ASSERT_NO_FATAL_FAILURE(KillTheServerAndStartItAgain());
    const TEditResource* job = M().JobById(id);
    ASSERT_TRUE(job) << "the edit outlived the session";
    EXPECT_TRUE(job->WaitsForLogon());
    EXPECT_EQ(job->State, ersAppEnded);
    EXPECT_EQ(FileText(copy), kEdited) << "the copy is whole";
    EXPECT_EQ(M().IsUploading(notes, Project), nullptr) << "a new Edit is not told to wait for an upload";
    // Nothing of the transfer that went stays, once the step under way is over.
    EXPECT_TRUE(Pump([&] {
      for (const auto& entry : std::filesystem::directory_iterator(TempDir()))
        if (entry.path().filename().string().rfind("KVR", 0) == 0) return false;
      return true;
    }));

    ASSERT_TRUE(LogOnAgain(A, Address, "ann", "annpw"));
    ASSERT_TRUE(LogOnAgain(B, Address, "bob", "bobpw"));
    Answers.Next(QMessageBox::Yes);
    OpenProject();
    ASSERT_TRUE(Pump([&] { return M().Jobs().empty() || !Errors.empty(); }));
    ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
    const std::string question = fmt::sprintf("Save '%s' back to project?", notes.Description);
    ASSERT_EQ(Answers.Asked.size(), 3u);
    EXPECT_EQ(Answers.Asked[1], question);
    EXPECT_EQ(Answers.Asked[2], question) << "asked again";
    EXPECT_EQ(PlainContent(DownloadResource(B, Project, notes.Id)), kEdited) << "the project holds the edit";
    EXPECT_TRUE(UnlockedOnServer(notes.Id));
    EXPECT_FALSE(FileExists(copy)) << "saved, the copy goes";
  }
}

// The change check's Yes ("Keep resource locked" ticked) sends a copy of the
// edited file up while the edit goes on; the server stops answering and
// dies with that upload under way. The upload ends with the session (no
// Edit is told to wait for it), and once the edit carries on the change
// check asks about its copy again: Yes stores it. The program ending then
// asks nothing more, and the lock goes.
TEST_F(EditResourceLostSession, AnEditedCopyOnItsWayUpWhenTheSessionEndsIsAskedAboutAgain) {
  ASSERT_NO_FATAL_FAILURE(WorkProject());
  Launcher.Waiting();
  const TEnumResource notes = Store("Notes");
  const uint32_t id = Edit(notes, false);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(LockedOnServer(notes.Id));
  const std::string copy = M().JobById(id)->LocalCopy;
  PutFile(copy, kEdited);
  ShiftWriteTime(copy, 5);
  const auto uploading = [&] {
    const auto& jobs = M().Jobs();
    return std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->Kind == ejUpload; });
  };

  ASSERT_EQ(::kill(static_cast<pid_t>(Server.Pid()), SIGSTOP), 0);
  Answers.NextWithCheck(QMessageBox::Yes, true);
  M().CheckEditedFiles();
  ASSERT_TRUE(Pump([&] { return M().IsUploading(notes, Project) != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(KillTheServerAndStartItAgain());
  ASSERT_TRUE(M().JobById(id)) << "the edit outlived the session";
  EXPECT_TRUE(M().JobById(id)->WaitsForLogon());
  EXPECT_FALSE(uploading()) << "the upload went with the session";
  EXPECT_EQ(FileText(copy), kEdited);

  ASSERT_TRUE(LogOnAgain(A, Address, "ann", "annpw"));
  ASSERT_TRUE(LogOnAgain(B, Address, "bob", "bobpw"));
  OpenProject();
  ASSERT_TRUE(Pump([&] { return M().JobById(id) && !M().JobById(id)->WaitsForLogon(); }));
  const size_t asked = Answers.Asked.size();
  Answers.NextWithCheck(QMessageBox::Yes, true);
  M().CheckEditedFiles();
  ASSERT_EQ(Answers.Asked.size(), asked + 1) << "the copy is asked about again";
  EXPECT_EQ(Answers.Asked.back(),
            fmt::sprintf("Resource '%s' has changed.\r\rSelect [Yes] to save changes back to the project\rSelect [No] "
                         "to wait for the file to change before asking again",
                         notes.Description));
  ASSERT_TRUE(Pump([&] { return !uploading() || !Errors.empty(); }));
  ASSERT_TRUE(Errors.empty()) << Errors[0].Text;
  EXPECT_EQ(PlainContent(DownloadResource(B, Project, notes.Id)), kEdited) << "the project holds the edit";
  Launcher.Release();
  ASSERT_TRUE(Pump([&] { return M().Jobs().empty(); }));
  EXPECT_EQ(Answers.Asked.size(), asked + 1) << "nothing more to save";
  EXPECT_TRUE(UnlockedOnServer(notes.Id));
}

// Where the edit cannot carry on, the job ends keeping its copy, the user
// is told once why and where the copy is, and Yes opens the folder that
// holds it; the project keeps what it had. The copy, the only one of the
// edit, goes into the data folder's "Kept edits", which nothing of the
// program clears (tmp/, where it was, is temporary work): moved when the
// other program has ended; copied while it still has the file open (its
// own process runs, or the instance it was handed to holds it open), for
// that program's later saves still go to the old path, which the user is
// then told as well and which keeps them.
TEST_F(EditResourceLostSession, AnEditThatCannotCarryOnSaysWhereItsCopyIsKept) {
  Launcher.OpensFolders();
  enum TEditor { kEnded, kStillRunning, kHandedOver };
  struct TCase {
    const char* Name;
    const char* User;
    std::function<void(const TEnumResource&)> Meanwhile;  // what B does while A is away
    const char* Reason;
    std::string Stored;  // what the project then holds (a deleted one in its trash)
    TEditor Editor;      // the other program when the job gives up
  };
  const TCase cases[] = {
      {"another user logs on", "bob", nullptr, "another user has logged on", kNotes, kHandedOver},
      {"deleted meanwhile", "ann",
       [&](const TEnumResource& r) {
         B.Api.ResourceDeletePend(Project, std::string(reinterpret_cast<const char*>(&r.Id), sizeof r.Id), 1);
         ASSERT_TRUE(B.Sync());
       },
       "the resource was deleted", kNotes, kEnded},
      {"locked by another user meanwhile", "ann",
       [&](const TEnumResource& r) {
         B.Api.ResourceLock(Project, r.Id, 1);
         ASSERT_TRUE(B.Sync());
       },
       "another user has locked the resource", kNotes, kStillRunning},
      {"changed meanwhile", "ann",
       [&](const TEnumResource& r) { ASSERT_GT(UploadRecord(B, Project, r, Compressed("B's text\n")), 0); },
       "the resource was changed meanwhile", "B's text\n", kEnded},
  };
  const std::string kLaterSave = "saved after the warning\n";
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    Answers.Asked.clear();
    std::remove(Launcher.Opened().c_str());
    if (c.Editor == kHandedOver)
      Launcher.HandingOverToHolder();
    else
      Launcher.Waiting("printf '" + kLaterSave.substr(0, kLaterSave.size() - 1) + "\\n' >> \"$1\"");
    const TEnumResource notes = Store("Notes " + std::to_string(++n));
    const uint32_t id = Edit(notes, c.Editor == kHandedOver);
    ASSERT_NE(id, 0u);
    if (c.Editor == kHandedOver) ASSERT_TRUE(Pump([&] { return FileExists(Launcher.Holding()); }));
    const std::string copy = M().JobById(id)->LocalCopy;
    PutFile(copy, kEdited);
    ShiftWriteTime(copy, 5);

    ASSERT_NO_FATAL_FAILURE(KillTheServerAndStartItAgain());
    if (c.Editor == kEnded) {
      // The program saves once more and ends while there is no session.
      Launcher.Release();
      ASSERT_TRUE(Pump([&] { return M().JobById(id)->State == ersAppEnded; }));
    }
    ASSERT_TRUE(LogOnAgain(B, Address, "bob", "bobpw"));
    if (c.Meanwhile) ASSERT_NO_FATAL_FAILURE(c.Meanwhile(notes));
    Answers.Next(QMessageBox::Yes);
    ASSERT_TRUE(LogOnAgain(A, Address, c.User, c.User == std::string("ann") ? "annpw" : "bobpw"));
    A.Api.User.Id = A.UserId;
    OpenProject();
    ASSERT_TRUE(Pump([&] { return M().Jobs().empty(); })) << "the job ended";
    ASSERT_EQ(Answers.Asked.size(), 2u) << "told once";
    const std::string kept = JoinPath(JoinPath(DataDir(), "Kept edits"), ExtractFileName(copy));
    const std::string stillOpen =
        c.Editor == kEnded ? std::string()
                           : fmt::sprintf("\r\n\r\nThe other program still has the resource open: what it saves from "
                                          "now on goes to \"%s\", which is kept as well.",
                                          copy);
    EXPECT_EQ(Answers.Asked[1],
              fmt::sprintf("Resource '%s' was being edited in another program when the session ended, and the changes "
                           "cannot be saved back to the project: %s.\r\n\r\nThe edited copy is kept in \"%s\".%s\r\n\r\n"
                           "Open the folder that holds it?",
                           notes.Description, c.Reason, kept, stillOpen));
    const std::string edited = c.Editor == kEnded ? kEdited + kLaterSave : kEdited;
    EXPECT_EQ(FileText(kept), edited) << "the copy is kept";
    if (c.Editor == kEnded) {
      EXPECT_FALSE(FileExists(copy)) << "moved out of the temporary folder";
    } else {
      EXPECT_EQ(FileText(copy), kEdited) << "the file the other program has open stays";
      Launcher.Release();
      if (c.Editor == kStillRunning)  // a save after the warning lands where the warning said it would
        EXPECT_TRUE(Pump([&] { return FileText(copy) == kEdited + kLaterSave; })) << FileText(copy);
      else
        EXPECT_TRUE(Pump([&] { return !FileExists(Launcher.Holding()); }));
    }
    std::filesystem::remove_all(TempDir());  // as tmp/ may be cleared
    EXPECT_EQ(FileText(kept), edited) << "the kept copy does not depend on tmp/";
    EXPECT_TRUE(Pump([&] { return FileText(Launcher.Opened()) == ExtractFileDir(kept); })) << "its folder opened";
    EXPECT_TRUE(Errors.empty()) << Errors[0].Text;
    EXPECT_EQ(PlainContent(DownloadResource(B, Project, notes.Id)), c.Stored);
    std::remove(kept.c_str());
    if (c.User != std::string("ann")) {
      A.Disconnect();
      A.Api.CurrentProjectId = 0;
      if (List) A.Api.Resources.Release(List);
      List = nullptr;
      ASSERT_TRUE(Pump([&] { return A.Closed; }));
      ASSERT_TRUE(LogOnAgain(A, Address, "ann", "annpw"));
      A.Api.User.Id = A.UserId;
    }
  }
}

#endif
