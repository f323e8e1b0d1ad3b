// The database table set: every schema exactly as the database format
// gives it, upgrades of Users.dat, and the case rules of the indexes.
#include "ServerTestUtil.h"

using namespace servertest;

namespace {

// Checks the tables on disk against expected layouts, the upgrade of older user tables, and
// whether lookups respect letter case. The server creates or upgrades the tables while it runs;
// the schema and upgrade tests then stop it and open the files directly with TDWTable, so they see
// what was really written. FieldsText and IndexesText turn an opened schema into the same notation
// that kGolden uses, which makes each comparison a plain string match.
class ServerTables : public ServerTest {};

// The texts are compared exactly, so the order of fields and indexes and the letter case of names
// count: a field may be written "ProjectID" while the index names it "ProjectId".
struct TGoldenTable {
  TServerTable Table;
  const char* File;  // as found in the database folder for project 7
  int32_t Version;
  // The place of a missing size stays empty when a flag follows: "Id:14::1" is type 14 with no
  // size and flag 1, while "UserName:1:20" is type 1 with size 20 and no flag.
  const char* Fields;   // name:type[:size][:flag], separated by blanks
  // Semicolons join the fields of one index, and the number after the slash is its options value.
  const char* Indexes;  // name=fields/options, separated by blanks
};

// The format of the project database, written out once more here.
const TGoldenTable kGolden[] = {
    {TServerTable::Config, "Config.dat", 6, "BlobID:3 LastModified:11 Blob:15", "Primary=BlobId/1"},
    {TServerTable::ProjectUsers, "ProjectUsers.dat", 6,
     "ProjectID:3 UserID:3 LastModified:11 GUI:15 Blob:15 Stats:15 Briefcase:15", "Primary=ProjectId;UserId/1"},
    {TServerTable::AccessTimes, "AccessTimes.dat", 6, "Id:14 ProjectID:3 UserID:3 LastModified:11 Blob:15",
     "Primary=ProjectId;UserId/1"},
    {TServerTable::Users, "Users.dat", 8,
     "UserID:14 UserName:1:20 ServerGUID:35 UserGUID:35 Blob:15 Stats:15 Search:15 LastModified:11 DefCategories:15 TextPad:15",
     "Primary=UserId/1 Names=UserName;ServerGUID/8 UserGUID=UserGUID/0"},
    {TServerTable::Folders, "Folders.dat", 6, "FolderID:14 LastModified:11 Blob:15", "Primary=FolderID/1"},
    {TServerTable::Projects, "Projects.dat", 6, "ProjectID:3 LastModified:11 Blob:15 Stats:15 Chats:15",
     "Primary=ProjectId/1"},
    {TServerTable::UserSessions, "UserSessions.dat", 6, "UserId:4 SessionId:3 Blob:15", "Primary=UserId;SessionId/1"},
    {TServerTable::UserTasks, "UserTasks.dat", 6, "TaskId:14 LastModified:11 Blob:15", "Primary=TaskId/1"},
    {TServerTable::Briefcase, "Briefcase.dat", 6, "FileGuid:35 Blob:15", "Primary=FileGuid/1"},
    {TServerTable::ProjectItems, "ProjectItems.dat", 1, "ProjectId:3 CategoryId:4 ItemType:2 Blob:15",
     "Primary=ProjectId;CategoryId;ItemType/1"},
    {TServerTable::Nav, "7Nav.dat", 6, "Id:14 UserId:4 SessionId:3 Blob:15", "Primary=Id/1"},
    {TServerTable::Tours, "7Tours.dat", 6, "TourId:14 LastModified:11 Blob:15", "Primary=TourId/1"},
    {TServerTable::Bookmarks, "7BM.dat", 6, "BookmarkId:14 LastModified:11 URL:15 Blob:15",
     "Primary=BookmarkId/1 URL=URL/0"},
    {TServerTable::Resources, "7RES.dat", 6, "ResourceId:14 LastModified:11 Blob:15", "Primary=ResourceId/1"},
    {TServerTable::Snippets, "7snippets.dat", 6, "SnippetId:14 LastModified:11 Blob:15", "Primary=SnippetId/1"},
    {TServerTable::BannedUrls, "7BU.dat", 6, "Id:14 URL:15 LastModified:11 Blob:15", "Primary=Id/1 URL=URL/0"},
    {TServerTable::ProjectChats, "7ProjectChats.dat", 6, "Id:14::1 Blob:15", "Primary=Id/1"},
    {TServerTable::Forums, "7Forums.dat", 1, "Id:14::1 LastModified:11 Blob:15", "Primary=Id/1"},
};

std::string FieldsText(TDWTable& t) {
  std::string out;
  for (int i = 0; i < t.FieldDefs().Count(); ++i) {
    const TFieldDef* f = t.FieldDefs().GetItem(i);
    if (!out.empty()) out += ' ';
    out += f->Name + ":" + std::to_string(f->DataType);
    // The size's colon is written for a flag alone too, so that a flag can never be read as a
    // size. When both are zero the field ends after its type.
    if (f->Size || f->Flag) out += ":" + (f->Size ? std::to_string(f->Size) : std::string());
    if (f->Flag) out += ":" + std::to_string(f->Flag);
  }
  return out;
}

std::string IndexesText(TDWTable& t) {
  std::string out;
  for (int i = 0; i < t.IndexDefs().Count(); ++i) {
    const TIndexDef* x = t.IndexDefs().GetItem(i);
    if (!out.empty()) out += ' ';
    out += x->Name + "=" + x->Fields + "/" + std::to_string(x->Options);
  }
  return out;
}

TEST_F(ServerTables, EveryTableIsCreatedOnFirstAcquireExactlyAsTheFormatGivesIt) {
  StartServer();
  OnServer([&] {
    for (const TGoldenTable& g : kGolden) EXPECT_TRUE(Server->Table(g.Table, 7)) << g.File;
  });
  // The files are opened directly only after the server that created them is gone.
  StopServer();
  // A table added to the enumeration without a row in kGolden fails here instead of going
  // unchecked.
  ASSERT_EQ(std::size(kGolden), static_cast<size_t>(TServerTable::Count));
  for (const TGoldenTable& g : kGolden) {
    TDWTable t;
    ASSERT_TRUE(t.Open(DbFolder() + g.File)) << g.File << ": " << LastErr().Text;
    EXPECT_EQ(t.SchemaVersion(), g.Version) << g.File;
    EXPECT_EQ(FieldsText(t), g.Fields) << g.File;
    EXPECT_EQ(IndexesText(t), g.Indexes) << g.File;
  }
  // The project number goes straight before the file name, or before the "res/" folder for
  // resources, as in the names starting with 7 above.
  EXPECT_EQ(ProjectFilePath("/db/", 12, "BM.dat"), "/db/12BM.dat");
  EXPECT_EQ(ResourceFilePath("/db/", 7, "a.pdf"), "/db/7res/a.pdf");
}

TEST_F(ServerTables, OlderUsersTablesAreRestructuredKeepingTheirRows) {
  // Both rounds write the same old layout; only the version number stored with it differs.
  for (int version : {6, 7}) {
    SCOPED_TRACE(version);
    // Each round needs its own folder, or the second would find the table already upgraded by the
    // first.
    Home = FreshDataFolder();
    CmdLine().SetArguments({testsupport::FreePortsSwitch()});
    ForceDirectories(DbFolder());
    {
      // The older layout: no text pad and default categories yet.
      TDWTable t;
      t.FieldDefs().Add("UserID", ftAutoInc);
      t.FieldDefs().Add("UserName", ftString, 20);
      t.FieldDefs().Add("ServerGUID", ftGuid);
      t.FieldDefs().Add("UserGUID", ftGuid);
      t.FieldDefs().Add("Blob", ftBlob);
      t.FieldDefs().Add("Stats", ftBlob);
      t.FieldDefs().Add("LastModified", ftDateTime);
      t.IndexDefs().Add("Primary", "UserId", ixPrimary);
      ASSERT_TRUE(t.CreateTable(DbFolder() + "Users.dat", version));
      for (const char* name : {"anna", "bert"}) {
        t.Append();
        t.SetFieldValue("UserName", name);
        // Gives each row a user record made of default values, so the blob is not left empty.
        t.SetFieldValue("Blob", TableBlobOf(TEnumUser{}));
        ASSERT_TRUE(t.Post());
      }
      // The table is closed before the server starts and opens the same file.
      ASSERT_TRUE(t.Close());
    }
    StartServer();
    std::string second;
    // The ids are assigned automatically in the order of the appends, so anna gets 1 and bert gets
    // 2.
    OnServer([&] { Server->UserNameOf(2, second); });
    EXPECT_EQ(second, "bert");
    StopServer();
    std::vector<TRow> rows = ReadRows(DbFolder() + "Users.dat", "UserId");
    // At least two, because only the first two rows are checked; further accounts in the table do
    // no harm. Reading by UserId puts the two old rows first.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("UserName").AsString(), "anna");
    EXPECT_EQ(rows[1].at("UserName").AsString(), "bert");
    // The old layout had no such column, so its presence shows that the rows were carried into the
    // new one.
    EXPECT_TRUE(rows[0].count("TextPad"));
    TDWTable t;
    ASSERT_TRUE(t.Open(DbFolder() + "Users.dat"));
    EXPECT_EQ(t.SchemaVersion(), 8);
  }
}

TEST_F(ServerTables, UserNamesIgnoreCaseButBookmarkUrlsDoNot) {
  StartServer();
  TEnumUser user;
  user.UserName = "Alice";
  user.FullName = "Alice A";
  ASSERT_TRUE(Server->RunInThread([&] { return Server->UpdateUser(user, "pw", {}, false) ? 1 : 0; }));
  // Each flag starts as the opposite of what is expected, so a lookup that never ran fails its
  // check.
  bool upper = false, otherServer = true, exact = false, otherCase = true;
  OnServer([&] {
    TEnumUser* found = nullptr;
    upper = Server->FindUser("ALICE", Server->Config->ServerId, found);
    Server->ReleaseUser(found);
    // The name alone would match when case is ignored, so the differing server id is what must
    // make this lookup fail: names are looked up together with the server they belong to.
    otherServer = Server->FindUser("alice", TGuid{1, 2, 3, {}}, found);
    Server->ReleaseUser(found);

    // The hold is a local of this work, so the table is held and let go on the server thread.
    TTableHold bm = Server->Table(TServerTable::Bookmarks, 3);
    bm->Append();
    bm->SetFieldValue("URL", "http://example.test/Path");
    bm->SetFieldValue("Blob", "");
    ASSERT_TRUE(Server->PostRecord(bm.Get()));
    exact = bm->Locate("URL", "http://example.test/Path", 0);
    // Differs from the stored URL only in the "p" of "path". The URL index has options 0 in
    // kGolden, whereas the Names index of the users has 8.
    otherCase = bm->Locate("URL", "http://example.test/path", 0);
  });
  EXPECT_TRUE(upper);
  EXPECT_FALSE(otherServer);
  EXPECT_TRUE(exact);
  EXPECT_FALSE(otherCase);
}

}  // namespace
