// The author lock seen from outside the program: the cvclient tool, logged
// on as a user who is neither the locked project's author nor the
// bookmark's creator, asks the cvserver program to delete the bookmark and
// gets the refusal's code; the bookmark stays.
#include <fmt/format.h>

#include "RemoteTestUtil.h"
#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace authorlockremote {

// Commands go from separate client processes to the server, so a sent line says nothing about when
// the server has acted on it. Sync, or waiting for an answer, marks that point.
class AuthorLockRemote : public AdminRemoteTest {
 protected:
  // Waits until the server handled what the client sent before.
  static void Sync(TClientProcess& client, int32_t value) {
    // Code and value must both match, so give repeated calls on one client different values to
    // tell their echoes apart.
    client.Send(fmt::format("Echo 0x0117 {} sync", value));
    ASSERT_TRUE(client.WaitMsg([value](const TClientMsg& m) { return m.Code == 0x0117 && m.Value == value; }))
        << client.Transcript();
  }
};

TEST_F(AuthorLockRemote, DeletingAnotherUsersBookmarkOfALockedProjectIsRefusedWithItsCode) {
  TEnumProject project;
  project.ParentId = 1;
  project.Name = "Locked";
  project.Kind = fkProject;
  project.Flags = pfAuthorLock;
  // Hex digits contain no blanks or quotes, so the whole record stays one argument of the command.
  Admin->Send(fmt::format("ProjectCreate {} \"\" \"\" \"\" \"\" 0 0 \"\"", Hex(RecordText(project))));
  auto created = Admin->WaitMsg([](const TClientMsg& m) { return m.Code == 0x800E; });
  ASSERT_TRUE(created) << Admin->Transcript();
  const int32_t id = created->Value;
  Admin->Send(fmt::format("OpenProject {} 2", id));
  TEnumBookmark bm;
  bm.Url = "http://127.0.0.1/admin-note";
  bm.Description = "Admin note";
  bm.Status = kBookmarked;
  bm.CategoryId = 1;
  Admin->Send(fmt::format("BookmarkProps {} {} \"\" \"\"", id, Hex(RecordText(bm))));
  // The answer carries the 6 back in Value. The later queries use 7 and 8, so no wait can take an
  // earlier query's answer for its own.
  Admin->Send(fmt::format("BookmarkGetByUrl 6 {} {}", id, bm.Url));
  auto answer = Admin->WaitMsg([](const TClientMsg& m) { return m.Value == 6 && m.Code == chBookmarkProps; });
  ASSERT_TRUE(answer) << Admin->Transcript();
  // The local bm never learns the server's id for the bookmark; the deletion below needs the
  // stored record's.
  TEnumBookmark stored;
  ASSERT_TRUE(LoadRecordText(answer->Text, stored));

  Admin->Send("UserUpdate user=bob,full=Bob bob-pw \"\"");
  // Bob logs on over another connection, so his account must exist before that starts.
  Sync(*Admin, 1);
  int32_t bobId = 0;
  auto bob = LoggedOn("bob", "bob-pw", &bobId);
  ASSERT_NE(bobId, 0);
  // Full rights on the project and its bookmarks rule out a missing permission as the reason for
  // the refusal.
  for (uint8_t category : {pcProjectAccess, pcBookmarks}) {
    TMemoryStream s;
    WritePermissionRec(s, {bobId, id, category, prAll});
    Admin->Send("PermissionsUpdate 1 " + Hex(s.TakeData()));
  }
  // This answer shows that the rights sent before it on the same connection were handled before
  // bob opens the project.
  Admin->Send(fmt::format("BookmarkGetByUrl 7 {} {}", id, bm.Url));
  ASSERT_TRUE(Admin->WaitMsg([](const TClientMsg& m) { return m.Value == 7 && m.Code == chBookmarkProps; }));

  bob->Send(fmt::format("OpenProject {} 2", id));
  bob->Send(fmt::format("BookmarkDeletePend {} {} 1", id, stored.Id));
  const std::optional<std::string> refusal = bob->WaitLine("ERROR ");
  ASSERT_TRUE(refusal) << bob->Transcript();
  // A result of 0 means the line starts with this text; the colon keeps a longer number with the
  // same first digits from matching.
  EXPECT_EQ(refusal->rfind(fmt::format("ERROR {}: ", srverr::kBookmarksDeleteAuthorLocked), 0), 0u) << *refusal;

  // The administrator asks, so the state comes from the server and not from bob's client.
  Admin->Send(fmt::format("BookmarkGetByUrl 8 {} {}", id, bm.Url));
  auto after = Admin->WaitMsg([](const TClientMsg& m) { return m.Value == 8 && m.Code == chBookmarkProps; });
  ASSERT_TRUE(after);
  TEnumBookmark kept;
  ASSERT_TRUE(LoadRecordText(after->Text, kept));
  EXPECT_EQ(kept.Status & kBookmarkMarked, 0) << "the bookmark stays listed";
  EXPECT_TRUE(bob->Quit()) << bob->Transcript();
}

}  // namespace authorlockremote
