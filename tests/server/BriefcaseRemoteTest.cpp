// The briefcase round trip between two server programs on their own data
// folders: a project exported from A goes into a user's briefcase on B, the
// copy is changed on B (a snippet, a bookmark with comments, a tour with a
// site, an uploaded resource), its journal is exported from B and imported
// on A, where the changes appear under the ids A gave them; the same file
// again is refused with 2405.
#include <fmt/format.h>

#include "RemoteTestUtil.h"
#include "platform/Registry.h"
#include "core/FileHeader.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClientIntf.h"
#include "server/OAsync.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

// Writes only the tour's header block. Sites travel in a block of their own, as NewSiteText makes
// it.
std::string TourHeaderText(const TEnumTour& tour) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, out);
  return out;
}

// One new site (id 0) showing a bookmark.
std::string NewSiteText(int32_t bookmarkId, const std::string& url) {
  // The tour is just a container here, because WriteSites works on a whole tour. Its header is not
  // written.
  TEnumTour holder;
  auto site = std::make_unique<TEnumTourSite>();
  site->ItemKind = 1;
  site->ItemId = static_cast<uint32_t>(bookmarkId);
  site->Url = url;
  holder.Sites.push_back(std::move(site));
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::SitesTag, [&](TStream& s, uint16_t v) { holder.WriteSites(s, v); }, out);
  return out;
}

// Each database is prepared by an in-process server that has stopped before the server program
// opens the same folder. After that everything goes through client processes: Export pulls a file
// out of one server chunk by chunk, and Import pushes it into the other and reports the resulting
// project or the error code.
class BriefcaseRemote : public ServerTest {
 protected:
  // "admin" (password "secret", an administrator); with `project`, also a
  // project of his. Stored by an in-process server, which then stops.
  int32_t PrepareDatabase(bool project) {
    // Works on whatever folder Home names at the time, so the caller sets Home first. The result
    // is 0 when no project was asked for.
    StartServer();
    int32_t id = 0;
    OnServer([&] {
      TEnumUser user;
      user.UserName = "admin";
      user.FullName = "Admin of " + Home;
      ASSERT_TRUE(Server->UpdateUser(user, "secret", IdText(kAdministrationGroup), false)) << LastErr().Text;
      if (!project) return;
      id = Server->CreateFolder(1, user.Id, 0, "Travelling", fkProject);
      Server->GrantOwnerRights(user.Id, id);
      Server->FlushAllTables();
    });
    StopServer();
    return id;
  }
  std::unique_ptr<TClientProcess> Logon(const std::string& folder, const std::string& address) {
    // Each client gets its own folder below the current Home. In the test that is B's folder for
    // both clients, hence their different names.
    auto client = std::make_unique<TClientProcess>(JoinPath(Home, folder));
    EXPECT_TRUE(client->Start(address));
    // The logon is sent only after this message has arrived. The checks here do not abort, so the
    // caller gets a client even when the logon failed.
    EXPECT_TRUE(client->WaitCode(0x8108)) << client->Transcript();
    client->Send("Logon admin secret \"\"");
    std::optional<TClientMsg> answer = client->WaitChannel(chLogon);
    EXPECT_TRUE(answer && answer->Code == 0x8008) << client->Transcript();
    return client;
  }
  // The export file, as the client receives it.
  std::string Export(TClientProcess& client, int32_t project, int flags) {
    client.Send(fmt::format("ExportProject 7 {} 0 {} \"\" \"\" \"\" \"\"", project, flags));
    std::optional<TClientMsg> size = client.WaitCode(scDownloadSize | chExportJob);
    EXPECT_TRUE(size) << client.Transcript();
    if (!size) return {};
    std::string file;
    while (true) {
      std::optional<TClientMsg> m =
          client.WaitMsg([](const TClientMsg& c) { return (c.Code & 0xFFFF) == (scChunk | chExportJob); });
      EXPECT_TRUE(m) << client.Transcript();
      if (!m) return {};
      file += m->Text;
      if (!(m->Code & mcMoreChunks)) break;
      // The server waits for this step before it sends the next chunk. The step with 0 after the
      // loop closes the job.
      client.Send("AsyncStep 7 1");
    }
    client.Send("AsyncStep 7 0");
    return file;
  }
  // The new id (0 with the refusal's code in `error`).
  int32_t Import(TClientProcess& client, const std::string& file, int flags, uint16_t& error) {
    // A result of 0 with error still 0 means that an awaited message never came, as opposed to a
    // refusal, which sets a code.
    error = 0;
    // A fresh number for each import keeps the replies of a second import apart from those of the
    // first.
    const uint32_t request = ++fRequest;
    client.Send(fmt::format("ImportProject {} 1 \"\" \"\" \"From A\" \"\" {} \"\" \"\"", request, flags));
    if (!client.WaitCode(0x8013)) return 0;
    // Sends pieces of at most 4096 bytes and waits for each to be acknowledged. A file of 10000
    // bytes goes as 4096, 4096 and 1808.
    for (size_t at = 0; at < file.size(); at += 4096) {
      client.Send(fmt::format("AsyncData {} ", request) + Hex(file.substr(at, 4096)));
      if (!client.WaitCode(scUploadAck | chImportJob)) return 0;
    }
    // An empty piece marks the end of the upload; only then does the outcome arrive.
    client.Send(fmt::format("AsyncData {} \"\"", request));
    // Waits for success and for the forms of failure alike, so that a refused import returns at
    // once with its code and does not wait for a success that will not come.
    std::optional<TClientMsg> done = client.WaitMsg([](const TClientMsg& m) {
      return m.Code == (scUploadProcessed | chImportJob) || m.Code == chError || m.Code == (0x8100 | chImportJob) ||
             (m.Code & 0xFFFF) == (scFailed | chImportJob);
    });
    if (!done) return 0;
    if (done->Code != (scUploadProcessed | chImportJob)) {
      TDoErrorRec rec;
      // On the error channel the code is the message's value. Other failures carry an error record
      // in their text, and 1 stands for a record that cannot be read.
      error = done->Code == chError ? static_cast<uint16_t>(done->Value)
                                    : (StrToErrorRec(done->Text, rec) ? rec.Code : 1);
      return 0;
    }
    // On success the text begins with the project's id as a 32-bit integer.
    TMemoryStream idText(done->Text);
    return ReadI32(idText);
  }
  // Counted up before use, so the first import is request 9, clear of the 7 used by Export and the
  // 5 used for the resource upload.
  uint32_t fRequest = 8;
};

TEST_F(BriefcaseRemote, ChangesMadeInABriefcaseOnBReachTheProjectOnAOnceUnderAsIds) {
  // Kept because Home is about to be switched to B's folder, while A's is needed again for the
  // final look at the database.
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
  const std::string exported = Export(*clientA, project, 0);
  ASSERT_FALSE(exported.empty());
  auto clientB = Logon("clientB", addressB);
  uint16_t error = 0;
  const int32_t copy = Import(*clientB, exported, 0x01, error);
  ASSERT_NE(copy, 0) << error << clientB->Transcript();

  TEnumSnippet snippet;
  snippet.Content = "written on B";
  clientB->Send(fmt::format("OpenProject {} 1", copy));
  clientB->Send(fmt::format("OpenProject {} 2", copy));
  clientB->Send(fmt::format("SnippetUpdate {} {} \"\"", copy, Hex(RecordText(snippet))));
  // The copy's tables start empty: its first bookmark and tour are number 1.
  TEnumBookmark bookmark;
  bookmark.Url = "https://b.example/";
  bookmark.Description = "found on B";
  clientB->Send(fmt::format("BookmarkAdd {} {}", copy, Hex(RecordText(bookmark))));
  TBookmarkCommentRec comment;
  comment.Text = "noted on B";
  comment.Flags = bcfNew;
  clientB->Send(fmt::format("BookmarkUpdate {} 1 \"\" {} 1", copy, Hex(RecordText(comment))));
  // The comment just added is number 1 of its bookmark. Adding and then revising it puts two
  // dependent requests in the journal, and A must end up with a single comment that has the
  // revised text.
  comment.Id = 1;
  comment.Text = "revised on B";
  comment.Flags = bcfChanged;
  clientB->Send(fmt::format("BookmarkUpdate {} 1 \"\" {} 1", copy, Hex(RecordText(comment))));
  TEnumTour tour;
  tour.Name = "B tour";
  clientB->Send(fmt::format("ToursUpdate {} {} \"\"", copy, Hex(TourHeaderText(tour))));
  // Both numbers are B's own: tour 1, showing bookmark 1. On A these numbers will belong to other
  // objects, so the replay has to translate the tour addressed and also the bookmark inside the
  // site's record.
  clientB->Send(fmt::format("ToursUpdateSite {} 1 {} \"\"", copy, Hex(NewSiteText(1, bookmark.Url))));
  const std::string content = "a map drawn on B";
  TEnumResource upload;
  upload.Description = "map from B";
  upload.FileName = "map.txt";
  // The size is announced with the request, ahead of the content.
  upload.Size = static_cast<int32_t>(content.size());
  clientB->Send(fmt::format("ResourcePut 5 {} {} \"\" 0", copy, Hex(RecordText(upload))));
  // The content may follow only after this answer. The empty piece then ends the upload, and the
  // wait after it makes sure the resource is complete before the journal is exported.
  ASSERT_TRUE(clientB->WaitCode(0x8010)) << clientB->Transcript();
  clientB->Send(fmt::format("AsyncData 5 {}", Hex(content)));
  clientB->Send("AsyncData 5 \"\"");
  ASSERT_TRUE(clientB->WaitCode(0x0F10)) << clientB->Transcript();
  // Requests of one connection are served in order: the export follows the change.
  const std::string journal = Export(*clientB, copy, 0x20);
  ASSERT_FALSE(journal.empty()) << clientB->Transcript();
  clientB->Quit();

  // A has a bookmark and a tour of its own by now, so B's new objects get
  // other ids here: the later requests must follow them.
  clientA->Send(fmt::format("OpenProject {} 1", project));
  clientA->Send(fmt::format("OpenProject {} 2", project));
  TEnumBookmark own;
  own.Url = "https://a.example/";
  clientA->Send(fmt::format("BookmarkAdd {} {}", project, Hex(RecordText(own))));
  TEnumTour ownTour;
  ownTour.Name = "A tour";
  clientA->Send(fmt::format("ToursUpdate {} {} \"\"", project, Hex(TourHeaderText(ownTour))));
  // A journal import answers with the id of the project it was replayed into, so this must be the
  // original project and not a new one.
  const int32_t home = Import(*clientA, journal, 0x02, error);
  EXPECT_EQ(home, project) << error << clientA->Transcript();
  EXPECT_EQ(Import(*clientA, journal, 0x02, error), 0);
  EXPECT_EQ(error, srverr::kJournalAlreadyImported) << clientA->Transcript();
  clientA->Quit();
  // Both programs have to be down before the in-process server below opens A's data.
  ASSERT_TRUE(serverB.Stop());
  ASSERT_TRUE(serverA.Stop());

  // A's database, read by an in-process server on A's data folder.
  Home = homeA;
  setenv("CORVALLUMEN_HOME", homeA.c_str(), 1);
  RegistrySetFolder("");
  StartServer();
  int found = 0;
  OnServer([&] {
    // The number A gave the snippet is not known here, so the low ids are searched. Exactly one
    // hit shows that the change arrived and that the refused second import did not add it again.
    for (int32_t id = 1; id < 10; ++id) {
      TEnumSnippet stored;
      if (Server->FindSnippet(project, id, stored) && stored.Content == "written on B") ++found;
    }
  });
  EXPECT_EQ(found, 1);
  OnServer([&] {
    // Remembers A's number for B's bookmark, for the check of the tour's site below. It must still
    // be 0 when that bookmark is met, which catches a duplicate.
    int32_t fromB = 0;
    for (int32_t id = 1; id < 10; ++id) {
      TEnumBookmark stored;
      if (!Server->GetBookmark(project, id, stored)) continue;
      if (stored.Url == "https://a.example/") {
        // Comments here would mean that B's requests for bookmark 1 had been replayed on A's own
        // number 1.
        EXPECT_TRUE(stored.Comments.empty()) << "A's own bookmark " << id;
      } else if (stored.Url == "https://b.example/") {
        EXPECT_EQ(fromB, 0);
        fromB = id;
        ASSERT_EQ(stored.Comments.size(), 1u);
        EXPECT_EQ(stored.Comments[0].Text, "revised on B");
      }
    }
    ASSERT_GT(fromB, 1) << "A's own bookmark came first";
    int tours = 0;
    for (int32_t id = 1; id < 10; ++id) {
      TEnumTour stored;
      if (!Server->FindTour(project, id, stored)) continue;
      ++tours;
      if (stored.Name == "A tour") {
        // B's site was addressed to tour 1, which on A is this tour. It must have gone to B's tour
        // under its new number.
        EXPECT_TRUE(stored.Sites.empty());
      } else {
        EXPECT_EQ(stored.Name, "B tour");
        EXPECT_GT(id, 1);
        ASSERT_EQ(stored.Sites.size(), 1u);
        EXPECT_EQ(stored.Sites[0]->Url, "https://b.example/");
        // The reference inside the site was rewritten too: it names A's number for the bookmark,
        // not the 1 that B sent.
        EXPECT_EQ(stored.Sites[0]->ItemId, static_cast<uint32_t>(fromB));
      }
    }
    EXPECT_EQ(tours, 2);
    int resources = 0;
    for (int32_t id = 1; id < 10; ++id) {
      TEnumResource stored;
      if (!Server->FindResource(project, id, stored)) continue;
      ++resources;
      // Only the beginning is compared, so text following the description is accepted.
      EXPECT_EQ(stored.Description.rfind("map from B", 0), 0u) << stored.Description;
      TFileStream file(Server->ResourceFilePath(project, stored.FileName), TFileStream::OpenRead);
      ASSERT_TRUE(file.IsOpen());
      // The stored file has a header in front of the content. The 16 bytes uploaded make a file of
      // kFileHeaderSize + 16, and reading has to start after the header.
      ASSERT_EQ(file.Size(), static_cast<int64_t>(kFileHeaderSize + content.size()));
      std::string bytes(content.size(), '\0');
      file.SetPosition(kFileHeaderSize);
      ReadBuffer(file, bytes.data(), bytes.size());
      EXPECT_EQ(bytes, content);
    }
    EXPECT_EQ(resources, 1);
  });
}

}  // namespace
