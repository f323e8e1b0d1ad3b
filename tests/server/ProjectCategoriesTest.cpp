// A project's categories: filing by name, single changes (add, rename,
// delete into "Unknown"), replacing the whole list, and the category stream
// that carries them to clients.
#include "ProjectPropsTestUtil.h"

using namespace servertest;

namespace {

class ProjectCategories : public ProjectPropsTest {
 protected:
  // Category entries as the stored project holds them, by id.
  TProjectCategoryRec StoredCategory(int32_t id) {
    TEnumProject project;
    StoredProject(ProjectId, project);
    const TProjectCategoryRec* entry = project.Categories.ItemById(id);
    return entry ? *entry : TProjectCategoryRec{0xFFFF, "<missing>"};
  }
  bool HasCategory(int32_t id) { return StoredCategory(id).Name != "<missing>"; }
  // Sets a category's three counters directly, as the item operations would.
  void SetCounts(int32_t id, uint32_t snippets, uint32_t resources, uint32_t bookmarks) {
    OnServer([&] {
      THeldProject project(*Server, ProjectId);
      TProjectCategoryRec* entry = project->Categories.ItemById(id);
      ASSERT_NE(entry, nullptr);
      entry->SnippetCount = snippets;
      entry->ResourceCount = resources;
      entry->BookmarkCount = bookmarks;
      ASSERT_TRUE(Server->SaveProject(*project, false));
    });
    ClearHeard();
  }
  int32_t FindOrAdd(const std::string& name, bool* ok = nullptr, int32_t project = 0) {
    int32_t id = -7;
    bool result = false;
    OnServer([&] { result = Server->FindOrAddCategory(project ? project : ProjectId, name, id); });
    if (ok) *ok = result;
    return id;
  }
  void Update(TRecordedSession* session, const TProjectCategoryRec& entry) {
    OnServer([&] { session->CategoryUpdate(ProjectId, CategoryToStr(entry)); });
  }
};

TEST_F(ProjectCategories, FilingByNameFindsTheTrimmedNameOrAddsItOnce) {
  bool ok = false;
  const int32_t claims = FindOrAdd("  Claims ", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(claims, 2);  // after 0 and 1
  EXPECT_EQ(StoredCategory(claims).Name, "Claims");
  // Announced to the category streams only; the project record itself is not.
  std::vector<TNotice> heard = Notices(bkCategories);
  EXPECT_EQ(Heard(), (TCodes{{bkCategories, ccAdd}}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Context, ProjectId);
  TProjectCategoryRec announced;
  ASSERT_TRUE(StrToCategory(heard[0].Data, announced));
  EXPECT_EQ(announced, (TProjectCategoryRec{2, "Claims", 0, 0, 0}));

  ClearHeard();
  EXPECT_EQ(FindOrAdd("claims"), claims);
  EXPECT_EQ(FindOrAdd("Unknown"), 1);
  EXPECT_EQ(FindOrAdd("   ", &ok), -1);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Heard().empty());

  EXPECT_EQ(FindOrAdd("Claims", &ok, 0x7777), -1);
  EXPECT_FALSE(ok);
}

TEST_F(ProjectCategories, NoCategoryIsAddedBeyondSixteenBitIds) {
  OnServer([&] {
    THeldProject project(*Server, ProjectId);
    project->Categories.NextId = 0xFFFF;
    ASSERT_TRUE(Server->SaveProject(*project, false));
  });
  ClearHeard();
  bool ok = true;
  FindOrAdd("One Too Many", &ok);
  EXPECT_FALSE(ok);
  uint16_t code = 0;
  OnServer([&] {
    int32_t id = 0;
    Server->FindOrAddCategory(ProjectId, "One Too Many", id);
    code = LastErr().Code;
  });
  EXPECT_EQ(code, srverr::kTooManyCategories);
  // Existing names are still found.
  EXPECT_EQ(FindOrAdd("unknown", &ok), 1);
  EXPECT_TRUE(ok);

  Update(Owner, {0, "One Too Many", 0, 0, 0});
  std::vector<TMessage> sent = OwnerLog->All();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Value, srverr::kTooManyCategories);
  EXPECT_TRUE(Heard().empty());
}

TEST_F(ProjectCategories, AddingOrRenamingAnnouncesTheEntryAndAnExistingNameBroadcastsNothing) {
  // Counters a client sends with a new category are not taken.
  Update(Owner, {0, " Drawings ", 4, 5, 6});
  EXPECT_EQ(StoredCategory(2), (TProjectCategoryRec{2, "Drawings", 0, 0, 0}));
  EXPECT_EQ(Heard(), (TCodes{{bkCategories, ccAdd}}));

  ClearHeard();
  Update(Owner, {0, "drawings", 0, 0, 0});
  EXPECT_TRUE(Heard().empty());
  EXPECT_FALSE(HasCategory(3));

  SetCounts(2, 1, 2, 3);
  Update(Owner, {2, "Figures ", 0, 0, 0});
  EXPECT_EQ(StoredCategory(2), (TProjectCategoryRec{2, "Figures", 1, 2, 3}));
  std::vector<TNotice> heard = Notices(bkCategories);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Code, ccUpdate);
  EXPECT_EQ(heard[0].Data, CategoryToStr({2, "Figures", 1, 2, 3}));

  // Renaming a category that does not exist says nothing.
  ClearHeard();
  Update(Owner, {40, "Ghost", 0, 0, 0});
  EXPECT_TRUE(Heard().empty());
  EXPECT_FALSE(HasCategory(40));
  EXPECT_TRUE(OwnerLog->All().empty());
}

TEST_F(ProjectCategories, DeletingMovesTheCountsToUnknownAndKeepsTheFixedCategories) {
  const int32_t claims = FindOrAdd("Claims");
  SetCounts(claims, 3, 4, 5);
  SetCounts(1, 10, 20, 30);

  Update(Owner, {static_cast<uint16_t>(claims), "  ", 0, 0, 0});
  EXPECT_FALSE(HasCategory(claims));
  EXPECT_EQ(StoredCategory(1), (TProjectCategoryRec{1, "Unknown", 13, 24, 35}));
  std::vector<TNotice> heard = Notices(bkCategories);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].Code, ccUpdate);
  EXPECT_EQ(heard[0].Data, CategoryToStr({1, "Unknown", 13, 24, 35}));
  EXPECT_EQ(heard[1].Code, ccDelete);
  EXPECT_EQ(heard[1].Data, IdText(claims));
  // Items still filed under the old id are shown under "Unknown".
  TEnumProject project;
  StoredProject(ProjectId, project);
  EXPECT_EQ(project.Categories.ItemOrDefault(claims)->Id, 1);

  // "Unknown" itself, and an id that is gone, are left alone; category 0
  // cannot be named by a delete (id 0 adds).
  for (uint16_t id : {uint16_t{1}, static_cast<uint16_t>(claims)}) {
    SCOPED_TRACE(id);
    ClearHeard();
    Update(Owner, {id, "", 0, 0, 0});
    EXPECT_TRUE(Heard().empty());
    EXPECT_TRUE(OwnerLog->All().empty());
    EXPECT_EQ(StoredCategory(1), (TProjectCategoryRec{1, "Unknown", 13, 24, 35}));
  }
  ClearHeard();
  Update(Owner, {0, "", 0, 0, 0});
  EXPECT_TRUE(Heard().empty());
  EXPECT_TRUE(HasCategory(0));
}

TEST_F(ProjectCategories, WithoutUnknownADeletedCategorysCountsAreDroppedWithIt) {
  const int32_t claims = FindOrAdd("Claims");
  OnServer([&] {
    THeldProject project(*Server, ProjectId);
    project->Categories.DeleteId(1);
    ASSERT_TRUE(Server->SaveProject(*project, false));
  });
  ClearHeard();
  Update(Owner, {static_cast<uint16_t>(claims), "", 0, 0, 0});
  EXPECT_FALSE(HasCategory(claims));
  EXPECT_EQ(Heard(), (TCodes{{bkCategories, ccDelete}}));
}

TEST_F(ProjectCategories, ReplacingTheListStoresItAndSendsItWhole) {
  TProjectCategories list;
  list.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  list.AddWithId("Unknown", 1);
  list.AddWithId("Prior Art", 12);
  list.AddWithId("Figures", 5);
  list.NextId = 3;  // behind the highest id: the server moves it on
  OnServer([&] { Other->ProjectCategoriesUpdate(ProjectId, ChunkText(list)); });
  EXPECT_EQ(OtherLog->WithCode(chError).size(), 1u);  // no right yet
  GrantProperties(OtherId);
  ClearHeard();

  OnServer([&] { Other->ProjectCategoriesUpdate(ProjectId, ChunkText(list)); });
  EXPECT_TRUE(OtherLog->WithCode(chError).size() == 1u);  // the earlier refusal only
  TEnumProject project;
  StoredProject(ProjectId, project);
  EXPECT_EQ(project.ModifierId, OtherId);
  EXPECT_EQ(project.Categories.Count(), 4);
  EXPECT_EQ(project.Categories.NameOf(12), "Prior Art");
  EXPECT_EQ(project.Categories.NextId, 12);
  std::vector<TNotice> heard = Notices(bkCategories);
  EXPECT_EQ(Heard(), (TCodes{{bkCategories, 0x0900}}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].Context, ProjectId);
  EXPECT_EQ(heard[0].Data, ChunkText(project.Categories));

  // The next category gets a free id.
  EXPECT_EQ(FindOrAdd("Later"), 13);
}

// The list is held as the table will give it back: "Unknown" under id 1,
// whatever id the client sent it with.
TEST_F(ProjectCategories, AReplacedListIsHeldAsItWillBeReadBack) {
  TProjectCategories list;
  list.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  list.AddWithId("unknown", 7);
  list.AddWithId("Claims", 3);
  OnServer([&] { Owner->ProjectCategoriesUpdate(ProjectId, ChunkText(list)); });
  EXPECT_TRUE(OwnerLog->WithCode(chError).empty());
  TProjectCategories held;
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(ProjectId, project));
    held.Assign(project->Categories);
    Server->ReleaseProject(project);
  });
  TEnumProject stored;
  StoredProject(ProjectId, stored);
  EXPECT_EQ(held.NameOf(1), "unknown");
  EXPECT_EQ(held, stored.Categories);
}

// A category renamed to one of the fixed names keeps its id: the repair
// that gives old lists their fixed ids must not give two entries one id.
TEST_F(ProjectCategories, ACategoryRenamedToAFixedNameKeepsItsIdWhenReadBack) {
  const int32_t claims = FindOrAdd("Claims");
  const int32_t figures = FindOrAdd("Figures");
  Update(Owner, {static_cast<uint16_t>(claims), "Unknown", 0, 0, 0});
  Update(Owner, {static_cast<uint16_t>(figures), " unassigned ", 0, 0, 0});
  TProjectCategories held;
  OnServer([&] {
    TEnumProject* project = nullptr;
    ASSERT_TRUE(Server->GetProject(ProjectId, project));
    held.Assign(project->Categories);
    Server->ReleaseProject(project);
  });
  TEnumProject stored;
  StoredProject(ProjectId, stored);
  EXPECT_EQ(held, stored.Categories);
  EXPECT_EQ(StoredCategory(1).Name, TProjectCategories::kUnknownName);
  EXPECT_EQ(StoredCategory(claims).Name, "Unknown");
  EXPECT_EQ(StoredCategory(0).Name, TProjectCategories::kUnbookmarkedName);
  EXPECT_EQ(StoredCategory(figures).Name, "unassigned");
}

TEST_F(ProjectCategories, AListNamingAnIdTwiceIsRefusedWhole) {
  TProjectCategories list;
  list.AddWithId("Unknown", 1);
  list.AddWithId("A", 4);
  list.AddWithId("B", 5);
  // Give "B" the id of "A" in the bytes: {u16 id, u16 length, name}.
  std::string blob = ChunkText(list);
  const std::string entryB("\x05\x00\x01\x00" "B", 5);
  const size_t at = blob.find(entryB);
  ASSERT_NE(at, std::string::npos);
  blob[at] = '\x04';
  const std::string dump = Dump();
  OnServer([&] { Owner->ProjectCategoriesUpdate(ProjectId, blob); });
  std::vector<TMessage> sent = OwnerLog->All();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Value, srverr::kRequestRecordInvalid);
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(Dump(), dump);
}

TEST_F(ProjectCategories, TheStreamSendsTheListAndThenCarriesTheChanges) {
  OnServer([&] { Other->CategoryEnum(301, ProjectId); });
  std::vector<TMessage> sent = OtherLog->All();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, 0x0900 | chCategories);
  EXPECT_EQ(sent[0].Value, 301);
  TProjectCategories received;
  TMemoryStream s(sent[0].Text);
  ASSERT_TRUE(received.LoadFromStream(s));
  EXPECT_EQ(received.NameOf(1), "Unknown");
  EXPECT_EQ(received.Count(), 2);

  // Changes by another session reach the stream; another project's do not.
  OtherLog->Clear();
  Update(Owner, {0, "Claims", 0, 0, 0});
  int32_t elsewhere = 0;
  OnServer([&] {
    elsewhere = Server->CreateFolder(1, OwnerId, 0, "Elsewhere", fkProject);
    int32_t id = 0;
    Server->FindOrAddCategory(elsewhere, "Not Yours", id);
  });
  sent = OtherLog->OnChannel(chCategories);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Code, ccAdd | chCategories);
  EXPECT_EQ(sent[0].Value, 301);
  EXPECT_EQ(sent[0].Text, CategoryToStr({2, "Claims", 0, 0, 0}));

  // An unknown project gets no answer.
  OtherLog->Clear();
  OnServer([&] { Other->CategoryEnum(302, 0x7777); });
  EXPECT_TRUE(OtherLog->All().empty());
}

}  // namespace
