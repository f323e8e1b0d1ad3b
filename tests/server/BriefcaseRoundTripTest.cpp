// A project taken into a briefcase and its changes brought home, through the
// real export and import files: export a project, import it into a user's
// briefcase (here on the same server, which is the project's home), change
// the briefcase copy, export its journal and import that: the changes reach
// the project with the ids the import gave them; the same file again is
// refused.
#include <unistd.h>

#include "JournalTestUtil.h"
#include "core/records/EnumTours.h"
#include "server/ProjectExport.h"
#include "server/ProjectImport.h"

using namespace servertest;

namespace {

class BriefcaseRoundTrip : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Admin = NewUser("admin", "pw", true);
    Owner = NewUser("owner", "secret");
    OnServer([&] {
      Source = Server->CreateFolder(1, Admin, 0, "Home Study", fkProject);
      Server->GrantOwnerRights(Owner, Source);
      Server->GrantOwnerRights(Owner, 1);
    });
  }
  // Exports on the server thread; the file's path.
  std::string Export(int32_t projectId, uint16_t flags) {
    std::string path;
    OnServer([&] {
      TExportRequest request;
      request.ProjectId = projectId;
      request.Flags = flags;
      request.UserId = Owner;
      ASSERT_TRUE(Server->ExportProject(request, path)) << LastErr().Code << " " << LastErr().Text;
    });
    return path;
  }
  bool Import(const std::string& path, uint16_t flags, int32_t& id, TDoErrorRec& error) {
    bool ok = false;
    OnServer([&] {
      TImportProjectRequest request;
      request.FolderId = 1;
      request.UserId = Owner;
      request.Flags = flags;
      request.FileName = path;
      ClearLastErr();
      ok = Server->ImportProject(request, id);
      error = LastErr();
    });
    return ok;
  }
  int32_t Admin = 0, Owner = 0, Source = 0;
};

TEST_F(BriefcaseRoundTrip, ChangesMadeInTheBriefcaseReachTheHomeProjectOnce) {
  const std::string exported = Export(Source, efSnippets);
  int32_t copy = 0;
  TDoErrorRec error;
  ASSERT_TRUE(Import(exported, ifBriefcase, copy, error)) << error.Code << " " << error.Text;
  ::unlink(exported.c_str());
  ASSERT_NE(copy, 0);
  ASSERT_NE(copy, Source);
  OnServer([&] {
    const TBriefcaseItem* item = Server->Journal->ItemById(copy);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->SourceProjectId, Source);
    EXPECT_EQ(item->OwnerUserId, Owner);
  });

  auto live = std::make_unique<TLiveSession>(*this, *Server);
  live->SetUser(Owner);
  live->Send([&](IBrowserClient& c) {
    c.OpenProject(copy, 1);
    c.OpenProject(copy, 2);
    c.SnippetUpdate(copy, SnippetText("found on the road"), "");
    TEnumTour tour;
    tour.Name = "Road tour";
    std::string header;
    SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&tour](TStream& s, uint16_t v) { tour.WriteHeader(s, v); },
                   header);
    c.ToursUpdate(copy, header, "");
  });
  live.reset();
  const std::string journal = Export(copy, efJournal);
  int32_t home = 0;
  ASSERT_TRUE(Import(journal, ifJournal, home, error)) << error.Code << " " << error.Text;
  EXPECT_EQ(home, Source);
  int found = 0;
  OnServer([&] {
    for (int32_t id = 1; id < 10; ++id) {
      TEnumSnippet snippet;
      if (Server->FindSnippet(Source, id, snippet) && snippet.Content == "found on the road") ++found;
    }
  });
  EXPECT_EQ(found, 1);
  int tours = 0;
  OnServer([&] {
    for (int32_t id = 1; id < 10; ++id) {
      TEnumTour tour;
      if (Server->FindTour(Source, id, tour) && tour.Name == "Road tour") ++tours;
    }
  });
  EXPECT_EQ(tours, 1);
  int32_t again = 0;
  EXPECT_FALSE(Import(journal, ifJournal, again, error));
  EXPECT_EQ(error.Code, srverr::kJournalAlreadyImported);
  ::unlink(journal.c_str());
}

}  // namespace
