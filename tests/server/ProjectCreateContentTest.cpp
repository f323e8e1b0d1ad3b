// A new project's first content beyond bookmarks and resources: the
// submitted snippets (counted, within the snippet limit) and the tours of
// the template it is made from.
#include "ContentTestUtil.h"
#include "FilingTestUtil.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "server/PackedIds.h"
#include "server/ProjectAnswerCodes.h"

using namespace servertest;

namespace {


// Fixture for creating projects under a folder on which the user holds just the add right. A test
// sends the request through Create, then reads the stored rows back through Snippets or Tours, so
// it checks what the server kept rather than what the reply says.
class ProjectCreateContent : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    Shared = Folder(0, "Shared");
    Grant(UserId, Shared, pcProjectAccess, prAdd);
  }
  // Gives the new project's id, or 0 unless exactly one kProjectCreated reply came. The log is
  // cleared first, so a reply to an earlier call in the same test is not counted.
  int32_t Create(const std::string& name, int32_t templateId, const std::string& snippets = {}) {
    TEnumProject project;
    project.ParentId = Shared;
    project.Name = name;
    project.Kind = fkProject;
    Messages->Clear();
    OnServer([&] { Session->ProjectCreate(RecordText(project), {}, snippets, {}, {}, templateId, 0, {}); });
    auto replies = Messages->WithCode(kProjectCreated);
    return replies.size() == 1 ? replies[0].Value : 0;
  }
  // Snippets as a client lists them: copies that still carry their old ids.
  static std::string SnippetList(const std::vector<std::string>& texts) {
    TEnumSnippets list;
    // The ids run 501, 502, 503 and so on. The storing test relies on this to tell new ids from
    // carried-over ones.
    int32_t id = 500;
    for (const std::string& text : texts) {
      TEnumSnippet* s = list.AddNew();
      s->Id = ++id;
      s->Content = text;
      // The category whose SnippetCount the first test reads back.
      s->CategoryId = 1;
    }
    TMemoryStream out;
    EXPECT_TRUE(list.SaveToStream(out));
    return out.Data();
  }
  std::vector<TEnumSnippet> Snippets(int32_t projectId) {
    std::vector<TEnumSnippet> out;
    OnServer([&] { ReadSnippetRows(*Server, projectId, out); });
    return out;
  }
  std::vector<std::unique_ptr<TEnumTour>> Tours(int32_t projectId) {
    std::vector<std::unique_ptr<TEnumTour>> out;
    OnServer([&] { ReadTourRows(*Server, projectId, out); });
    return out;
  }
  int32_t Shared = 0;
};

TEST_F(ProjectCreateContent, StoresTheSubmittedSnippetsAsNewOnesCountedInTheirCategories) {
  const int32_t id = Create("With snippets", 0, SnippetList({"first clip", "second", "third one"}));
  ASSERT_GT(id, 0);
  auto stored = Snippets(id);
  ASSERT_EQ(stored.size(), 3u);
  for (const TEnumSnippet& s : stored) {
    // The submitted ids began at 501, so a stored id below 500 cannot be one of them.
    EXPECT_LT(s.Id, 500);  // new rows of this project
    EXPECT_EQ(s.CreatorId, UserId);
    EXPECT_EQ(s.ModifierId, UserId);
  }
  EXPECT_EQ(stored[1].Content, "second");
  auto project = ProjectRec(id);
  // The bytes of the three texts: 10 for "first clip", 6 for "second" and 9 for "third one" make
  // 25.
  EXPECT_EQ(project->LimitsStatus.SnippetBytes, 25u);
  EXPECT_EQ(project->Categories.ItemById(1)->SnippetCount, 3u);
}

TEST_F(ProjectCreateContent, SnippetsStopAtTheSnippetLimit) {
  OnServer([&] {
    Server->Config->Limits.LimitsOn = 1;
    // These two limits are set far above the snippet limit, which is the one meant to bind here.
    Server->Config->Limits.NavHistoryLimit = 10000;
    Server->Config->Limits.ResourcesLimit = 10000000;
    Server->Config->Limits.SnippetsLimit = 20;
  });
  const int32_t id = Create("Small", 0, SnippetList({"0123456789", "0123456789", "x"}));
  ASSERT_GT(id, 0);
  // The limit is inclusive: 10 + 10 = 20 still fits, and the one-byte third snippet would make 21.
  // It is left out without failing the request, which still returns an id.
  EXPECT_EQ(Snippets(id).size(), 2u);
  EXPECT_EQ(ProjectRec(id)->LimitsStatus.SnippetBytes, 20u);
}

TEST_F(ProjectCreateContent, ATemplatesToursAreCopiedWithTheirSites) {
  const int32_t author = NewUser("anna");
  const int32_t templateId = Folder(Shared, "Template", fkProject, 0, author);
  // Making a project from a template needs the view right on it; without this grant the request
  // would be refused.
  Grant(UserId, templateId, pcProjectAccess, prView);
  OnServer([&] {
    for (const char* name : {"Orientation", "Field day", "Abandoned"}) {
      TEnumTour tour;
      tour.Name = name;
      tour.CreatorId = author;
      // The third tour is saved like the others but marked deleted, so the template holds three
      // rows of which two should be copied.
      tour.Flags = std::string(name) == "Abandoned" ? tfDeleted : 0;
      auto site = std::make_unique<TEnumTourSite>();
      site->SiteId = 1;
      site->ItemKind = 1;
      site->ItemId = 7;
      site->Url = std::string("https://example.org/") + name;
      tour.Sites.push_back(std::move(site));
      tour.SiteCount = 1;
      tour.Counter = 1;
      ASSERT_TRUE(Server->SaveTour(nullptr, templateId, false, tour));
    }
  });
  // Forgets what saving the template's tours announced, so that the notices counted below come
  // from the creation.
  ClearHeard();
  const int32_t id = Create("From template", templateId);
  ASSERT_GT(id, 0);
  auto tours = Tours(id);
  ASSERT_EQ(tours.size(), 2u);  // a tour marked deleted stays behind
  EXPECT_EQ(tours[0]->Name, "Orientation");
  EXPECT_EQ(tours[1]->Name, "Field day");
  // A copied tour keeps the creator it had in the template, although another user made the
  // project.
  EXPECT_EQ(tours[0]->CreatorId, author);
  ASSERT_EQ(tours[1]->Sites.size(), 1u);
  EXPECT_EQ(tours[1]->Sites[0]->Url, "https://example.org/Field day");
  EXPECT_EQ(Tours(templateId).size(), 3u);  // the template keeps its own
  // Two tours copied, two add notices; the deleted tour causes none.
  EXPECT_EQ(Notices(bkTours, ccAdd).size(), 2u);

  // Without a template no tours appear.
  const int32_t plain = Create("Plain", 0);
  ASSERT_GT(plain, 0);
  EXPECT_TRUE(Tours(plain).empty());
}

}  // namespace
