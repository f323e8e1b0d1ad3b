// The move-folder dialog offscreen against the project server in this
// process over loopback: which nodes its tree offers, the checks of OK in
// their order, the move itself (checked on the server), and a folder made
// on the way, selected when the server's reply brings the dialog's own
// request. Nodes are clicked in the tree and buttons pressed through QTest;
// message boxes are answered by the scripted answerer.
#include "workspace/FMoveFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <mutex>
#include <string>
#include <vector>

#include "FolderDialogsLive.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FCreateFolder.h"

namespace {

using namespace folderdialogs;

// The tests compare these texts whole with the boxes shown, so a change of wording in the dialog
// has to be made here too.
const std::string kNoParent = "Select a folder to use as the new parent folder";
const std::string kSameParent = "Selected folder is already the folders/projects parent";
const std::string kGone = "Folder/project being moved no longer exists";
const std::string kChildFolder = "Folder selected as new parent folder is a child folder of folder to be moved";
const std::string kNoProjectFolder = "Select a parent project folder to contain your new folder";
const std::string kNoAddRight =
    "Use of the selected parent folder requires additional access rights\n\nIf required, contact your "
    "Administrator with above details.";

// The work root holds Prior art, Drafts (with Claims, Loose and Inside), Alpha, Beta (with Gamma)
// and the project Survey. The nodes are made once and shared by the tests, and some tests move
// them for good: Inside leaves Drafts in OkMovesTheNodeOnTheServer, and Beta goes under Alpha
// later. Tests that need the first layout therefore stand before those that change it.
class MoveFolderDialog : public TFolderDialogLive {
 protected:
  // The base set-up comes first, since the administrator is then created on the server at
  // Address(). Parents are made before what they hold: Drafts before Claims, Loose and Inside.
  static void SetUpTestSuite() {
    THistoryLiveServer::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    PriorArt = NewTopicFolder(admin, kWork, "Prior art");
    Drafts = NewTopicFolder(admin, kWork, "Drafts");
    Claims = NewTopicFolder(admin, Drafts, "Claims");
    Loose = NewTopicFolder(admin, Drafts, "Loose");
    Alpha = NewTopicFolder(admin, kWork, "Alpha");
    Beta = NewTopicFolder(admin, kWork, "Beta");
    Gamma = NewTopicFolder(admin, Beta, "Gamma");
    Survey = admin.NewProject("Laser survey");
    Inside = admin.NewProject("Inside", Drafts);
    // A folder id of 0 or a project id not above 0 means the node was not made, and the tests
    // could not tell that from a node the tree leaves out.
    ASSERT_TRUE(PriorArt && Drafts && Claims && Loose && Alpha && Beta && Gamma && Survey > 0 && Inside > 0);
    LastMade = Inside;
  }

  static void ClickNode(TMoveFolderForm& form, int32_t id) { ClickTreeNode(form.tvFolders, form.Tree(), id); }

  // Static because the suite is set up once, while GoogleTest builds a new fixture object for
  // every test.
  static inline int32_t PriorArt = 0, Drafts = 0, Claims = 0, Loose = 0, Alpha = 0, Beta = 0, Gamma = 0;
  static inline int32_t Survey = 0, Inside = 0;
};

// Runs the same checks for an administrator and for bob, who has no add right on the work root.
// The expected rows are built after log-on, from the client's own folder list, because the home
// nodes differ from user to user.
TEST_F(MoveFolderDialog, TheTreeOffersWhatTheUserMayUse) {
  struct TRow {
    const char* Name;
    int32_t Id;
    int32_t State;
  };
  struct TCase {
    const char* User;
    const char* Password;
    int32_t Moved;
    std::vector<TRow> Rows;
  };
  // Ids of the home branches come from the tree once logged on.
  auto rows = [](TLiveClient& A, bool admin) {
    // Looks for a home that is not the user's own; with the accounts admin and bob that is the
    // other one's. If none is found, otherUser stays 0.
    const int32_t self = A.UserId;
    int32_t otherUser = 0;
    for (const auto& node : A.Api.Folders.Items())
      if (node->Kind == fkUserHome && A.Api.Folders.GetHomeUserId(node->Id) != self)
        otherUser = A.Api.Folders.GetHomeUserId(node->Id);
    const TBrowserClient& api = A.Api;
    std::vector<TRow> out = {
        {"users root", kUsers, fsGrey},
        {"own briefcase", HomeNode(api, self, fkBriefcase), kNotHere},
        {"own search results", HomeNode(api, self, fkSearchResults), kNotHere},
        {"own scrapbook (parent a carrier)", HomeNode(api, self, fkScrapbook), kNotHere},
        {"own home", HomeNode(api, self, fkUserHome), fsCarrier},
        {"own personal folder", HomeNode(api, self, fkPersonal), fsSelectable},
        {"own topic folder", HomeNode(api, self, fkFolder, "News"), fsSelectable},
        {"own first project", HomeNode(api, self, fkProject), fsGrey},
        {"another's personal folder", HomeNode(api, otherUser, fkPersonal), kNotHere},
        {"another's topic folder", HomeNode(api, otherUser, fkFolder, "News"), kNotHere},
        {"another's first project", HomeNode(api, otherUser, fkProject), kNotHere},
    };
    // The administrator moves Drafts, so Drafts and all it holds are left out: a folder cannot go
    // inside itself. The work root stays selectable although it is the present parent; OK refuses
    // that choice later.
    if (admin) {
      out.insert(out.end(), {{"work root", kWork, fsSelectable},
                             {"work topic folder", PriorArt, fsSelectable},
                             {"the moved folder", Drafts, kNotHere},
                             {"a folder inside it", Claims, kNotHere},
                             {"a project inside it", Inside, kNotHere},
                             {"work project", Survey, fsGrey}});
    } else {
      // Bob moves his own Research folder. Without the add right the work root shows grey, Prior
      // art is not shown at all, and the project Survey still shows in grey.
      out.insert(out.end(), {{"work root without the add right", kWork, fsGrey},
                             {"work topic folder without the add right", PriorArt, kNotHere},
                             {"work project under a grey root", Survey, fsGrey},
                             {"the moved folder", HomeNode(api, self, fkFolder, "Research"), kNotHere}});
    }
    return out;
  };
  for (const bool admin : {true, false}) {
    SCOPED_TRACE(admin ? "admin" : "bob");
    ASSERT_TRUE(admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    TMoveFolderForm form(A.Api, A.Hub());
    form.SetFolder(admin ? Drafts : HomeNode(A.Api, A.UserId, fkFolder, "Research"));
    for (const TRow& row : rows(A, admin)) {
      SCOPED_TRACE(row.Name);
      // An id that was not found would also read as not shown and let a kNotHere row pass for the
      // wrong reason, so the row must name a real node.
      ASSERT_GT(row.Id, 0);
      EXPECT_EQ(form.Tree().StateOf(row.Id), row.State);
    }
    // The next round logs on as another user within the same test, so this session is ended and
    // the main hub cleared first.
    fClient->Disconnect();
    SetMainHub(nullptr);
  }
}

// Each case must end in exactly one box, so the first check that fails also has to stop the later
// ones. Survey onto the work root shows the order: it lies there already, yet the answer is that
// no parent is selected, not that the parent is the same.
TEST_F(MoveFolderDialog, OkChecksTheChoiceInOrderAndSendsNothingWhenOneFails) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  struct TCase {
    const char* Name;
    int32_t Moved;
    int32_t Clicked;  // 0: nothing selected
    std::string Box;
  } const cases[] = {
      {"nothing selected", Drafts, 0, kNoParent},
      {"a project as parent", Drafts, Survey, kNoParent},
      {"the users root", Drafts, kUsers, kNoParent},
      {"a project under the work root", Survey, kWork, kNoParent},
      {"a node no longer there", 999999, PriorArt, kGone},
      {"the parent it has", Drafts, kWork, kSameParent},
      {"a project's own parent", Inside, Drafts, kSameParent},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Read from the server before the dialog runs. For 999999, which names no node, the two
    // readings just have to agree.
    const int32_t parentBefore = ServerParent(c.Moved);
    std::vector<std::string> boxes;
    bool treeFocused = false;
    TMoveFolderForm form(A.Api, A.Hub());
    form.SetFolder(c.Moved);
    // The answerer is set before Execute because the dialog runs its own event loop and returns
    // only when closed. In the same way KeepBox comes before the click on OK, since the box opens
    // during that click.
    AnswerNextModal([&](QDialog&) {
      if (c.Clicked) ClickNode(form, c.Clicked);
      KeepBox(boxes);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // After a refusal the focus goes back to the tree so the user can choose again. The case of
      // the vanished node is not held to this.
      treeFocused = form.focusWidget() == form.tvFolders || c.Box == kGone;
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(boxes, std::vector<std::string>{c.Box});
    EXPECT_TRUE(treeFocused);
    // Syncing before the second reading gives a move sent by mistake the time to show on the
    // server.
    ASSERT_TRUE(A.Sync());
    EXPECT_EQ(ServerParent(c.Moved), parentBefore) << "nothing was sent";
  }
}

// An administrator may file a topic folder under the work root, so the kind of the node is not
// what stops bob here; its grey state is.
TEST_F(MoveFolderDialog, AGreyNodeIsNoParentEvenWhereItsKindWouldDo) {
  ASSERT_TRUE(LogOn("bob", "bobpw"));
  TLiveClient& A = *fClient;
  const int32_t research = HomeNode(A.Api, A.UserId, fkFolder, "Research");
  const int32_t parentBefore = ServerParent(research);
  TMoveFolderForm form(A.Api, A.Hub());
  form.SetFolder(research);
  std::vector<std::string> boxes;
  AnswerNextModal([&](QDialog&) {
    // Checks the ground the test stands on: if bob had the add right, the refusal below would have
    // to come from something else.
    EXPECT_EQ(form.Tree().StateOf(kWork), fsGrey) << "bob may not add to the work root";
    ClickNode(form, kWork);
    KeepBox(boxes);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(boxes, std::vector<std::string>{kNoParent});
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerParent(research), parentBefore);
}

// The moves stay on the server after the test: Drafts loses Loose, Claims and Inside, one in each
// round.
TEST_F(MoveFolderDialog, OkMovesTheNodeOnTheServer) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  struct TCase {
    const char* Name;
    int32_t Moved, Target;
  } const cases[] = {
      {"a topic folder into another", Loose, PriorArt},
      {"a topic folder under the work root", Claims, kWork},
      {"a project into a topic folder", Inside, PriorArt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMoveFolderForm form(A.Api, A.Hub());
    form.SetFolder(c.Moved);
    EXPECT_FALSE(form.lblToMove->Caption().isEmpty());
    AnswerNextModal([&](QDialog&) {
      ClickNode(form, c.Target);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    // The answerer returns Rejected, so true can only come from the click on OK having closed the
    // dialog.
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(form.NewParentId(), c.Target);
    ASSERT_TRUE(A.Sync());
    EXPECT_EQ(ServerParent(c.Moved), c.Target);
    // The server's record was checked above; this waits until the client's own folder list has
    // taken over the new parent as well.
    EXPECT_TRUE(Pump([&] { return A.Api.Folders.FindById(c.Moved)->ParentId == c.Target; })) << "the echo arrived";
  }
}

// The tree is filled while Gamma is still a fair choice, and a second session then changes the
// folders under the open dialog. OK must judge by the folders as they are at the click, not by
// what the tree still shows.
TEST_F(MoveFolderDialog, ANodeThatBecameAChildMeanwhileIsRefused) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  TMoveFolderForm form(A.Api, A.Hub());
  form.SetFolder(Alpha);
  std::vector<std::string> boxes;
  AnswerNextModal([&](QDialog&) {
    EXPECT_EQ(form.Tree().StateOf(Gamma), fsSelectable);
    // Another session files Beta (with Gamma) under the folder being moved.
    TEnumFolder beta = *A.Api.Folders.FindById(Beta);
    // The record is a copy, so the list of the first client keeps the old parent until the
    // server's news arrives. The other fields go back to the server as they were.
    beta.ParentId = Alpha;
    other.Api.FolderUpdate(RecordText(beta), 0, 0);
    EXPECT_TRUE(other.Sync());
    // The first client has to hear of the move before OK is pressed. The line of parents is then
    // Gamma, Beta, Alpha, and filing Alpha under Gamma would close a ring.
    Pump([&] { return A.Api.Folders.FindById(Beta)->ParentId == Alpha; });
    // Only Beta's own line was looked at again: Gamma still shows.
    ClickNode(form, Gamma);
    KeepBox(boxes);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(boxes, std::vector<std::string>{kChildFolder});
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(ServerParent(Alpha), kWork);
}

// The same grey work root gets another answer here than from OK: OK says that no parent is
// selected, New Folder names the access right bob lacks.
TEST_F(MoveFolderDialog, NewFolderRefusesProjectsAndFoldersWithoutTheAddRight) {
  struct TCase {
    const char* Name;
    bool Admin;
    int32_t Clicked;
    std::string Box;
  } const cases[] = {
      {"nothing selected", true, 0, kNoProjectFolder},
      {"a project", true, Survey, kNoProjectFolder},
      {"the work root without the add right", false, kWork, kNoAddRight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    TMoveFolderForm form(A.Api, A.Hub());
    form.SetFolder(c.Admin ? Drafts : HomeNode(A.Api, A.UserId, fkFolder, "Research"));
    int asked = 0;
    // Stands in for the create-folder dialog: the comma expression counts the call and then
    // returns false, as if the user had cancelled. A count of 0 shows that the refusal came before
    // any name was asked for.
    form.SetCreateFolderDialog([&](int32_t, std::string&) { return ++asked, false; });
    std::vector<std::string> boxes;
    bool treeFocused = false;
    AnswerNextModal([&](QDialog&) {
      if (c.Clicked) ClickNode(form, c.Clicked);
      KeepBox(boxes);
      QTest::mouseClick(form.btnNewFolder, Qt::LeftButton);
      treeFocused = form.focusWidget() == form.tvFolders;
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(boxes, std::vector<std::string>{c.Box});
    EXPECT_TRUE(treeFocused);
    EXPECT_EQ(asked, 0);
    // RequestId stays 0 until the dialog has sent a request, so it tells whether one went out.
    EXPECT_EQ(form.RequestId(), 0u) << "nothing was sent";
    fClient->Disconnect();
    SetMainHub(nullptr);
  }
}

// Replies are fired into the hub by hand to show that the code, the request id and the length must
// all fit before the dialog selects anything.
TEST_F(MoveFolderDialog, AFolderMadeHereIsSelectedWhenItsOwnReplyArrives) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  TMoveFolderForm form(A.Api, A.Hub());
  form.SetFolder(Drafts);
  int32_t askedParent = 0;
  // Takes the place of the create-folder dialog: notes the parent it was given, hands back a name
  // and confirms it, so no second window opens.
  form.SetCreateFolderDialog([&](int32_t parent, std::string& name) {
    askedParent = parent;
    name = "Made here";
    return true;
  });
  EXPECT_TRUE(form.btnNewFolder->isEnabled());
  int32_t selectedAfterStray = 0, selectedAfterReply = 0, made = 0;
  AnswerNextModal([&](QDialog&) {
    // Replies that are not this dialog's, or too short, select nothing.
    ClickNode(form, PriorArt);
    // The length is given because the bytes include zeros; without it the string would end at the
    // first zero and hold one byte instead of four.
    const std::string workId("\x01\x00\x00\x00", 4);
    A.Hub().Fire(0x8028, 0x1234, workId);
    A.Hub().Fire(0x8028, static_cast<intptr_t>(kNewFolderIdBase - 1), workId);
    QTest::mouseClick(form.btnNewFolder, Qt::LeftButton);
    // After the click RequestId holds the real request. These two replies carry that id, and
    // differ from a proper one by the code alone and by the length alone, three bytes instead of
    // four.
    A.Hub().Fire(0x0028, static_cast<intptr_t>(form.RequestId()), workId);
    A.Hub().Fire(0x8028, static_cast<intptr_t>(form.RequestId()), std::string("\x01\x00\x00", 3));
    // Read before Pump waits for the server, so it shows what the stray replies did: Prior art,
    // clicked above, is still selected.
    selectedAfterStray = form.Tree().GetSelectedId();
    // Waits for two things, the new folder in the client's list and its selection in the tree.
    // While the folder is not there, made stays 0 and the wait goes on.
    Pump([&] {
      const TEnumFolder* node = A.Api.Folders.FindChildByName(PriorArt, "Made here");
      made = node ? node->Id : 0;
      return made != 0 && form.Tree().GetSelectedId() == made;
    });
    selectedAfterReply = form.Tree().GetSelectedId();
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(askedParent, PriorArt);
  EXPECT_GE(form.RequestId(), kNewFolderIdBase) << "an id of the dialog's own range";
  EXPECT_EQ(selectedAfterStray, PriorArt);
  ASSERT_GT(made, 0);
  EXPECT_EQ(selectedAfterReply, made);
  EXPECT_EQ(ServerParent(made), PriorArt);
  EXPECT_EQ(form.Tree().StateOf(made), fsSelectable);
}

TEST_F(MoveFolderDialog, NewFolderAsksTheCreateFolderDialogForTheName) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  TMoveFolderForm form(A.Api, A.Hub());
  EXPECT_TRUE(form.btnNewFolder->isEnabled()) << "the create-folder dialog is there from the start";
  form.SetFolder(Drafts);
  std::string asked;
  int32_t made = 0;
  AnswerNextModal([&](QDialog&) {
    ClickNode(form, Alpha);
    // The create-folder dialog, owned by this one, under the selected folder.
    AnswerNextModal([&](QDialog& dialog) {
      // A cast to a reference throws when the dialog is of another type, so a message box opening
      // here instead would not pass unnoticed.
      auto& create = dynamic_cast<TCreateFolderForm&>(dialog);
      EXPECT_EQ(create.parentWidget(), &form);
      asked = create.lblParentPath->Caption().toStdString();
      QTest::keyClicks(create.editName, "Made by hand");
      QTest::mouseClick(create.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    // The click opens the second dialog inside the first, so its answerer had to be set before
    // this line.
    QTest::mouseClick(form.btnNewFolder, Qt::LeftButton);
    Pump([&] {
      const TEnumFolder* node = A.Api.Folders.FindChildByName(Alpha, "Made by hand");
      made = node ? node->Id : 0;
      return made != 0 && form.Tree().GetSelectedId() == made;
    });
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(form.Execute());
  EXPECT_EQ(asked, A.Api.Folders.GetPath(Alpha));
  ASSERT_GT(made, 0);
  EXPECT_EQ(form.Tree().GetSelectedId(), made);
  // The server's own record shows that the dialog asked for a plain topic folder under Alpha,
  // owned by the user logged on.
  const TEnumFolder stored = ServerFolder(made);
  EXPECT_EQ(stored.ParentId, Alpha);
  EXPECT_EQ(stored.Kind, fkFolder);
  EXPECT_EQ(stored.OwnerId, A.UserId);
}

// Prior art is selected before Cancel, so OK would have had a valid move to send. The answerer
// returns Accepted, so the false from Execute has to come from the Cancel button.
TEST_F(MoveFolderDialog, LayoutAndCancel) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  TMoveFolderForm form(A.Api, A.Hub());
  form.SetFolder(Drafts);
  EXPECT_EQ(form.HelpContext(), 31100);
  EXPECT_EQ(form.windowTitle(), "Move Folder/Project");
  EXPECT_EQ(form.lblToMove->Caption().toStdString(), A.Api.Folders.GetPath(Drafts));
  EXPECT_EQ(form.tvFolders->indentation(), 19);
  EXPECT_EQ(form.btnNewFolder->toolTip(), "Create New Folder");
  AnswerNextModal([&](QDialog&) {
    ClickNode(form, PriorArt);
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: Cancel closed it
  });
  EXPECT_FALSE(form.Execute());
  ASSERT_TRUE(A.Sync());
  // Relies on the tests above leaving Drafts itself under the work root; they move just what it
  // held.
  EXPECT_EQ(ServerParent(Drafts), kWork);
}

}  // namespace
