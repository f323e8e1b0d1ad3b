// The projects window's item and tree commands over the real server, each
// reached by a click on its button or menu item: adding the node list's
// items to the open project, deleting the open project's items under the
// author lock, opening items, the tree's menu, new topic folders, moving,
// renaming, deleting nodes and exporting.
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

#include "ProjectsCommandsFixture.h"
#include "core/ErrorRec.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/SeamRecorder.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FMoveFolder.h"

namespace projectscommands {
namespace {

// The path under test runs from the button through the transfer dialog's hook to the server. Beam
// belongs to the whole suite, so the items copied here stay in it for tests that run later.
TEST_F(ProjectsCommandsLive, AddCopiesTheSelectedItemsIntoTheOpenProjectInANewCategory) {
  OpenWindow("admin", "secret", Data().Beam);
  // Optics holds three pages, one snippet and one resource, so its list is complete at 3 + 1 + 1 =
  // 5 records.
  ShowNode(Data().Optics, 5);
  // The hook has to be in place before the click, because the window asks for the category while
  // it handles the button. It answers with id -1 and the name padded with spaces, which is how the
  // trimming gets tested.
  ChooseNewCategory("Prior art");
  // Rows are matched by the start of their text, so each name must be long enough to pick one row.
  // "Pulsed laser" is left out on purpose and serves as the counter-check below.
  SelectRows(Form->rvProjects, {"Laser patents", "Laser safety", "Laser quote", "Laser table"});
  ASSERT_TRUE(Form->btnAdd->isEnabled());
  QTest::mouseClick(Form->btnAdd, Qt::LeftButton);
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(TransferAsked, std::vector<int32_t>{Data().Beam});
  // The list is kept in a local because CategoryNamed returns a pointer into it. Passing the
  // call's result directly would leave that pointer dangling.
  const auto categories = ServerCategories(Data().Beam);
  const TProjectCategoryRec* prior = CategoryNamed(categories, "Prior art");
  ASSERT_NE(prior, nullptr) << "the typed name, trimmed, makes the category";
  // Each kind of item has its own counter: the four selected rows must arrive as 2 bookmarks, 1
  // snippet and 1 resource.
  EXPECT_EQ(prior->BookmarkCount, 2u);
  EXPECT_EQ(prior->SnippetCount, 1u);
  EXPECT_EQ(prior->ResourceCount, 1u);
  const TEnumBookmark copy = Stored(Data().Beam, "http://127.0.0.1/lasers");
  EXPECT_EQ(copy.Description, "Laser patents");
  EXPECT_EQ(copy.CategoryId, prior->Id);
  // Only this bit is compared, since Status is a set of flags and may carry others.
  EXPECT_EQ(copy.Status & kBookmarked, kBookmarked);
  EXPECT_TRUE(copy.Keywords.empty());
  // Stored ignores whether the lookup succeeded and returns its fresh record when nothing was
  // found, so an Id of 0 means the page is not in the project.
  EXPECT_EQ(Stored(Data().Beam, "http://127.0.0.1/pulsed").Id, 0) << "only the selected rows";
  EXPECT_TRUE(Reported.empty());
}

TEST_F(ProjectsCommandsLive, AddAsksForASelectionAndSendsNothingWithoutAnOpenProject) {
  // With project 0 OpenWindow opens no project and acquires no item lists, and its wait skips the
  // checks on them.
  OpenWindow("admin", "secret", 0);
  ShowNode(Data().Optics, 5);
  // The hook is set although it should not run: if the window did ask for a category,
  // TransferAsked would show it.
  ChooseNewCategory("Never");
  // The menu item is greyed without an open project; the button too.
  EXPECT_FALSE(Form->btnAdd->isEnabled());
  // A row is selected first so that an empty selection cannot be the reason why the menu item is
  // grey.
  SelectRows(Form->rvProjects, {"Laser patents"});
  OpenMenu(Form->rvProjects, Form->menuProjects);
  EXPECT_FALSE(Form->miProjectsAddToOpenProject->isEnabled());
  // No item is clicked, so nothing else closes the popup.
  Form->menuProjects->hide();
  EXPECT_TRUE(TransferAsked.empty());
}

TEST_F(ProjectsCommandsLive, AddWithNothingSelectedSaysSo) {
  OpenWindow("admin", "secret", Data().Beam);
  ShowNode(Data().Optics, 5);
  ChooseNewCategory("Never");
  Form->rvProjects->clearSelection();
  // The answer is queued before the click, because the box is modal and runs inside the click's
  // own handling.
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Select item(s) to add"});
  // The selection is checked before the category is asked for, so the transfer hook must not have
  // run.
  EXPECT_TRUE(TransferAsked.empty());
}

// Bob's click passes two boxes: the question about the whole selection, then the report of what
// the lock kept back. Of 3 selected rows 2 belong to the administrator, so 1 request goes out.
TEST_F(ProjectsCommandsLive, DeleteUnderTheAuthorLockSendsOnlyTheUsersOwnItem) {
  OpenWindow("bob", "bobpw", Data().Locked);
  Settle();
  SelectRows(Form->rvOpenProject, {"Admin one", "Admin two", "Bob one"});
  // One answer for each box, queued in the order in which they appear.
  AnswerBox(QMessageBox::Ok);
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Form->btnDelete, Qt::LeftButton);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Delete 3 item(s) ?") << "a work project, no administrator: marked for deletion";
  EXPECT_EQ(Boxes[1], "2 items could not be deleted due to author lock");
  ASSERT_TRUE(A.Sync());
  EXPECT_TRUE(A.Errors().empty()) << "only the user's own bookmark was sent";
  // For a user who is no administrator, deleting sets the mark bit on the stored bookmark. The two
  // checks after it show that the locked ones were left as they were.
  EXPECT_NE(Stored(Data().Locked, "http://127.0.0.1/bob-1").Status & kBookmarkMarked, 0);
  EXPECT_EQ(Stored(Data().Locked, "http://127.0.0.1/admin-1").Status & kBookmarkMarked, 0);
  EXPECT_EQ(Stored(Data().Locked, "http://127.0.0.1/admin-2").Status & kBookmarkMarked, 0);
}

TEST_F(ProjectsCommandsLive, TheDeleteKeyWithAModifierDoesNothing) {
  OpenWindow("bob", "bobpw", Data().Locked);
  SelectRows(Form->rvOpenProject, {"Admin two"});
  // Each modifier is tried alone with a row selected, so the modifier is the only reason for the
  // key to be ignored.
  for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
    QTest::keyClick(Form->rvOpenProject, Qt::Key_Delete, modifier);
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_TRUE(Boxes.empty());
  // Without one it asks; Cancel sends nothing.
  AnswerBox(QMessageBox::Cancel);
  QTest::keyClick(Form->rvOpenProject, Qt::Key_Delete);
  // Boxes collects every answered text, so comparing the whole list also proves that only the
  // plain Delete asked.
  EXPECT_EQ(Boxes, std::vector<std::string>{"Delete 1 item(s) ?"});
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(Stored(Data().Locked, "http://127.0.0.1/admin-2").Status & kBookmarkMarked, 0);
}

TEST_F(ProjectsCommandsLive, AnAdministratorDeletesForGood) {
  OpenWindow("admin", "secret", Data().Beam);
  // The bookmark is added by a second session, so the window has to learn of it from the server as
  // it would from another user's work.
  TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(AddBookmark(other, Data().Beam, "http://127.0.0.1/passing", "Passing note", "Notes"));
  // At least one record is enough here, as Beam may already hold items from an earlier test.
  // SelectRows then waits for the row it needs by name.
  ASSERT_TRUE(Pump([&] {
    Settle();
    return RecordsOf(*Form->rvOpenProject) >= 1;
  }));
  SelectRows(Form->rvOpenProject, {"Passing note"});
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Form->btnDelete, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Permanently delete 1 item(s) ?"});
  ASSERT_TRUE(A.Sync());
  const TEnumBookmark after = Stored(Data().Beam, "http://127.0.0.1/passing");
  // Both bits must be clear. A deletion that only marks, as Bob's does in the locked project,
  // would leave kBookmarkMarked set and fail here.
  EXPECT_EQ(after.Status & (kBookmarked | kBookmarkMarked), 0) << "out of the list for good, not marked";
}

TEST_F(ProjectsCommandsLive, OpeningItemsFiresTheirEvents) {
  OpenWindow("admin", "secret", Data().Optics);
  // The node's list and the open project's list both show Optics, so the same items can be opened
  // from either view.
  ShowNode(Data().Optics, 5);
  // Recording starts after the window has loaded, and only for these two codes, so that the counts
  // below come from the double clicks.
  THubEvents events(A.Hub(), {hkOpenURL, hkSnippetBox});
  SelectRows(Form->rvProjects, {"Laser patents"});
  // The click made by SelectRows has set the current index, which gives the position for the
  // double click.
  QTest::mouseDClick(Form->rvProjects->viewport(), Qt::LeftButton, {},
                     Form->rvProjects->visualRect(Form->rvProjects->currentIndex()).center());
  SelectRows(Form->rvOpenProject, {"Laser quote"});
  QTest::mouseDClick(Form->rvOpenProject->viewport(), Qt::LeftButton, {},
                     Form->rvOpenProject->visualRect(Form->rvOpenProject->currentIndex()).center());
  SelectRows(Form->rvOpenProject, {"Laser table"});
  QTest::mouseDClick(Form->rvOpenProject->viewport(), Qt::LeftButton, {},
                     Form->rvOpenProject->visualRect(Form->rvOpenProject->currentIndex()).center());
  // Three double clicks give two events: the page and the snippet go through the hub, while the
  // resource goes to the services and is checked in Calls.
  ASSERT_EQ(events.Events.size(), 2u);
  // The mask drops what lies above the low 16 bits but keeps 0x8000, so this event must come
  // without that bit, while the snippet's event below must carry it.
  EXPECT_EQ(events.Events[0].Code & 0xFFFF, hkOpenURL);
  EXPECT_EQ(events.Events[0].Data, 0) << "the current window";
  EXPECT_EQ(events.Events[0].Text, "http://127.0.0.1/lasers");
  EXPECT_EQ(events.Events[1].Code, hkSnippetBox | 0x8000);
  // Finding the text at position 0 with rfind is a "starts with" test. The entry reads "view",
  // project id, description, mode 1 and flags 128.
  EXPECT_EQ(Services.Calls.back().rfind("view " + std::to_string(Data().Optics) + " Laser table 1 128", 0), 0u);
}

TEST_F(ProjectsCommandsLive, ViewingAResourceNeedsTheViewRight) {
  OpenWindow("bob", "bobpw", Data().Optics);
  SelectRows(Form->rvOpenProject, {"Laser table"});
  // The right goes while the list shows the resource.
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  // Granting only prAdd takes the view right away, and the wait below lasts until Bob's own client
  // knows it.
  ASSERT_TRUE(admin.Grant(Data().BobId, Data().Optics, pcResources, prAdd));
  // The result is kept instead of asserted on the spot. A failed ASSERT returns at once, which
  // would skip the grant that restores Bob's rights and leave later tests without them.
  const bool revoked = Pump([&] { return !A.Api.Permissions.HasRight(A.UserId, Data().Optics, pcResources, prView); });
  QTest::mouseDClick(Form->rvOpenProject->viewport(), Qt::LeftButton, {},
                     Form->rvOpenProject->visualRect(Form->rvOpenProject->currentIndex()).center());
  ASSERT_TRUE(admin.Grant(Data().BobId, Data().Optics, pcResources, prAll));
  ASSERT_TRUE(revoked);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].Code, 6014);
  EXPECT_EQ(Reported[0].Text,
            "Resource [view] privilege required for project 'Optics'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  // The refusal comes before the download service is called, so no "view" entry may exist.
  EXPECT_TRUE(Services.Calls.empty());
}

TEST_F(ProjectsCommandsLive, TheTreeMenuFollowsTheSelectedNode) {
  OpenWindow("admin", "secret", Data().Beam);
  struct TCase {
    int32_t Node;
    bool Folder, Project;
  };
  // The Work folder takes topic folders but no projects, a topic folder takes both, and a project
  // takes neither.
  const TCase cases[] = {{testsupport::kWorkFolder, true, false}, {Data().Folder, true, true}, {Data().Optics, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node);
    ClickNode(c.Node);
    QTreeWidgetItem* item = NodeItem(c.Node);
    const QPoint at = Form->tvProjects->visualItemRect(item).center();
    QTest::mouseClick(Form->tvProjects->viewport(), Qt::RightButton, {}, at);
    // The simulated right click does not have to bring up the menu by itself; if it has not, the
    // context menu event is sent directly.
    if (!Form->menuProjectTreeview->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, Form->tvProjects->viewport()->mapToGlobal(at));
      QApplication::sendEvent(Form->tvProjects->viewport(), &event);
    }
    ASSERT_TRUE(Pump([&] { return Form->menuProjectTreeview->isVisible(); }));
    EXPECT_EQ(Form->miProjectNewFolder->isEnabled(), c.Folder);
    EXPECT_EQ(Form->miProjectNewProject->isEnabled(), c.Project);
    // The "New" sub-menu is enabled as soon as one of its two items is.
    EXPECT_EQ(Form->miProjectNew->menuAction()->isEnabled(), c.Folder || c.Project);
    // Delete stays enabled even on the Work folder; the refusal comes as a message box once the
    // command runs.
    EXPECT_TRUE(Form->miProjectDelete->isEnabled());
    // The popup must be gone before the next round, whose first step clicks in the tree.
    Form->menuProjectTreeview->hide();
  }
}

TEST_F(ProjectsCommandsLive, ANewTopicFolderIsMadeAndSelected) {
  OpenWindow("admin", "secret", Data().Beam);
  std::vector<std::pair<int32_t, int32_t>> asked;
  Form->Dialogs().FolderName = [&asked](QWidget*, int32_t parent, int32_t folder, const std::string&,
                                        std::string& name) {
    asked.emplace_back(parent, folder);
    name = "Lasers";
    return true;
  };
  ClickNode(Data().Folder);
  TreeMenuItem(Form->miProjectNewFolder);
  // The hook receives the selected folder as parent and 0 as the folder, which stands for one that
  // does not exist yet.
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{Data().Folder, 0}}));
  // The folder is made at the server and comes back to the tree later, so the selection has to be
  // waited for.
  ASSERT_TRUE(Pump([&] {
    const TEnumFolder* selected = Form->TreeProxy()->GetSelected();
    return selected && selected->Name == "Lasers";
  }));
  TEnumFolder made;
  ASSERT_TRUE(ServerFolder(Form->SelectedId(), made));
  EXPECT_EQ(made.ParentId, Data().Folder);
  EXPECT_EQ(made.Kind, fkFolder);
  EXPECT_EQ(made.OwnerId, A.UserId);
  // Renamed through its properties; then deleted (it has no children).
  Form->Dialogs().FolderName = [](QWidget*, int32_t, int32_t, const std::string& caption, std::string& name) {
    EXPECT_EQ(caption, "Topic Folder Properties");
    name = "Lasers 2";
    return true;
  };
  // The id is kept because the checks after the deletion must not depend on what the tree has
  // selected by then.
  const int32_t id = Form->SelectedId();
  TreeMenuItem(Form->miProjectProperties);
  ASSERT_TRUE(A.Sync());
  ASSERT_TRUE(ServerFolder(id, made));
  EXPECT_EQ(made.Name, "Lasers 2");
  AnswerBox(QMessageBox::Ok);
  PressInTree(Qt::Key_Delete);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Delete folder \"Lasers 2\"?"});
  ASSERT_TRUE(A.Sync());
  // A marked folder can still be read at the server, so the lookup has to succeed before the mark
  // is checked.
  ASSERT_TRUE(ServerFolder(id, made));
  EXPECT_TRUE(made.IsDeleted()) << "marked: a work branch";
}

// The creation reply can come before the folder reaches the client's tree:
// the folder is selected once it is there.
TEST_F(ProjectsCommandsLive, ANewFolderWhoseReplyCameFirstIsSelectedOnArrival) {
  OpenWindow("admin", "secret", Data().Beam);
  Form->Dialogs().FolderName = [](QWidget*, int32_t, int32_t, const std::string&, std::string& name) {
    name = "Optics first";
    return true;
  };
  ClickNode(Data().Folder);
  TreeMenuItem(Form->miProjectNewFolder);
  ASSERT_TRUE(Pump([&] {
    const TEnumFolder* selected = Form->TreeProxy()->GetSelected();
    return selected && selected->Name == "Optics first";
  }));
  // The window keeps the id of its new-folder request, and the reply fired below must carry the
  // same id to be taken as its answer.
  const uint32_t request = Form->NewFolderRequestId();
  ASSERT_NE(request, 0u);
  // The reply to the request names the next folder before the server has
  // made it; another session makes it then.
  const int32_t next = Form->SelectedId() + 1;
  // This stands in for the server's reply. If the selected folder is 41, the reply names 42, which
  // no tree holds yet, so the selection must stay on 41.
  Form->Hub().Fire(0x8000 | chFolders, static_cast<intptr_t>(request), IdText(next));
  EXPECT_EQ(Form->SelectedId(), next - 1) << "not in the tree yet";
  TLiveClient other;
  ASSERT_TRUE(other.ConnectAndLogon(Address(), "admin", "secret"));
  // Another session makes the folder, so this window sends no new request that could select it.
  ASSERT_TRUE(SendNewTopicFolder(other.Api, Data().Folder, "Optics later", 1));
  ASSERT_TRUE(other.Sync());
  // The test relies on folder ids being handed out in sequence. Should another id come up, it
  // stops here and not at the selection check, where the cause would be harder to see.
  ASSERT_EQ(FolderNamed("Optics later"), next) << "the server's next folder";
  EXPECT_TRUE(Pump([&] { return Form->SelectedId() == next; })) << "selected once it arrived";
}

TEST_F(ProjectsCommandsLive, NewFolderIsGreyedOnAProject) {
  OpenWindow("admin", "secret", Data().Beam);
  ClickNode(Data().Optics);
  OpenMenu(Form->tvProjects, Form->menuProjectTreeview);
  EXPECT_FALSE(Form->miProjectNewFolder->isEnabled());
  EXPECT_FALSE(Form->miProjectNew->menuAction()->isEnabled());
  Form->menuProjectTreeview->hide();
}

TEST_F(ProjectsCommandsLive, TreeDeleteRefusesTheOpenProjectAndNodesWithLiveChildren) {
  OpenWindow("admin", "secret", Data().Beam);
  ClickNode(Data().Beam);
  AnswerBox(QMessageBox::Ok);
  PressInTree(Qt::Key_Delete);
  // The second refusal needs no open project: the Work folder is a fixed node with other nodes
  // below it.
  ClickNode(testsupport::kWorkFolder);
  AnswerBox(QMessageBox::Ok);
  PressInTree(Qt::Key_Delete);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Cannot delete project \"Beam\", it is the currently opened project");
  // Only the start and the reason are compared, so the test does not depend on the folder's
  // displayed name.
  EXPECT_EQ(Boxes[1].find("Cannot delete \""), 0u);
  EXPECT_NE(Boxes[1].find("this item cannot be deleted"), std::string::npos);
}

TEST_F(ProjectsCommandsLive, MoveOpensTheMoveDialogForProjectsOnly) {
  OpenWindow("admin", "secret", Data().Beam);
  ClickNode(Data().Optics);
  std::string dialogName;
  // Rejecting the dialog leaves Optics where it is, which the other tests of the suite count on.
  AnswerNextModal([&dialogName](QDialog& dialog) {
    dialogName = dialog.objectName().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  TreeMenuItem(Form->miProjectMove);
  EXPECT_EQ(dialogName, "MoveFolderForm");
  // The user's search folder takes the other path: the same command answers with a message box and
  // opens no dialog.
  ClickNode(A.Api.User.SearchFolderId);
  AnswerBox(QMessageBox::Ok);
  TreeMenuItem(Form->miProjectMove);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind("Cannot move \"", 0), 0u);
  EXPECT_NE(Boxes[0].find("\" - this item cannot be moved"), std::string::npos);
}

TEST_F(ProjectsCommandsLive, ExportChecksTheNodeAndTheRightThenHandsTheFlagsOn) {
  OpenWindow("bob", "bobpw", Data().Beam);
  // A folder is no project: the button is greyed.
  const int32_t personal =
      A.Api.User.PersonalFolderId != 0 ? A.Api.User.PersonalFolderId : A.Api.User.HomeFolderId + 3;
  ClickNode(personal);
  EXPECT_FALSE(Form->btnSend->isEnabled());
  // Bob has no export right on Optics.
  ClickNode(Data().Optics);
  // The button is enabled for any project node and the right is checked on the click, so the
  // refusal arrives as a reported error.
  QTest::mouseClick(Form->btnSend, Qt::LeftButton);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].Code, 6028);
  EXPECT_EQ(Reported[0].Text,
            "Export [modify] privilege required for project 'Optics'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
  TLiveClient admin;
  ASSERT_TRUE(admin.ConnectAndLogon(Address(), "admin", "secret"));
  ASSERT_TRUE(admin.Grant(Data().BobId, Data().Optics, pcExport, prAll));
  // The grant is made in another session, so Bob's client must have received it before the button
  // is pressed again.
  ASSERT_TRUE(Pump([&] { return A.Api.Permissions.HasRight(A.UserId, Data().Optics, pcExport, prModify); }));
  Services.Export.Resources = true;
  Services.Export.BriefcaseOnly = true;
  Services.Export.FileName = "/tmp/optics.cvx";
  QTest::mouseClick(Form->btnSend, Qt::LeftButton);
  // Only these three answers change; Resources, BriefcaseOnly and FileName keep their values for
  // the second export.
  Services.Export.ToEmail = true;
  Services.Export.Encrypted = true;
  Services.Export.Password = "pw";
  QTest::mouseClick(Form->btnSend, Qt::LeftButton);
  const std::string id = std::to_string(Data().Optics);
  // The flags go from 67 to 75, so the second round adds 8. The file entry ends in a space because
  // its password is empty. The refused first click left no entry, which shows that the right is
  // checked before the dialog opens.
  EXPECT_EQ(Services.Calls, (std::vector<std::string>{"export dialog " + id, "file " + id + " 67 /tmp/optics.cvx ",
                                                      "export dialog " + id, "email " + id + " 75 pw"}));
}

TEST_F(ProjectsCommandsLive, SaveAsProposesASafeNameInTheDocumentsFolder) {
  OpenWindow("admin", "secret", Data().Optics);
  std::string title, folder, proposed;
  // The hook records what the window proposes and returns a different path, so the proposal and
  // the path really used can be told apart.
  Form->Dialogs().SaveFileName = [&](QWidget*, const std::string& t, const std::string& f, const std::string& name,
                                     std::string& path) {
    title = t;
    folder = f;
    proposed = name;
    path = "/tmp/saved.csv";
    return true;
  };
  SelectRows(Form->rvOpenProject, {"Laser table"});
  MenuItem(Form->rvOpenProject, Form->menuOpenProjects, Form->miOpenProjectsSaveAs);
  EXPECT_EQ(title, "Save Resource As...");
  EXPECT_EQ(folder, DocumentsFolder());
  // The proposal comes from the resource's stored file name and not from its description, "Laser
  // table".
  EXPECT_EQ(proposed, "laser.csv");
  EXPECT_EQ(Services.Calls, std::vector<std::string>{"save " + std::to_string(Data().Optics) + " Laser table /tmp/saved.csv"});
}

}  // namespace
}  // namespace projectscommands

namespace projectscommands {
namespace {

// The program's own create-folder dialog behind the tree's new-folder command.
TEST_F(ProjectsCommandsLive, TheNewFolderDialogIsTheProgramsOwn) {
  OpenWindow("admin", "secret", Data().Beam);
  ClickNode(Data().Folder);
  // FolderName is not replaced here, so the command opens the real dialog, and the answer fills it
  // in as a user would.
  AnswerNextModal([](QDialog& dialog) {
    // Any other dialog is rejected, so no folder is made and the wait below fails.
    auto* form = dynamic_cast<TCreateFolderForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    form->editName->setText("Optics notes");
    return static_cast<int>(QDialog::Accepted);
  });
  TreeMenuItem(Form->miProjectNewFolder);
  ASSERT_TRUE(Pump([&] {
    const TEnumFolder* selected = Form->TreeProxy()->GetSelected();
    return selected && selected->Name == "Optics notes";
  }));
  // The folder is looked up at the server too, so a node that exists only in the client's tree
  // would not be enough.
  EXPECT_GT(FolderNamed("Optics notes"), 0);
}

}  // namespace
}  // namespace projectscommands
