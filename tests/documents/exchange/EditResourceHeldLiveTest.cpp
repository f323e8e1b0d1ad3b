// The world moves while an edit or view question is open: another session
// deletes the resource, the connection goes, or the edit session being
// resumed ends. The record handed in is the project list's own (as the
// Organizer's selection is); after the question nothing starts, and the
// user is told why. Against the server program with a second session.
#include "exchange/EditResourceLiveFixture.h"

#ifdef CV_SERVER_PATH

using namespace editrestest;

namespace {

class EditResourceHeldLive : public EditResourceLive {
 protected:
  // The list's own record of the resource, as a window hands it in.
  const TEnumResource* ListRecord(int32_t id) { return ListA ? ListA->FindById(id, 0) : nullptr; }

  // Another session of the administrator deletes the resource for good;
  // true once A's list has let its record go.
  bool DeleteElsewhere(int32_t id) {
    TLiveClient other;
    if (!other.ConnectAndLogon(Server->Address(), "ann", "annpw")) return false;
    other.Api.ResourceDeletePend(Project, std::string(reinterpret_cast<const char*>(&id), sizeof id), 2);
    return other.Sync() && Pump([&] { return ListRecord(id) == nullptr; });
  }
};

}  // namespace

TEST_F(EditResourceHeldLive, ADeleteOrALostConnectionWhileTheQuestionIsOpenStartsNothing) {
  enum class TWorld { Deleted, Disconnected };
  struct TCase {
    const char* Name;
    bool Edit;
    TWorld World;
    const char* Told;
  };
  const TCase cases[] = {
      {"edit, deleted", true, TWorld::Deleted, "Resource 'Notes' was deleted by another user"},
      {"view, deleted", false, TWorld::Deleted, "Resource 'Notes' was deleted by another user"},
      // Last: the connection stays lost.
      {"edit, connection lost", true, TWorld::Disconnected,
       "Resource 'Notes' was not opened: the connection was lost"},
  };
  StartManagers(A);
  LoadFolderTree();
  Launcher.Appending();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
    const TEnumResource* record = ListRecord(notes.Id);
    ASSERT_TRUE(record);
    bool moved = false;
    AnswerNextModal([&](QDialog& form) {
      Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
      if (c.World == TWorld::Deleted) {
        moved = DeleteElsewhere(notes.Id);
      } else {
        A.Disconnect();  // the client lets its lists go, as on a lost connection
        ListA = nullptr;
        moved = !A.Api.SessionOpen();
      }
      return int(QMessageBox::Ok);
    });
    if (c.Edit)
      MA().DownloadAndEdit(Project, record, nullptr, 1, ejfDeleteLocalCopy | ejfLock);
    else
      MA().DownloadAndView(Project, record, 1, ejfDeleteLocalCopy);
    EXPECT_TRUE(moved);
    EXPECT_EQ(Answers.Asked.back().rfind(c.Edit ? "Edit 'Notes'" : "View 'Notes' (READ ONLY)", 0), 0u);
    EXPECT_TRUE(MA().Jobs().empty()) << "nothing started";
    EXPECT_TRUE(Told(c.Told)) << (Errors.empty() ? "nothing told" : Errors[0].Text);
    EXPECT_EQ(Errors.size(), 1u) << "one message";
  }
}

// "Resume edit session" answered Yes after the session ended while the
// question was open (its program ended, the save-back answered No): there
// is nothing to resume, and the user is told so.
TEST_F(EditResourceHeldLive, ASessionEndedWhileResumeIsAskedIsNotResumed) {
  StartManagers(A);
  LoadFolderTree();
  // The editor changes the file when it closes, so that its end asks.
  Launcher.Waiting("printf 'edited by the test editor\\n' >> \"$1\"");
  const TEnumResource notes = Store(A, "Notes", "notes.txt", Compressed(kNotes));
  Answers.Next(QMessageBox::Ok);
  MA().DownloadAndEdit(Project, ListRecord(notes.Id), nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  TEditResource* job = nullptr;
  ASSERT_TRUE(Pump([&] {
    job = MA().FindJob(notes.Id, Project);
    return job && job->State == ersEditing && job->Process;
  }));
  const uint32_t id = job->Id;
  ASSERT_TRUE(Pump([&] { return LockedOnServer(notes.Id); }));
  bool ended = false;
  AnswerNextModal([&](QDialog& form) {
    Answers.Asked.push_back(dynamic_cast<QMessageBox&>(form).text().toStdString());
    // The user closes the editor first; its end asks to save back: No.
    Answers.Next(QMessageBox::No);
    Launcher.Release();
    ended = Pump([&] { return MA().JobById(id) == nullptr; });
    return int(QMessageBox::Yes);
  });
  MA().DownloadAndEdit(Project, ListRecord(notes.Id), nullptr, 1, ejfDeleteLocalCopy | ejfLock);
  EXPECT_TRUE(ended);
  ASSERT_GE(Answers.Asked.size(), 3u);
  EXPECT_EQ(Answers.Asked[1], "You already have resource 'Notes' locked for editing - resume edit session");
  EXPECT_EQ(Answers.Asked[2], "Save 'Notes' back to project?");
  EXPECT_EQ(Answers.Asked.size(), 3u) << "no further question";
  EXPECT_TRUE(MA().Jobs().empty()) << "nothing resumed, nothing new";
  EXPECT_TRUE(Told("The edit session of resource 'Notes' has ended"));
  EXPECT_TRUE(Pump([&] { return !LockedOnServer(notes.Id); }));
  EXPECT_EQ(Plain(Stored(B, notes.Id)), kNotes);
}

#endif
