// A project travels between two server programs on their own data folders:
// exported from A through a cvclient (size, then 4096-byte chunks asked for
// one by one), imported into B through another (0x8013, acknowledged
// chunks, the empty chunk answered with 0x0F00 and the new id). B then holds
// the project with its bookmarks and resource file, and A's exporting user
// as one user known by name only.
#include <sys/stat.h>

#include <fstream>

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
  // "admin" (password "secret", an administrator) on the current data
  // folder; with `project`, also a project of his with two bookmarks and a
  // resource file. Stored by an in-process server, which then stops.
  int32_t PrepareDatabase(bool project) {
    StartServer();
    int32_t id = 0;
    OnServer([&] {
      TEnumUser user;
      user.UserName = "admin";
      user.FullName = "Admin of " + Home;
      ASSERT_TRUE(Server->UpdateUser(user, "secret", IdText(kAdministrationGroup), false)) << LastErr().Text;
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

  std::unique_ptr<TClientProcess> Logon(const std::string& folder, const std::string& address) {
    auto client = std::make_unique<TClientProcess>(JoinPath(Home, folder));
    EXPECT_TRUE(client->Start(address));
    EXPECT_TRUE(client->WaitCode(0x8108)) << client->Transcript();
    client->Send("Logon admin secret \"\"");
    std::optional<TClientMsg> answer = client->WaitChannel(chLogon);
    EXPECT_TRUE(answer && answer->Code == 0x8008) << client->Transcript();
    return client;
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

  // Imports the file through the client as `title` with the user fields:
  // ready, each chunk acknowledged, the new id (0 when refused, the
  // refusal's code in `failure`) at the end.
  int32_t ImportThrough(TClientProcess& client, uint32_t handle, const std::string& file, const std::string& title,
                        const std::string& name = "", const std::string& password = "", uint16_t* failure = nullptr) {
    const std::string h = std::to_string(handle);
    client.Send("ImportProject " + h + " 1 \"\" \"\" \"" + title + "\" \"\" 0 \"" + name + "\" \"" + password + "\"");
    EXPECT_TRUE(client.WaitCode(0x8013)) << client.Transcript();
    for (size_t at = 0; at < file.size(); at += 4096) {
      client.Send("AsyncData " + h + " " + Hex(file.substr(at, 4096)));
      EXPECT_TRUE(client.WaitCode(scUploadAck | chImportJob)) << client.Transcript();
    }
    client.Send("AsyncData " + h + " \"\"");
    std::optional<TClientMsg> done = client.WaitCode(scUploadProcessed | chImportJob);
    EXPECT_TRUE(done) << client.Transcript();
    if (!done) return 0;
    if (failure) {
      *failure = 0;
      for (const TClientMsg& m : client.Messages())
        if ((m.Code & 0xFFFF) == (0x8100 | chImportJob) && m.Value == static_cast<int32_t>(handle)) {
          TDoErrorRec rec;
          if (StrToErrorRec(m.Text, rec)) *failure = rec.Code;
        }
    }
    client.Send("AsyncStep " + h + " 0");
    TMemoryStream idText(done->Text);
    return ReadI32(idText);
  }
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
  StartServer();
  OnServer([&] {
    int guarded = 0;
    for (int32_t id = 1; id < 200; ++id) {
      TEnumProject* p = nullptr;
      if (!Server->GetProject(id, p)) continue;
      if (p->Name == "Guarded") ++guarded;
      Server->ReleaseProject(p);
    }
    EXPECT_EQ(guarded, 1);
  });
}

}  // namespace
