// The assign-to combo box against the client's permission, workgroup,
// membership and user lists changed by hand, their events on the test's hub.
#include "collab/PermissionUsersCBProxy.h"

#include <QComboBox>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "ui/adapters/AdapterFixture.h"

namespace {

using TNames = std::vector<std::string>;

// The constructor fills the client's lists that both tests start from: Ann is in Administration,
// bob and Carol are in Lab, Dan and the guest are in no workgroup, and Empty has no members.
// Neither test has any permission entry until it calls Grant.
class PermissionUsersCombo : public adaptertest::TAdapterFixture {
 protected:
  static constexpr int32_t kProject = 500;

  PermissionUsersCombo() {
    Client.Groups.Merge({kAdministrationGroup, "Administration", 0, ""});
    Lab = Group("Lab");
    Empty = Group("empty");
    AddUser(2, "admin", "Ann Admin");
    // The lower-case names "bob Brown" and "empty" show that sorting ignores case: bob is expected
    // between Ann and Carol, where a plain byte comparison would put him after Dan.
    AddUser(3, "bob", "bob Brown");
    AddUser(4, "carol", "Carol Cole");
    AddUser(5, "dan", "Dan Dorm");
    AddUser(6, "guest", "Guest Template");
    SetFlags(6, ufGuest);
    Member(2, {kAdministrationGroup});
    Member(3, {Lab});
    Member(4, {Lab});
  }
  int32_t Group(const std::string& name) {
    // Merging with id 0 leaves the id to the list, so it is read back from the item at the
    // returned index.
    const int index = Client.Groups.Merge({0, name, 0, ""});
    return Client.Groups.GetItem(index)->Id;
  }
  // The memberships record carries the user's workgroups as 32-bit ids written one after another.
  void Member(int32_t user, const std::vector<int32_t>& groups) {
    TMemoryStream s;
    for (int32_t group : groups) WriteI32(s, group);
    Client.Memberships.Merge({user, s.TakeData()});
  }
  void SetFlags(int32_t user, uint16_t flags) {
    const TUserFlagsEntry entry{user, flags};
    Client.Users.SetFlags({&entry, 1});
  }
  void Grant(int32_t principal, uint8_t category = pcProjectAccess, int32_t object = kProject) {
    Client.Permissions.Merge({principal, object, category, prView});
  }
  static TNames Names(const QComboBox& combo) {
    TNames out;
    for (int i = 0; i < combo.count(); ++i) out.push_back(combo.itemText(i).toStdString());
    return out;
  }
  // The task editor's rule: everybody, workgroups with members, users but the guest template.
  static void EditorFilter(TPermissionUsersCBProxy& adapter, const TPermissionRec& entry, bool& include,
                           const TBrowserClient& client) {
    // From 0x20000000 up only kEveryone passes. Below that, the member count drops Empty, and 6 is
    // the guest the constructor added.
    if (entry.Principal >= 0x20000000) include = entry.Principal == kEveryone;
    else if (IsWorkgroupId(entry.Principal)) include = client.Memberships.CountMembers(entry.Principal) > 0;
    else include = entry.Principal != 6;
  }

  int32_t Lab = 0, Empty = 0;
};

TEST_F(PermissionUsersCombo, ListsHoldersSortedAndExpandsWorkgroupsAndEverybody) {
  struct Case {
    const char* Name;
    // A 0 here stands for Lab, whose id is only known at run time; the loop below swaps it in.
    std::vector<int32_t> Holders;
    bool Administration, Expand, Filtered;
    TNames Expected;
  };
  // Without Expand, kEveryone adds no row and Lab stays a single row. With Expand, Lab with Dan
  // also brings Lab's members bob and Carol. IncludeAdministration brings the group and its member
  // Ann though neither was granted anything.
  const Case cases[] = {
      {"plain", {3, 0, kEveryone}, false, false, false, {"Lab", "bob Brown"}},
      {"workgroup expanded", {0, 5}, false, true, false, {"Lab", "bob Brown", "Carol Cole", "Dan Dorm"}},
      {"administration first", {5}, true, false, false, {"Administration", "Ann Admin", "Dan Dorm"}},
      {"everybody expanded, editor filter",
       {kEveryone},
       false,
       true,
       true,
       {"Administration", "Lab", "Ann Admin", "bob Brown", "Carol Cole", "Dan Dorm"}},
      {"everybody unfiltered brings the empty workgroup and the guest",
       {kEveryone},
       false,
       true,
       false,
       {"Administration", "empty", "Lab", "Ann Admin", "bob Brown", "Carol Cole", "Dan Dorm", "Guest Template"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The permission list outlives a round, so the holders of the previous case must go first.
    Client.Permissions.Clear();
    for (int32_t holder : c.Holders) Grant(holder == 0 ? Lab : holder);
    // In the plain case this is Carol's only entry, so she would show up there if the object were
    // not compared.
    Grant(4, pcProjectAccess, kProject + 1);  // another project's entry never counts
    QComboBox combo;
    // Declared after the combo box, the proxy is destroyed before the widget it points to.
    TPermissionUsersCBProxy proxy(&combo, Client);
    proxy.IncludeAdministration = c.Administration;
    proxy.Expand = c.Expand;
    if (c.Filtered)
      proxy.Filter = [this](TPermissionUsersCBProxy& a, const TPermissionRec& e, bool& include) {
        EditorFilter(a, e, include, Client);
      };
    EXPECT_TRUE(Names(combo).empty());  // nothing before an object is set
    proxy.SetObject(kProject);
    EXPECT_EQ(Names(combo), c.Expected);
    proxy.SetObject(0);
    EXPECT_TRUE(Names(combo).empty());
  }
}

// SetObject is called once; after that each change to the client's lists must show in the combo
// box by the next check, with no event loop turn between. The steps build on each other, so their
// order matters.
TEST_F(PermissionUsersCombo, FollowsTheListsAndKeepsTheSelection) {
  Grant(3);
  // A second category for bob makes a second entry but no second row: his row holds both.
  Grant(3, pcBookmarks);
  Grant(5);
  QComboBox combo;
  TPermissionUsersCBProxy proxy(&combo, Client);
  proxy.SetObject(kProject);
  EXPECT_EQ(Names(combo), (TNames{"bob Brown", "Dan Dorm"}));
  proxy.SelectPrincipal(5);
  EXPECT_EQ(proxy.GetSelectedId(), 5);
  ASSERT_NE(proxy.RowOf(3), nullptr);
  EXPECT_EQ(proxy.RowOf(3)->Entries.size(), 2u);

  Grant(Lab);  // a workgroup comes in above the users; the selection stays
  EXPECT_EQ(Names(combo), (TNames{"Lab", "bob Brown", "Dan Dorm"}));
  EXPECT_EQ(proxy.GetSelectedId(), 5);

  // One of bob's two entries goes: he stays, with one entry; the other goes too: he leaves.
  Client.Permissions.Delete({3, kProject, pcProjectAccess, 0});
  EXPECT_EQ(Names(combo), (TNames{"Lab", "bob Brown", "Dan Dorm"}));
  EXPECT_EQ(proxy.RowOf(3)->Entries.size(), 1u);
  Client.Permissions.Delete({3, kProject, pcBookmarks, 0});
  EXPECT_EQ(Names(combo), (TNames{"Lab", "Dan Dorm"}));

  // Renamed users move to their place; a disabled user leaves; the selected one unselects.
  AddUser(5, "dan", "Aaron Dorm");
  EXPECT_EQ(Names(combo), (TNames{"Lab", "Aaron Dorm"}));
  // The selection follows the principal's id, so it survives the new name and the refill.
  EXPECT_EQ(proxy.GetSelectedId(), 5);
  SetFlags(5, ufDisabled);
  EXPECT_EQ(Names(combo), (TNames{"Lab"}));
  EXPECT_EQ(proxy.GetSelectedId(), -1);

  // A merged batch (one update bracket) lands whole.
  TMemoryStream batch;
  ASSERT_TRUE(TPermissions::SaveEntryList(batch, {{4, kProject, pcProjectAccess, prView}, {2, kProject, pcBookmarks, prView}}));
  // The merge reads from the stream's current position, which the saving has moved on.
  batch.SetPosition(0);
  ASSERT_TRUE(Client.Permissions.MergeFromStream(batch));
  // Ann shows with a bookmarks entry alone, and sorts before Carol though she was saved after her.
  // Bob stays away: his own entries are gone, and Lab is not expanded here.
  EXPECT_EQ(Names(combo), (TNames{"Lab", "Ann Admin", "Carol Cole"}));

  Client.Permissions.Clear();
  EXPECT_TRUE(Names(combo).empty());
}

}  // namespace
