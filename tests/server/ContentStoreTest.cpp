// The content writers, finders and resource files of a project: each of
// the five kinds is written new and again, with its journal kind and its
// broadcast; a failed post leaves no trace; stored file names cannot lead
// out of the project's resource folder.
#include <fstream>

#include "ContentTestUtil.h"
#include "server/ServerErrors.h"

using namespace servertest;

namespace {

std::string TourHeader(const TEnumTour& tour) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, out);
  return out;
}

// One kind of content: store a record with this id (0: new) and text, and
// read the text back by id.
struct TWriterCase {
  const char* Name;
  TServerTable Table;
  int32_t Key;
  int JournalKind;
  // Stores; `id` becomes the record's id, `broadcast` the record as it must
  // be broadcast. Runs on the server thread.
  std::function<bool(TBrowserServer&, int32_t project, int32_t& id, const std::string& text, std::string& broadcast)>
      Save;
  std::function<bool(TBrowserServer&, int32_t project, int32_t id, std::string& text)> Find;
};

const std::vector<TWriterCase>& WriterCases() {
  static const std::vector<TWriterCase> cases = {
      {"resource", TServerTable::Resources, bkResources, jkResource,
       [](TBrowserServer& s, int32_t p, int32_t& id, const std::string& text, std::string& out) {
         TEnumResource r;
         r.Id = id;
         r.Description = text;
         bool ok = s.SaveResource(nullptr, p, true, r);
         id = r.Id;
         out = RecordText(r);
         return ok;
       },
       [](TBrowserServer& s, int32_t p, int32_t id, std::string& text) {
         TEnumResource r;
         bool ok = s.FindResource(p, id, r);
         text = r.Description;
         return ok;
       }},
      {"snippet", TServerTable::Snippets, bkSnippets, jkSnippet,
       [](TBrowserServer& s, int32_t p, int32_t& id, const std::string& text, std::string& out) {
         TEnumSnippet r;
         r.Id = id;
         r.Content = text;
         bool ok = s.SaveSnippet(nullptr, p, true, r);
         id = r.Id;
         out = RecordText(r);
         return ok;
       },
       [](TBrowserServer& s, int32_t p, int32_t id, std::string& text) {
         TEnumSnippet r;
         bool ok = s.FindSnippet(p, id, r);
         text = r.Content;
         return ok && r.ProjectId == p;
       }},
      {"tour", TServerTable::Tours, bkTours, jkTour,
       [](TBrowserServer& s, int32_t p, int32_t& id, const std::string& text, std::string& out) {
         TEnumTour r;
         r.Id = id;
         r.Name = text;
         bool ok = s.SaveTour(nullptr, p, true, r);
         id = r.Id;
         out = TourHeader(r);
         return ok;
       },
       [](TBrowserServer& s, int32_t p, int32_t id, std::string& text) {
         TEnumTour r;
         bool ok = s.FindTour(p, id, r);
         text = r.Name;
         return ok;
       }},
      {"blocked URL", TServerTable::BannedUrls, bkBannedURLs, jkBlockedUrl,
       [](TBrowserServer& s, int32_t p, int32_t& id, const std::string& text, std::string& out) {
         TBannedURL r;
         r.Id = id;
         r.UrlPattern = "blocked.test";
         r.ContentPattern = text;
         bool ok = s.SaveBannedUrl(nullptr, p, true, r);
         id = r.Id;
         out = RecordText(r);
         return ok;
       },
       [](TBrowserServer& s, int32_t p, int32_t id, std::string& text) {
         TTableHold t = s.Table(TServerTable::BannedUrls, p);
         t->SetIndexFieldNames("Id");
         TBannedURL r;
         bool ok = t->FindKey({id}) && s.ReadBannedUrlRow(t.Get(), r);
         text = r.ContentPattern;
         return ok && t->GetFieldValue("URL").AsString() == r.UrlPattern;
       }},
      {"forum post", TServerTable::Forums, bkForumPosts, jkForumPost,
       [](TBrowserServer& s, int32_t p, int32_t& id, const std::string& text, std::string& out) {
         TForumPost r;
         r.Id = id;
         r.Title = text;
         bool ok = s.SaveForumPost(nullptr, p, true, r);
         id = r.Id;
         out = RecordText(r);
         return ok;
       },
       [](TBrowserServer& s, int32_t p, int32_t id, std::string& text) {
         TForumPost r;
         bool ok = s.FindForumPost(p, id, r);
         text = r.Title;
         return ok;
       }},
  };
  return cases;
}

class ContentStore : public ContentTest {};

TEST_F(ContentStore, EachWriterAddsThenChangesWithItsKeyAndJournalKind) {
  for (const TWriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.Name);
    Forget();
    int32_t id = 0;
    std::string sent;
    OnServer([&] { ASSERT_TRUE(c.Save(*Server, Project, id, "first", sent)); });
    ASSERT_GT(id, 0);
    std::vector<TNotice> added = Heard(c.Key);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Code, ccAdd);
    EXPECT_EQ(added[0].Context, Project);
    EXPECT_EQ(added[0].Data, sent);
    EXPECT_EQ(Noted, (std::vector<TNotedId>{{c.JournalKind, Project, 0, id}}));

    Forget();
    int32_t again = id;
    OnServer([&] { ASSERT_TRUE(c.Save(*Server, Project, again, "second", sent)); });
    EXPECT_EQ(again, id);
    std::vector<TNotice> changed = Heard(c.Key);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Code, ccUpdate);
    EXPECT_EQ(changed[0].Data, sent);
    EXPECT_TRUE(Noted.empty());  // only new ids are noted
    EXPECT_EQ(RowCount(c.Table), 1);
    std::string text;
    OnServer([&] { EXPECT_TRUE(c.Find(*Server, Project, id, text)); });
    EXPECT_EQ(text, "second");

    // A record whose id has no row is a new row.
    Forget();
    int32_t unknown = id + 50;
    OnServer([&] { ASSERT_TRUE(c.Save(*Server, Project, unknown, "third", sent)); });
    ASSERT_EQ(Heard(c.Key).size(), 1u);
    EXPECT_EQ(Heard(c.Key)[0].Code, ccAdd);
    EXPECT_EQ(Noted.size(), 1u);
    EXPECT_EQ(RowCount(c.Table), 2);
  }
}

TEST_F(ContentStore, AFailedPostReturnsFalseAndNeitherBroadcastsNorNotes) {
  for (const TWriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.Name);
    int32_t id = 0;
    std::string sent;
    OnServer([&] { ASSERT_TRUE(c.Save(*Server, Project, id, "kept", sent)); });
    Forget();
    OnServer([&] {
      {
        TTableHold t = Server->Table(c.Table, Project);
        ASSERT_TRUE(t);
        TIOFaultPlan::SetBlockLimit(t->NumBlocks());  // a large record needs blocks it may not add
      }
      const std::string large(64 * 1024, 'x');
      int32_t fresh = 0;
      EXPECT_FALSE(c.Save(*Server, Project, fresh, large, sent));
      EXPECT_EQ(LastErr().Code, 6015);
      EXPECT_EQ(fresh, 0);
      int32_t edited = id;
      EXPECT_FALSE(c.Save(*Server, Project, edited, large, sent));
      TIOFaultPlan::SetBlockLimit(0);
    });
    EXPECT_TRUE(Heard(c.Key).empty());
    EXPECT_TRUE(Noted.empty());
    EXPECT_EQ(RowCount(c.Table), 1);
    std::string text;
    OnServer([&] { EXPECT_TRUE(c.Find(*Server, Project, id, text)); });
    EXPECT_EQ(text, "kept");
  }
}

TEST_F(ContentStore, AWriterGivenATableUsesItAndHandsItBackAsItWas) {
  OnServer([&] {
    TTableHold t = Server->Table(TServerTable::Snippets, Project);
    ASSERT_TRUE(t);
    const std::string path = TablePath(Server->DatabaseFolder(), TServerTable::Snippets, Project);
    const int32_t uses = Server->Tables->UseCountOf(path);
    TEnumSnippet snippet;
    snippet.Content = "held";
    snippet.Modified = 45000.25;
    ASSERT_TRUE(Server->SaveSnippet(t.Get(), Project, false, snippet));
    EXPECT_EQ(Server->Tables->UseCountOf(path), uses);
    EXPECT_EQ(t->RecordCount(), 1);
    // The caller's time is kept; the snippet names its project.
    TEnumSnippet back;
    ASSERT_TRUE(Server->FindSnippet(Project, snippet.Id, back));
    EXPECT_EQ(back.Modified, 45000.25);
    EXPECT_EQ(snippet.ProjectId, Project);
  });
  EXPECT_TRUE(Heard(bkSnippets).empty());
}

TEST_F(ContentStore, TheResourceWriterStampsTheTimeItself) {
  OnServer([&] {
    Server->Clock.UtcNow = [] { return 46000.5; };
    TEnumResource resource;
    resource.Modified = 1.0;
    ASSERT_TRUE(Server->SaveResourceRow(Project, resource, false));
    EXPECT_EQ(resource.Modified, 46000.5);
    TEnumResource back;
    ASSERT_TRUE(Server->FindResource(Project, resource.Id, back));
    EXPECT_EQ(back.Modified, 46000.5);
  });
}

TEST_F(ContentStore, AMissingResourceIs2125) {
  OnServer([&] {
    TEnumResource resource;
    EXPECT_FALSE(Server->FindResource(Project, 77, resource));
    EXPECT_EQ(LastErr().Code, srverr::kResourceNotFound);
    EXPECT_EQ(LastErr().Text, "Resource not found");
  });
}

// Resource files: the stored name is reduced to its base name inside the
// project's resource folder, whatever the record says.
TEST_F(ContentStore, ResourceFilesAreOpenedOnlyInsideTheProjectsResourceFolder) {
  std::string resFolder;
  OnServer([&] { resFolder = Server->ResourceFilePath(Project, ""); });
  ForceDirectories(resFolder);
  std::ofstream(resFolder + "report.dat") << "inside";
  std::ofstream(resFolder + "../report.dat") << "outside";  // the database folder, beside the tables

  struct TCase {
    const char* FileName;
    bool Opens;
    uint16_t Code;
  };
  const TCase cases[] = {
      {"report.dat", true, 0},
      {"../report.dat", true, 0},             // reduced to report.dat of the folder
      {"..\\..\\report.dat", true, 0},
      {"/etc/report.dat", true, 0},
      {"..", false, srverr::kResourceFileOpenFailed},
      {"sub/", false, srverr::kResourceFileOpenFailed},
      {"absent.dat", false, srverr::kResourceFileOpenFailed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    OnServer([&] {
      TEnumResource resource;
      resource.FileName = c.FileName;
      ASSERT_TRUE(Server->SaveResourceRow(Project, resource, false));
      std::unique_ptr<TFileStream> file;
      TEnumResource read;
      const bool opened = Server->OpenResourceFile(Project, resource.Id, file, read);
      EXPECT_EQ(opened, c.Opens);
      EXPECT_EQ(read.FileName, c.FileName);
      if (opened) {
        std::string bytes(64, '\0');
        bytes.resize(file->Read(bytes.data(), bytes.size()));
        EXPECT_EQ(bytes, "inside");
      } else {
        EXPECT_EQ(LastErr().Code, c.Code);
        EXPECT_EQ(file, nullptr);
      }
    });
  }
  OnServer([&] {
    std::unique_ptr<TFileStream> file;
    TEnumResource read;
    EXPECT_FALSE(Server->OpenResourceFile(Project, 999, file, read));
    EXPECT_EQ(LastErr().Code, srverr::kResourceIdNotFound);
    EXPECT_EQ(LastErr().Text, "Resource ID 999 not found in project 'Field Study'");
  });
}

}  // namespace
