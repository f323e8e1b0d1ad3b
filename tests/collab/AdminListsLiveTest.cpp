// The administration lists against the server in the test process: the
// users and workgroups list views, and the principal and rights lists of an
// object, clicked as the administrator would, while a second administrator
// renames and disables live.
#include <QTreeWidget>

#include "AdminLive.h"
#include "collab/GroupLVProxy.h"
#include "collab/PermissionUsersLBProxy.h"
#include "collab/ProjectAccessProxy.h"
#include "collab/UserLVProxy.h"

namespace admintest {
namespace {

// Runs the list proxies over real Qt widgets and checks what they show against client A's live
// records. Changes go to the server as requests, from A or from a second administrator, and come
// back as events. Tests therefore wait with Pump until a record or a row shows the change, and
// only then check the rest. The helpers click rows and boxes with real mouse events, read captions
// and create accounts. PrincipalLists extends this with a project that has rights entries and with
// the two proxies that show them.
class AdminListsLive : public TAdminLive {
 protected:
  // Clicks the first row with exactly this text. The click goes to the viewport because
  // visualItemRect uses viewport coordinates, and nothing scrolls, so the row must already be in
  // view. A missing row records a failure but does not stop the test.
  static void ClickRow(QListWidget* list, const std::string& text) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().toStdString() == text) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        return;
      }
    ADD_FAILURE() << "no row " << text;
  }
  // A click in the middle of the box, sized to what it shows.
  static void ClickBox(QCheckBox& box) {
    // A widget no layout has sized can be far larger than its caption, and a check box reacts only
    // to clicks on its indicator and text, so a click at the centre could miss.
    box.adjustSize();
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
  }
  static std::vector<std::string> Texts(const QListWidget* list) { return VisibleTexts(list); }
  // "(no row)" keeps a user who is not listed apart from a listed user without workgroups, whose
  // second column is "".
  static std::string SecondColumn(TUserLVProxy& users, int32_t id) {
    QTreeWidgetItem* row = users.RowOf(id);
    return row ? row->text(1).toStdString() : "(no row)";
  }
  // The entry rights of a principal on an object in A's list; -1 when none.
  int Rights(int32_t principal, int32_t object, uint8_t category) const {
    // One entry exists per principal, object and category, so all three must match. The -1 keeps
    // "no entry" apart from an entry whose rights are 0.
    for (int i = 0; i < A.Api.Permissions.Count(); ++i) {
      const TPermissionRec* e = A.Api.Permissions.GetItem(i);
      if (e->Principal == principal && e->Object == object && e->Category == category) return e->Rights;
    }
    return -1;
  }
  // The password is the login with "pw" added. The wait lets A's list receive the account; if it
  // does not, the result is 0, which callers catch with ASSERT_TRUE on the id.
  int32_t NewUser(const std::string& login) {
    EXPECT_TRUE(A.NewAccount(login, login + "pw"));
    Pump([&] { return A.Api.Users.FindByName(login) != nullptr; });
    return A.Api.Users.FindByName(login) ? A.Api.Users.FindByName(login)->Id : 0;
  }
  // Sends the user's workgroup ids in the order given. It does not wait, so a caller that needs
  // the membership has to pump or settle first.
  void Member(int32_t user, std::initializer_list<int32_t> groups) {
    TMemoryStream ids;
    for (int32_t g : groups) WriteI32(ids, g);
    A.Api.UserGroupsUpdate(1, PermUserGroupRecToStr({user, ids.TakeData()}));
  }
};

TEST_F(AdminListsLive, UserRowsFollowWorkgroupRenamesAndDisabling) {
  const int32_t lab = NewGroup("Lab"), optics = NewGroup("Optics");
  const int32_t gina = NewUser("gina");
  ASSERT_TRUE(lab && optics && gina);
  // Optics comes first on purpose: alphabetical order would give "Lab, Optics", so the expected
  // "Optics, Lab" proves that the record's order is used.
  Member(gina, {optics, lab});
  ASSERT_TRUE(Pump([&] { return A.Api.Memberships.IsMember(gina, lab); }));
  // Declared before the proxies that point to them, so the widgets are destroyed after them.
  QTreeWidget users, groups;
  users.setColumnCount(2);
  groups.setColumnCount(2);
  TUserLVProxy userList(&users, A.Api);
  TGroupLVProxy groupList(&groups, A.Api);
  // The membership record's order, not the names'.
  EXPECT_EQ(SecondColumn(userList, gina), "Optics, Lab");
  EXPECT_EQ(SecondColumn(userList, Bob), "");

  std::unique_ptr<TLiveClient> c = SecondAdministrator();
  ASSERT_TRUE(c);
  // An existing id with a new name renames the workgroup; NewGroup passes id 0 to create one, and
  // an existing id with an empty name, as below, deletes it.
  c->Api.GroupsUpdate(1, GroupRecToStr({lab, "Laboratory", 0, "benches"}));
  ASSERT_TRUE(Pump([&] { return SecondColumn(userList, gina) == "Optics, Laboratory"; }));
  // Becomes true only if the row has both the new caption and the new description in its second
  // column.
  bool renamed = false;
  for (int i = 0; i < groups.topLevelItemCount(); ++i)
    if (groups.topLevelItem(i)->text(0) == "Laboratory") renamed = groups.topLevelItem(i)->text(1) == "benches";
  EXPECT_TRUE(renamed);

  // Deleted by C: gone from the workgroups, from every user row too.
  c->Api.GroupsUpdate(1, GroupRecToStr({optics, "", 0, ""}));
  ASSERT_TRUE(Pump([&] { return SecondColumn(userList, gina) == "Laboratory"; }));
  // There is no further wait: once the user row has lost the name, the workgroup row must be gone
  // too.
  for (int i = 0; i < groups.topLevelItemCount(); ++i) EXPECT_NE(groups.topLevelItem(i)->text(0), "Optics");

  // Disabled by C: an administrator still sees the account.
  c->Api.UserDelete(gina, 1);
  // Disabling sets a flag and keeps the record, so FindById can still be dereferenced here.
  ASSERT_TRUE(Pump([&] { return (A.Api.Users.FindById(gina)->Flags & ufDisabled) != 0; }));
  EXPECT_NE(userList.RowOf(gina), nullptr);
}

// For a viewer who is not an administrator a user disabled while listed
// leaves both lists.
TEST_F(AdminListsLive, ForAPlainUserADisabledAccountLeaves) {
  const int32_t project = A.NewProject("Lens");
  const int32_t ivy = NewUser("ivy");
  ASSERT_TRUE(project && ivy);
  for (int32_t principal : {Bob, ivy}) ASSERT_TRUE(A.Grant(principal, project, pcProjectAccess, prView));
  TLiveClient bob;
  ASSERT_TRUE(bob.ConnectAndLogon(Address, "bob", "bobpw"));
  bob.Api.User.Id = bob.UserId;
  // From here the main hub is this client's, so the waits below look at bob's lists and not at
  // A's. It is set before the lists are activated, in the same order as SetUp does for A.
  SetMainHub(&bob.Hub());
  bob.Api.Users.SetActive(true);
  bob.Api.Groups.SetActive(true);
  bob.Api.Memberships.SetActive(true);
  bob.Api.Permissions.SetActive(true);
  ASSERT_TRUE(Pump([&] { return bob.Api.Permissions.HasEntry(ivy, project) && bob.Api.Users.FindById(ivy); }));
  // The test depends on this: an administrator would keep seeing the disabled account.
  ASSERT_FALSE(bob.Api.IsAdministrator());
  QListWidget list;
  QCheckBox browser, focus, share;
  TPermissionUsersLBProxy principals(&list, &browser, &focus, &share, bob.Api);
  principals.SetObject(project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  QTreeWidget view;
  view.setColumnCount(2);
  TUserLVProxy users(&view, bob.Api);
  EXPECT_TRUE(Contains(Texts(&list), "ivy"));
  EXPECT_NE(users.RowOf(ivy), nullptr);
  A.Api.UserDelete(ivy, 1);
  ASSERT_TRUE(Pump([&] { return (bob.Api.Users.FindById(ivy)->Flags & ufDisabled) != 0; }));
  EXPECT_FALSE(Contains(Texts(&list), "ivy"));
  EXPECT_TRUE(Contains(Texts(&list), "bob"));
  EXPECT_EQ(users.RowOf(ivy), nullptr);
  bob.Disconnect();
}

// Joins the two proxies: choosing a principal in List fires OnRefresh, which makes Access refill
// RightsList and the four right boxes for that principal. Both proxies are given the ShareAccess
// box.
class PrincipalLists : public AdminListsLive {
 protected:
  void SetUp() override {
    AdminListsLive::SetUp();
    // The skip in the base SetUp returns only from that function, so without this check the rest
    // would run with no server.
    if (IsSkipped()) return;
    Project = A.NewProject("Prism");
    Optics = NewGroup("OpticsP");
    Frank = NewUser("frank");
    ASSERT_TRUE(Project && Optics && Frank);
    Member(Cecil, {kAdministrationGroup});
    // Frank gets full rights before he is disabled, so his absence from the list can only come
    // from the disabling. Cecil has entries too, although his membership of the Administration
    // decides what is shown for him.
    for (int32_t principal : {Optics, Bob, Frank, A.UserId, Cecil})
      for (uint8_t category = 0; category < pcCategoryCount; ++category)
        ASSERT_TRUE(A.Grant(principal, Project, category, prAll));
    ASSERT_TRUE(A.Grant(kEveryone, Project, pcProjectAccess, prView));
    A.Api.UserDelete(Frank, 1);
    ASSERT_TRUE(Settle());
    // The proxies are built only after the entries have reached A's list, so the first SetObject
    // finds them.
    ASSERT_TRUE(Pump([&] { return A.Api.Permissions.HasEntry(kEveryone, Project); }));
    Principals = std::make_unique<TPermissionUsersLBProxy>(&List, &DefaultBrowser, &TightFocus, &ShareAccess, A.Api);
    Access = std::make_unique<TProjectAccessProxy>(&RightsList, &View, &Add, &Delete, &Modify, &ShareAccess);
    Principals->OnRefresh = [this] { Access->Refresh(*Principals); };
    // These widgets have no layout, so they get a size that leaves room for the rows ClickRow has
    // to hit.
    List.resize(300, 300);
    RightsList.resize(300, 300);
  }

  // Two characters per box, in the order View, Add, Delete, Modify: "x" or "-" for ticked or not,
  // then "e" or "d" for enabled or disabled. "xd" is a right that is held but cannot be changed.
  std::vector<std::string> BoxStates() const {
    std::vector<std::string> out;
    for (const QCheckBox* box : {&View, &Add, &Delete, &Modify})
      out.push_back(std::string(box->isChecked() ? "x" : "-") + (box->isEnabled() ? "e" : "d"));
    return out;
  }

  int32_t Project = 0, Optics = 0, Frank = 0;
  QListWidget List, RightsList;
  QCheckBox DefaultBrowser, TightFocus, ShareAccess, View, Add, Delete, Modify;
  // Declared after the widgets they point to, so they are destroyed before them.
  std::unique_ptr<TPermissionUsersLBProxy> Principals;
  std::unique_ptr<TProjectAccessProxy> Access;
};

// Everybody and frank both have entries on the project, so it is the list's own filter that leaves
// them out. An object id of -1 empties the list.
TEST_F(PrincipalLists, ListsWorkgroupsThenActiveUsersNeverEverybodyOrDisabled) {
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  EXPECT_EQ(Texts(&List), (std::vector<std::string>{"OpticsP", "admin", "bob", "cecil"}));
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kWorkgroupsOnly);
  EXPECT_EQ(Texts(&List), std::vector<std::string>{"OpticsP"});
  Principals->SetObject(-1, 0, TPermissionUsersLBProxy::kEveryPrincipal);
  EXPECT_TRUE(Texts(&List).empty());
}

TEST_F(PrincipalLists, RightsRowsAndWhatMayBeChanged) {
  struct Case {
    const char* Name;
    uint8_t Kind;
    std::string Row;
    std::vector<std::string> Rows, Boxes;
  };
  const std::vector<std::string> projectRows{"Project Access", "Bookmarks", "Resources", "Snippets", "Blocked URLs",
                                             "Export"};
  // Bob holds every right, so all boxes are ticked and the cases differ only in which can be
  // changed: View is fixed for project access, and only Modify is free for export. Kind 16 gives a
  // single row even though the object id is the same.
  const Case cases[] = {
      {"project access", fkProject, "Project Access", projectRows, {"xd", "xe", "xe", "xe"}},
      {"bookmarks", fkProject, "Bookmarks", projectRows, {"xe", "xe", "xe", "xe"}},
      {"export", fkProject, "Export", projectRows, {"xd", "xd", "xd", "xe"}},
      {"topic folder", 16, "Folder Access", {"Folder Access"}, {"xe", "xe", "xe", "xe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Principals->SetObject(Project, c.Kind, TPermissionUsersLBProxy::kEveryPrincipal);
    ClickRow(&List, "bob");
    EXPECT_EQ(Texts(&RightsList), c.Rows);
    // From the second case on, this also shows that the rights row selected in the previous case
    // is not carried over.
    EXPECT_EQ(BoxStates(), (std::vector<std::string>{"-d", "-d", "-d", "-d"})) << "no rights row selected";
    ClickRow(&RightsList, c.Row);
    EXPECT_EQ(BoxStates(), c.Boxes);
    // The options are for users of the new-project template only.
    for (const QCheckBox* box : {&DefaultBrowser, &TightFocus, &ShareAccess})
      EXPECT_FALSE(box->isEnabled() || box->isChecked());
  }
}

TEST_F(PrincipalLists, UntickingSendsOneEntryWithTheFourBoxes) {
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  ClickRow(&List, "OpticsP");
  ClickRow(&RightsList, "Bookmarks");
  ClickBox(Delete);
  // All four boxes go into one value: prAll without the delete right leaves view, add and modify.
  // The other categories have entries of their own and must keep prAll.
  ASSERT_TRUE(Pump([&] { return Rights(Optics, Project, pcBookmarks) == (prView | prAdd | prModify); }));
  for (uint8_t category : {pcProjectAccess, pcResources, pcExport}) EXPECT_EQ(Rights(Optics, Project, category), prAll);
  // The list shows the server's news, the row and the selection stay.
  ASSERT_TRUE(Pump([&] { return BoxStates() == std::vector<std::string>{"xe", "xe", "-e", "xe"}; }));
}

// The rights are drawn as "[vadm]" at the row's right end: "-" for a right
// not held, grey where the right may not be changed.
TEST_F(PrincipalLists, RightsAreDrawnAsLettersGreyWhereFixed) {
  // Replaces the full export rights from SetUp, so one row shows a held but fixed right (v), a
  // held and changeable one (m) and two that are not held (a, d).
  ASSERT_TRUE(A.Grant(Bob, Project, pcExport, prView | prModify));
  ASSERT_TRUE(Pump([&] { return Rights(Bob, Project, pcExport) == (prView | prModify); }));
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  ClickRow(&List, "bob");
  int exportRow = -1;
  for (int i = 0; i < RightsList.count(); ++i)
    if (RightsList.item(i)->text() == "Export") exportRow = i;
  ASSERT_GE(exportRow, 0);
  // A selected row is painted on the highlight colour, and every pixel of it would then count as
  // ink.
  ASSERT_FALSE(RightsList.item(exportRow)->isSelected());
  RightsList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&RightsList));
  const QImage image = RightsList.viewport()->grab().toImage();
  const QRect row = RightsList.visualItemRect(RightsList.item(exportRow));
  const QFontMetrics metrics = RightsList.fontMetrics();
  int cell = 0;
  // Each letter occupies a cell as wide as the widest of the four, so a letter's place can be
  // computed from the right end.
  for (char letter : std::string("vadm")) cell = std::max(cell, metrics.horizontalAdvance(QChar(letter)));
  const int bracket = std::max(metrics.horizontalAdvance('['), metrics.horizontalAdvance(']'));
  const QColor base = RightsList.palette().base().color();
  // Darkest is the lowest grey value found, from 0 for black to 255 for white; Rows is the number
  // of pixel lines with any ink. The comparison expects text darker than the base colour.
  struct TInk {
    int Darkest = 255, Rows = 0;
  };
  auto inkOf = [&](int index) {  // 0 v, 1 a, 2 d, 3 m
    TInk ink;
    // QRect::right() is the last pixel inside, hence the + 1. With right() 299, a bracket of 4 and
    // cells of 10, "v" starts at 300 - 4 - 40 = 256 and "m" at 286.
    const int left = row.right() + 1 - bracket - (4 - index) * cell;
    for (int y = row.top(); y <= row.bottom(); ++y) {
      bool any = false;
      for (int x = left; x < left + cell; ++x) {
        // The grabbed image may have more pixels than the widget has units: at a scale of 2, x =
        // 100 reads image column 200.
        const QColor pixel = image.pixelColor(x * image.width() / RightsList.viewport()->width(),
                                              y * image.height() / RightsList.viewport()->height());
        if (pixel == base) continue;
        any = true;
        ink.Darkest = std::min(ink.Darkest, qGray(pixel.rgb()));
      }
      ink.Rows += any;
    }
    return ink;
  };
  const TInk v = inkOf(0), a = inkOf(1), d = inkOf(2), m = inkOf(3);
  EXPECT_GT(v.Rows, 0);
  EXPECT_GT(m.Rows, 0);
  // "v" held but fixed: grey; "m" may be changed: the text colour.
  EXPECT_LT(m.Darkest + 40, v.Darkest);
  // "a" and "d" are not held: dashes, flatter than a letter.
  EXPECT_LT(a.Rows, v.Rows);
  EXPECT_LT(d.Rows, v.Rows);
}

// Cecil has entries in every category, yet membership of the Administration replaces the category
// rows with a two-line notice and locks the boxes.
TEST_F(PrincipalLists, AnAdministratorShowsFullAccessWithEveryBoxDisabled) {
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  ClickRow(&List, "cecil");
  EXPECT_EQ(Texts(&RightsList),
            (std::vector<std::string>{"Currently belongs to the Administration", "workgroup [has full access rights]"}));
  EXPECT_EQ(BoxStates(), (std::vector<std::string>{"-d", "-d", "-d", "-d"}));
  EXPECT_TRUE(ShareAccess.isChecked());
  EXPECT_FALSE(ShareAccess.isEnabled());
}

TEST_F(PrincipalLists, DisabledWhileListedStaysForAnAdministrator) {
  Principals->SetObject(Project, fkProject, TPermissionUsersLBProxy::kEveryPrincipal);
  std::unique_ptr<TLiveClient> c = SecondAdministrator();
  ASSERT_TRUE(c);
  c->Api.UserDelete(Bob, 1);
  ASSERT_TRUE(Pump([&] { return (A.Api.Users.FindById(Bob)->Flags & ufDisabled) != 0; }));
  EXPECT_TRUE(Contains(Texts(&List), "bob"));
  // Enabling clears the flag again, and the row must survive both changes. It also leaves bob
  // active on the server that the suite shares.
  c->Api.UserEnable(Bob);
  ASSERT_TRUE(c->Sync());
  ASSERT_TRUE(Pump([&] { return (A.Api.Users.FindById(Bob)->Flags & ufDisabled) == 0; }));
  EXPECT_TRUE(Contains(Texts(&List), "bob"));
}

TEST_F(PrincipalLists, UserOptionsUnderTheNewProjectTemplate) {
  ASSERT_TRUE(A.Grant(Bob, kTemplateProject, pcProjectAccess, prView));
  ASSERT_TRUE(A.Grant(Optics, kTemplateProject, pcProjectAccess, prView));
  // The workgroup's entry was granted last. It must have arrived, or its absence from the
  // users-only list would prove nothing.
  ASSERT_TRUE(Pump([&] { return A.Api.Permissions.HasEntry(Optics, kTemplateProject); }));
  Principals->SetObject(kTemplateProject, 0, TPermissionUsersLBProxy::kUsersOnly);
  // Users only (the server gives new accounts template entries of their own).
  EXPECT_TRUE(Contains(Texts(&List), "bob"));
  EXPECT_FALSE(Contains(Texts(&List), "OpticsP"));
  ClickRow(&List, "bob");
  for (const QCheckBox* box : {&DefaultBrowser, &TightFocus, &ShareAccess}) EXPECT_TRUE(box->isEnabled());
  ClickBox(ShareAccess);
  // The tick is stored in the user's own Flags and not in a permission entry, and it is checked
  // once the change has come back to A's list.
  ASSERT_TRUE(Pump([&] { return (A.Api.Users.FindById(Bob)->Flags & 0x8000) != 0; }));
  EXPECT_TRUE(ShareAccess.isChecked());
  // The same template object with a workgroup selected: the three options must become disabled
  // again after having been enabled for bob.
  Principals->SetObject(kTemplateProject, 0, TPermissionUsersLBProxy::kWorkgroupsOnly);
  ClickRow(&List, "OpticsP");
  for (const QCheckBox* box : {&DefaultBrowser, &TightFocus, &ShareAccess}) EXPECT_FALSE(box->isEnabled());
}

}  // namespace
}  // namespace admintest
