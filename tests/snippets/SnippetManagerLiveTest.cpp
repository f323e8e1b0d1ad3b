// The snippet manager's requests at a project server in the test process:
// what A's manager sends, B's replica of the project reads.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <set>

#include "core/OCmdLine.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "rpc/ReplicasCached.h"
#include "server/RecordBlobs.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetOptionsForm.h"
#include "SnippetLiveServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

namespace {

// Two clients share one server in each test. One sends through a snippet manager, and the checks
// read the other side's replica, so a result counts only after it went through the server.
class SnippetManagerLive : public TSnippetLiveServer {
 protected:
  // A logs on as the administrator; B as an account of its own, made by A.
  static bool AdminAndAccount(testsupport::TLiveClient& a, testsupport::TLiveClient& b, const std::string& name) {
    // The order matters: A has to be logged on to make the account, and the account has to exist
    // before B can log on with it. The first step that fails ends the chain.
    return LogonAdministrator(a) && a.NewAccount(name, "pw") && b.ConnectAndLogon(Address(), name, "pw");
  }
  // The replica of a project a client keeps, its download complete.
  static bool Replica(testsupport::TLiveClient& client, TEnumSnippets2& replica, int32_t project) {
    // SetProject only starts the download; the records come in while Pump runs, and the caller
    // must not read the replica before this returns true.
    replica.SetProject(project, {});
    return testsupport::Pump([&] { return replica.IsComplete(); });
  }
};

TEST_F(SnippetManagerLive, AnAddedSnippetReachesAnotherUserWithItsNewCategoryAndRating) {
  testsupport::TLiveClient a, b;
  ASSERT_TRUE(AdminAndAccount(a, b, "bob"));
  const int32_t project = NewProject(a, "Lasers", "laser, optics");
  ASSERT_GT(project, 0);
  // Snippet rights on the project let B's replica receive what A adds.
  ASSERT_TRUE(a.Grant(b.UserId, project, pcSnippets, prAll));
  SetMainHub(&a.Hub());
  // A's client learns that A is the administrator as the window's does.
  a.Api.Memberships.SetActive(true);
  a.Api.Permissions.SetActive(true);
  // The delete near the end takes a different course for an administrator, so the test waits until
  // the client knows that A is one.
  ASSERT_TRUE(testsupport::Pump([&] { return a.Api.IsAdministrator(); }));
  a.Api.OpenProject(project, 0x02);
  ASSERT_TRUE(a.Sync());

  TEnumProject* record = nullptr;
  // The record is handed out at once but filled later, which is why the name is awaited. Release
  // at the end pairs with this call.
  a.Api.Projects.Acquire(project, record);
  ASSERT_TRUE(testsupport::Pump([&] { return record->Name == "Lasers"; }));
  TEnumSnippets2 mine(a.Api.ReplicaContext());
  mine.HookId = hidSnippets;
  mine.SetProject(project, {});
  TEnumSnippets2 theirs(b.Api.ReplicaContext());
  theirs.SetProject(project, {});
  // Both replicas are complete and empty before the snippet is added, so a count of 1 further down
  // can come only from the add.
  ASSERT_TRUE(testsupport::Pump([&] { return mine.IsComplete() && theirs.IsComplete(); }));

  {
    // The block ends the manager before mine is emptied and the record released, since it works on
    // both.
    TSnippetManager manager(testsupport::NewTempFolder("snippet-pages"), &a.Api, {});
    manager.SetData(&mine, nullptr);
    // No category list was passed, so the manager has to come to the project record through the
    // replica's project, and it must be the very record acquired above.
    ASSERT_EQ(record, manager.Project());
    // Category id -1 together with a name asks for the category by name. The project has none
    // called "Optics" yet, so it is made along with the snippet.
    manager.AddSnippet(project, -1, "Optics", "Beam", "http://127.0.0.1/beam.htm",
                       "<P>A laser beam through the optics bench: laser light.</P>", "Description: beams", kSnippetWhite,
                       12);
    ASSERT_TRUE(a.Sync());
    // A and B are told over separate connections, so finishing A's requests says nothing about B;
    // the test waits for both counts.
    ASSERT_TRUE(testsupport::Pump([&] { return theirs.Count() == 1 && mine.Count() == 1; }));
    // Refers to the record inside B's replica, so it must not be read once the delete below has
    // arrived there.
    const TEnumSnippet& seen = *theirs.GetItem(0);
    EXPECT_EQ("Beam", seen.Caption);
    EXPECT_EQ("Description: beams", seen.NoteText);
    EXPECT_EQ(12, SnippetShare(seen));
    EXPECT_EQ(a.UserId, seen.CreatorId);
    EXPECT_GT(seen.CategoryId, 1);  // "Optics", made for it
    // The project was made with the keywords "laser, optics", and the snippet's text contains
    // "laser", so it has to turn up here.
    EXPECT_NE(std::string::npos, seen.AutoKeywords.find("laser"));
    EXPECT_GT(seen.Measures[0], 0);

    // A is the administrator: the snippet goes for good, not marked deleted.
    manager.DeleteSnippet(seen.Id);
    ASSERT_TRUE(a.Sync());
    // Accepts removal as well as a mere mark, so that a wrongly marked snippet fails at the next
    // line with a clear count instead of running out the wait.
    ASSERT_TRUE(testsupport::Pump([&] { return theirs.Count() == 0 || (theirs.GetItem(0)->Flags & sfDeletedPending); }));
    EXPECT_EQ(0, theirs.Count());
    EXPECT_TRUE(a.Errors().empty());
  }
  theirs.SetProject(0, {});
  mine.SetProject(0, {});
  a.Api.Projects.Release(record);
  // The hub belongs to a client that is local to this test, so the pointer must not outlive it.
  SetMainHub(nullptr);
}

TEST_F(SnippetManagerLive, AnotherUsersDeleteMoveAndCopyReachTheProjects) {
  testsupport::TLiveClient a, b;
  ASSERT_TRUE(AdminAndAccount(a, b, "carol"));
  const int32_t lasers = NewProject(a, "Optics lab", "");
  const int32_t archive = NewProject(a, "Archive", "");
  ASSERT_TRUE(lasers > 0 && archive > 0);
  for (int32_t project : {lasers, archive})
    for (uint8_t category : {pcProjectAccess, pcSnippets}) ASSERT_TRUE(a.Grant(b.UserId, project, category, prAll));
  SetMainHub(&a.Hub());
  // LogonAdministrator sets this for A; for B the test has to do it, because this time the manager
  // works in B's name.
  b.Api.User.Id = b.UserId;
  b.Api.OpenProject(lasers, 0x02);
  ASSERT_TRUE(b.Sync());

  TEnumSnippets2 bLab(b.Api.ReplicaContext()), aLab(a.Api.ReplicaContext()), aArchive(a.Api.ReplicaContext());
  // Set before the project is loaded, so that A's replica also shows snippets marked as deleted.
  // The last step looks for exactly such a mark.
  aLab.Flags = kSnippetsDeleted;
  ASSERT_TRUE(Replica(b, bLab, lasers) && Replica(a, aLab, lasers) && Replica(a, aArchive, archive));
  {
    TSnippetManager manager(testsupport::NewTempFolder("snippet-pages"), &b.Api, {});
    TEnumProject* record = nullptr;
    b.Api.Projects.Acquire(lasers, record);
    ASSERT_TRUE(testsupport::Pump([&] { return record->Name == "Optics lab"; }));
    manager.SetData(&bLab, nullptr);
    for (const char* title : {"kept", "moved", "copied", "deleted"})
      manager.AddSnippet(lasers, -1, "Inbox", title, "", std::string("<P>") + title + "</P>", "", kSnippetWhite, 5);
    ASSERT_TRUE(b.Sync());
    ASSERT_TRUE(testsupport::Pump([&] { return aLab.Count() == 4 && bLab.Count() == 4; }))
        << testing::PrintToString(b.Errors());
    // Looks the id up in A's replica by title at each call, and gives 0 when there is none. The
    // titles must therefore stay unique and unchanged.
    const auto idOf = [&](const char* title) {
      for (const auto& s : aLab.Items())
        if (s->Caption == title) return s->Id;
      return 0;
    };
    // Remembered before the move, since a changed category is the only sign that "kept" was moved
    // within its project.
    const int32_t inbox = aLab.FindById(idOf("kept"))->CategoryId;

    manager.MoveSnippet(idOf("kept"), lasers, -1, "Shelf");         // a category change
    manager.MoveSnippet(idOf("moved"), archive, -1, "Boxes");       // to the other project
    manager.CopySnippet(idOf("copied"), archive, -1, "Boxes");      // a copy there
    manager.DeleteSnippet(idOf("deleted"));                         // not the administrator: marked
    ASSERT_TRUE(b.Sync());
    // The four requests touch two projects and their results reach two replicas, so the test waits
    // for all of the effects together rather than one after the other.
    ASSERT_TRUE(testsupport::Pump([&] {
      return aArchive.Count() == 2 && aLab.FindById(idOf("kept"))->CategoryId != inbox &&
             (aLab.FindById(idOf("deleted"))->Flags & sfDeletedPending);
    }));
    std::set<std::string> archived;
    for (const auto& s : aArchive.Items()) archived.insert(s->Caption);
    EXPECT_EQ((std::set<std::string>{"moved", "copied"}), archived);
    EXPECT_NE(nullptr, aLab.FindById(idOf("copied")));
    const TEnumSnippet* moved = aLab.FindById(idOf("moved"));
    // In the project it left, a moved snippet may be gone or just marked as deleted; both count as
    // moved.
    EXPECT_TRUE(moved == nullptr || (moved->Flags & sfDeletedPending));
    EXPECT_TRUE(b.Errors().empty());
    b.Api.Projects.Release(record);
  }
  aArchive.SetProject(0, {});
  aLab.SetProject(0, {});
  bLab.SetProject(0, {});
  SetMainHub(nullptr);
}

TEST_F(SnippetManagerLive, ChangedSnippetOptionsComeBackInTheUsersRecord) {
  testsupport::TLiveClient a, b;
  ASSERT_TRUE(AdminAndAccount(a, b, "dave"));
  SetMainHub(&b.Hub());
  b.Api.User.Id = b.UserId;
  b.Api.Users.SetActive(true);
  ASSERT_TRUE(testsupport::Pump([&] { return b.Api.Users.FindById(b.UserId) != nullptr; }));
  // The dialog starts from the client's own copy of the settings, so that copy is first brought
  // level with the user's record from the server.
  b.Api.User.SnippetConfig = b.Api.Users.FindById(b.UserId)->SnippetConfig;
  AnswerNextModal([](QDialog& form) {
    auto* edit = form.findChild<QLineEdit*>("editWarningSize");
    form.activateWindow();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(EditSnippetOptions(b.Api, nullptr));
  ASSERT_TRUE(b.Sync());
  // Reads the downloaded user record, not the copy the dialog worked on, so 42 proves that the
  // change was stored and sent back.
  EXPECT_TRUE(testsupport::Pump([&] { return b.Api.Users.FindById(b.UserId)->SnippetConfig.WarningSize == 42; }));
  b.Api.Users.SetActive(false);
  SetMainHub(nullptr);
}

}  // namespace
