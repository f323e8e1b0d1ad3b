// The administration window in the assembled main window: its Access Rights
// tree (the default-rights nodes in place of the users' tree, nothing of a
// user's home folder, the Work root grey), the refusals of its workgroup and
// folder commands, a folder rename that waits for the server, the commands
// after another administrator took A out of Administration, the report's
// date range and the lists' order.
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>

#include "AdminWindowLive.h"
#include "collab/PermissionUsersLBProxy.h"
#include "core/ErrorRec.h"
#include "core/records/EnumUser.h"
#include "ui/adapters/IdRows.h"

namespace adminwindow {
namespace {

// Checks the administration window against a running server: what its lists and trees show, what
// its commands refuse and with which words, and when a change appears. The tests prepare accounts,
// folders and rights through client connections, then act inside the callback of InAdministration,
// since the window is modal, and compare widgets, recorded boxes and the folder records of A's own
// client. News from the server arrives while events are processed, so such results are awaited
// with RunUntil. Root and C start empty: a test that uses them, also through NewGroup, must first
// create them or call SecondAdministrator.
class AdminWindowLive : public TAdminWindowLive {
 protected:
  AdminWindowLive() : TAdminWindowLive("admin-window-live") {}
  void TearDown() override {
    // One test installs a handler that holds a reference to a vector in its own body. Clearing it
    // before the window is torn down keeps an error reported during closing from writing to a
    // vector that is gone, also when an ASSERT has left the body early.
    SetThreadErrorHandler({});
    TAdminWindowLive::TearDown();
  }
  // Scans A's folder list for the root of the Work tree, which is known by its kind and not by a
  // fixed id. 0 means that no such node has arrived.
  int32_t WorkRoot() {
    for (int i = 0; i < Api().Folders.Count(); ++i)
      if (Api().Folders.GetItem(i)->Kind == fkTop0) return Api().Folders.GetItem(i)->Id;
    return 0;
  }
  static std::vector<std::string> TopLevel(QTreeWidget* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out.push_back(tree->topLevelItem(i)->text(0).toStdString());
    return out;
  }
  static std::vector<std::string> Texts(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
  }
  // Reads the first column from top to bottom, so the order of the strings is the order of the
  // rows; the sorting test depends on that.
  static std::vector<std::string> Column(QTreeWidget* view) {
    std::vector<std::string> out;
    for (int i = 0; i < view->topLevelItemCount(); ++i) out.push_back(view->topLevelItem(i)->text(0).toStdString());
    return out;
  }
};

TEST_F(AdminWindowLive, TheAccessTreeShowsTheDefaultsInPlaceOfTheUsersTree) {
  // Has to come first: it creates Root, which NewGroup and Grant use, and sets Cecil.
  ASSERT_NO_FATAL_FAILURE(SecondAdministrator());
  const int32_t optics = NewGroup("Optics");
  ASSERT_NE(optics, 0);
  // One workgroup and one user hold default rights on new projects.
  ASSERT_TRUE(Root->Grant(optics, kNewProjectTemplate, 0, 15));
  // A user beside the workgroup gives each defaults node one name it must list and one it must
  // leave out.
  ASSERT_TRUE(Root->Grant(Cecil, kNewProjectTemplate, 0, 3));
  const int32_t folder = NewTopicFolder(WorkRoot(), "Optics Papers");
  ASSERT_NE(folder, 0);

  InAdministration([&](TAdministrationForm& form) {
    // QTabWidget ignores a widget that is not one of its pages, so this relies on the tree being a
    // direct child of its page. ShowSection climbs the parents instead and needs no such layout.
    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    QTreeWidget* tree = form.tvProjects;
    const std::vector<std::string> top = TopLevel(tree);
    // An exact count of 1 also catches a node that was added twice.
    EXPECT_EQ(std::count(top.begin(), top.end(), "User Defaults"), 1);
    EXPECT_EQ(std::count(top.begin(), top.end(), "Workgroup Defaults"), 1);
    EXPECT_EQ(std::count(top.begin(), top.end(), "Personal Projects"), 0);
    // Nothing of the users' tree: no home folder, nothing inside one.
    int homeNodes = 0;
    for (int i = 0; i < Api().Folders.Count(); ++i) {
      const TEnumFolder* node = Api().Folders.GetItem(i);
      if (node->Kind == fkTop1 || node->Kind == fkUserHome || Api().Folders.GetHomeUserId(node->Id) != 0) {
        // Counted so that the loop cannot pass without having compared a single node.
        ++homeNodes;
        EXPECT_EQ(form.AccessTree().FindNode(node->Id), nullptr) << node->Name;
      }
    }
    EXPECT_GT(homeNodes, 0) << "the users have home folders to leave out";

    // "Work Projects" is grey and a click leaves the selection where it was.
    QTreeWidgetItem* work = form.AccessTree().FindNode(WorkRoot());
    ASSERT_TRUE(work);
    EXPECT_EQ(work->text(0), "Work Projects");
    EXPECT_EQ(work->foreground(0).color(), tree->palette().color(QPalette::Disabled, QPalette::Text));
    // A topic folder is selected first, so that the click on the grey root has a selection it
    // could wrongly move.
    ASSERT_NO_FATAL_FAILURE(ClickRow(tree, form.AccessTree().FindNode(folder)));
    ASSERT_TRUE(form.AccessNode());
    EXPECT_EQ(form.AccessNode()->Id, folder);
    EXPECT_TRUE(form.btnAdd->isVisible() && form.btnAdd->isEnabled());
    ClickRow(tree, work);
    ASSERT_TRUE(form.AccessNode());
    EXPECT_EQ(form.AccessNode()->Id, folder);
    // The form's node and the tree's current row are checked separately, as one could move without
    // the other.
    EXPECT_EQ(tree->currentItem(), form.AccessTree().FindNode(folder));

    // The defaults: workgroups only, users only; "Add..." and "Delete" hidden.
    struct TCase {
      const char* node;
      bool workgroups;
      const char* listed;
      const char* absent;
    };
    const TCase cases[] = {{"Workgroup Defaults", true, "Optics", "cecil"}, {"User Defaults", false, "cecil", "Optics"}};
    for (const TCase& c : cases) {
      ClickRow(tree, RowNamed(tree, c.node));
      EXPECT_EQ(form.lblUsersAndGroups->text().toStdString(), c.node);
      EXPECT_TRUE(RunUntil([&] { return ListRow(form.lbUsersAndGroups, c.listed) != nullptr; })) << c.node;
      // Checked after the wait for the expected name: an empty list, not yet filled for the new
      // node, would pass this too early.
      EXPECT_EQ(ListRow(form.lbUsersAndGroups, c.absent), nullptr) << c.node;
      for (int i = 0; i < form.lbUsersAndGroups->count(); ++i) {
        // Each row carries its principal's id, and bit 0x10000000 is taken as the mark of a
        // workgroup: under "Workgroup Defaults" each listed id must have it, under "User Defaults"
        // none may.
        const auto id = form.lbUsersAndGroups->item(i)->data(kIdRowRole).toLongLong();
        EXPECT_EQ((id & 0x10000000) != 0, c.workgroups) << c.node << ": " << Texts(form.lbUsersAndGroups)[i];
      }
      EXPECT_FALSE(form.btnAdd->isVisible());
      EXPECT_FALSE(form.btnDelete->isVisible());
    }
    ClickRow(tree, form.AccessTree().FindNode(folder));
    EXPECT_TRUE(form.btnAdd->isVisible());
    // The label's text is compared as set: in a Qt label with a mnemonic, "&&" is drawn as one
    // ampersand.
    EXPECT_EQ(form.lblUsersAndGroups->text(), "Users && Workgroups");
  });
}

TEST_F(AdminWindowLive, RefusedCommandsSendNothing) {
  const int32_t alpha = NewTopicFolder(WorkRoot(), "Alpha");
  // Beta is there to give Alpha a child, which is what makes the deletion of Alpha refused below.
  const int32_t beta = NewTopicFolder(alpha, "Beta");
  ASSERT_TRUE(alpha && beta);
  const int32_t project = Window->CurrentProjectId();
  InAdministration([&](TAdministrationForm& form) {
    // The Administration workgroup by the Delete key.
    ClickRow(form.lvGroups, RowNamed(form.lvGroups, "Administration"));
    // Queued before the key press, because a modal box holds up the key call until it is answered.
    // When PressOn returns, the text is already in Boxes.
    RecordNextBox();
    PressOn(form.lvGroups, Qt::Key_Delete);
    EXPECT_EQ(LastBox(), "The administration workgroup cannot be deleted");

    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    QTreeWidget* tree = form.tvProjects;
    struct TCase {
      QTreeWidgetItem* node;
      std::string box;
    };
    std::vector<TCase> cases = {
        {RowNamed(tree, "Workgroup Defaults"), "Cannot delete \"Workgroup Defaults\" - this item cannot be deleted"},
        {form.AccessTree().FindNode(alpha),
         "Cannot delete \"Alpha\" - either delete or move children folders and projects before trying again"}};
    // The open project may have no node in this tree, so its case is added when there is one, with
    // the name taken from the row itself.
    if (QTreeWidgetItem* open = form.AccessTree().FindNode(project))
      cases.push_back({open, "Cannot delete project \"" + open->text(0).toStdString() +
                                 "\", it is the currently opened project"});
    for (const TCase& c : cases) {
      ASSERT_NO_FATAL_FAILURE(ClickRow(tree, c.node));
      RecordNextBox();
      PressOn(tree, Qt::Key_Delete);
      // LastBox returns the most recent text, so if no box came it would still give the previous
      // case's. The texts differ from case to case, which turns a missing box into a failure.
      EXPECT_EQ(LastBox(), c.box);
    }
    // New folders: not under a default-rights node, nor in a project.
    ClickRow(tree, RowNamed(tree, "Workgroup Defaults"));
    EXPECT_FALSE(EnabledInPopup(tree, form.menuFolders, form.miFoldersNewFolder));
    if (QTreeWidgetItem* open = form.AccessTree().FindNode(project)) {
      ClickRow(tree, open);
      EXPECT_FALSE(EnabledInPopup(tree, form.menuFolders, form.miFoldersNewFolder));
    }
    // The counter-check: under an ordinary topic folder the same item is enabled, so the two
    // refusals above do not come from an item that is greyed everywhere.
    ClickRow(tree, form.AccessTree().FindNode(alpha));
    EXPECT_TRUE(EnabledInPopup(tree, form.menuFolders, form.miFoldersNewFolder));
  });
  // A command sent by mistake would change the records only once its news came back; read without
  // this step, they could look untouched too early.
  ASSERT_TRUE(SyncWindow());
  EXPECT_NE(Api().Groups.FindGroup(kAdministrationGroup), nullptr);
  ASSERT_TRUE(Api().Folders.FindById(alpha));
  EXPECT_FALSE(Api().Folders.FindById(alpha)->IsDeleted());
}

TEST_F(AdminWindowLive, AFolderGoesOnceItsChildIsDeleted) {
  const int32_t alpha = NewTopicFolder(WorkRoot(), "Alpha");
  const int32_t beta = NewTopicFolder(alpha, "Beta");
  ASSERT_TRUE(alpha && beta);
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    QTreeWidget* tree = form.tvProjects;
    // The child goes first, since a folder that still has children is refused, as
    // RefusedCommandsSendNothing shows.
    for (const auto& [id, name] : {std::pair{beta, "Beta"}, std::pair{alpha, "Alpha"}}) {
      ClickRow(tree, form.AccessTree().FindNode(id));
      RecordNextBox(QMessageBox::Ok);
      PressOn(tree, Qt::Key_Delete);
      EXPECT_EQ(LastBox(), std::string("Delete folder \"") + name + "\"?");
      // Marked deleted by the server, the node leaves the tree.
      EXPECT_TRUE(RunUntil([&, id = id] { return form.AccessTree().FindNode(id) == nullptr; })) << name;
    }
  });
  // The record outlives the deletion in A's list and is merely marked, so it must still be found
  // here although its node has left the tree.
  ASSERT_TRUE(Api().Folders.FindById(alpha));
  EXPECT_TRUE(Api().Folders.FindById(alpha)->IsDeleted());
}

// Nodes of the users' tree and of a briefcase are deleted for good, after a
// question of its own; such nodes come as the folder tree's news.
TEST_F(AdminWindowLive, NodesOutsideTheWorkTreeAreDeletedForGoodAfterAsking) {
  int32_t usersRoot = 0;
  for (int i = 0; i < Api().Folders.Count(); ++i)
    if (Api().Folders.GetItem(i)->Kind == fkTop1) usersRoot = Api().Folders.GetItem(i)->Id;
  // Without the users' root, "Stray" would be given parent 0 and would not test a node of the
  // users' tree.
  ASSERT_NE(usersRoot, 0);
  auto node = [](int32_t id, uint8_t kind, int32_t parent, const char* name) {
    auto folder = std::make_unique<TEnumFolder>();
    folder->Id = id;
    folder->Kind = kind;
    folder->ParentId = parent;
    folder->Name = name;
    return folder;
  };
  // Merged into A's folder list alone; the server has no such nodes. That is why the questions
  // below are answered with Cancel.
  Api().Folders.Merge(node(900001, fkProject, usersRoot, "Stray"));
  Api().Folders.Merge(node(900002, fkBriefcase, WorkRoot(), "Case"));
  // "Carried" lies in the briefcase "Case", which itself hangs under the Work root, so here the
  // different question comes from the briefcase and not from the users' tree.
  Api().Folders.Merge(node(900003, fkFolder, 900002, "Carried"));
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    QTreeWidget* tree = form.tvProjects;
    const std::pair<int32_t, std::string> cases[] = {{900001, "Permanently delete project \"Stray\" ?"},
                                                     {900003, "Permanently delete folder \"Carried\" ?"}};
    for (const auto& [id, question] : cases) {
      ASSERT_TRUE(RunUntil([&, id = id] { return form.AccessTree().FindNode(id) != nullptr; })) << question;
      ClickRow(tree, form.AccessTree().FindNode(id));
      RecordNextBox(QMessageBox::Cancel);
      PressOn(tree, Qt::Key_Delete);
      EXPECT_EQ(LastBox(), question);
    }
    // Inside a briefcase no new folder and no properties.
    EXPECT_FALSE(EnabledInPopup(tree, form.menuFolders, form.miFoldersNewFolder));
    // Read without opening the menu again; it is the state left by the opening in the line before,
    // so the two checks must keep this order.
    EXPECT_FALSE(form.miFoldersProperties->isEnabled());
  });
}

TEST_F(AdminWindowLive, AFolderRenameShowsWhenTheServerHasIt) {
  const int32_t alpha = NewTopicFolder(WorkRoot(), "Alpha");
  ASSERT_NE(alpha, 0);
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    QTreeWidget* tree = form.tvProjects;
    ClickRow(tree, form.AccessTree().FindNode(alpha));
    std::string caption;
    // Queued before the menu item is chosen, as the dialog is modal and has to be filled in and
    // closed from within this callback.
    AnswerNextModal([&](QDialog& dialog) {
      caption = dialog.windowTitle().toStdString();
      if (auto* name = dialog.findChild<QLineEdit*>("editName")) Type(name, "Gamma");
      ClickOk(dialog);
      return int(QDialog::Accepted);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(tree, form.menuFolders, form.miFoldersProperties));
    EXPECT_EQ(caption, "Topic Folder Properties");
    // Sent, not applied: the old name stays until the server's change comes.
    EXPECT_EQ(form.AccessTree().FindNode(alpha)->text(0), "Alpha");
    EXPECT_EQ(Api().Folders.FindById(alpha)->Name, "Alpha");
    EXPECT_TRUE(RunUntil([&] { return form.AccessTree().FindNode(alpha)->text(0) == "Gamma"; }));
  });
}

// The pages behind the first are made after the window opens: a click on a
// tab shows its page whole and working, and its controls stand in the tab
// order between the tabs and the Close button, as the window's others do.
TEST_F(AdminWindowLive, AnotherPageShowsWholeOnItsTabAndKeepsTheTabOrder) {
  InAdministration([&](TAdministrationForm& form) {
    QTabBar* tabs = form.pcSections->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QWidget* page = form.pcSections->currentWidget();
    // The tab was picked by its position, so the page's object name confirms that it is the
    // intended one.
    ASSERT_EQ(page->objectName(), "tsProjectAccess");
    auto* tree = page->findChild<QTreeWidget*>("tvProjects");
    ASSERT_TRUE(tree);
    for (const char* name : {"tvProjects", "lbUsersAndGroups", "lbAccessRights", "chkView", "btnAdd"})
      EXPECT_TRUE(page->findChild<QWidget*>(name) && page->findChild<QWidget*>(name)->isVisible()) << name;
    ASSERT_TRUE(RunUntil([&] { return form.AccessTree().FindNode(WorkRoot()) != nullptr; }));

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(5, tree->viewport()->height() - 5));
    // The walk below starts from the focused widget, so it means nothing unless the click has put
    // the focus on the tree.
    ASSERT_EQ(QApplication::focusWidget(), tree);
    std::vector<QWidget*> order;
    // Records each stop after the tree up to and including Help. The limit of 30 ends the loop if
    // the tab order goes round without reaching that button.
    for (int i = 0; i < 30 && QApplication::focusWidget() != form.btnHelp; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.push_back(QApplication::focusWidget());
    }
    // Also guards the unsigned size() - 2 below, which would wrap round with fewer than two stops.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[order.size() - 2], form.btnClose);
    EXPECT_EQ(order.back(), form.btnHelp);
    EXPECT_EQ(order.front(), form.lbUsersAndGroups);
    // Leaves out the last two stops, Close and Help, which lie outside the page: with six stops, 0
    // to 3 are checked. Written as i + 2 so that nothing is subtracted from an unsigned size.
    for (size_t i = 0; i + 2 < order.size(); ++i)
      EXPECT_TRUE(page->isAncestorOf(order[i])) << order[i]->objectName().toStdString();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), tabs);
  });
}

TEST_F(AdminWindowLive, OutOfAdministrationTheFolderCommandsNeedRights) {
  ASSERT_NO_FATAL_FAILURE(SecondAdministrator());
  const int32_t alpha = NewTopicFolder(WorkRoot(), "Alpha");
  // Made by C, so that A has no rights of his own on it once he is out of Administration.
  const int32_t beam = C->NewProject("Beam");
  ASSERT_TRUE(alpha && beam);
  ASSERT_TRUE(RunUntil([&] { return Api().Folders.FindById(beam) != nullptr; }));
  std::vector<TDoErrorRec> reported;
  SetThreadErrorHandler([&](const TDoErrorRec& error) { reported.push_back(error); });
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.tvProjects->parentWidget());
    // C takes A out of Administration while the window is open.
    SetMemberships(*C, Api().GetUserId(), {});
    ASSERT_TRUE(RunUntil([&] { return !Api().IsAdministrator(); }));
    QTreeWidget* tree = form.tvProjects;
    ASSERT_TRUE(RunUntil([&] { return form.AccessTree().FindNode(beam) != nullptr; }));
    ClickRow(tree, form.AccessTree().FindNode(beam));
    PressOn(tree, Qt::Key_Delete);
    // Checked straight after the key press without waiting: the refusal is expected before PressOn
    // returns. It arrives through the error handler, while the new folder below is refused in a
    // box. ASSERT stops here if nothing came, before reported[0] is read.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].Code, 6037);
    EXPECT_EQ(reported[0].Text,
              "Project Access [delete] privilege required for 'Beam'.\r\n\r\n"
              "If required, contact your Administrator with above details.");
    ClickRow(tree, form.AccessTree().FindNode(alpha));
    RecordNextBox();
    // ChooseFromPopup itself requires an enabled item, so this also states that the command is not
    // greyed for A; the refusal comes on choosing it.
    ASSERT_NO_FATAL_FAILURE(ChooseFromPopup(tree, form.menuFolders, form.miFoldersNewFolder));
    EXPECT_EQ(LastBox(), std::string("Use of the selected parent folder requires additional access rights") +
                             kAskYourAdministrator);
  });
  EXPECT_EQ(Api().Folders.FindChildByName(alpha, "New Folder"), nullptr);
}

TEST_F(AdminWindowLive, AnEndDateBeforeTheStartIsRefused) {
  InAdministration([&](TAdministrationForm& form) {
    form.pcSections->setCurrentWidget(form.richUserStats->parentWidget());
    // Kept for the last check, which expects exactly this date back after the refusal.
    const QDate end = form.datePickEnd->date();
    EXPECT_EQ(form.datePickStart->date(), end.addDays(-7));
    EXPECT_FALSE(form.datePickEnd->isEnabled()) << "the whole range until the box is ticked";
    // Clicked near the left edge, on the tick box itself; the middle of a wide check box can lie
    // beyond its caption, where a click does nothing.
    QTest::mouseClick(form.chkDateRange, Qt::LeftButton, {}, QPoint(6, form.chkDateRange->height() / 2));
    ASSERT_TRUE(form.datePickEnd->isEnabled());
    // Ten steps back in the picker's first field is before the start.
    RecordNextBox();
    PressOn(form.datePickEnd, Qt::Key_PageDown);
    // Makes sure that the keys really produced an end before the start; otherwise there would be
    // nothing to refuse.
    ASSERT_LT(form.datePickEnd->date(), form.datePickStart->date());
    QTest::keyClick(form.datePickEnd, Qt::Key_Tab);
    // The box may come after the Tab key call has returned, so its text is awaited in Boxes before
    // it is compared.
    EXPECT_TRUE(RunUntil([&] { return !Boxes.empty(); }));
    EXPECT_EQ(LastBox(), "End date must be after the specified start date");
    EXPECT_EQ(form.datePickEnd->date(), end) << "the picker is back";
  });
}

TEST_F(AdminWindowLive, ListsSortByTheirFirstColumnWithoutRegardToCase) {
  Root = std::make_unique<TLiveClient>();
  ASSERT_TRUE(Root->ConnectAndLogon(Address(), "admin", "secret"));
  // The capital in "Carol" is the point: compared by character code it would stand before "alice"
  // and "bob", so the order alice, bob, Carol shows that case is ignored. The accounts are also
  // created in a different order from the one expected.
  for (const char* login : {"bob", "Carol", "alice"}) ASSERT_TRUE(Root->NewAccount(login, "pw"));
  ASSERT_TRUE(RunUntil([&] { return Api().Users.FindByName("alice") != nullptr; }));
  InAdministration([&](TAdministrationForm& form) {
    // Keeps the three test accounts in row order and skips the others, such as admin, so that the
    // comparison does not depend on which further users exist.
    auto order = [&] {
      std::vector<std::string> named;
      for (const std::string& name : Column(form.lvUsers))
        if (name == "alice" || name == "bob" || name == "Carol") named.push_back(name);
      return named;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"alice", "bob", "Carol"}));
    QHeaderView* header = form.lvUsers->header();
    auto clickHeader = [&](int column) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // The list is already ascending by this column, so the first click turns it round.
    clickHeader(0);
    EXPECT_EQ(order(), (std::vector<std::string>{"Carol", "bob", "alice"}));
    clickHeader(1);
    EXPECT_EQ(order(), (std::vector<std::string>{"Carol", "bob", "alice"})) << "another column sorts nothing";
    // A user arriving meanwhile takes his place.
    ASSERT_TRUE(Root->NewAccount("Bert", "pw"));
    // The list is still descending, so Bert belongs below bob: Carol, bob, Bert, alice. Both
    // iterators come from the one copy taken in this pass, which makes bob < bert a comparison of
    // positions; the tests against end() come first because an absent name has no position.
    EXPECT_TRUE(RunUntil([&] {
      std::vector<std::string> names = Column(form.lvUsers);
      auto bert = std::find(names.begin(), names.end(), "Bert"), bob = std::find(names.begin(), names.end(), "bob");
      return bert != names.end() && bob != names.end() && bob < bert;
    }));
  });
}

}  // namespace
}  // namespace adminwindow
