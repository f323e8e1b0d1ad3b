// Projects and their categories.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "HubTape.h"
#include "RecordSamples.h"
#include "core/debug.h"
#include "platform/Paths.h"

namespace {

// Checks the category list inside a project record, then the project record and the project list
// themselves. The fixture starts with the ids 0, 1 and 5 and gives list and tape the same hook id,
// so a test can compare the list's state with the events it announced. The tape is emptied at the
// end of SetUp, which leaves only what the test's own calls fire. The later tests build their own
// records and need no fixture.
class ProjectsCategories : public testing::Test {
 protected:
  void SetUp() override {
    list.HookId = hidCategories;
    ASSERT_TRUE(list.AddWithId("Unbookmarked", 0));
    ASSERT_TRUE(list.AddWithId("Default", 1));
    ASSERT_TRUE(list.AddWithId("Claims", 5));
    tape.Reset();
  }
  THubTape tape{hidCategories};
  TProjectCategories list;
};

TEST_F(ProjectsCategories, FindOrAdd) {
  struct TRow {
    const char* Name;
    int32_t Id;
    // The expected return value. It is false both for a name already there and for a refused one,
    // and only the id tells them apart.
    bool Added;
  } rows[] = {
      {"  claims ", 5, false},  // trimmed, other letter case: the existing one
      {"Prior art", 6, true},   // NextId + 1
      {"   ", -1, false},       // blanks only: nothing
      {"", -1, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Starts at 0, which no row expects, so the blank rows prove that a refused name still writes
    // -1.
    int32_t id = 0;
    EXPECT_EQ(list.FindOrAdd(row.Name, id), row.Added);
    EXPECT_EQ(id, row.Id);
  }
  // NextId holds the last id given out: setup left it at 5, "Prior art" got 6.
  EXPECT_EQ(list.NextId, 6);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccAdd}));
  EXPECT_EQ(list.CountCustom(), 2);
}

TEST_F(ProjectsCategories, AddWithIdRefusesTakenIdsAndNames) {
  EXPECT_FALSE(list.AddWithId("Other", 5));
  // Id 9 is free, so the name alone causes the refusal, whatever its letter case.
  EXPECT_FALSE(list.AddWithId("DEFAULT", 9));
  EXPECT_FALSE(list.AddWithId(" ", 9));
  EXPECT_TRUE(list.AddWithId("Late", 3));
  EXPECT_EQ(list.NextId, 5);  // raised only when below
}

TEST_F(ProjectsCategories, MergeFiresNameChangedOnlyForARealRename) {
  struct TRow {
    const char* Name;
    std::vector<int32_t> Codes;
  } rows[] = {
      {"CLAIMS", {ccPreUpdate, ccUpdate}},
      {"Claims of 2024", {ccPreUpdate, ccCategoryNameChanged, ccUpdate}},
  };
  // The rows build on each other: id 5 goes from "Claims" to "CLAIMS", a change of case only, and
  // then to a different name.
  for (const TRow& row : rows) {
    tape.Reset();
    TProjectCategoryRec entry;
    entry.Id = 5;
    entry.Name = row.Name;
    entry.BookmarkCount = 4;
    TProjectCategoryRec* kept = list.Merge(entry);
    EXPECT_EQ(tape.Codes(), row.Codes) << row.Name;
    // The last event carries the address of the record the list keeps, which Merge returns.
    EXPECT_EQ(tape.Events.back().Data, Addr(kept));
    EXPECT_EQ(kept->Name, row.Name);
  }
  EXPECT_EQ(list.ItemCount(ckBookmark, 5), 4u);
  EXPECT_EQ(list.ItemCount(ckSnippet, 5), 0u);
  // An unknown kind, here 7, counts as 0, and so does an unknown id on the next line.
  EXPECT_EQ(list.ItemCount(7, 5), 0u);
  EXPECT_EQ(list.ItemCount(ckBookmark, 77), 0u);
}

TEST_F(ProjectsCategories, DeletionKeepsCategoryZeroAndAnnouncesTheId) {
  // Three cases in one call: 0 is kept, 5 goes, and 42 does not exist. Only 5 leaves an event.
  int32_t ids[] = {0, 5, 42};
  list.DeleteIds(ids);
  EXPECT_NE(list.ItemById(0), nullptr);
  EXPECT_EQ(list.ItemById(5), nullptr);
  EXPECT_EQ(tape.Events, (std::vector<TAnnounced>{{ccDelete, 5, ""}}));
}

TEST_F(ProjectsCategories, NamesAndDefaults) {
  list.Rename(0, "Something else");
  // Category 0 answers with a fixed text, neither its setup name nor the new one.
  EXPECT_EQ(list.NameOf(0), "Unbookmarked navigation list");
  EXPECT_EQ(list.NameOf(5), "Claims");
  EXPECT_EQ(list.NameOf(77), "Unknown");
  EXPECT_EQ(list.ItemOrDefault(0)->Id, 0);
  EXPECT_EQ(list.ItemOrDefault(5)->Id, 5);
  // An unknown id falls back to category 1. The empty list below has none to offer and gives null.
  EXPECT_EQ(list.ItemOrDefault(77)->Id, 1);
  EXPECT_EQ(list.Rename(77, "x"), nullptr);
  TProjectCategories empty;
  EXPECT_EQ(empty.ItemOrDefault(3), nullptr);
}

TEST_F(ProjectsCategories, AssignAndReadFireLoadedWithoutClearEvents) {
  TProjectCategories copy;
  copy.HookId = hidCategories;
  copy.Assign(list);
  EXPECT_EQ(copy, list);
  std::string bytes = CategoryToStr(*list.ItemById(5));
  TProjectCategoryRec entry;
  // A leftover 9 would make the comparison below fail, so the read must overwrite the count.
  entry.SnippetCount = 9;
  ASSERT_TRUE(StrToCategory(bytes, entry));
  EXPECT_EQ(entry, *list.ItemById(5));
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccLoaded}));
  // Clear keeps NextId.
  list.Clear();
  EXPECT_EQ(list.NextId, 5);
}

TEST(ProjectsRecord, AssignCopiesTheCategoryListsWithTheirEvents) {
  TEnumProject source, target;
  // Filled before the tape exists and without a hook id, so the merges inside Fill leave no events
  // on it.
  samples::Fill(source, 2);
  THubTape tape({hidCategories});
  target.Categories.HookId = hidCategories;
  target.Assign(source);
  EXPECT_EQ(target, source);
  EXPECT_EQ(tape.Codes(), (std::vector<int32_t>{ccLoaded}));
  EXPECT_EQ(tape.Events[0].Sender, &target.Categories);
}

TEST(ProjectsRecord, KindTexts) {
  EXPECT_EQ(ProjectKindText(0), "Work Project");
  EXPECT_EQ(ProjectKindText(1), "Personal Project");
  EXPECT_EQ(ProjectKindText(2), "Personal Briefcase Project");
  EXPECT_EQ(ProjectKindText(3), "Project");
  EXPECT_EQ(ProjectKindText(-1), "Project");
}

// A file that cannot be opened gives an empty text, which makes the search below fail.
std::string ReadTraceText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProjectsRecord, FreeingACachedProjectIsAProgrammingError) {
  std::string path = JoinPath(DataDir(), "cached-project-trace.txt");
  OpenTraceLogAt(path);
  // In a debug build the block runs in a child process that must die when the project is
  // destroyed. With NDEBUG it runs in place and goes on, so only then is the trace text checked.
  EXPECT_DEBUG_DEATH(
      {
        TEnumProject project;
        project.Id = 31;
        project.Cached = true;
      },
      "Free whilst still cached");
  CloseTraceLog();
#ifdef NDEBUG
  EXPECT_NE(ReadTraceText(path).find("TEnumProject(id=31): Free whilst still cached"), std::string::npos);
#endif
}

TEST(ProjectsList, ListKeepsTheOrderReceived) {
  TEnumProjects projects;
  // Neither ascending nor descending, so any sorting would move an entry.
  for (int id : {9, 2, 5}) {
    auto p = std::make_unique<TEnumProject>();
    p->Id = id;
    projects.Merge(std::move(p));
  }
  EXPECT_EQ(projects.GetItem(0)->Id, 9);
  EXPECT_EQ(projects.GetItem(2)->Id, 5);
  EXPECT_EQ(projects.IndexOfId(2), 1);
}

}  // namespace
