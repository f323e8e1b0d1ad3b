// The workgroup and user check lists against the client's lists changed by
// hand, their events on the test's hub; ticks given with the space bar.
#include <QListWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/UserGroupCLBProxies.h"

namespace {

using TTexts = std::vector<std::string>;

class UserGroupCheckLists : public adaptertest::TAdapterFixture {
 protected:
  // The server's lists always hold Administration, the first workgroup id.
  UserGroupCheckLists() { Client.Groups.Merge({kAdministrationGroup, "Administration", 0, ""}); }
  // Merges the workgroup with id 0 and reads the id back from the stored item, so tests use the
  // returned value instead of assuming a number.
  int32_t NewGroup(const std::string& name) {
    const int index = Client.Groups.Merge({0, name, 0, ""});
    return Client.Groups.GetItem(index)->Id;
  }
  // Adds a user or, for an id already in the list, hands in a changed record of the same user.
  // Each call stamps a later LastModified than the one before (101, 102, ...), so a repeated id is
  // a newer record. Flags left out mean 0, which is how Carol is enabled again.
  void SetUser(int32_t id, const std::string& fullName, uint16_t flags = 0) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = "u" + std::to_string(id);
    user->FullName = fullName;
    user->Flags = flags;
    user->LastModified = ++fModified;
    Client.Users.Merge(std::move(user));
  }
  // Four bytes an id, one after the other, with no count in front: three ids give 12 bytes and no
  // ids give an empty string, which stands for a user in no workgroup.
  static std::string Packed(const std::vector<int32_t>& ids) {
    TMemoryStream s;
    for (int32_t id : ids) WriteI32(s, id);
    return s.TakeData();
  }
  static TTexts Texts(const QListWidget& list) {
    TTexts out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
    return out;
  }
  // Texts of the ticked items in list order, so comparing the result checks the order of the items
  // as well as their ticks.
  static TTexts Checked(const QListWidget& list) {
    TTexts out;
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->checkState() == Qt::Checked) out.push_back(list.item(i)->text().toStdString());
    return out;
  }
  // The user ticks (or unticks) the named item with the space bar.
  static void Tick(QListWidget& list, const std::string& text) {
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text().toStdString() == text) {
        // The space bar acts on the current item, so the row has to be made current before the key
        // is sent.
        list.setCurrentRow(i);
        QTest::keyClick(&list, Qt::Key_Space);
        return;
      }
    // Not fatal: the test goes on with the list as it was, and its later expectations may fail
    // too.
    ADD_FAILURE() << "no item " << text;
  }

  // The last stamp given out by SetUser.
  double fModified = 100;
};

TEST_F(UserGroupCheckLists, GroupListShowsAdministrationOnlyWhenAskedAndChecksTheUsersMemberships) {
  const int32_t research = NewGroup("research");
  NewGroup("Beta");
  // User 12 is in both workgroups, yet with Include false the Administration membership has no
  // item to tick and must simply be passed over.
  Client.Memberships.Merge({12, Packed({research, kAdministrationGroup})});
  struct Case {
    bool Include;
    TTexts Items, Checked;
  };
  // "research" was created before "Beta" and starts with a small letter, so the expected order
  // holds only if items are sorted by name without regard to case.
  const Case cases[] = {{false, {"Beta", "research"}, {"research"}},
                        {true, {"Administration", "Beta", "research"}, {"Administration", "research"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Include);
    QListWidget list;
    TGroupCLBProxy proxy(&list, Client, c.Include);
    EXPECT_TRUE(Checked(list).empty());  // nobody's memberships yet
    proxy.SetUser(12);
    EXPECT_EQ(Texts(list), c.Items);
    EXPECT_EQ(Checked(list), c.Checked);
  }
  // The shown user's memberships change: the checks follow; another user's do not count.
  QListWidget list;
  // Declared after the list it is given, so it is destroyed first, while the widget still exists.
  TGroupCLBProxy proxy(&list, Client, false);
  proxy.SetUser(12);
  Client.Memberships.Merge({13, Packed({research})});
  Client.Memberships.Merge({12, Packed({})});
  EXPECT_TRUE(Checked(list).empty());
  // This workgroup arrives while the proxy is already showing user 12: its item has to be there
  // before the next merge can tick it.
  const int32_t gamma = NewGroup("Gamma");
  Client.Memberships.Merge({12, Packed({gamma})});
  EXPECT_EQ(Checked(list), (TTexts{"Gamma"}));
}

TEST_F(UserGroupCheckLists, CheckedIdsArePackedInListOrder) {
  const int32_t alpha = NewGroup("Alpha"), beta = NewGroup("Beta"), gamma = NewGroup("Gamma");
  NewGroup("Delta");
  QListWidget list;
  TGroupCLBProxy proxy(&list, Client, false);
  EXPECT_EQ(proxy.GetCheckedIds(), "");
  // Ticked out of list order on purpose: the ids must come back as alpha, beta, gamma, and the
  // unticked Delta adds nothing.
  for (const char* name : {"Gamma", "Alpha", "Beta"}) Tick(list, name);
  const std::string ids = proxy.GetCheckedIds();
  EXPECT_EQ(ids.size(), 12u);
  EXPECT_EQ(ids, Packed({alpha, beta, gamma}));
  Tick(list, "Beta");
  EXPECT_EQ(proxy.GetCheckedIds(), Packed({alpha, gamma}));
}

TEST_F(UserGroupCheckLists, UserListPutsWorkgroupsFirstAndFollowsTheUsers) {
  // "zeta" must stand before "Alice", which fails if workgroups and users are sorted together.
  // Carol and Dave are left out because of their flags.
  NewGroup("zeta");
  const int32_t optics = NewGroup("Optics");
  SetUser(12, "bob");
  SetUser(13, "Alice");
  SetUser(14, "Carol", ufDisabled);
  SetUser(15, "Dave", ufDeleted);
  QListWidget list;
  TUserGroupCLBProxy proxy(&list, Client, false);
  EXPECT_EQ(Texts(list), (TTexts{"Optics", "zeta", "Alice", "bob"}));
  SetUser(14, "Carol");        // enabled again: listed
  SetUser(12, "Aaron");        // renamed: moves up
  SetUser(13, "Alice", ufDisabled);  // disabled: gone
  // Merging under an existing id renames the workgroup in place instead of adding a second item.
  Client.Groups.Merge({optics, "Photonics", 0, ""});
  EXPECT_EQ(Texts(list), (TTexts{"Photonics", "zeta", "Aaron", "Carol"}));
  Client.Groups.Delete(optics);
  EXPECT_EQ(Texts(list), (TTexts{"zeta", "Aaron", "Carol"}));
}

TEST_F(UserGroupCheckLists, AccessListChecksThePrincipalsHoldingEntriesOnItsObject) {
  const int32_t research = NewGroup("Research");
  SetUser(12, "Bob");
  SetUser(13, "Carol");
  SetUser(14, "Dave");
  Client.Permissions.Merge({12, 77, pcBookmarks, prView});
  Client.Permissions.Merge({13, 78, pcBookmarks, prView});        // another object
  Client.Permissions.Merge({kEveryone, 77, pcBookmarks, prView});  // nobody's item
  QListWidget list;
  TUserGroupAccessCLBProxy proxy(&list, Client, false);
  EXPECT_TRUE(Checked(list).empty());  // no object yet
  proxy.SetObject(77);
  EXPECT_EQ(Checked(list), (TTexts{"Bob"}));

  struct Step {
    const char* What;
    std::function<void()> Act;
    TTexts Checked;
  };
  // The steps share one state and build on each other, so their order matters. Bob starts with one
  // entry on object 77, gains a second in another category and keeps his tick when the first goes;
  // only losing the last one unticks him. Entries on objects 78 and 79 never count.
  const Step steps[] = {
      {"a workgroup's entry arrives", [&] { Client.Permissions.Merge({research, 77, pcProjectAccess, prView}); },
       {"Research", "Bob"}},
      {"a second entry of Bob", [&] { Client.Permissions.Merge({12, 77, pcSnippets, prAdd}); }, {"Research", "Bob"}},
      {"one of Bob's two goes", [&] { Client.Permissions.Delete({12, 77, pcBookmarks, 0}); }, {"Research", "Bob"}},
      {"Bob's last goes", [&] { Client.Permissions.Delete({12, 77, pcSnippets, 0}); }, {"Research"}},
      {"Carol's on another object", [&] { Client.Permissions.Merge({13, 79, pcSnippets, prAdd}); }, {"Research"}},
      {"Dave renamed keeps no tick", [&] { SetUser(14, "Aaron"); }, {"Research"}},
      {"Research renamed keeps its tick", [&] { Client.Groups.Merge({research, "Lab", 0, ""}); }, {"Lab"}},
      {"a reload without Research's entries", [&] { Client.Permissions.DeletePrincipal(research); }, {}},
      {"Bob's entry again", [&] { Client.Permissions.Merge({12, 77, pcSnippets, prAdd}); }, {"Bob"}},
      {"the list cleared", [&] { Client.Permissions.Clear(); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Act();
    EXPECT_EQ(Checked(list), step.Checked);
  }
  // The workgroup itself still exists, now as "Lab", but it holds no entries on the object, so
  // there is no row for it.
  EXPECT_EQ(proxy.RowOf(research), nullptr);
}

}  // namespace
