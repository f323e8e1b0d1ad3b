// The checks of the bookmark dialog's OK, in their order, and the keyword
// library's limit at its edge.
#include <gtest/gtest.h>

#include "core/records/EnumFolders.h"
#include "workspace/BookmarkPropsRules.h"

// Each refused row fails at one control and names the first control in the order project,
// description, category. The third row leaves description and category empty as well, yet the
// answer is still the project's access text, so the access check comes before both of them.
TEST(BookmarkPropsRules, TheFieldChecksComeInOrderAndNameTheirControl) {
  TEnumFolder project;
  project.Id = 3;
  project.Kind = fkProject;
  // The three records differ only in Kind. A plain folder is therefore refused like a null
  // project, and a scrapbook accepted, because of Kind alone.
  TEnumFolder scrapbook = project;
  scrapbook.Kind = fkScrapbook;
  TEnumFolder folder = project;
  folder.Kind = fkFolder;
  const std::string permissions =
      "Use of the selected project requires additional access permissions\r\n\r\n"
      "If required, contact your Administrator with above details.";
  const std::string characters = "Category cannot include the following characters: / \\ | < > * ? \" :";
  struct TCase {
    const TEnumFolder* Project;
    bool Selectable;
    std::string Description, Category;
    TBookmarkField Field;
    std::string Text;
  };
  const std::vector<TCase> cases = {
      {nullptr, true, "d", "c", TBookmarkField::Project, "Select a destination project"},
      {&folder, true, "d", "c", TBookmarkField::Project, "Select a destination project"},
      {&project, false, "", "", TBookmarkField::Project, permissions},
      {&project, true, "  ", "c", TBookmarkField::Description, "Type a descriptive name for this bookmark"},
      {&project, true, " < type a description > ", "c", TBookmarkField::Description,
       "Type a descriptive name for this bookmark"},
      {&project, true, "d", " ", TBookmarkField::Category, "Choose an existing category, or type a new category name"},
      {&project, true, "d", "< select or type a category >", TBookmarkField::Category,
       "Choose an existing category, or type a new category name"},
      {&project, true, "d", "a/b", TBookmarkField::Category, characters},
      {&project, true, "d", "why?", TBookmarkField::Category, characters},
      {&project, true, "d", "[x]", TBookmarkField::Category, characters},
      {&project, true, "d", std::string(21, 'c'), TBookmarkField::Category, "Category name exceeds 20 characters"},
      {&project, true, "d", std::string(20, 'c'), TBookmarkField::None, ""},
      {&scrapbook, true, "d", "Patents 2", TBookmarkField::None, ""},
      {&project, true, "d", "\xC3\xA9tude \xC3\xA0 vingt lettre", TBookmarkField::None, "20 letters, more bytes"},
  };
  for (const TCase& c : cases) {
    const TBookmarkFieldCheck check = CheckBookmarkFields(c.Project, c.Selectable, c.Description, c.Category);
    EXPECT_EQ(check.Field, c.Field) << c.Category;
    // Text is compared only for refused rows. The Text of the last row is therefore just a note:
    // its category has 20 letters in 22 bytes, since the two accented letters take two bytes each.
    if (c.Field != TBookmarkField::None) EXPECT_EQ(check.Text, c.Text) << c.Category;
  }
}

TEST(BookmarkPropsRules, TheLibraryLimitCountsTheJoinedTextPlusTwo) {
  // With 250 letters in the library, "abc" gives 250 + 3 + 2 = 255, which still fits, and "abcd"
  // gives 256, which does not. An empty addition passes even where the library alone is already
  // longer.
  const std::string library(250, 'k');
  EXPECT_FALSE(KeywordLimitExceeded(library, "abc"));
  EXPECT_TRUE(KeywordLimitExceeded(library, "abcd"));
  EXPECT_FALSE(KeywordLimitExceeded(std::string(300, 'k'), "")) << "nothing added";
  // Blanks around each keyword go, the second "patent" is dropped, the first keeps its place, and
  // the rest are joined with a comma and one blank.
  EXPECT_EQ(TidyKeywords(" patent,laser , patent, optics "), "patent, laser, optics");
  // The pair CR LF becomes a single blank, while a lone LF stays as it is.
  EXPECT_EQ(PastedDescription("two\r\nlines\nkept"), "two lines\nkept");
}
