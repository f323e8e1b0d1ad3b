// The server keeps Administration manageable, over loopback with the real
// client API: nobody disables their own account, and no request (a disable,
// an account's workgroups, a membership list) leaves Administration without
// an enabled member. "admin" starts as its only member; "carol" and "dave"
// are accounts he made.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerTestUtil.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "server/ServerErrors.h"
#include "testsupport/LiveClient.h"

using namespace servertest;
using testsupport::TLiveClient;

namespace lastadministrator {

std::string Ids(std::initializer_list<int32_t> ids) {
  std::string out;
  for (int32_t id : ids) out += IdText(id);
  return out;
}

class LastAdministratorLive : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Address = "127.0.0.1:" + std::to_string(testsupport::ListenOnFreeLoopbackPort());
    StartServer();
    Admin = std::make_unique<TLiveClient>();
    ASSERT_TRUE(Admin->ConnectAndCreateAdministrator(Address, "admin", "secret"));
    ASSERT_TRUE(Admin->NewAccount("carol", "carolpw"));
    ASSERT_TRUE(Admin->NewAccount("dave", "davepw"));
    OnServer([&] {
      for (int32_t id = 1; id < 10000 && (!Carol || !Dave); ++id) {
        TEnumUser* user = nullptr;
        if (!Server->GetUser(id, user)) continue;
        if (user->UserName == "carol") Carol = id;
        if (user->UserName == "dave") Dave = id;
        Server->ReleaseUser(user);
      }
    });
    ASSERT_TRUE(Carol && Dave);
  }

  TEnumUser Stored(int32_t id) { return StoredUser(id); }
  bool EnabledAdministrator(int32_t id) {
    bool member = false;
    OnServer([&] { member = Server->Memberships->IsMember(id, kAdministrationGroup); });
    return member && !(Stored(id).Flags & (ufDisabled | ufDeleted));
  }
  void SetMemberships(TLiveClient& client, const std::vector<TPermUserGroupRec>& records) {
    std::string text;
    for (const TPermUserGroupRec& r : records) text += PermUserGroupRecToStr(r);
    client.Api.UserGroupsUpdate(static_cast<int32_t>(records.size()), text);
  }
  // Sends the request and answers the error codes it brought.
  std::vector<int32_t> Send(TLiveClient& client, const std::function<void()>& request) {
    const size_t before = client.Errors().size();
    request();
    EXPECT_TRUE(client.Sync());
    const std::vector<int32_t> all = client.Errors();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  std::string Address;
  std::unique_ptr<TLiveClient> Admin;
  int32_t Carol = 0, Dave = 0;
};

using Codes = std::vector<int32_t>;

TEST_F(LastAdministratorLive, TheOnlyAdministratorCannotLeaveOrDisableHimself) {
  const int32_t self = Admin->UserId;
  TEnumUser disabled = Stored(self);
  disabled.Flags |= ufDisabled;
  struct Case {
    const char* What;
    std::function<void()> Request;
    int32_t Code;
  };
  const Case cases[] = {
      {"disables himself", [&] { Admin->Api.UserDelete(self, 1); }, srverr::kDisableSelfRefused},
      {"his account's disabled flag", [&] { Admin->Api.UserUpdate(RecordText(disabled), {}, Ids({kAdministrationGroup})); },
       srverr::kDisableSelfRefused},
      {"his account's workgroups", [&] { Admin->Api.UserUpdate(RecordText(Stored(self)), {}, {}); },
       srverr::kLastAdministratorRefused},
      {"the membership list", [&] { SetMemberships(*Admin, {{self, ""}}); }, srverr::kLastAdministratorRefused},
      {"with a disabled account joining",
       [&] {
         Admin->Api.UserDelete(Dave, 1);
         SetMemberships(*Admin, {{self, ""}, {Dave, Ids({kAdministrationGroup})}});
       },
       srverr::kLastAdministratorRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Send(*Admin, c.Request), Codes{c.Code});
    EXPECT_TRUE(EnabledAdministrator(self));
  }
  // Disabling himself is refused even beside another administrator.
  EXPECT_EQ(Send(*Admin, [&] { SetMemberships(*Admin, {{Carol, Ids({kAdministrationGroup})}}); }), Codes{});
  EXPECT_EQ(Send(*Admin, [&] { Admin->Api.UserDelete(self, 1); }), Codes{srverr::kDisableSelfRefused});
  EXPECT_TRUE(EnabledAdministrator(self));
}

TEST_F(LastAdministratorLive, ChangesThatLeaveAnEnabledMemberPass) {
  const int32_t self = Admin->UserId;
  const std::string admin = Ids({kAdministrationGroup});
  // Carol and Dave join; disabling Dave and Carol leaving by herself leave Admin.
  EXPECT_EQ(Send(*Admin, [&] { SetMemberships(*Admin, {{Carol, admin}, {Dave, admin}}); }), Codes{});
  EXPECT_EQ(Send(*Admin, [&] { Admin->Api.UserDelete(Dave, 1); }), Codes{});
  EXPECT_FALSE(EnabledAdministrator(Dave));
  TLiveClient carol;
  ASSERT_TRUE(carol.ConnectAndLogon(Address, "carol", "carolpw"));
  EXPECT_EQ(Send(carol, [&] { SetMemberships(carol, {{Carol, ""}}); }), Codes{});
  EXPECT_FALSE(EnabledAdministrator(Carol));
  // Now Admin is the last enabled member: leaving in one request with the
  // disabled Dave's is refused; handing over to Carol in one request passes.
  EXPECT_EQ(Send(*Admin, [&] { SetMemberships(*Admin, {{self, ""}, {Dave, admin}}); }),
            Codes{srverr::kLastAdministratorRefused});
  EXPECT_TRUE(EnabledAdministrator(self));
  EXPECT_EQ(Send(*Admin, [&] { SetMemberships(*Admin, {{self, ""}, {Carol, admin}}); }), Codes{});
  EXPECT_FALSE(EnabledAdministrator(self));
  EXPECT_TRUE(EnabledAdministrator(Carol));
}

}  // namespace lastadministrator
