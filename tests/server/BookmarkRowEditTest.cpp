// A bookmark row looked up once and stored back where it was found: the edit
// lands on the row the lookup found, also when the table's cursor moved in
// between, and a row not found is appended.
#include <gtest/gtest.h>

#include "BookmarkTestUtil.h"
#include "server/BookmarkRowEdit.h"

namespace servertest {
namespace {

class BookmarkRowEditTest : public BookmarkTest {};

TEST_F(BookmarkRowEditTest, EditsTheRowFoundByIdOrUrlAndAppendsANewOne) {
  const int32_t first = NewBookmark("https://example.org/first", "one");
  const int32_t second = NewBookmark("https://example.org/second", "two");
  OnServer([&] {
    struct Case {
      int32_t id;
      std::string url;
      int32_t expectFound;  // 0: nothing found
    };
    // An unknown id falls back to the URL, as saving a bookmark does.
    for (const Case& c : {Case{first, "https://example.org/other", first}, Case{9999, "https://example.org/second", second},
                          Case{0, "https://example.org/first", first}, Case{0, "https://example.org/none", 0}}) {
      TBookmarkRowEdit edit(*Server, Project);
      TEnumBookmark row;
      EXPECT_EQ(edit.Find(c.id, c.url, row), c.expectFound != 0) << c.url;
      if (c.expectFound) EXPECT_EQ(row.Id, c.expectFound);
    }

    TBookmarkRowEdit edit(*Server, Project);
    TEnumBookmark row;
    ASSERT_TRUE(edit.Find(0, "https://example.org/first", row));
    row.Description = "edited";
    bool appended = true;
    ASSERT_TRUE(edit.Store(row, false, appended));
    EXPECT_FALSE(appended);
    EXPECT_EQ(row.Id, first);

    TBookmarkRowEdit fresh(*Server, Project);
    TEnumBookmark added;
    EXPECT_FALSE(fresh.Find(0, "https://example.org/third", added));
    added = Submitted("https://example.org/third", "three");
    ASSERT_TRUE(fresh.Store(added, false, appended));
    EXPECT_TRUE(appended);
    EXPECT_GT(added.Id, second);
  });
  EXPECT_EQ(Row(first).Description, "edited");
  EXPECT_EQ(Row(second).Description, "two");
  EXPECT_EQ(RowByUrl("https://example.org/third").Description, "three");
}

TEST_F(BookmarkRowEditTest, ACursorMovedSinceTheLookupStillEditsTheRowFound) {
  const int32_t first = NewBookmark("https://example.org/first", "one");
  const int32_t second = NewBookmark("https://example.org/second", "two");
  OnServer([&] {
    TBookmarkRowEdit edit(*Server, Project);
    TEnumBookmark row;
    ASSERT_TRUE(edit.FindById(first, row));
    // Another reader of the same table moves its cursor to the second row.
    TEnumBookmark other;
    ASSERT_TRUE(Server->GetBookmark(Project, second, other));
    row.Description = "edited";
    bool appended = true;
    ASSERT_TRUE(edit.Store(row, false, appended));
    EXPECT_FALSE(appended);
  });
  EXPECT_EQ(Row(first).Description, "edited");
  EXPECT_EQ(Row(second).Description, "two");
}

}  // namespace
}  // namespace servertest
