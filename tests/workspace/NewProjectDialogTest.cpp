// The new-project dialog offscreen on a client logged on to the project
// server in this process: what each of its two trees offers to whom, the
// checks of OK in their order, the project asked of the server (checked in
// the server's own record against a project made with the block alone), the
// wizard's result, and topic folders made on the way. Titles are typed,
// nodes and buttons clicked through QTest; boxes are answered by the
// scripted answerer.
#include "workspace/FNewProject.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "FolderDialogsLive.h"
#include "core/records/EnumProject.h"
#include "server/ProjectProperties.h"
#include "ui/controls/CTipBox.h"
#include "ui/controls/EllipsisLabel.h"

namespace {

using namespace folderdialogs;

// Box texts compared whole by the tests. kNewProjectNoRight is the full text when OK refuses; New
// Folder adds a line about the Administrator to it.
const std::string kNewProjectNoTitle = "Enter a project name";
const std::string kNewProjectBadTitle = "Project title cannot include the following characters: / \\ | < > * ? \" :";
const std::string kNewProjectNoFolder = "Select or create a topic folder for your new project";
const std::string kNewProjectNoRight = "Use of the selected topic folder requires additional access rights";
const std::string kNewProjectNoParent = "Select a topic folder to contain your new folder";

// The project record the server keeps (Id 0 when there is none).
struct TStoredProject {
  // Plain copies, so a test can compare them after the server's lock is released. StoredProject
  // fills them by position, so the order of the members counts.
  int32_t Id = 0, ParentId = 0, TemplateId = 0, OwnerId = 0;
  uint8_t Kind = 0, Flags = 0;
  std::string Name;
  std::vector<std::string> Categories;
};

// The work root holds Prior art (with Inside), Drafts (with Claims), Shared (with In shared and
// Reference) and the project Survey. The tests add projects and folders to these and do not take
// them away, so a new title must not repeat one used under the same parent, or OK would refuse it.
class NewProjectDialog : public TFolderDialogLive {
 protected:
  static void SetUpTestSuite() {
    TFolderDialogLive::SetUpTestSuite();
    TLiveClient admin;
    ASSERT_TRUE(admin.ConnectAndCreateAdministrator(Address(), "admin", "secret"));
    ASSERT_TRUE(admin.NewAccount("bob", "bobpw"));
    {
      // The administrator's call tells whether the account was made, not its id, so bob logs on
      // once to learn it. The inner block ends this client before the rest is made.
      TLiveClient bob;
      ASSERT_TRUE(bob.ConnectAndLogon(Address(), "bob", "bobpw"));
      BobId = bob.UserId;
    }
    PriorArt = NewTopicFolder(admin, kWork, "Prior art");
    Drafts = NewTopicFolder(admin, kWork, "Drafts");
    Claims = NewTopicFolder(admin, Drafts, "Claims");
    Shared = NewTopicFolder(admin, kWork, "Shared");
    Survey = admin.NewProject("Laser survey");
    Inside = admin.NewProject("Inside", PriorArt);
    InShared = admin.NewProject("In shared", Shared);
    Reference = admin.NewProject("Reference", Shared);
    // Stops when a node was not made; an id of 0 would otherwise read as "nothing selected" in the
    // cases below.
    ASSERT_TRUE(PriorArt && Drafts && Claims && Shared && Survey > 0 && Inside > 0 && InShared > 0 && Reference > 0);
    LastMade = Reference;
    // Bob may add to two work folders, and to nothing above them.
    ASSERT_TRUE(admin.Grant(BobId, Claims, pcProjectAccess, prView | prAdd));
    // Claims lies in Drafts, where bob gets no right, so his tree shows Drafts just to carry
    // Claims. Shared lies directly under the work root and needs no such carrier.
    ASSERT_TRUE(admin.Grant(BobId, Shared, pcProjectAccess, prView | prAdd));
  }

  // The lock is taken before the project and, as locals are destroyed in reverse order, released
  // after it. When the server holds no such project the empty record comes back with Id 0.
  static TStoredProject StoredProject(int32_t id) {
    TStoredProject out;
    std::lock_guard guard(fServer->ServerLock());
    THeldProject project(*fServer, id);
    if (!project) return out;
    // The values go in by position, so two ids swapped here would still compile. The empty braces
    // stand for the categories, which the loop below fills with their names.
    out = {project->Id, project->ParentId, project->TemplateId, project->OwnerId, project->Kind, project->Flags,
           project->Name, {}};
    for (int i = 0; i < project->Categories.Count(); ++i) out.Categories.push_back(project->Categories.GetItem(i)->Name);
    return out;
  }
  // The ids of the folder's children the server holds.
  static std::vector<int32_t> ServerChildren(int32_t id) {
    const TEnumFolder folder = ServerFolder(id);
    return std::vector<int32_t>(folder.Children.begin(), folder.Children.end());
  }
  // The id of the project the server reported made after message `from`.
  int32_t CreatedProject(size_t from) {
    // The caller takes `from` before the dialog opens, so creations reported earlier do not count:
    // with 12 messages at that time the search starts at index 12. If several match, the last one
    // wins. A closed connection also ends the wait, and 0 then means that nothing was made.
    int32_t id = 0;
    Pump([&] {
      for (size_t i = from; i < fClient->Api.Messages.size(); ++i)
        if (fClient->Api.Messages[i].Code == testsupport::kProjectCreated) id = fClient->Api.Messages[i].Value;
      return id != 0 || fClient->Closed;
    });
    return id;
  }

  static void Type(QLineEdit* edit, const std::string& text) {
    edit->selectAll();
    // Clears the field first, since keyClicks types into whatever text is there. With an empty
    // text the field is simply left empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // Has to come before ClickFolder, which looks for the node in the tree that is active at that
  // moment. A failed ASSERT leaves this helper alone, not the test that called it.
  static void ChooseType(TNewProjectForm& form, bool personal) {
    QTest::mouseClick(personal ? form.rdoPersonal : form.rdoWork, Qt::LeftButton);
    ASSERT_EQ(form.ActiveTree(), personal ? form.tvPersonalFolders : form.tvWorkFolders);
  }
  static void ClickFolder(TNewProjectForm& form, int32_t id) { ClickTreeNode(form.ActiveTree(), form.ActiveTreeAdapter(), id); }

  static inline int32_t BobId = 0;
  static inline int32_t PriorArt = 0, Drafts = 0, Claims = 0, Shared = 0;
  static inline int32_t Survey = 0, Inside = 0, InShared = 0, Reference = 0;
};

// Each node is looked up in both trees, so a row also shows that a work folder stays out of the
// personal tree and the other way round. The rows are built after log-on because the home nodes
// depend on the user.
TEST_F(NewProjectDialog, EachTreeOffersWhatTheUserMayUse) {
  struct TRow {
    const char* Name;
    int32_t Id;
    int32_t Work, Personal;  // the node's state in each tree; kNotHere: not shown
  };
  auto rows = [](TLiveClient& A, bool admin) {
    const TBrowserClient& api = A.Api;
    const int32_t self = A.UserId;
    // Finds the home of the other of the two accounts, to show that its nodes appear in neither
    // tree.
    int32_t otherUser = 0;
    for (const auto& node : api.Folders.Items())
      if (node->Kind == fkUserHome && api.Folders.GetHomeUserId(node->Id) != self)
        otherUser = api.Folders.GetHomeUserId(node->Id);
    std::vector<TRow> out = {
        {"users root", kUsers, kNotHere, kNotHere},
        {"own home", HomeNode(api, self, fkUserHome), kNotHere, kNotHere},
        {"own briefcase", HomeNode(api, self, fkBriefcase), kNotHere, kNotHere},
        {"own search results", HomeNode(api, self, fkSearchResults), kNotHere, kNotHere},
        {"own scrapbook", HomeNode(api, self, fkScrapbook), kNotHere, kNotHere},
        {"own personal folder", HomeNode(api, self, fkPersonal), kNotHere, fsSelectable},
        {"own topic folder", HomeNode(api, self, fkFolder, "News"), kNotHere, fsSelectable},
        {"own first project", HomeNode(api, self, fkProject), kNotHere, fsGrey},
        {"another's personal folder", HomeNode(api, otherUser, fkPersonal), kNotHere, kNotHere},
        {"another's topic folder", HomeNode(api, otherUser, fkFolder, "News"), kNotHere, kNotHere},
        {"work root", kWork, fsGrey, kNotHere},
        {"work project under the root", Survey, fsGrey, kNotHere},
    };
    // The administrator sees work folders at any depth as selectable, such as Claims inside
    // Drafts, and a project in a folder in grey. The work root is grey even here, because a new
    // project needs a topic folder.
    if (admin) {
      out.insert(out.end(), {{"work topic folder", PriorArt, fsSelectable, kNotHere},
                             {"folder below a topic folder", Claims, fsSelectable, kNotHere},
                             {"project in a folder, modify right", Inside, fsGrey, kNotHere}});
    } else {
      // For bob a folder shows when he may add to it or when it leads to one that he may add to.
      // Prior art does neither and drops out with its project Inside. In shared is left out
      // although its folder is selectable, as he may not modify it.
      out.insert(out.end(), {{"topic folder without the add right", PriorArt, kNotHere, kNotHere},
                             {"carrying a folder with the add right", Drafts, fsCarrier, kNotHere},
                             {"folder with the add right", Claims, fsSelectable, kNotHere},
                             {"another folder with the add right", Shared, fsSelectable, kNotHere},
                             {"project in it, no modify right", InShared, kNotHere, kNotHere},
                             {"project under a carrier", Inside, kNotHere, kNotHere}});
    }
    return out;
  };
  for (const bool admin : {true, false}) {
    SCOPED_TRACE(admin ? "admin" : "bob");
    ASSERT_TRUE(admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    TNewProjectForm form(A.Api, A.Hub());
    for (const TRow& row : rows(A, admin)) {
      SCOPED_TRACE(row.Name);
      // Guards the kNotHere rows: an id of 0 would be found in neither tree and so prove nothing.
      ASSERT_GT(row.Id, 0);
      EXPECT_EQ(form.WorkTree().StateOf(row.Id), row.Work);
      EXPECT_EQ(form.PersonalTree().StateOf(row.Id), row.Personal);
    }
    // The personal tree's roots are the user's "Personal" folder alone,
    // expanded with all below it; the work tree's is the work root.
    ASSERT_EQ(form.tvPersonalFolders->topLevelItemCount(), 1);
    EXPECT_EQ(form.tvPersonalFolders->topLevelItem(0)->text(0), "Personal");
    EXPECT_TRUE(form.tvPersonalFolders->topLevelItem(0)->isExpanded());
    ASSERT_EQ(form.tvWorkFolders->topLevelItemCount(), 1);
    EXPECT_EQ(form.tvWorkFolders->topLevelItem(0)->text(0), "Work Projects");
    EXPECT_TRUE(form.tvWorkFolders->topLevelItem(0)->isExpanded());
    // Drafts is checked for bob because there it is a carrier: left closed, it would hide Claims,
    // which he can use.
    if (!admin) {
      EXPECT_TRUE(form.WorkTree().FindNode(Drafts)->isExpanded()) << "everything below the root";
    }
  }
}

// The cases fix the order of the checks: an empty title, a forbidden character, the choice of
// folder, the right to add, and last a name already taken. Two cases have both a bad title and no
// folder, and the title is answered first.
TEST_F(NewProjectDialog, OkChecksInOrderAndSendsNothingWhenOneFails) {
  struct TCase {
    // Box holds the text and the icon, so the name already taken must come as Critical and the
    // other refusals as Information. The title " INSIDE " clashes with Inside: case and outer
    // blanks are ignored, and the box quotes the title without the blanks. "claims" shows that a
    // folder's name is taken as well.
    const char* Name;
    bool Admin;
    std::string Title;
    int32_t Clicked;  // 0: nothing selected
    TBox Box;
    bool TitleFocused;  // else the tree
  } const cases[] = {
      {"blanks only, no folder either", true, "   ", 0, {kNewProjectNoTitle, QMessageBox::Information}, true},
      {"the prompt typed", true, "< type a project name >", PriorArt, {kNewProjectNoTitle, QMessageBox::Information}, true},
      {"a slash", true, "Beam/2", PriorArt, {kNewProjectBadTitle, QMessageBox::Information}, true},
      {"a colon, no folder either", true, "Beam:2", 0, {kNewProjectBadTitle, QMessageBox::Information}, true},
      {"no folder", true, "Beam", 0, {kNewProjectNoFolder, QMessageBox::Information}, false},
      {"the work root", true, "Beam", kWork, {kNewProjectNoFolder, QMessageBox::Information}, false},
      {"a project", true, "Beam", Survey, {kNewProjectNoFolder, QMessageBox::Information}, false},
      {"a folder shown only to carry another", false, "Beam", Drafts, {kNewProjectNoRight, QMessageBox::Information},
       false},
      {"a project's title in another case", true, " INSIDE ", PriorArt,
       {"A project titled 'INSIDE' already exists under the parent folder 'Prior art'", QMessageBox::Critical}, true},
      {"a folder's name", true, "claims", Drafts,
       {"A project titled 'claims' already exists under the parent folder 'Drafts'", QMessageBox::Critical}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    // Notes the children of the clicked node, or of the work root when nothing is clicked, to
    // compare after the refusal.
    const std::vector<int32_t> before = ServerChildren(c.Clicked ? c.Clicked : kWork);
    TNewProjectForm form(A.Api, A.Hub());
    std::vector<TBox> boxes;
    QWidget* focused = nullptr;
    // Set before the dialog runs, as RunModal returns only once it is closed. The title is typed
    // first and KeepBox set just before OK, whose click opens the box.
    AnswerNextModal([&](QDialog&) {
      Type(form.edtTitle, c.Title);
      if (c.Clicked) ClickFolder(form, c.Clicked);
      KeepBox(boxes);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      // Read while the dialog is still open: the focus must have gone to the field or tree that
      // the box complained about.
      focused = form.focusWidget();
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunModal(&form), QDialog::Rejected);
    EXPECT_EQ(boxes, std::vector<TBox>{c.Box});
    // The line edit and the tree are of different classes, so one of them is cast to QWidget* to
    // give both branches a common type.
    EXPECT_EQ(focused, c.TitleFocused ? static_cast<QWidget*>(form.edtTitle) : form.tvWorkFolders);
    ASSERT_TRUE(A.Sync());
    EXPECT_EQ(ServerChildren(c.Clicked ? c.Clicked : kWork), before) << "nothing was sent";
  }
}

// Compares the new project with one made without the dialog, which shows that the dialog adds no
// template, categories or flags beyond the personal one.
TEST_F(NewProjectDialog, OkAsksTheServerForTheProjectAlone) {
  // The reference was made with the project block and nothing else.
  const TStoredProject reference = StoredProject(Reference);
  // Without this check an empty record, with Id 0 and no categories, could serve as the model
  // below.
  ASSERT_EQ(reference.Id, Reference);
  struct TCase {
    const char* Name;
    bool Admin, Personal;
    const char* Folder;  // the home topic folder's name, else a work folder
    int32_t WorkFolder;
    std::string Title;
  } const cases[] = {
      {"a work project, a leading blank kept", true, false, nullptr, PriorArt, " Beam"},
      {"bob's work project in a folder he may add to", false, false, nullptr, Claims, "Bob's claims"},
      {"a personal project", false, true, "Research", 0, "Spectra"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    // The Research folder has another id in each user's home, so it is looked up after log-on; the
    // work folders were made by the suite and keep their ids.
    const int32_t folder = c.Folder ? HomeNode(A.Api, A.UserId, fkFolder, c.Folder) : c.WorkFolder;
    ASSERT_GT(folder, 0);
    // Must be taken before the dialog opens, so that CreatedProject skips anything the server
    // reported earlier.
    const size_t from = A.Api.Messages.size();
    TNewProjectForm form(A.Api, A.Hub());
    AnswerNextModal([&](QDialog&) {
      // The type is chosen before the folder because changing it changes the tree in which
      // ClickFolder clicks.
      Type(form.edtTitle, c.Title);
      ChooseType(form, c.Personal);
      ClickFolder(form, folder);
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return int(QDialog::Rejected);  // only when a check kept it open
    });
    // The answerer returns Rejected, so Accepted shows that OK passed its checks and closed the
    // dialog itself.
    EXPECT_EQ(RunModal(&form), QDialog::Accepted);
    const int32_t made = CreatedProject(from);
    ASSERT_GT(made, 0);
    const TStoredProject stored = StoredProject(made);
    // The blank before "Beam" must reach the server, although the search for a name already taken
    // ignores outer blanks.
    EXPECT_EQ(stored.Name, c.Title) << "stored as typed";
    EXPECT_EQ(stored.ParentId, folder);
    EXPECT_EQ(stored.Kind, fkProject);
    EXPECT_EQ(stored.OwnerId, A.UserId);
    EXPECT_EQ(stored.TemplateId, 0);
    EXPECT_EQ(stored.Categories, reference.Categories) << "no categories of its own";
    // The flags are compared in two parts: the personal bit must follow the chosen type, and the
    // remaining bits must equal those of the reference, a work project.
    EXPECT_EQ((stored.Flags & pfPersonal) != 0, c.Personal);
    EXPECT_EQ(stored.Flags & ~pfPersonal, reference.Flags & ~pfPersonal);
    EXPECT_TRUE(A.Errors().empty());
  }
}

// A valid title and folder are given first, so nothing but the choice of the wizard keeps the
// project from being made.
TEST_F(NewProjectDialog, UseWizardEndsWithTheWizardsResultAndSendsNothing) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  const std::vector<int32_t> before = ServerChildren(PriorArt);
  AnswerNextModal([&](QDialog& dialog) {
    // The static Execute builds the form itself, so the test can reach it just through the dialog
    // handed to the answerer.
    auto& form = dynamic_cast<TNewProjectForm&>(dialog);
    Type(form.edtTitle, "Wizardry");
    ClickFolder(form, PriorArt);
    QTest::mouseClick(form.btnUseWizard, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: the button closed it
  });
  EXPECT_EQ(TNewProjectForm::Execute(A.Api, A.Hub(), nullptr, true), kNewProjectUseWizard);
  ASSERT_TRUE(A.Sync());
  // Earlier tests may have added to Prior art, so the list is compared with the one read at the
  // start, not with fixed ids.
  EXPECT_EQ(ServerChildren(PriorArt), before);
}

// A node of the wrong kind and a folder without the add right get different boxes. Bob's Drafts
// shows in the tree, but as a carrier for Claims it cannot take a new folder.
TEST_F(NewProjectDialog, NewFolderRefusesWhatCannotHoldOne) {
  const std::string noRight =
      kNewProjectNoRight + "\n\nIf required, contact your Administrator with above details.";
  struct TCase {
    const char* Name;
    bool Admin;
    int32_t Clicked;
    std::string Box;
  } const cases[] = {
      {"nothing selected", true, 0, kNewProjectNoParent},
      {"a project", true, Survey, kNewProjectNoParent},
      {"the work root without the add right", false, kWork, noRight},
      {"a carrier without the add right", false, Drafts, noRight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Admin ? LogOn() : LogOn("bob", "bobpw"));
    TLiveClient& A = *fClient;
    TNewProjectForm form(A.Api, A.Hub());
    std::vector<TBox> boxes;
    QWidget* focused = nullptr;
    AnswerNextModal([&](QDialog&) {
      // No type is chosen here: the form starts with the work tree active, and the clicked nodes
      // are all in it.
      if (c.Clicked) ClickFolder(form, c.Clicked);
      KeepBox(boxes);
      QTest::mouseClick(form.btnNewFolder, Qt::LeftButton);
      focused = form.focusWidget();
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunModal(&form), QDialog::Rejected);
    // One box and nothing after it: the create-folder dialog, had it opened, would have been a
    // second modal window.
    EXPECT_EQ(boxes, (std::vector<TBox>{{c.Box, QMessageBox::Information}})) << "no create-folder dialog";
    EXPECT_EQ(focused, form.tvWorkFolders);
    EXPECT_EQ(form.RequestId(), 0u) << "nothing was sent";
  }
}

// Both cases run on one form, first with the work tree and then with the personal one, so the
// second request must not be mixed up with the first, whose folder was selected in the other tree.
TEST_F(NewProjectDialog, AFolderMadeOnTheWayIsSelectedInItsTreeWhenTheServerConfirmsIt) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  const int32_t news = HomeNode(A.Api, A.UserId, fkFolder, "News");
  struct TCase {
    const char* Name;
    bool Personal;
    int32_t Parent;
    const char* Folder;
  } const cases[] = {
      {"in the work tree", false, PriorArt, "Lasers"},
      {"in the personal tree", true, news, "Clippings"},
  };
  TNewProjectForm form(A.Api, A.Hub());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t made = 0, selectedBeforeReply = 0;
    std::string pathShown;
    AnswerNextModal([&](QDialog&) {
      ChooseType(form, c.Personal);
      ClickFolder(form, c.Parent);
      // A second answerer inside the first: the click on New Folder opens the create-folder dialog
      // while this one is still running, and it must find its answer ready.
      AnswerNextModal([&](QDialog& dialog) {
        auto& create = dynamic_cast<TCreateFolderForm&>(dialog);
        pathShown = create.lblParentPath->Caption().toStdString();
        QTest::keyClicks(create.editName, c.Folder);
        QTest::mouseClick(create.btnOk, Qt::LeftButton);
        return int(QDialog::Rejected);  // only when a check kept it open
      });
      QTest::mouseClick(form.btnNewFolder, Qt::LeftButton);
      // A reply to a request the dialog did not make selects nothing.
      A.Hub().Fire(0x8028, static_cast<intptr_t>(form.RequestId() + 1), std::string("\x01\x00\x00\x00", 4));
      // Read before the wait below: the parent clicked earlier must still be selected, because the
      // reply fired by hand carried the dialog's request id plus one.
      selectedBeforeReply = form.ActiveTreeAdapter().GetSelectedId();
      // The folder's entry in the client's list and its selection in the tree are both awaited,
      // since finding the node alone would not show that the dialog chose it.
      Pump([&] {
        const TEnumFolder* node = A.Api.Folders.FindChildByName(c.Parent, c.Folder);
        made = node ? node->Id : 0;
        return made != 0 && form.ActiveTreeAdapter().GetSelectedId() == made;
      });
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunModal(&form), QDialog::Rejected);
    EXPECT_EQ(pathShown, A.Api.Folders.GetPath(c.Parent));
    EXPECT_EQ(selectedBeforeReply, c.Parent);
    ASSERT_GT(made, 0);
    // Read again after the dialog has closed, to show that the selection stays on the new folder.
    EXPECT_EQ(form.ActiveTreeAdapter().GetSelectedId(), made);
    EXPECT_EQ(form.ActiveTreeAdapter().StateOf(made), fsSelectable);
    // Taken from the server, not from the client's list: the parent must be the folder clicked,
    // and the owner the user logged on.
    const TEnumFolder stored = ServerFolder(made);
    EXPECT_EQ(stored.ParentId, c.Parent);
    EXPECT_EQ(stored.Kind, fkFolder);
    EXPECT_EQ(stored.OwnerId, A.UserId);
  }
}

// The texts and the starting type can be checked on the form before it is shown; which tree is
// visible needs the dialog running.
TEST_F(NewProjectDialog, TheProjectTypeChoosesTheTreeThatShows) {
  ASSERT_TRUE(LogOn());
  TLiveClient& A = *fClient;
  TNewProjectForm form(A.Api, A.Hub());
  EXPECT_EQ(form.windowTitle(), "Create New Project");
  EXPECT_EQ(form.HelpContext(), 10000);
  // A QLineEdit cuts off what is typed beyond this length, so titles in these tests must fit in
  // it; the longest, the typed prompt, has 23 characters.
  EXPECT_EQ(form.edtTitle->maxLength(), 25);
  EXPECT_EQ(form.tbBriefcaseProjects->Title(), "Creating a new project");
  EXPECT_TRUE(form.tbBriefcaseProjects->Text().startsWith("Workgroup projects are projects you can share"));
  EXPECT_TRUE(form.rdoWork->isChecked());
  std::vector<std::pair<bool, bool>> shown;
  // isVisible is false for any widget whose window is not shown, so the pairs are gathered inside
  // the running dialog: at the start, after Personal and after Work again.
  AnswerNextModal([&](QDialog&) {
    shown.emplace_back(form.tvWorkFolders->isVisible(), form.tvPersonalFolders->isVisible());
    ChooseType(form, true);
    shown.emplace_back(form.tvWorkFolders->isVisible(), form.tvPersonalFolders->isVisible());
    ChooseType(form, false);
    shown.emplace_back(form.tvWorkFolders->isVisible(), form.tvPersonalFolders->isVisible());
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return int(QDialog::Accepted);  // not used: Cancel closed it
  });
  // The answerer returns Accepted, so Rejected can only come from the click on Cancel.
  EXPECT_EQ(RunModal(&form), QDialog::Rejected);
  EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {true, false}}));
}

}  // namespace
