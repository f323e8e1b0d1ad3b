// User accounts: what a new account receives, updates, name rules, stored
// passwords, and that a failed creation leaves nothing behind.
#include "ServerTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Drives account creation and update through one server call, then checks what it left in the user
// row, folders, permissions, memberships and access times. A test fills a TEnumUser and hands it
// to Update by reference, so user.Id afterwards tells the outcome: positive after a creation, 0
// after a refused one. Stored and Folder fetch copies that stay usable once the server's own
// object is released. FolderRows gives a count to compare before and after a call. The last test
// needs no server, because AddRecentProject works on the record alone.
class UpdateUser : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    StartServer();
    AddRecorder();
  }
  // The callback returns an int, so the bool travels as 1 or 0 and is compared back to 1. With the
  // default arguments this is an administrator's request that names no groups.
  bool Update(TEnumUser& user, const std::string& password = "pw", const std::string& groups = {}, bool admin = true) {
    return Server->RunInThread([&] { return Server->UpdateUser(user, password, groups, admin) ? 1 : 0; }) == 1;
  }
  TEnumUser Stored(int32_t id) {
    TEnumUser copy;
    // A failing ASSERT leaves just this lambda, not the test, so for a missing user the caller
    // goes on with a default-constructed copy.
    OnServer([&] {
      TEnumUser* user = nullptr;
      ASSERT_TRUE(Server->GetUser(id, user));
      copy.Assign(*user);
      // These four fields are copied by hand so the copy has them whatever Assign covers. Id
      // matters most: tests pass the copy back to Update, where a set Id selects an existing
      // account.
      copy.Id = user->Id;
      copy.UserGuid = user->UserGuid;
      copy.HomeServerId = user->HomeServerId;
      copy.BriefcaseFolderId = user->BriefcaseFolderId;
      Server->ReleaseUser(user);
    });
    return copy;
  }
  // Follows the pattern of Stored, but a plain assignment copies the whole record before the
  // folder is released.
  TEnumFolder Folder(int32_t id) {
    TEnumFolder copy;
    OnServer([&] {
      TEnumFolder* f = nullptr;
      ASSERT_TRUE(Server->GetFolder(id, f)) << id;
      copy = *f;
      Server->ReleaseFolder(f);
    });
    return copy;
  }
  size_t FolderRows() {
    size_t n = 0;
    OnServer([&] { n = static_cast<size_t>(Server->Table(TServerTable::Folders)->RecordCount()); });
    return n;
  }
};

TEST_F(UpdateUser, ANewAccountGetsItsFoldersRightsAccessTimesAndRecentProjects) {
  TEnumUser user;
  user.UserName = "erik";
  user.FullName = "Erik Example";
  user.Flags = 0x1234;
  // The explicit length 4 is needed because the group bytes contain zeros; built from the bare
  // literal, the string would end after its first byte.
  ASSERT_TRUE(Update(user, "s3cret", std::string("\x01\x00\x00\x10", 4))) << LastErr().Text;
  ASSERT_GT(user.Id, 0);

  TEnumUser stored = Stored(user.Id);
  EXPECT_EQ(stored.Flags, 0x0380);  // made by an administrator: the sent flags are replaced
  EXPECT_EQ(stored.OpeningTab, 5);
  EXPECT_EQ(stored.TabFontSize, 2);
  EXPECT_EQ(stored.CrawlDepth, 6);
  EXPECT_EQ(stored.SnippetConfig.AnnotatePrompt, 1);
  EXPECT_NE(stored.UserGuid, TGuid{});
  // rfind with start position 0 can match just at the front, so this is a prefix test: the column
  // holds a hash and not the password.
  EXPECT_EQ(stored.Password.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(CheckPassword("s3cret", stored.Password));
  EXPECT_FALSE(CheckPassword("S3cret", stored.Password));

  struct Want {
    int32_t Id;
    const char* Name;
    int32_t Parent;
    uint8_t Flags, Kind;
  };
  const int32_t home = stored.HomeFolderId, personal = stored.PersonalFolderId;
  // Personal's contents are expected at the ids directly after it, so the order in which the
  // folders are created matters. If personal were 104, News would be 105 and My First Project 108.
  const Want wants[] = {
      {home, "Erik Example", 2, 0, fkUserHome},       {stored.SearchFolderId, "Search Results", home, 0, fkSearchResults},
      {stored.ScrapbookFolderId, "My Scrapbook", home, 0, fkScrapbook},
      {stored.BriefcaseFolderId, "Briefcase", home, 0, fkBriefcase},
      {personal, "Personal", home, 4, fkPersonal},    {personal + 1, "News", personal, 4, fkFolder},
      {personal + 2, "Research", personal, 4, fkFolder}, {personal + 3, "Interests", personal, 4, fkFolder},
      {personal + 4, "My First Project", personal, 0x24, fkProject},
  };
  for (const Want& w : wants) {
    TEnumFolder f = Folder(w.Id);
    EXPECT_EQ(f.Name, w.Name);
    EXPECT_EQ(f.ParentId, w.Parent) << w.Name;
    EXPECT_EQ(f.Flags, w.Flags) << w.Name;
    EXPECT_EQ(f.Kind, w.Kind) << w.Name;
    EXPECT_EQ(f.OwnerId, user.Id) << w.Name;
  }
  const int32_t first = personal + 4;
  EXPECT_EQ(stored.RecentProjects[0], first);

  OnServer([&] {
    const TPermissions& p = *Server->Permissions;
    EXPECT_EQ(p.Find(user.Id, kTemplateProject, pcProjectAccess)->Rights, 9);
    EXPECT_EQ(p.Find(user.Id, kTemplateProject, pcExport)->Rights, 15);
    EXPECT_EQ(p.Find(user.Id, kTemplateProject, pcBlockedUrls), nullptr);
    int objects = 0;
    // Seven of the nine new folders carry permission entries. The home folder and the briefcase
    // have none, which the HasEntry checks below confirm.
    for (int32_t o : {stored.SearchFolderId, stored.ScrapbookFolderId, personal, personal + 1, personal + 2, personal + 3, first}) {
      for (uint8_t c : {pcProjectAccess, pcProjectProperties, pcBookmarks, pcResources, pcSnippets, pcExport})
        EXPECT_EQ(p.Find(user.Id, o, c)->Rights, 15);
      EXPECT_EQ(p.Find(user.Id, o, pcBlockedUrls), nullptr);
      ++objects;
    }
    EXPECT_EQ(objects, 7);
    EXPECT_FALSE(p.HasEntry(user.Id, home));
    EXPECT_FALSE(p.HasEntry(user.Id, stored.BriefcaseFolderId));
    EXPECT_TRUE(Server->Memberships->IsMember(user.Id, kAdministrationGroup));

    TTableHold times = Server->Table(TServerTable::AccessTimes);
    // The index must be chosen before FindKey, since its field order gives the key values their
    // meaning: project 0 first, then the user.
    times->SetIndexFieldNames("ProjectId;UserId");
    ASSERT_TRUE(times->FindKey({0, 0x20000006}));
    // The template's blob is copied to a string before the next FindKey moves the table to the new
    // user's row.
    std::string templ = times->GetFieldValue("Blob").AsString();
    ASSERT_TRUE(times->FindKey({0, user.Id}));
    EXPECT_EQ(times->GetFieldValue("Blob").AsString(), templ);
  });
  // The account is announced once it is complete, as a change of its row.
  std::vector<TNotice> users = NoticesOf(*Log, bkUsers);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Code, ccUpdate);
  TEnumUser sent;
  ASSERT_TRUE(LoadRecordText(users[0].Data, sent));
  EXPECT_EQ(sent.UserName, "erik");
}

TEST_F(UpdateUser, AccountsMadeByTheServerKeepTheirFlagsPlusTheNewAccountBits) {
  TEnumUser user;
  user.UserName = "core";
  user.Flags = ufGuest;
  ASSERT_TRUE(Update(user, "", {}, false));
  // The guest flag survives here because the admin argument is false; the first test passes true
  // and gets 0x0380 in place of its 0x1234.
  EXPECT_EQ(Stored(user.Id).Flags, ufGuest | 0x0300);
  EXPECT_EQ(Stored(user.Id).Password, "");  // no password: nothing to hash
}

TEST_F(UpdateUser, LoginNamesAreUniqueWithoutRegardToCaseAndFitTheirColumn) {
  TEnumUser first;
  first.UserName = "Frida";
  ASSERT_TRUE(Update(first));
  size_t folders = FolderRows();
  struct Case {
    std::string Name;
    uint16_t Code;
  };
  // The limit is 20 bytes, not 20 characters: the name of two-byte characters has 11 of them but
  // takes 22 bytes and is refused. The accepted name comes last, so that the checks after the loop
  // see its cleared error and its nine folders.
  const Case cases[] = {
      {"FRIDA", srverr::kUserNameUsed},
      {"frida", srverr::kUserNameUsed},
      {std::string(21, 'x'), srverr::kUserNameTooLong},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", srverr::kUserNameTooLong},
      {std::string(20, 'y'), 0},
  };
  for (const Case& c : cases) {
    TEnumUser user;
    user.UserName = c.Name;
    bool ok = Update(user);
    EXPECT_EQ(ok, c.Code == 0) << c.Name;
    if (c.Code) {
      EXPECT_EQ(LastErr().Code, c.Code) << c.Name;
      EXPECT_EQ(user.Id, 0);
    }
  }
  EXPECT_EQ(LastErr().Code, 0);
  EXPECT_EQ(FolderRows(), folders + 9);  // only the last one made folders
  TEnumUser renamed = Stored(first.Id);
  renamed.UserName = "frida";  // its own name in another case is no conflict
  EXPECT_TRUE(Update(renamed, ""));
}

TEST_F(UpdateUser, UpdatesKeepTheStoredPasswordUnlessANewOneIsGiven) {
  TEnumUser user;
  user.UserName = "gert";
  user.FullName = "Gert One";
  ASSERT_TRUE(Update(user, "first", std::string("\x01\x00\x00\x10", 4)));
  // Starting from the stored record supplies the Id and the present field values, so this Update
  // changes an account and does not create one.
  TEnumUser change = Stored(user.Id);
  change.FullName = "Gert Two";
  change.Email = "gert@example.test";
  ASSERT_TRUE(Update(change, ""));
  TEnumUser stored = Stored(user.Id);
  EXPECT_TRUE(CheckPassword("first", stored.Password));
  EXPECT_EQ(stored.Email, "gert@example.test");
  // The home folder bears the user's full name, so changing FullName has to rename the folder too.
  EXPECT_EQ(Folder(stored.HomeFolderId).Name, "Gert Two");
  bool member = true;
  OnServer([&] { member = Server->Memberships->FindUser(user.Id) != nullptr; });
  EXPECT_FALSE(member);  // empty groups: no memberships

  ASSERT_TRUE(Server->RunInThread([&] { return Server->SetUserPassword(user.Id, "second") ? 1 : 0; }));
  stored = Stored(user.Id);
  EXPECT_TRUE(CheckPassword("second", stored.Password));
  EXPECT_FALSE(CheckPassword("first", stored.Password));

  TEnumUser unknown;
  // A nonzero Id asks for an update of that user, so an unknown one is an error and no account is
  // created for it.
  unknown.Id = 999;
  unknown.UserName = "nobody";
  EXPECT_FALSE(Update(unknown));
  EXPECT_EQ(LastErr().Code, srverr::kUserNotFound);
  EXPECT_EQ(LastErr().Text, "User nobody not found");
}

TEST_F(UpdateUser, AFailedCreationRemovesWhatItHadMade) {
  OnServer([&] {
    TEnumFolder near;
    near.Id = 65534;
    near.Name = "near the end";
    ASSERT_TRUE(Server->SaveFolder(near, false));  // the home folder gets 65535, the next one fails
  });
  // Counted after the 65534 folder is saved, so that the row is not mistaken for a leftover of the
  // failed creation.
  size_t folders = FolderRows();
  TEnumUser user;
  user.UserName = "hanna";
  user.FullName = "Hanna";
  EXPECT_FALSE(Update(user));
  EXPECT_EQ(LastErr().Code, srverr::kFolderIdTooLarge);
  EXPECT_EQ(user.Id, 0);
  EXPECT_EQ(FolderRows(), folders);
  // Starts as true so that the final check cannot pass unless the lookup really ran and found
  // nothing.
  bool found = true;
  OnServer([&] {
    TEnumUser* any = nullptr;
    found = Server->FindUser("hanna", Server->Config->ServerId, any);
    Server->ReleaseUser(any);
  });
  EXPECT_FALSE(found);
}

TEST(UpdateUserRecent, RecentProjectsMoveToTheFrontOnce) {
  TEnumUser user;
  // The list is full with 100 to 115. Moving 105 to the front shifts 100 to 104 back one place and
  // leaves 106 to 115 where they were, so nothing drops out.
  for (int i = 0; i < 16; ++i) user.RecentProjects[i] = 100 + i;
  TBrowserServer::AddRecentProject(user, 105);
  EXPECT_EQ(user.RecentProjects[0], 105);
  EXPECT_EQ(user.RecentProjects[1], 100);
  EXPECT_EQ(user.RecentProjects[5], 104);
  EXPECT_EQ(user.RecentProjects[6], 106);
  TBrowserServer::AddRecentProject(user, 7);
  EXPECT_EQ(user.RecentProjects[0], 7);
  EXPECT_EQ(user.RecentProjects[15], 114);  // 115 dropped out
  // Project id 0 is ignored and must not push out a real entry.
  TBrowserServer::AddRecentProject(user, 0);
  EXPECT_EQ(user.RecentProjects[0], 7);
}

}  // namespace
