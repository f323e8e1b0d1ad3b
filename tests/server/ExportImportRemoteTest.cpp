// A project travels between two server programs on their own data folders:
// exported from A through a cvclient (size, then 4096-byte chunks asked for
// one by one), imported into B through another (0x8013, acknowledged
// chunks, the empty chunk answered with 0x0F00 and the new id). B then holds
// the project with its bookmarks and resource file, and A's exporting user
// as one user known by name only.
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "ImportTestUtil.h"
#include "RemoteTestUtil.h"
#include "core/FileUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClientIntf.h"
#include "server/OAsync.h"
#include "server/RecordBlobs.h"
#include "server/ResourceFiles.h"

using namespace servertest;

namespace {

class ExportImportRemote : public ServerTest {
 protected:
  // What PrepareDatabase made besides the administrator's project.
  struct TPlainUser {
    int32_t Id = 0;
    int32_t PersonalFolder = 0;  // where she may add projects
    TGuid Server;                // the server's GUID
  };

  // "admin" (password "secret", an administrator) on the current data
  // folder; with `project`, also a project of his with two bookmarks and a
  // resource file; with `carol`, also "carol" (password "Carol-pw1"), who
  // is no administrator. Stored by an in-process server, which then stops.
  int32_t PrepareDatabase(bool project, TPlainUser* carol = nullptr) {
    StartServer();
    int32_t id = 0;
    OnServer([&] {
      TEnumUser user;
      user.UserName = "admin";
      user.FullName = "Admin of " + Home;
      ASSERT_TRUE(Server->UpdateUser(user, "secret", IdText(kAdministrationGroup), false)) << LastErr().Text;
      if (carol) {
        TEnumUser plain;
        plain.UserName = "carol";
        plain.FullName = "Carol";
        ASSERT_TRUE(Server->UpdateUser(plain, "Carol-pw1", "", false)) << LastErr().Text;
        carol->Id = plain.Id;
        carol->PersonalFolder = plain.PersonalFolderId;
        carol->Server = Server->Config->ServerId;
      }
      if (!project) return;
      id = Server->CreateFolder(1, user.Id, 0, "Travelling", fkProject);
      ASSERT_GT(id, 0);
      Server->GrantOwnerRights(user.Id, id);
      for (const char* url : {"http://one.example/", "http://two.example/"}) {
        TEnumBookmark b;
        b.Url = url;
        b.Status = 1;
        b.CreatorId = user.Id;
        bool appended = false;
        ASSERT_TRUE(Server->StoreBookmark(nullptr, id, appended, false, b));
      }
      TEnumResource r;
      r.FileName = "paper.dat";
      SetAddedFileName(r, "paper.pdf");
      r.CreatorId = user.Id;
      ASSERT_TRUE(Server->SaveResourceRow(id, r, false));
      const std::string path = Server->ResourceFilePath(id, "paper.dat");
      ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
      std::ofstream(path, std::ios::binary) << std::string(9000, 'p');
      Server->FlushAllTables();
    });
    StopServer();
    return id;
  }

  std::unique_ptr<TClientProcess> Logon(const std::string& folder, const std::string& address,
                                        const std::string& name = "admin", const std::string& password = "secret") {
    auto client = std::make_unique<TClientProcess>(JoinPath(Home, folder));
    EXPECT_TRUE(client->Start(address));
    EXPECT_TRUE(client->WaitCode(0x8108)) << client->Transcript();
    client->Send("Logon " + name + " \"" + password + "\" \"\"");
    std::optional<TClientMsg> answer = client->WaitChannel(chLogon);
    EXPECT_TRUE(answer && answer->Code == 0x8008) << client->Transcript();
    return client;
  }

  // A logon of `name` from a client of its own (with a new password when
  // one is given): 0 when it was let in, else the refusal's code.
  uint16_t LogonRefusal(const std::string& address, const std::string& name, const std::string& password,
                        const std::string& newPassword = "") {
    TClientProcess client(JoinPath(Home, "logon-" + name));
    EXPECT_TRUE(client.Start(address));
    EXPECT_TRUE(client.WaitCode(0x8108)) << client.Transcript();
    client.Send("Logon " + name + " \"" + password + "\" \"" + newPassword + "\"");
    std::optional<TClientMsg> answer = client.WaitChannel(chLogon);
    EXPECT_TRUE(answer) << client.Transcript();
    client.Quit();
    if (!answer) return 0xFFFF;
    return answer->Code == 0x8008 ? 0 : static_cast<uint16_t>(answer->Value);
  }

  // Exports the project through the client with the request flags: the
  // size first, then the chunks, each asked for.
  std::string ExportThrough(TClientProcess& client, int32_t project, int flags) {
    client.Send("ExportProject 7 " + std::to_string(project) + " 0 " + std::to_string(flags) + " \"\" \"\" \"\" \"\"");
    std::optional<TClientMsg> size = client.WaitCode(scDownloadSize | chExportJob);
    EXPECT_TRUE(size) << client.Transcript();
    if (!size) return {};
    TMemoryStream sizeText(size->Text);
    const int32_t expected = ReadI32(sizeText);
    std::string file;
    while (true) {
      std::optional<TClientMsg> m =
          client.WaitMsg([](const TClientMsg& c) { return (c.Code & 0xFFFF) == (scChunk | chExportJob); });
      EXPECT_TRUE(m) << client.Transcript();
      if (!m) return {};
      EXPECT_LE(m->Text.size(), 4096u);
      file += m->Text;
      if (!(m->Code & mcMoreChunks)) break;
      client.Send("AsyncStep 7 1");
    }
    EXPECT_EQ(static_cast<int32_t>(file.size()), expected);
    client.Send("AsyncStep 7 0");
    return file;
  }

  // Imports the file through the client as `title` into `parent` with the
  // user fields: ready, each chunk acknowledged, the new id (0 when refused,
  // the refusal's code in `failure`, the whole refusal in LastFailure) at
  // the end.
  int32_t ImportThrough(TClientProcess& client, uint32_t handle, const std::string& file, const std::string& title,
                        const std::string& name = "", const std::string& password = "", uint16_t* failure = nullptr,
                        int32_t parent = 1) {
    const std::string h = std::to_string(handle);
    LastFailure = {};
    client.Send("ImportProject " + h + " " + std::to_string(parent) + " \"\" \"\" \"" + title + "\" \"\" 0 \"" +
                name + "\" \"" + password + "\"");
    EXPECT_TRUE(client.WaitCode(0x8013)) << client.Transcript();
    for (size_t at = 0; at < file.size(); at += 4096) {
      client.Send("AsyncData " + h + " " + Hex(file.substr(at, 4096)));
      EXPECT_TRUE(client.WaitCode(scUploadAck | chImportJob)) << client.Transcript();
    }
    client.Send("AsyncData " + h + " \"\"");
    std::optional<TClientMsg> done = client.WaitCode(scUploadProcessed | chImportJob);
    EXPECT_TRUE(done) << client.Transcript();
    if (!done) return 0;
    for (const TClientMsg& m : client.Messages())
      if ((m.Code & 0xFFFF) == (0x8100 | chImportJob) && m.Value == static_cast<int32_t>(handle))
        StrToErrorRec(m.Text, LastFailure);
    if (failure) *failure = LastFailure.Code;
    client.Send("AsyncStep " + h + " 0");
    TMemoryStream idText(done->Text);
    return ReadI32(idText);
  }

  // The projects of the database of the current data folder named `name`
  // (read by an in-process server, which then stops).
  int ProjectsNamed(const std::string& name) {
    int found = 0;
    StartServer();
    OnServer([&] {
      for (int32_t id = 1; id < 200; ++id) {
        TEnumProject* p = nullptr;
        if (!Server->GetProject(id, p)) continue;
        if (p->Name == name) ++found;
        Server->ReleaseProject(p);
      }
    });
    StopServer();
    return found;
  }

  TDoErrorRec LastFailure;  // the last import's refusal
};

TEST_F(ExportImportRemote, AProjectExportedFromOneServerIsImportedIntoAnother) {
  const std::string homeA = Home;
  const int32_t project = PrepareDatabase(true);
  ASSERT_GT(project, 0);
  const std::string homeB = FreshDataFolder();
  Home = homeB;
  PrepareDatabase(false);

  const std::string addressA = loopback::FreeAddress();
  const std::string addressB = loopback::FreeAddress();
  testsupport::TServerProcess serverA(homeA), serverB(homeB);
  ASSERT_TRUE(serverA.Start({"-ports=" + addressA})) << serverA.Err();
  ASSERT_TRUE(serverB.Start({"-ports=" + addressB})) << serverB.Err();

  auto clientA = Logon("clientA", addressA);
  const std::string file = ExportThrough(*clientA, project, 1);
  ASSERT_FALSE(file.empty());
  clientA->Quit();

  auto clientB = Logon("clientB", addressB);
  const int32_t imported = ImportThrough(*clientB, 9, file, "From A");
  ASSERT_NE(imported, 0) << clientB->Transcript();
  clientB->Quit();
  ASSERT_TRUE(serverB.Stop());
  serverA.Stop();

  // B's database, read by an in-process server on B's data folder.
  StartServer();
  OnServer([&] {
    TEnumProject* copy = nullptr;
    ASSERT_TRUE(Server->GetProject(imported, copy));
    EXPECT_EQ(copy->Name, "From A");
    EXPECT_EQ(copy->HomeServerId, Server->Config->ServerId);
    Server->ReleaseProject(copy);
    TTableHold bookmarks = Server->Table(TServerTable::Bookmarks, imported);
    EXPECT_EQ(bookmarks->RecordCount(), 2);
    bookmarks.Release();
    TTableHold resources = Server->Table(TServerTable::Resources, imported);
    ASSERT_EQ(resources->RecordCount(), 1);
    resources->SetIndexFieldNames("ResourceId");
    ASSERT_TRUE(resources->SetRecNo(1));
    TEnumResource r;
    ASSERT_TRUE(Server->ReadResourceRow(resources.Get(), r));
    resources.Release();
    EXPECT_EQ(ReadFile(Server->ResourceFilePath(imported, r.FileName)), std::string(9000, 'p'));
    // A's admin is another user than B's: known here by name only, once.
    TTableHold users = Server->Table(TServerTable::Users);
    int admins = 0, nameOnly = 0;
    users->SetIndexFieldNames("UserId");
    for (int32_t row = 1; row <= users->RecordCount(); ++row) {
      if (!users->SetRecNo(row)) continue;
      TEnumUser* user = Server->ReadUserRow(users.Get());
      if (!user) continue;
      if (user->UserName == "admin") {
        ++admins;
        if (user->Flags & ufDeleted) ++nameOnly;
      }
      Server->ReleaseUser(user);
    }
    EXPECT_EQ(admins, 2);
    EXPECT_EQ(nameOnly, 1);
  });
}

// A file protected by the exporter's login imports on another server only
// with that name and the password of the same account there.
TEST_F(ExportImportRemote, AProtectedFileImportsElsewhereOnlyWithTheExportersLoginThere) {
  const std::string homeA = Home;
  const int32_t project = PrepareDatabase(true);
  ASSERT_GT(project, 0);
  const std::string homeB = FreshDataFolder();
  Home = homeB;
  PrepareDatabase(false);
  const std::string addressA = loopback::FreeAddress();
  const std::string addressB = loopback::FreeAddress();
  testsupport::TServerProcess serverA(homeA), serverB(homeB);
  ASSERT_TRUE(serverA.Start({"-ports=" + addressA})) << serverA.Err();
  ASSERT_TRUE(serverB.Start({"-ports=" + addressB})) << serverB.Err();

  auto clientA = Logon("clientA", addressA);
  const std::string file = ExportThrough(*clientA, project, efAllResources | efLoginInDescription);
  ASSERT_FALSE(file.empty());
  clientA->Quit();

  auto clientB = Logon("clientB", addressB);
  struct TCase {
    const char* Name;
    const char* Password;
    bool Imports;
  } cases[] = {{"", "", false}, {"olga", "secret", false}, {"admin", "wrong", false}, {"admin", "secret", true}};
  uint32_t handle = 20;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "/" + c.Password);
    uint16_t failure = 0;
    const int32_t id = ImportThrough(*clientB, ++handle, file, "Guarded", c.Name, c.Password, &failure);
    if (c.Imports) {
      EXPECT_NE(id, 0) << clientB->Transcript();
      EXPECT_EQ(failure, 0);
    } else {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(failure, srverr::kImportProtected) << clientB->Transcript();
    }
  }
  clientB->Quit();
  ASSERT_TRUE(serverB.Stop());
  serverA.Stop();

  // Only the accepted import left a project behind.
  EXPECT_EQ(ProjectsNamed("Guarded"), 1);
}

// The export file's body with one bit of the exported user `name` flipped
// (its last letter), in a container as the server writes one.
std::string WithUserNameBitFlipped(const std::string& file, const std::string& name) {
  TMemoryStream in(file), scratch, body;
  TImportContainer container;
  EXPECT_TRUE(ReadExportContainer(in, false, "", "", scratch, body, container)) << LastErr().Text;
  std::string bytes = body.TakeData();
  TMemoryStream table(bytes);
  TImportSections sections;
  EXPECT_TRUE(ReadImportSections(table, container.Header.Version, sections));
  const std::string stored = std::string(1, static_cast<char>(name.size())) + '\0' + name;
  const size_t at = bytes.find(stored, static_cast<size_t>(sections.Offsets[esUsers]));
  EXPECT_NE(at, std::string::npos) << "the users section names " << name;
  if (at != std::string::npos) bytes[at + stored.size() - 1] ^= 0x01;
  return ContainerOf(container.Header.Version, bytes, container.Info);
}

// An export naming a user this server lacks, under this server's own GUID
// (a made-up name, or a real export's name with a bit flipped): a plain
// user's import creates no account, so nobody logs on by it with any
// password; what that user did is credited to the importing user.
TEST_F(ExportImportRemote, APlainUsersImportMakesNoAccountThatLogsOn) {
  TPlainUser carol;
  const int32_t project = PrepareDatabase(true, &carol);
  ASSERT_GT(project, 0);
  ASSERT_GT(carol.PersonalFolder, 0);
  const std::string address = loopback::FreeAddress();
  testsupport::TServerProcess server(Home);
  ASSERT_TRUE(server.Start({"-ports=" + address})) << server.Err();

  auto admin = Logon("admin", address);
  const std::string exported = ExportThrough(*admin, project, 0);
  ASSERT_FALSE(exported.empty());
  admin->Quit();

  struct TCase {
    const char* Name;
    std::string File;
    const char* User;  // the name the file gives
  } cases[] = {
      {"a new name", ContainerOf(120, BodyByUser("Ghostly", "ghost", carol.Server)), "ghost"},
      {"a flipped bit", WithUserNameBitFlipped(exported, "admin"), "admio"},
  };
  auto client = Logon("carol", address, "carol", "Carol-pw1");
  uint32_t handle = 30;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t id = ImportThrough(*client, ++handle, c.File, c.Name, "", "", nullptr, carol.PersonalFolder);
    ASSERT_NE(id, 0) << client->Transcript();
    for (const char* password : {"", "Guess-it1"}) EXPECT_EQ(LogonRefusal(address, c.User, password), 2106) << password;
    EXPECT_EQ(LogonRefusal(address, c.User, "", "Mine-now1"), 2106) << "nor does it take a password of its own";
  }
  client->Quit();
  ASSERT_TRUE(server.Stop());

  StartServer();
  OnServer([&] {
    for (const char* name : {"ghost", "admio"}) {
      TEnumUser* user = nullptr;
      EXPECT_FALSE(Server->FindUser(name, carol.Server, user)) << name;
    }
    // The made-up user's bookmark is Carol's now.
    for (int32_t id = 1; id < 200; ++id) {
      TEnumProject* p = nullptr;
      if (!Server->GetProject(id, p)) continue;
      const bool ghostly = p->Name == "a new name";
      Server->ReleaseProject(p);
      if (!ghostly) continue;
      TTableHold t = Server->Table(TServerTable::Bookmarks, id);
      t->SetIndexFieldNames("BookmarkId");
      TEnumBookmark stored;
      ASSERT_TRUE(t->SetRecNo(1) && Server->ReadBookmarkRow(t.Get(), stored));
      EXPECT_EQ(stored.CreatorId, carol.Id);
    }
  });
}

// An administrator's import keeps the authorship of users the server lacks:
// it creates them, known by name only, and none logs on until an
// administrator sets its password.
TEST_F(ExportImportRemote, AnAdministratorsImportMakesAccountsThatWaitForAPassword) {
  TPlainUser carol;
  PrepareDatabase(false, &carol);
  const std::string address = loopback::FreeAddress();
  testsupport::TServerProcess server(Home);
  ASSERT_TRUE(server.Start({"-ports=" + address})) << server.Err();

  auto admin = Logon("admin", address);
  ASSERT_NE(ImportThrough(*admin, 40, ContainerOf(120, BodyByUser("Ghostly", "ghost", carol.Server)), "Ghostly"), 0)
      << admin->Transcript();
  admin->Send("UserEnum 7 0 0 0 0");
  std::smatch match;
  const std::regex ghostRecord("RECORD user Id=(\\d+) UserName=\"ghost\" .* Flags=0x4");
  ASSERT_TRUE(admin->WaitFor([&] {
    for (const std::string& line : admin->Lines())
      if (std::regex_match(line, match, ghostRecord)) return true;
    return false;
  })) << admin->Transcript();
  const std::string ghostId = match[1];

  EXPECT_EQ(LogonRefusal(address, "ghost", ""), 2108);
  EXPECT_EQ(LogonRefusal(address, "ghost", "Guess-it1"), 2107);
  EXPECT_EQ(LogonRefusal(address, "ghost", "", "Mine-now1"), 2108) << "nor does it take a password of its own";

  // A plain user may not give it one.
  auto plain = Logon("carol", address, "carol", "Carol-pw1");
  plain->Send("UserChangePassword " + ghostId + " Carols-pick1");
  std::optional<TClientMsg> refused = plain->WaitChannel(chError);
  ASSERT_TRUE(refused) << plain->Transcript();
  plain->Quit();

  // The administrator's password makes it an ordinary account, which the
  // users list hears of.
  admin->Send("UserChangePassword " + ghostId + " Gh0st-given1");
  const std::regex takenIn("RECORD user Id=" + ghostId + " UserName=\"ghost\" .* Flags=0x0");
  ASSERT_TRUE(admin->WaitFor([&] {
    for (const std::string& line : admin->Lines())
      if (std::regex_match(line, takenIn)) return true;
    return false;
  })) << admin->Transcript();
  EXPECT_EQ(LogonRefusal(address, "ghost", "Carols-pick1"), 2107);
  EXPECT_EQ(LogonRefusal(address, "ghost", "Gh0st-given1"), 0);
  admin->Quit();
  ASSERT_TRUE(server.Stop());
}

// One record of a sound bookmark list that its reader cannot read fails the
// import with an error naming it, and the server keeps nothing of it.
TEST_F(ExportImportRemote, ADamagedBookmarkRecordFailsTheImportNamingIt) {
  PrepareDatabase(false);
  const std::string address = loopback::FreeAddress();
  testsupport::TServerProcess server(Home);
  ASSERT_TRUE(server.Start({"-ports=" + address})) << server.Err();
  auto admin = Logon("admin", address);
  uint16_t failure = 0;
  EXPECT_EQ(ImportThrough(*admin, 50, ContainerOf(120, DamagedRecordBody("Spoilt")), "Spoilt", "", "", &failure), 0);
  EXPECT_EQ(failure, srverr::kImportFileDamaged) << admin->Transcript();
  EXPECT_NE(LastFailure.Text.find("bookmark record 2 of 3"), std::string::npos) << LastFailure.Text;
  admin->Quit();
  ASSERT_TRUE(server.Stop());
  EXPECT_EQ(ProjectsNamed("Spoilt"), 0);
}

}  // namespace
