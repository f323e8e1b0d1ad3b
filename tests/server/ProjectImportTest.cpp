// Importing export files: the round trip through the server's own export,
// the users, version gates, rights, enciphered files, the import request's
// upload stream, and failures that leave nothing behind.
#include "ImportTestUtil.h"

#include "core/records/EnumProject.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "core/records/BriefcaseList.h"
#include "core/records/EnumUser.h"
#include "server/OBriefcaseJournal.h"
#include "server/OAsync.h"
#include "server/RecordBlobs.h"

using namespace servertest;

namespace {

TEST(ExportUserList, AddsEachUserOnceAndMapsUnknownIdsToZero) {
  TExportUsers users;
  // Without a server nothing can be looked up: the list is filled by hand.
  TMemoryStream s;
  WriteU32(s, 2);
  for (int32_t id : {7, 9}) {
    WriteI32(s, id);
    for (const char* text : {"name", "Full", "mail", "desc"}) WriteStr(s, std::string(text) + std::to_string(id));
    WriteF64(s, 1.5);
    WriteGuid(s, TGuid{1, 2, 3, {4}});
    WriteGuid(s, TGuid{5, 6, 7, {8}});
  }
  s.SetPosition(0);
  users.ReadFromStream(s, 120);
  ASSERT_EQ(users.Count(), 2);
  EXPECT_EQ(users.GetItem(1)->UserName, "name9");
  EXPECT_EQ(users.GetItem(0)->ProjectTime, 1.5);
  EXPECT_EQ(users.GetItem(2), nullptr);
  int32_t known = 9, unknown = 8, none = 0;
  uint16_t known16 = 7;
  EXPECT_TRUE(users.MapId(known));
  EXPECT_EQ(known, 0);  // no new id until resolved
  EXPECT_FALSE(users.MapId(unknown));
  EXPECT_EQ(unknown, 0);
  EXPECT_FALSE(users.MapId(none));
  EXPECT_TRUE(users.MapId16(known16));

  // The same entries written at every version: the GUIDs always, the time
  // only above 45; a reader of 57 or below reads no GUIDs.
  struct TCase {
    uint16_t Version;
    size_t Size;
  } cases[] = {{120, 4 + 2 * (4 + 4 * 2 + 4 * 5 + 8 + 32)}, {45, 4 + 2 * (4 + 4 * 2 + 4 * 5 + 32)}};
  for (const TCase& c : cases) {
    TMemoryStream out;
    users.SaveToStream(out, c.Version);
    EXPECT_EQ(static_cast<size_t>(out.Size()), c.Size) << c.Version;
  }
  TMemoryStream old;
  users.SaveToStream(old, 57);
  old.SetPosition(0);
  TExportUsers read;
  read.ReadFromStream(old, 57);
  EXPECT_EQ(read.GetItem(0)->ServerId, TGuid{});
}

TEST(ExportUserList, ACountBeyondTheDataIsRefusedBeforeReading) {
  TMemoryStream s;
  WriteU32(s, 0xFFFFFFFF);
  s.SetPosition(0);
  TExportUsers users;
  EXPECT_THROW(users.ReadFromStream(s, 120), std::exception);
  EXPECT_EQ(users.Count(), 0);
}

}  // namespace

TEST_F(ImportTest, AProjectComesBackWithEverySectionOnTheSameServer) {
  const TFilled ids = Fill();
  const std::string file = Export(efAllResources | efSnippets);
  {
    TMemoryStream in(file), body;
    in.SetPosition(kFileHeaderSize);
    ReadStr(in);
    if (ExpandStream(in, body)) WriteBodySeed("every_section", 3, body.TakeData());
  }
  int32_t usersBefore = Rows(TServerTable::Users, 0);
  int32_t blockedBefore = Rows(TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject);
  TDoErrorRec error;
  const int32_t id = Import(file, OlgaId, 1, 0, "", {}, &error);
  ASSERT_NE(id, 0) << error.Code << " " << error.Text;

  // Every user was found by name and server GUID: none created; blocked URLs
  // are the server's and were there already.
  EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore);
  EXPECT_EQ(Rows(TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject), blockedBefore);

  EXPECT_EQ(Rows(TServerTable::Bookmarks, id), 2);
  EXPECT_EQ(Rows(TServerTable::Nav, id), 1);
  EXPECT_EQ(Rows(TServerTable::Snippets, id), 1);
  EXPECT_EQ(Rows(TServerTable::Resources, id), 1);
  EXPECT_EQ(Rows(TServerTable::Tours, id), 1);
  EXPECT_EQ(Rows(TServerTable::Forums, id), 2);
  OnServer([&] {
    THeldProject project(*Server, id);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->ParentId, 1);
    EXPECT_NE(project->Flags & 0x08, 0);  // imported
    EXPECT_EQ(project->OwnerId, OlgaId);
    EXPECT_EQ(project->LimitsStatus.NavEntryCount, 1u);
    EXPECT_EQ(project->LimitsStatus.SnippetBytes, std::string("a clipped sentence").size());
    EXPECT_EQ(project->LimitsStatus.ResourceBytes, std::string("resource bytes").size());
    EXPECT_EQ(project->Categories.ItemOrDefault(0)->BookmarkCount, 2u);
    EXPECT_EQ(project->Categories.ItemOrDefault(1)->SnippetCount, 1u);
    TEnumFolder* top = nullptr;
    ASSERT_TRUE(Server->GetFolder(1, top));
    EXPECT_TRUE(top->Children.Contains(id));
    Server->ReleaseFolder(top);

    // The comment keeps its author; the resource file has a name of our
    // own making in the new project's folder, never the added name's path.
    TTableHold bookmarks = Server->Table(TServerTable::Bookmarks, id);
    bookmarks->SetIndexFieldNames("URL");
    TEnumBookmark b;
    ASSERT_TRUE(bookmarks->FindKey({std::string("http://a.example/")}) && Server->ReadBookmarkRow(bookmarks.Get(), b));
    ASSERT_EQ(b.Comments.size(), 1u);
    EXPECT_EQ(b.Comments[0].UserId, static_cast<uint32_t>(PeteId));
    bookmarks.Release();
    TTableHold resources = Server->Table(TServerTable::Resources, id);
    resources->SetIndexFieldNames("ResourceId");
    ASSERT_TRUE(resources->SetRecNo(1));
    TEnumResource r;
    ASSERT_TRUE(Server->ReadResourceRow(resources.Get(), r));
    EXPECT_EQ(r.FileName, "notes_txt.dat");
    EXPECT_EQ(ReadFile(Server->ResourceFilePath(id, r.FileName)), "resource bytes");
    EXPECT_EQ(AddedFileName(r), "../../etc/notes.txt");
    resources.Release();
    // The document list and the tour follow the new ids; the tour's site
    // whose bookmark did not exist is gone.
    ASSERT_EQ(project->ResourceList.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(project->ResourceList.data()), r.Id);
    TTableHold tours = Server->Table(TServerTable::Tours, id);
    tours->SetIndexFieldNames("TourId");
    ASSERT_TRUE(tours->SetRecNo(1));
    TEnumTour tour;
    ASSERT_TRUE(Server->ReadTourRow(tours.Get(), tour));
    ASSERT_EQ(tour.Sites.size(), 2u);
    EXPECT_EQ(tour.Sites[0]->ItemId, static_cast<uint32_t>(b.Id));
    EXPECT_EQ(tour.Sites[1]->ItemId, static_cast<uint32_t>(r.Id));
    tours.Release();
    // The reply hangs under its topic again.
    TTableHold forum = Server->Table(TServerTable::Forums, id);
    forum->SetIndexFieldNames("Id");
    TForumPost topic, reply;
    ASSERT_TRUE(forum->SetRecNo(1) && Server->ReadForumPostRow(forum.Get(), topic));
    ASSERT_TRUE(forum->SetRecNo(2) && Server->ReadForumPostRow(forum.Get(), reply));
    EXPECT_EQ(reply.ParentId, topic.Id);
    EXPECT_TRUE(topic.Replies.Contains(reply.Id));
    EXPECT_EQ(reply.AuthorId, PeteId);
  });
  (void)ids;
}

namespace {

// A body by hand: a project, one bookmark by users 501 and 777 (777 is not
// listed), a users section listing 501, "zed" of another server, twice,
// and, when `brokenForum`, a forum section that cannot be read.
std::string ForeignUserBody(bool brokenForum) {
  return BodyByUser("Foreign", "zed", TGuid{0xAAAA, 1, 2, {3}}, brokenForum);
}

}  // namespace

// Only administrators make accounts: an administrator's import creates the
// users the server lacks, known by name only; anyone else's import creates
// none and credits their work to the importing user.
TEST_F(ImportTest, UsersOfAnotherServerAreCreatedOnceAndUnlistedOnesMapToZero) {
  struct TCase {
    const char* Name;
    int32_t Importer;
    bool Creates;
  } cases[] = {{"an administrator's import", AdminId, true}, {"a plain user's import", OlgaId, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The body fuzzer's seed: version 120 (3), by its administrator (4).
    if (c.Creates) WriteBodySeed("foreign_user_by_administrator", 3 | 4, ForeignUserBody(false));
    const int32_t usersBefore = Rows(TServerTable::Users, 0);
    TDoErrorRec error;
    const int32_t id = Import(ContainerOf(120, ForeignUserBody(false)), c.Importer, 1, 0, "", {}, &error);
    ASSERT_NE(id, 0) << error.Text;
    EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore + (c.Creates ? 1 : 0));
    OnServer([&] {
      TEnumUser* zed = nullptr;
      ASSERT_EQ(Server->FindUser("zed", TGuid{0xAAAA, 1, 2, {3}}, zed), true);
      EXPECT_EQ(zed->Flags & ufDeleted, ufDeleted);  // known by name only
      EXPECT_TRUE(zed->Password.empty());
      const int32_t zedId = zed->Id;
      Server->ReleaseUser(zed);
      TTableHold t = Server->Table(TServerTable::Bookmarks, id);
      t->SetIndexFieldNames("BookmarkId");
      TEnumBookmark stored;
      ASSERT_TRUE(t->SetRecNo(1) && Server->ReadBookmarkRow(t.Get(), stored));
      // The plain user's import found the zed the administrator's made.
      EXPECT_EQ(stored.CreatorId, zedId);
      EXPECT_EQ(stored.ModifierId, 0);
      t.Release();
      std::string text;
      ASSERT_TRUE(Server->LoadUserProjectBlob(zedId, id, text));
      TUserProjectBlob state;
      ASSERT_TRUE(LoadRecordText(text, state));
      EXPECT_EQ(state.Timer1, 0.25);
    });
  }
}

TEST_F(ImportTest, APlainUsersImportCreditsUsersTheServerLacksToTheImporter) {
  const int32_t usersBefore = Rows(TServerTable::Users, 0);
  TDoErrorRec error;
  const int32_t id = Import(ContainerOf(120, ForeignUserBody(false)), OlgaId, 1, 0, "", {}, &error);
  ASSERT_NE(id, 0) << error.Text;
  EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore);
  OnServer([&] {
    TEnumUser* zed = nullptr;
    EXPECT_FALSE(Server->FindUser("zed", TGuid{0xAAAA, 1, 2, {3}}, zed));
    TTableHold t = Server->Table(TServerTable::Bookmarks, id);
    t->SetIndexFieldNames("BookmarkId");
    TEnumBookmark stored;
    ASSERT_TRUE(t->SetRecNo(1) && Server->ReadBookmarkRow(t.Get(), stored));
    EXPECT_EQ(stored.CreatorId, OlgaId);
    EXPECT_EQ(stored.ModifierId, 0) << "an unlisted user still maps to nobody";
    t.Release();
    // Zed's time on the project is not Olga's.
    std::string text;
    EXPECT_TRUE(!Server->LoadUserProjectBlob(OlgaId, id, text) || text.empty());
  });
}

TEST_F(ImportTest, OlderFormatVersionsCarryOnlyTheirSections) {
  // Bodies as writers of each version laid them out. Before 36 there is no
  // table: before 26 the project comes first, from 26 a users offset.
  TEnumProject project;
  project.Name = "Old";
  auto record = [](auto& rec, uint16_t tag) {
    TMemoryStream s;
    SaveBlock(s, 120, tag, [&rec](TStream& p, uint16_t v) { rec.WriteToStream(p, v); });
    return s.TakeData();
  };
  auto listOf = [](auto& list) {
    TMemoryStream s;
    list.SaveToStream(s);
    return s.TakeData();
  };
  TEnumBookmarks bookmarks;
  TEnumBookmark b;
  b.Id = 1;  // lists keep only records with an id
  b.Url = "http://old.example/";
  b.Status = 1;
  b.CreatorId = 501;
  bookmarks.AddCopy(b);
  TEnumURLs nav;
  TBannedUrls blocked;
  TEnumSnippets snippets;
  TEnumSnippet snippet;
  snippet.Id = 1;
  snippet.Content = "old snippet";
  snippets.AddCopy(snippet);
  TEnumTours tours;
  TEnumTour tour;
  tour.Id = 1;
  tour.Name = "t";
  tours.AddCopy(tour);
  TForumPosts posts;
  TForumPost post;
  post.Id = 1;
  post.Title = "p";
  posts.AddCopy(post);
  std::string noResources(4, '\0');

  struct TCase {
    uint16_t Version;
    int Snippets, Tours, Posts;
  } cases[] = {{24, 0, 0, 0}, {25, 1, 0, 0}, {61, 1, 0, 0}, {62, 1, 1, 0}, {114, 1, 1, 0}, {115, 1, 1, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    std::string bodyBytes;
    if (c.Version < 36) {
      bodyBytes = record(project, rtProject) + listOf(bookmarks) + listOf(nav) + listOf(blocked) +
                  (c.Version > 24 ? listOf(snippets) : "") + noResources;
    } else {
      TBodyBuilder body(project);
      body.PutList(esBookmarks, bookmarks);
      body.PutList(esSnippets, snippets);
      body.PutList(esTours, tours);
      body.PutList(esForumPosts, posts);
      bodyBytes = body.Bytes();
    }
    if (c.Version == 25) WriteBodySeed("version25", 0, bodyBytes);
    if (c.Version == 115) WriteBodySeed("version115", 2, bodyBytes);
    TDoErrorRec error;
    const int32_t id = Import(ContainerOf(c.Version, bodyBytes), OlgaId, 1, 0, "", {}, &error);
    ASSERT_NE(id, 0) << error.Text;
    EXPECT_EQ(Rows(TServerTable::Bookmarks, id), 1);
    EXPECT_EQ(Rows(TServerTable::Snippets, id), c.Snippets);
    EXPECT_EQ(Rows(TServerTable::Tours, id), c.Tours);
    EXPECT_EQ(Rows(TServerTable::Forums, id), c.Posts);
    // Without a users section every user reference becomes 0.
    OnServer([&] {
      TTableHold t = Server->Table(TServerTable::Bookmarks, id);
      t->SetIndexFieldNames("BookmarkId");
      TEnumBookmark stored;
      ASSERT_TRUE(t->SetRecNo(1) && Server->ReadBookmarkRow(t.Get(), stored));
      EXPECT_EQ(stored.CreatorId, 0);
    });
  }
}

TEST_F(ImportTest, EncipheredFilesNeedTheirPassword) {
  Fill();
  const std::string file = Export(efEncipher, "s3cret");
  struct TCase {
    const char* Password;
    uint16_t Code;
  } cases[] = {{"wrong", srverr::kImportBadPassword}, {"", srverr::kImportBadPassword}, {"s3cret", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Password);
    const std::string before = Dump(1);
    TDoErrorRec error;
    const int32_t id = Import(file, OlgaId, 1, 0, c.Password, {}, &error);
    if (c.Code == 0) {
      EXPECT_NE(id, 0) << error.Text;
      EXPECT_EQ(Rows(TServerTable::Bookmarks, id), 2);
    } else {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(error.Code, c.Code);
      EXPECT_EQ(error.Text.rfind(srverr::kImportFailedPrefix, 0), 0u) << error.Text;
      EXPECT_EQ(Dump(1), before);
    }
  }
}

TEST_F(ImportTest, AFailureHalfWayLeavesNothingBehind) {
  Fill();
  // Resources and their files go in before the tours: a tour section that
  // cannot be read fails the import after most of the project exists.
  std::string file = Export(efAllResources | efSnippets);
  TMemoryStream in(file);
  TFileHeader header;
  ASSERT_TRUE(CheckFileHeader(in, kExportSignature, kFileTypeExport, 48, header));
  TExportProjectInfo info;
  ASSERT_TRUE(LoadBlockFromStr(ReadStr(in), rtExportProjectInfo, [&](TStream& p, uint16_t v) { info.ReadFromStream(p, v); }));
  TMemoryStream body;
  ASSERT_TRUE(ExpandStream(in, body));
  std::string bytes = body.TakeData();
  TMemoryStream table(bytes);
  table.SetPosition(2 + 4 * esTours);
  const int32_t tours = ReadI32(table);
  bytes[static_cast<size_t>(tours) + 2] ^= 0x55;  // the tour list's envelope

  const int32_t usersBefore = Rows(TServerTable::Users, 0);
  const std::string before = Dump(1);
  const std::vector<std::string> filesBefore = FolderFiles(Server->DatabaseFolder());
  TDoErrorRec error;
  EXPECT_EQ(Import(ContainerOf(120, bytes, info), OlgaId, 1, 0, "", {}, &error), 0);
  EXPECT_NE(error.Code, 0);
  EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore);
  EXPECT_EQ(Dump(1), before);
  EXPECT_EQ(FolderFiles(Server->DatabaseFolder()), filesBefore);

  // The users a failed import created go again too (only an
  // administrator's import creates any).
  EXPECT_EQ(Import(ContainerOf(120, ForeignUserBody(true)), AdminId, 1, 0, "", {}, &error), 0);
  EXPECT_EQ(error.Code, srverr::kImportFileDamaged);
  EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore);
  EXPECT_EQ(Dump(1), before);
}

// A record whose own reader fails inside a sound list fails the import,
// named, instead of being left out of a project that then looks complete.
TEST_F(ImportTest, ADamagedRecordFailsTheImportNamingIt) {
  struct TCase {
    const char* Name;
    bool InSnippets;
    const char* Named;
  } cases[] = {{"bookmark", false, "bookmark record 2 of 3"}, {"snippet", true, "snippet record 2 of 3"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string body = DamagedRecordBody("Spoilt", c.InSnippets);
    if (!c.InSnippets) WriteBodySeed("damaged_bookmark", 3, body);
    const int32_t usersBefore = Rows(TServerTable::Users, 0);
    const std::string before = Dump(1);
    const std::vector<std::string> filesBefore = FolderFiles(Server->DatabaseFolder());
    TDoErrorRec error;
    EXPECT_EQ(Import(ContainerOf(120, body), OlgaId, 1, 0, "", {}, &error), 0);
    EXPECT_EQ(error.Code, srverr::kImportFileDamaged);
    EXPECT_NE(error.Text.find(c.Named), std::string::npos) << error.Text;
    EXPECT_EQ(error.Text.rfind(srverr::kImportFailedPrefix, 0), 0u) << error.Text;
    EXPECT_EQ(Rows(TServerTable::Users, 0), usersBefore);
    EXPECT_EQ(Dump(1), before);
    EXPECT_EQ(FolderFiles(Server->DatabaseFolder()), filesBefore);
  }
}

TEST_F(ImportTest, RightsFollowTheTargetFolder) {
  const int32_t group = 0x10000005;
  OnServer([&] {
    Server->StorePermissions({{group, kTemplateProject, pcBookmarks, prView},
                              {OlgaId, kTemplateProject, pcSnippets, prView | prAdd}});
  });
  const std::string file = Export(0);
  // An ordinary folder: the template's entries for the listed workgroups
  // and the importing user.
  const int32_t id = Import(file, OlgaId, 1, 0, "", {group});
  ASSERT_NE(id, 0);
  OnServer([&] {
    const TPermissions& p = *Server->Permissions;
    ASSERT_NE(p.Find(group, id, pcBookmarks), nullptr);
    EXPECT_EQ(p.Find(group, id, pcBookmarks)->Rights, prView);
    ASSERT_NE(p.Find(OlgaId, id, pcSnippets), nullptr);
    EXPECT_EQ(p.Find(OlgaId, id, pcSnippets)->Rights, prView | prAdd);
  });
  // A personal folder: the importer's owner rights, the project personal.
  int32_t personal = 0;
  OnServer([&] {
    personal = Server->CreateFolder(1, OlgaId, 0, "mine", fkPersonal);
    Server->StorePermissions({{OlgaId, personal, pcProjectAccess, prView | prAdd}});
  });
  const int32_t own = Import(file, OlgaId, personal, 0, "", {group});
  ASSERT_NE(own, 0);
  OnServer([&] {
    const TPermissions& p = *Server->Permissions;
    EXPECT_EQ(p.Find(group, own, pcBookmarks), nullptr);
    ASSERT_NE(p.Find(OlgaId, own, pcResources), nullptr);
    EXPECT_EQ(p.Find(OlgaId, own, pcResources)->Rights, 15);
    THeldProject project(*Server, own);
    EXPECT_NE(project->Flags & pfPersonal, 0);
  });
}

TEST_F(ImportTest, ResourceFilesOfTheSameNameGetNumericSuffixes) {
  TMemoryStream body;
  TExportOffsets offsets{};
  WriteExportSectionTable(body, offsets);
  offsets[esProject] = static_cast<int32_t>(body.Position());
  TEnumProject project;
  project.Name = "Files";
  SaveBlock(body, 120, rtProject, [&](TStream& p, uint16_t v) { project.WriteToStream(p, v); });
  offsets[esResources] = static_cast<int32_t>(body.Position());
  WriteU32(body, 3);
  for (const char* content : {"one", "two", ""}) {
    TEnumResource r;
    r.Id = 40;
    SetAddedFileName(r, "report.doc");
    SaveBlock(body, 120, rtResource, [&](TStream& p, uint16_t v) { r.WriteToStream(p, v); });
    WriteU32(body, static_cast<uint32_t>(std::strlen(content)));
    WriteBuffer(body, content, std::strlen(content));
  }
  body.SetPosition(0);
  WriteExportSectionTable(body, offsets);
  TDoErrorRec error;
  const int32_t id = Import(ContainerOf(120, body.TakeData()), OlgaId, 1, 0, "", {}, &error);
  ASSERT_NE(id, 0) << error.Text;
  std::string folder;
  OnServer([&] { folder = Server->ResourceFilePath(id, ""); });
  // An empty resource gets no file.
  EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{"report_doc.dat", "report_doc1.dat"}));
  EXPECT_EQ(ReadFile(folder + "report_doc1.dat"), "two");
  EXPECT_EQ(Rows(TServerTable::Resources, id), 3);
}

TEST_F(ImportTest, TheRequestUploadsInAcknowledgedChunksAndEndsWithTheNewId) {
  Fill();
  const std::string file = Export(efEncipher, "pw1");
  struct TCase {
    TRecordedSession* Session;
    std::shared_ptr<TMessageLog>* Log;
    const char* Password;
    int32_t Refusal;   // in 0x0B13 at the request, where the client's job waits
    uint16_t Failure;  // in 0x8113 after the upload
  } cases[] = {
      {Pete, &PeteLog, "pw1", srverr::kProjectAddRefused, 0},
      {Olga, &OlgaLog, "bad", 0, srverr::kImportBadPassword},
      {Olga, &OlgaLog, "pw1", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Password);
    TMessageLog& log = **c.Log;
    log.Clear();
    OnServer([&] { c.Session->ImportProject(9, 1, "", c.Password, "Renamed", "", 0, "", ""); });
    if (c.Refusal != 0) {
      const auto refused = log.WithCode(scFailed | chImportJob);
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].Value, 9);
      TDoErrorRec rec;
      ASSERT_TRUE(StrToErrorRec(refused[0].Text, rec));
      EXPECT_EQ(rec.Code, c.Refusal);
      EXPECT_TRUE(Errors(log).empty()) << "said once, where it is waited for";
      EXPECT_TRUE(log.WithCode(0x8013).empty());
      continue;
    }
    ASSERT_EQ(log.WithCode(0x8013).size(), 1u);
    EXPECT_EQ(log.WithCode(0x8013)[0].Value, 9);
    for (size_t at = 0; at < file.size(); at += 4096)
      OnServer([&] { c.Session->AsyncData(9, file.substr(at, 4096)); });
    // The ready message shares its code with the acknowledgements.
    EXPECT_EQ(log.WithCode(scUploadAck | chImportJob).size(), 1 + (file.size() + 4095) / 4096);
    OnServer([&] { c.Session->AsyncData(9, ""); });
    auto done = log.WithCode(scUploadProcessed | chImportJob);
    ASSERT_EQ(done.size(), 1u);
    TMemoryStream idText(done[0].Text);
    const int32_t id = ReadI32(idText);
    auto failed = log.WithCode(0x8100 | chImportJob);
    if (c.Failure != 0) {
      EXPECT_EQ(id, 0);
      ASSERT_EQ(failed.size(), 1u);
      TDoErrorRec rec;
      ASSERT_TRUE(StrToErrorRec(failed[0].Text, rec));
      EXPECT_EQ(rec.Code, c.Failure);
    } else {
      EXPECT_TRUE(failed.empty());
      ASSERT_NE(id, 0);
      OnServer([&] {
        THeldProject project(*Server, id);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->Name, "Renamed");
      });
    }
    OnServer([&] {
      TAsyncEnum* answered = c.Session->FindAsync(9);
      ASSERT_NE(answered, nullptr);
      EXPECT_FALSE(answered->TransferOpen()) << "an answered import holds no transfer place";
    });
    OnServer([&] { c.Session->AsyncStep(9, 0); });  // the client frees the stream
  }
}

TEST_F(ImportTest, BriefcaseImportsFillTheUsersBriefcaseAndANewerFileRefillsTheCopy) {
  ASSERT_TRUE(Server->Journal);
  AddLink(P, "http://a.example/", 1);
  const std::string file = Export(0);
  TDoErrorRec error;
  const int32_t first = Import(file, OlgaId, 0, ifBriefcase, "", {}, &error);
  ASSERT_NE(first, 0) << error.Text;
  TGuid home;
  OnServer([&] {
    home = Server->Config->ServerId;
    TEnumUser* olga = nullptr;
    ASSERT_TRUE(Server->GetUser(OlgaId, olga));
    const int32_t briefcase = olga->BriefcaseFolderId;
    Server->ReleaseUser(olga);
    THeldProject project(*Server, first);
    TEnumFolder *serverFolder = nullptr, *briefcaseFolder = nullptr;
    ASSERT_TRUE(Server->GetFolder(project->ParentId, serverFolder));
    EXPECT_EQ(serverFolder->Kind, fkFolder);
    EXPECT_EQ(serverFolder->ParentId, briefcase);
    ASSERT_TRUE(Server->GetFolder(briefcase, briefcaseFolder));
    EXPECT_EQ(briefcaseFolder->Kind, fkBriefcase);
    Server->ReleaseFolder(serverFolder);
    Server->ReleaseFolder(briefcaseFolder);
    int index = -1;
    TBriefcaseItem* copy = Server->Journal->FindProjectCopy(OlgaId, home, index, P);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Id, first);
    ASSERT_NE(Server->Permissions->Find(OlgaId, first, pcBookmarks), nullptr);
    EXPECT_EQ(Server->Permissions->Find(OlgaId, first, pcBookmarks)->Rights, 15);
  });

  // While a session has the copy open the same project cannot come in again.
  StartVisit(Pete, first);
  const std::string before = Dump();
  EXPECT_EQ(Import(file, OlgaId, 0, ifBriefcase, "", {}, &error), 0);
  EXPECT_EQ(error.Code, srverr::kImportBriefcaseInUse);
  EXPECT_EQ(Dump(), before);
  OnServer([&] {
    Server->ReleaseProject(Pete->Project);
    Pete->Project = nullptr;
  });

  // Then a newer file replaces the copy: one copy, the new content, in the
  // same server folder.
  AddLink(P, "http://b.example/", 1);
  const int32_t second = Import(Export(0), OlgaId, 0, ifBriefcase, "", {}, &error);
  ASSERT_NE(second, 0) << error.Text;
  EXPECT_EQ(Rows(TServerTable::Bookmarks, second), 2);
  OnServer([&] {
    int index = -1;
    TBriefcaseItem* copy = Server->Journal->FindProjectCopy(OlgaId, home, index, P);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Id, second);
    TEnumProject* gone = nullptr;
    EXPECT_FALSE(Server->GetProject(first, gone));
  });
}

TEST_F(ImportTest, TheServersImporterFilesAWelcomeFileWithoutAnImportingUser) {
  // What the first run does with a "welcome.kwx" beside the program.
  AddLink(P, "http://welcome.example/", 1);
  const std::string path = SaveFile(Export(0));
  ASSERT_TRUE(Server->Importer);
  int32_t id = 0;
  OnServer([&] { EXPECT_TRUE(Server->Importer->ImportProject(1, path, id)) << LastErr().Text; });
  ASSERT_NE(id, 0);
  EXPECT_EQ(Rows(TServerTable::Bookmarks, id), 1);
  OnServer([&] {
    THeldProject project(*Server, id);
    EXPECT_EQ(project->ParentId, 1);
    // Nobody imported it: no owner, and no rights until the caller grants them.
    EXPECT_EQ(project->OwnerId, 0);
    EXPECT_FALSE(Server->Permissions->HasEntry(OlgaId, id));
  });
  // A file that is not there is refused with its name.
  OnServer([&] {
    int32_t none = 0;
    EXPECT_FALSE(Server->Importer->ImportProject(1, path + ".missing", none));
    EXPECT_EQ(LastErr().Code, srverr::kImportOpenFailed);
    EXPECT_EQ(none, 0);
  });
}

TEST_F(ImportTest, TheRequestGivesTemplateRightsOnlyToTheCallersOwnWorkgroups) {
  const std::string file = Export(0);
  int32_t mine = 0, other = 0;
  OnServer([&] {
    std::vector<TGroupRec> groups{{0, "Mine", 0, ""}, {0, "Other", 0, ""}};
    Server->StoreGroups(groups);
    mine = groups[0].Id;
    other = groups[1].Id;
    TPermUserGroupRec membership;
    membership.UserId = OlgaId;
    membership.AddGroup(mine);
    Server->StoreMemberships({membership});
    Server->StorePermissions({{mine, kTemplateProject, pcBookmarks, prView},
                              {other, kTemplateProject, pcBookmarks, prView},
                              {kEveryone, kTemplateProject, pcBookmarks, prView}});
  });
  ASSERT_NE(mine, 0);
  std::string groups;
  for (int32_t id : {mine, other, kEveryone}) groups.append(reinterpret_cast<const char*>(&id), 4);
  OlgaLog->Clear();
  OnServer([&] { Olga->ImportProject(5, 1, groups, "", "", "", 0, "", ""); });
  for (size_t at = 0; at < file.size(); at += 4096) OnServer([&] { Olga->AsyncData(5, file.substr(at, 4096)); });
  OnServer([&] { Olga->AsyncData(5, ""); });
  auto done = OlgaLog->WithCode(scUploadProcessed | chImportJob);
  ASSERT_EQ(done.size(), 1u);
  TMemoryStream idText(done[0].Text);
  const int32_t id = ReadI32(idText);
  ASSERT_NE(id, 0);
  OnServer([&] {
    EXPECT_NE(Server->Permissions->Find(mine, id, pcBookmarks), nullptr);
    EXPECT_EQ(Server->Permissions->Find(other, id, pcBookmarks), nullptr);
    EXPECT_EQ(Server->Permissions->Find(kEveryone, id, pcBookmarks), nullptr);
  });
}

TEST_F(ImportTest, TheFilesOwnCategoryOneMovesToANewIdWithItsItems) {
  TEnumProject project;
  project.Name = "Sorted";
  project.Categories.AddWithId("Reading", 1);
  project.Categories.AddWithId("Elsewhere", 0);
  TBodyBuilder body(project);
  TEnumBookmarks list;
  TEnumBookmark b;
  b.Id = 8;
  b.Url = "http://read.example/";
  b.Status = 1;
  b.CategoryId = 1;
  list.AddCopy(b);
  body.PutList(esBookmarks, list);
  TDoErrorRec error;
  const int32_t id = Import(ContainerOf(120, body.Bytes()), OlgaId, 1, 0, "", {}, &error);
  ASSERT_NE(id, 0) << error.Text;
  OnServer([&] {
    THeldProject imported(*Server, id);
    EXPECT_EQ(imported->Categories.ItemOrDefault(1)->Name, TProjectCategories::kUnknownName);
    EXPECT_EQ(imported->Categories.ItemOrDefault(0)->Name, TProjectCategories::kUnbookmarkedName);
    TProjectCategoryRec* reading = imported->Categories.FindByName("Reading");
    ASSERT_NE(reading, nullptr);
    EXPECT_GT(reading->Id, 1);
    EXPECT_EQ(reading->BookmarkCount, 1u);
    TTableHold t = Server->Table(TServerTable::Bookmarks, id);
    t->SetIndexFieldNames("BookmarkId");
    TEnumBookmark stored;
    ASSERT_TRUE(t->SetRecNo(1) && Server->ReadBookmarkRow(t.Get(), stored));
    EXPECT_EQ(stored.CategoryId, reading->Id);
  });
}

TEST_F(ImportTest, ImportedEntriesAreLinkedToTheirBookmarkAndCountedPerUser) {
  // A rated visible bookmark and a rated one marked deleted-pending (0x40),
  // visited by Olga and Pete; one page of the history has no bookmark.
  OnServer([&] {
    struct TLink {
      const char* Url;
      uint8_t Status;
      uint8_t Rating;
      int32_t User;
    } links[] = {{"http://rated.example/", 0x01, 4, OlgaId}, {"http://hidden.example/", 0x41, 5, PeteId}};
    for (const TLink& link : links) {
      TEnumBookmark b;
      b.Url = link.Url;
      b.Status = link.Status;
      b.Rating = link.Rating;
      b.RatingUnknown = 0;
      b.CreatorId = b.ModifierId = b.BookmarkedBy = link.User;
      b.LastModified = b.CreatedTime = 45000;
      ASSERT_TRUE(Server->SaveBookmark(P, b, false));
    }
    TTableHold t = Server->Table(TServerTable::Nav, P);
    struct TVisit {
      const char* Url;
      int32_t User;
    } visits[] = {{"http://rated.example/", OlgaId},  {"http://rated.example/", OlgaId},
                  {"http://rated.example/", PeteId},  {"http://hidden.example/", PeteId},
                  {"http://plain.example/", OlgaId}};
    for (const TVisit& visit : visits) {
      TEnumUrl entry;
      entry.Url = visit.Url;
      entry.UserId = static_cast<uint16_t>(visit.User);
      entry.SessionNo = 3;
      entry.Seconds = 10;
      entry.Time = 45000;
      ASSERT_TRUE(Server->AppendNavEntry(t.Get(), entry));
    }
  });
  TDoErrorRec error;
  const int32_t id = Import(Export(0), OlgaId, 1, 0, "", {}, &error);
  ASSERT_NE(id, 0) << error.Code << " " << error.Text;

  OnServer([&] {
    // Read back from the tables, not from what the import still caches.
    Server->PurgeProjectUserStats(0);
    Server->PurgeProjectStats(0);
    struct TExpected {
      int32_t User;
      int32_t Entries, Rated, RatingSum, Bookmarks;
    } expected[] = {
        // Olga's two visits of the rated page carry its rating; her plain
        // page carries none; her bookmark counts.
        {OlgaId, 3, 2, 8, 1},
        // Pete's visit of the deleted-pending bookmark carries no rating, and
        // that bookmark is not counted.
        {PeteId, 2, 1, 4, 0},
    };
    for (const TExpected& e : expected) {
      TUserProjectStats* u = nullptr;
      EXPECT_TRUE(Server->GetProjectUserStats(e.User, id, u)) << e.User;
      EXPECT_EQ(u->EntryCount, e.Entries) << e.User;
      EXPECT_EQ(u->RatedCount, e.Rated) << e.User;
      EXPECT_EQ(u->RatingSum, e.RatingSum) << e.User;
      EXPECT_EQ(u->BookmarkCount, e.Bookmarks) << e.User;
      EXPECT_EQ(u->Sessions.size(), 1u) << e.User;
      Server->ReleaseProjectUserStats(u);
    }
    TProjectStats* p = nullptr;
    Server->GetProjectStats(id, p);
    EXPECT_EQ(p->BookmarkCount, 1);
    EXPECT_EQ(p->RatedCount, 3);
    EXPECT_TRUE(p->Contributors.Contains(OlgaId));
    Server->ReleaseProjectStats(p);
    THeldProject project(*Server, id);
    EXPECT_EQ(project->LimitsStatus.NavEntryCount, 5u);
  });
}

// A file protected by its exporter's login comes in only with that account's
// name and its password here; the password goes to a worker, and every
// refusal leaves the database as it was.
TEST_F(ImportTest, AProtectedFileNeedsItsExportersNameAndPassword) {
  Fill();
  const std::string file = Export(efLoginInDescription);
  {
    TMemoryStream in(file);
    TExportHead head;
    ASSERT_TRUE(ReadExportHead(in, TExportKind::Export, head));
    EXPECT_EQ(head.Info.ExportFlags & edLogin, edLogin);
    EXPECT_EQ(head.Info.ImportUserName, "olga");
    EXPECT_TRUE(head.Info.ImportPassword.empty()) << "no file carries a password";
  }
  struct TCase {
    const char* Name;
    const char* Password;
    uint16_t Failure;
  } cases[] = {
      {"", "", srverr::kImportProtected},
      {"pete", "pw", srverr::kImportProtected},
      {"olga", "wrong", srverr::kImportProtected},
      {"Olga", "pw", srverr::kImportProtected},  // the name as the file has it
      {"olga", "pw", 0},
  };
  uint32_t handle = 40;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "/" + c.Password);
    const std::string before = Dump(1);
    OlgaLog->Clear();
    ++handle;
    OnServer([&] {
      Olga->ImportProject(handle, 1, "", "", "Guarded", "", 0, c.Name, c.Password);
      Olga->AsyncData(handle, file);
      Olga->AsyncData(handle, "");
    });
    const uint32_t doneCode = scUploadProcessed | chImportJob;
    ASSERT_TRUE(WaitFor([&] {
      for (const TMessage& m : OlgaLog->All())
        if (m.Code == static_cast<int32_t>(doneCode) && m.Value == static_cast<int32_t>(handle)) return true;
      return false;
    }, 30000));
    int32_t id = 0;
    uint16_t failure = 0;
    for (const TMessage& m : OlgaLog->All()) {
      if (m.Value != static_cast<int32_t>(handle)) continue;
      if (m.Code == static_cast<int32_t>(doneCode) && m.Text.size() == 4) std::memcpy(&id, m.Text.data(), 4);
      TDoErrorRec rec;
      if (m.Code == (0x8100 | chImportJob) && StrToErrorRec(m.Text, rec)) failure = rec.Code;
    }
    OnServer([&] { Olga->AsyncStep(handle, 0); });
    EXPECT_EQ(failure, c.Failure);
    if (c.Failure != 0) {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(Dump(1), before);
    } else {
      ASSERT_NE(id, 0);
      EXPECT_EQ(Rows(TServerTable::Bookmarks, id), 2);
    }
  }
  // Without the name nothing is compared, with or without a session.
  TDoErrorRec error;
  EXPECT_EQ(Import(file, OlgaId, 1, 0, "", {}, &error), 0);
  EXPECT_EQ(error.Code, srverr::kImportProtected);

  // With CV_WRITE_IMPORT_SEEDS set, seeds of the container fuzzer: this
  // file (0x02), and change files with 0x04 and 0x04 + 0x10, one enciphered.
  if (std::getenv("CV_WRITE_IMPORT_SEEDS")) {
    const std::string folder = std::string(CV_TESTS_SOURCE_DIR) + "/../fuzz/corpus/export_container/";
    std::ofstream(folder + "seed-login-02", std::ios::binary) << file;
    struct TSeed {
      const char* Name;
      uint32_t Flags;
    } seeds[] = {{"seed-journal-04", edJournal},
                 {"seed-journal-14", edJournal | edJournalMark},
                 {"seed-journal-15-abc", edJournal | edJournalMark | edEnciphered}};
    for (const TSeed& seed : seeds) {
      TExportProjectInfo info;
      info.Title = "seed";
      info.ExportFlags = seed.Flags;
      info.ImportUserName = "ann";
      TMemoryStream body(std::string(64, 'j')), out;
      ASSERT_TRUE(WriteExportContainer(out, 46000, info, body, kDefaultExportKeyText, "abc"));
      std::ofstream(folder + seed.Name, std::ios::binary) << out.TakeData();
    }
  }
}
