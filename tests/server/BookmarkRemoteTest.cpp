// Bookmarks end to end: the cvserver program on a database prepared by an
// in-process server (an administrator and a project), two cvclient
// processes logged on with the project open over loopback TLS. One follows
// the project's bookmarks; the other saves one, and the first sees it
// arrive; a look-up by URL answers the stored bookmark.
#include "RemoteTestUtil.h"
#include "core/HookIds.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClientIntf.h"
#include "server/RecordBlobs.h"

using namespace servertest;

namespace {

class BookmarkRemote : public RemoteTest {
 protected:
  // The administrator "admin" (password "secret") and a project of his,
  // stored by an in-process server before the server program starts.
  void PrepareHome() override {
    StartServer();
    int32_t project = 0;
    OnServer([&] {
      TEnumUser user;
      user.UserName = "admin";
      user.FullName = "Admin";
      ASSERT_TRUE(Server->UpdateUser(user, "secret", IdText(kAdministrationGroup), false)) << LastErr().Text;
      project = Server->CreateFolder(1, user.Id, 0, "Remote optics", fkProject);
      ASSERT_GT(project, 0);
      TEnumProject record;
      record.Id = project;
      record.Kind = fkProject;
      record.Name = "Remote optics";
      record.OwnerId = user.Id;
      record.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
      ASSERT_TRUE(Server->SaveProject(record, false));
      Server->GrantOwnerRights(user.Id, project);
      Server->FlushAllTables();
    });
    StopServer();
    Project = project;
  }
  // The administrator logged on, with the project open.
  std::unique_ptr<TClientProcess> LoggedOnClient() {
    auto client = LoggedOn("admin", "secret");
    client->Send("OpenProject " + std::to_string(Project) + " 2");
    return client;
  }

  int32_t Project = 0;
};

TEST_F(BookmarkRemote, ASavedBookmarkReachesAnotherClientOfTheProject) {
  auto follower = LoggedOnClient();
  auto saver = LoggedOnClient();
  const std::string id = std::to_string(Project);

  follower->Send("BookmarkEnum 5 " + id + " 0 0 0 0");
  ASSERT_TRUE(follower->WaitMsg([](const TClientMsg& m) {
    return m.Value == 5 && (m.Code & 0xFFFF) == (scChunk | chBookmarks) && !(m.Code & mcMoreChunks);
  })) << follower->Transcript();

  TEnumBookmark b;
  b.Url = "https://remote.example/lens";
  b.Description = "A lens maker";
  b.CategoryId = 1;
  b.Status = 0x01;
  saver->Send("BookmarkProps " + id + " " + Hex(RecordText(b)) + " \"\" \"\"");
  auto pushed = follower->WaitMsg([](const TClientMsg& m) { return m.Value == 5 && m.Code == (ccAdd | chBookmarks); });
  ASSERT_TRUE(pushed) << follower->Transcript();
  TEnumBookmark heard;
  ASSERT_TRUE(LoadRecordText(pushed->Text, heard));
  EXPECT_EQ(heard.Url, b.Url);
  EXPECT_GT(heard.Id, 0);

  saver->Send("BookmarkGetByUrl 6 " + id + " " + b.Url);
  auto answer = saver->WaitMsg([](const TClientMsg& m) { return m.Value == 6 && m.Code == chBookmarkProps; });
  ASSERT_TRUE(answer) << saver->Transcript();
  TEnumBookmark stored;
  ASSERT_TRUE(LoadRecordText(answer->Text, stored));
  EXPECT_EQ(stored.Id, heard.Id);
  EXPECT_EQ(stored.Description, "A lens maker");
  EXPECT_TRUE(saver->Quit()) << saver->Transcript();
  EXPECT_TRUE(follower->Quit()) << follower->Transcript();
}

}  // namespace
