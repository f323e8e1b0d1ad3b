// The project-items table as the server reads it: one row, or every
// category of a project with one item type, and a table it cannot open.
#include "ServerTestUtil.h"

using namespace servertest;

namespace {

class CategoryItems : public ServerTest {
 protected:
  std::string Path() { return DbFolder() + TableSpec(TServerTable::ProjectItems).FileName; }

  // Writes the rows with the engine before the server opens the file.
  void WriteRows(const std::vector<std::tuple<int32_t, int32_t, int32_t, std::string>>& rows) {
    ForceDirectories(DbFolder());
    TDWTable t;
    TableSpec(TServerTable::ProjectItems).Schema(t.FieldDefs(), t.IndexDefs());
    ASSERT_TRUE(t.CreateTable(Path(), TableSpec(TServerTable::ProjectItems).Version)) << LastErr().Text;
    for (const auto& [project, category, type, blob] : rows) {
      t.Append();
      t.SetFieldValue("ProjectId", project);
      t.SetFieldValue("CategoryId", category);
      t.SetFieldValue("ItemType", type);
      t.SetFieldValue("Blob", blob);
      ASSERT_TRUE(t.Post()) << LastErr().Text;
    }
    ASSERT_TRUE(t.Close());
  }
  bool Load(int32_t project, int32_t category, int32_t type, std::string& text, uint16_t& error) {
    return Server->RunInThread([&] {
      bool ok = Server->LoadCategoryItems(project, category, type, text);
      error = LastErr().Code;
      return ok ? 1 : 0;
    }) == 1;
  }
};

TEST_F(CategoryItems, OneRowOrEveryCategoryOfTheProjectWithThatType) {
  // Stored out of key order, with neighbours in project and type.
  WriteRows({{7, 3, 2, "c3t2"},
             {7, 1, 2, std::string("c1\0t2", 5)},
             {7, 2, 5, "c2t5"},
             {6, 1, 2, "p6"},
             {8, 0, 2, "p8"},
             {7, 0, 2, "c0t2"}});
  StartServer();
  struct TCase {
    int32_t Project, Category, Type;
    std::string Text;
  };
  const TCase cases[] = {
      {7, 1, 2, std::string("c1\0t2", 5)},
      {7, 2, 5, "c2t5"},
      {7, -1, 2, "c0t2" + std::string("c1\0t2", 5) + "c3t2"},  // category order
      {7, -1, 5, "c2t5"},
      {7, 9, 2, ""},   // unknown category
      {7, 3, 5, ""},   // known category, other type
      {9, -1, 2, ""},  // unknown project
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Project << "/" << c.Category << "/" << c.Type);
    std::string text = "stale";
    uint16_t error = 0;
    EXPECT_TRUE(Load(c.Project, c.Category, c.Type, text, error));
    EXPECT_EQ(text, c.Text);
  }
}

TEST_F(CategoryItems, ATableThatCannotBeOpenedFailsWithItsError) {
  WriteRows({{1, 1, 1, "x"}});
  TDWTable holder;  // another opener holds the file's lock
  ASSERT_TRUE(holder.Open(Path()));
  StartServer();
  std::string text = "stale";
  uint16_t error = 0;
  EXPECT_FALSE(Load(1, 1, 1, text, error));
  EXPECT_EQ(error, 6003);
  EXPECT_EQ(text, "");
  holder.Close();
  EXPECT_TRUE(Load(1, 1, 1, text, error));
  EXPECT_EQ(text, "x");
}

}  // namespace
