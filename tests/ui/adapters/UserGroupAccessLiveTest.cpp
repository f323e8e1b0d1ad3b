// The access check list's ticks sent to the server program over loopback:
// the administrator's client A ticks and unticks principals of a project
// and the server's news of its permission list comes back.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "core/records/PermissionGroups.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "ui/adapters/UserGroupCLBProxies.h"

using namespace testsupport;

namespace {

class UserGroupAccessLive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Server = new TServerProcess(JoinPath(DataDir(), "access-list-server"));
    if (!Server->Start()) return;
    TLiveClient admin;
    if (!admin.ConnectAndCreateAdministrator(Server->Address(), "admin", "secret")) return;
    Project = admin.NewProject("Beam");
    admin.NewAccount("bob", "bobpw");
    admin.Api.GroupsUpdate(1, GroupRecToStr({0, "Research", 0, "people who research"}));
    admin.Sync();
  }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (Project <= 0) GTEST_SKIP() << "no live server";
    ASSERT_TRUE(A.ConnectAndLogon(Server->Address(), "admin", "secret"));
    A.Api.User.Id = A.UserId;
    SetMainHub(&A.Hub());
    A.Api.Users.SetActive(true);
    A.Api.Groups.SetActive(true);
    A.Api.Memberships.SetActive(true);
    A.Api.Permissions.SetActive(true);
    ASSERT_TRUE(Pump([&] { return A.Api.Groups.IndexOfName("Research") >= 0 && A.Api.Users.FindByName("bob"); }));
    ASSERT_TRUE(A.Sync());
  }
  void TearDown() override {
    A.Disconnect();
    SetMainHub(nullptr);
  }

  // A's entries of the principal on the object, by category.
  std::vector<TPermissionRec> EntriesOf(int32_t principal, int32_t object) const {
    std::vector<TPermissionRec> out;
    for (int i = 0; i < A.Api.Permissions.Count(); ++i) {
      const TPermissionRec* e = A.Api.Permissions.GetItem(i);
      if (e->Principal == principal && e->Object == object) out.push_back(*e);
    }
    std::sort(out.begin(), out.end(), [](const TPermissionRec& a, const TPermissionRec& b) { return a.Category < b.Category; });
    return out;
  }
  // The server's news of the permission list A received.
  int PermissionNews() const {
    int n = 0;
    for (const TLiveMsg& m : A.Api.Messages)
      if ((m.Code & 0xFF) == chPermissions) ++n;
    return n;
  }
  // Permission updates of more than one entry the server told A of.
  int GroupedUpdates() const {
    int n = 0;
    for (const TLiveMsg& m : A.Api.Messages)
      if ((m.Code & 0xFF) == chPermissions && (m.Code & 0xFF00) == ccBeginUpdate) ++n;
    return n;
  }
  static void Tick(QListWidget& list, const std::string& text) {
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text().toStdString() == text) {
        list.setCurrentRow(i);
        QTest::keyClick(&list, Qt::Key_Space);
        return;
      }
    ADD_FAILURE() << "no item " << text;
  }

  static inline TServerProcess* Server = nullptr;
  static inline int32_t Project = 0;
  TLiveClient A;
};

TEST_F(UserGroupAccessLive, TickedPrincipalsGetTheirTemplateOrFullRightsAndUntickedOnesLoseEveryEntry) {
  const int32_t research = A.Api.Groups.GetItem(A.Api.Groups.IndexOfName("Research"))->Id;
  const int32_t bob = A.Api.Users.FindByName("bob")->Id;
  std::vector<TPermissionRec> expectedResearch;
  for (TPermissionRec e : EntriesOf(research, kTemplateProject)) {
    e.Object = Project;
    expectedResearch.push_back(e);
  }
  ASSERT_FALSE(expectedResearch.empty()) << "a new workgroup gets the template's rights";
  // Bob loses the template entries every new account gets: his grant is the seven full entries.
  for (const TPermissionRec& e : EntriesOf(bob, kTemplateProject)) ASSERT_TRUE(A.Grant(bob, kTemplateProject, e.Category, 255));
  ASSERT_TRUE(Pump([&] { return EntriesOf(bob, kTemplateProject).empty(); }));
  std::vector<TPermissionRec> expectedBob;
  for (uint8_t category = 0; category < pcCategoryCount; ++category) expectedBob.push_back({bob, Project, category, 15});

  QListWidget list;
  TUserGroupAccessCLBProxy proxy(&list, A.Api, false);
  proxy.SetObject(Project);
  Tick(list, "Research");
  Tick(list, "bob");
  const int groupedBefore = GroupedUpdates();
  proxy.Apply();
  ASSERT_TRUE(A.Sync());
  ASSERT_TRUE(Pump([&] { return EntriesOf(bob, Project).size() == 7 && !EntriesOf(research, Project).empty(); }))
      << "bob " << EntriesOf(bob, Project).size() << ", research " << EntriesOf(research, Project).size();
  EXPECT_EQ(EntriesOf(bob, Project), expectedBob);
  EXPECT_EQ(EntriesOf(research, Project), expectedResearch);
  // One request a principal (Research's template holds more than one entry).
  EXPECT_EQ(GroupedUpdates() - groupedBefore, expectedResearch.size() > 1 ? 2 : 1);
  ASSERT_NE(proxy.RowOf(bob), nullptr);
  EXPECT_EQ(proxy.RowOf(bob)->Entries.size(), 7u);

  // Applying again with nothing changed sends nothing.
  const int news = PermissionNews();
  proxy.Apply();
  ASSERT_TRUE(A.Sync());
  EXPECT_EQ(PermissionNews(), news);

  Tick(list, "bob");
  proxy.Apply();
  ASSERT_TRUE(A.Sync());
  ASSERT_TRUE(Pump([&] { return EntriesOf(bob, Project).empty(); }));
  EXPECT_EQ(proxy.RowOf(bob), nullptr);
  EXPECT_EQ(EntriesOf(research, Project), expectedResearch);
  // Each entry went alone: no grouped update.
  EXPECT_EQ(GroupedUpdates() - groupedBefore, expectedResearch.size() > 1 ? 2 : 1);
}

}  // namespace
