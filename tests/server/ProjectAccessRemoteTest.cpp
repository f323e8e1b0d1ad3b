// A user who is no administrator opens his own project up to a workgroup
// through the cvclient program, over loopback TLS to the cvserver program;
// the same request on the administrator's project, or on the template of
// new projects, is refused.
#include <fmt/format.h>

#include "RemoteTestUtil.h"
#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/records/EnumProject.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/Permissions.h"
#include "server/ProjectAnswerCodes.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// One entry as bytes. The test sends it as hex on the client's command line and later looks for
// the same bytes in what another client hears.
std::string GrantText(const TPermissionRec& entry) {
  TMemoryStream s;
  WritePermissionRec(s, entry);
  return s.TakeData();
}

class ProjectAccessRemote : public AdminRemoteTest {
 protected:
  // Everything `client` sent before has been handled.
  static void Synced(TClientProcess& client) {
    static int32_t counter = 500;
    // Each call echoes a new value, whichever client it is for, so the echo of an earlier call
    // cannot be taken for this one.
    const int32_t value = ++counter;
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitMsg([&](const TClientMsg& m) { return m.Code == 0x0117 && m.Value == value; }))
        << client.Transcript();
  }
  // Gathers the errors from all messages the client still holds, oldest first. Earlier refusals
  // stay in the list, so a caller compares its size before and after a request.
  static std::vector<int32_t> ErrorCodes(TClientProcess& client) {
    std::vector<int32_t> out;
    for (const TClientMsg& m : client.Messages())
      if (m.Code == chError) out.push_back(m.Value);
    return out;
  }
};

TEST_F(ProjectAccessRemote, AUsersGrantOnHisOwnProjectReachesTheWorkgroupAndOtherObjectsAreRefused) {
  const int32_t beam = CreateProject(*Admin, "Beam");
  ASSERT_GT(beam, 0) << Admin->Transcript();
  Admin->Send("UserUpdate user=bea,full=Bea bea-pw \"\"");
  Admin->Send("UserUpdate user=cid,full=Cid cid-pw \"\"");
  Admin->Send("GroupsUpdate 1 " + Hex(GroupRecToStr({0, "Research", 0, "people who research"})));
  // The two users log on over connections of their own, so their accounts must be stored before
  // they try.
  Synced(*Admin);
  int32_t beaId = 0, cidId = 0;
  auto bea = LoggedOn("bea", "bea-pw", &beaId);
  auto cid = LoggedOn("cid", "cid-pw", &cidId);
  ASSERT_GT(beaId, 0);
  ASSERT_GT(cidId, 0);
  // The workgroup's id, from the list Cid is sent.
  cid->Send("GroupsEnum 61");
  int32_t research = 0;
  ASSERT_TRUE(cid->WaitFor([&] {
    for (const TClientMsg& m : cid->Messages()) {
      // The low byte of the code is the channel. The high byte is left out of the comparison, so
      // both forms of message get through to the parsing below.
      if ((m.Code & 0xFF) != chPermissionGroups) continue;
      // The whole list, or one workgroup's news.
      TPermissionGroups groups;
      TMemoryStream s(m.Text);
      TGroupRec one;
      // The text is first read as a whole list; if that fails, or the list lacks the name, it is
      // tried as a single workgroup.
      if (groups.MergeFromStream(s) && groups.IndexOfName("Research") >= 0)
        research = groups.GetItem(groups.IndexOfName("Research"))->Id;
      else if (StrToGroupRec(m.Text, one) && one.Name == "Research")
        research = one.Id;
    }
    return research != 0;
  })) << cid->Transcript();
  // A membership record holds the user's id and a string of packed 32-bit workgroup ids, here just
  // one.
  TMemoryStream groupIds;
  WriteI32(groupIds, research);
  TMemoryStream membership;
  WritePermUserGroupRec(membership, {cidId, groupIds.TakeData()});
  Admin->Send("UserGroupsUpdate 1 " + Hex(membership.TakeData()));
  Admin->Send("PermissionsUpdate 1 " + Hex(GrantText({beaId, 1, pcProjectAccess, prView | prAdd})));
  // The grant to Bea goes over the administrator's connection and her project over her own.
  // Without this wait her request could be handled before she has the right.
  Synced(*Admin);

  const int32_t lens = CreateProject(*bea, "Lens");
  ASSERT_GT(lens, 0) << bea->Transcript();
  cid->Send("PermissionsEnum 62");
  // Cid's request for permissions has to be handled before the grant is made, so that the grant
  // reaches him as news.
  Synced(*cid);

  const TPermissionRec grant{research, lens, pcProjectAccess, prView};
  bea->Send("PermissionsUpdate 1 " + Hex(GrantText(grant)));
  Synced(*bea);
  EXPECT_TRUE(ErrorCodes(*bea).empty()) << bea->Transcript();
  EXPECT_TRUE(cid->WaitMsg([&](const TClientMsg& m) {
    return (m.Code & 0xFF) == chPermissions && m.Text.find(GrantText(grant)) != std::string::npos;
  })) << cid->Transcript();

  // Principal, category and rights are those of the grant that was just taken; only the object
  // differs, so the refusal is due to the object.
  for (int32_t object : {beam, kTemplateProject}) {
    SCOPED_TRACE(object);
    const size_t before = ErrorCodes(*bea).size();
    bea->Send("PermissionsUpdate 1 " + Hex(GrantText({research, object, pcProjectAccess, prView})));
    Synced(*bea);
    const std::vector<int32_t> errors = ErrorCodes(*bea);
    // Exactly one new error, and the last in the list, belongs to this request.
    ASSERT_EQ(errors.size(), before + 1) << bea->Transcript();
    EXPECT_EQ(errors.back(), srverr::kAdministratorRequired);
  }
}

}  // namespace
