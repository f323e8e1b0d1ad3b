// The projects window's rules that need no window, case by case.
#include <gtest/gtest.h>

#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "workspace/ProjectsRules.h"
#include "workspace/PrivilegeText.h"
#include "workspace/ProjectsSeams.h"

namespace {

// Pins which tree commands are enabled for each kind of node. Delete stays on in every row, even
// with no node, so a refusal has to come later, from the delete checks. The briefcase rows are the
// ones that lose Move and Properties.
TEST(ProjectsRules, TreeMenuFollowsTheNodeTypeAndTheBranch) {
  struct TCase {
    // With no node, the creating commands and Open are off, while Move, Delete and Properties stay
    // on.
    bool HasNode;
    uint8_t Type;
    bool Briefcase;
    // Feeds Open in the project and scrapbook rows. It is a separate input because the node type
    // alone does not settle whether opening is possible.
    bool OpenEnabled;
    TTreeMenuState Expected;  // Open, New, Folder, Project, Move, Delete, Properties
  };
  // The same folder type gives two results: outside the briefcase New, Folder and Project are all
  // on; inside it New goes off while Folder and Project stay on. So New cannot be derived from the
  // other two.
  const TCase cases[] = {
      {false, 0, false, false, {false, false, false, false, true, true, true}},
      {true, fkTop0, false, false, {false, true, true, false, true, true, true}},
      {true, fkTop1, false, false, {false, false, false, false, true, true, true}},
      {true, fkPersonal, false, false, {false, true, true, true, true, true, true}},
      {true, fkFolder, false, false, {false, true, true, true, true, true, true}},
      {true, fkFolder, true, false, {false, false, true, true, false, true, false}},
      {true, fkProject, false, true, {true, false, false, false, true, true, true}},
      {true, fkScrapbook, false, true, {true, false, false, false, true, true, true}},
      {true, fkSearchResults, false, false, {false, false, false, false, true, true, true}},
      {true, fkBriefcase, true, false, {false, false, false, false, false, true, false}},
      {true, fkProject, true, true, {true, false, false, false, false, true, false}},
  };
  for (const TCase& c : cases) {
    const TTreeMenuState s = TreeMenuState(c.HasNode, c.Type, c.Briefcase, c.OpenEnabled);
    // The type is a uint8_t, which a stream would print as a character, so it is cast to int to be
    // readable in a failure.
    SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " node " << c.HasNode << " briefcase " << c.Briefcase);
    // Compared field by field, so a failure names the command that differs and the remaining ones
    // are still checked.
    EXPECT_EQ(s.Open, c.Expected.Open);
    EXPECT_EQ(s.New, c.Expected.New);
    EXPECT_EQ(s.Folder, c.Expected.Folder);
    EXPECT_EQ(s.Project, c.Expected.Project);
    EXPECT_EQ(s.Move, c.Expected.Move);
    EXPECT_EQ(s.Delete, c.Expected.Delete);
    EXPECT_EQ(s.Properties, c.Expected.Properties);
  }
}

// Each row sets up obstacles so that the expected text shows which check won. "Work" has three
// live children, is open and lacks the right, yet is refused for its type; "R&D" has a child and
// is open, and the child is what gets reported.
TEST(ProjectsRules, TreeDeleteChecksComeInOrder) {
  using V = TTreeDeleteVerdict;
  struct TCase {
    // In order: name, type, number of live children, whether it is the open project, branch (0
    // work, 1 personal, 2 briefcase) and whether the user holds the delete right.
    TTreeDeleteFacts Node;
    V::TKind Kind;
    // Only the missing right carries a code, 6037; the other refusals have 0 and are told apart by
    // their text.
    uint16_t Code;
    const char* Text;
    // 0 goes with a refusal, 1 marks the item for deletion, 2 deletes it for good.
    uint8_t Mode;
  };
  const TCase cases[] = {
      // Not a project or topic folder: refused before anything else is looked at.
      {{"Work", fkTop0, 3, true, 0, false}, V::Refused, 0, "Cannot delete \"Work\" - this item cannot be deleted", 0},
      {{"My Scrapbook", fkScrapbook, 0, false, 1, true}, V::Refused, 0,
       "Cannot delete \"My Scrapbook\" - this item cannot be deleted", 0},
      // Live children come before the open project.
      {{"R&D", fkFolder, 1, true, 0, true}, V::Refused, 0,
       "Cannot delete \"R&D\" - either delete or move children folders and projects before trying again", 0},
      {{"Beam", fkProject, 0, true, 0, true}, V::Refused, 0,
       "Cannot delete project \"Beam\", it is the currently opened project", 0},
      // Personal and briefcase: for good, no right needed.
      {{"Notes", fkFolder, 0, false, 1, false}, V::Ask, 0, "Permanently delete folder \"Notes\" ?", 2},
      {{"Diary", fkProject, 0, false, 1, false}, V::Ask, 0, "Permanently delete project \"Diary\" ?", 2},
      {{"Copy", fkProject, 0, false, 2, false}, V::Ask, 0, "Permanently delete project \"Copy\" ?", 2},
      // Work: the right, then marked for deletion.
      {{"Beam", fkProject, 0, false, 0, false}, V::Refused, 6037,
       "Project Access [delete] privilege required for 'Beam'.\r\n\r\nIf required, contact your Administrator with "
       "above details.",
       0},
      {{"Lasers", fkFolder, 0, false, 0, true}, V::Ask, 0, "Delete folder \"Lasers\"?", 1},
      {{"Beam", fkProject, 0, false, 0, true}, V::Ask, 0, "Delete project \"Beam\"?", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Node.Name);
    const V verdict = TreeDeleteVerdict(c.Node);
    EXPECT_EQ(verdict.Kind, c.Kind);
    EXPECT_EQ(verdict.ErrorCode, c.Code);
    // The wording is pinned to the character, including the space before the question mark that
    // only the permanent questions have. The live rights tests expect some of the same texts, so
    // change them together.
    EXPECT_EQ(verdict.Text, c.Text);
    EXPECT_EQ(verdict.Mode, c.Mode);
  }
}

// Every field that must be reset starts with a non-default value; otherwise the test would pass
// even if the copy kept it.
TEST(ProjectsRules, BookmarkCopyKeepsThePageAndDropsTheRatings) {
  TEnumBookmark found;
  found.Id = 71;
  found.Status = 0x80 | 0x40;
  found.PageFlags = 0x21;
  found.Url = "http://127.0.0.1/a";
  found.Description = "A page";
  found.Keywords = "mine";
  found.AutoKeywords = "LASER";
  found.Text2 = "found: laser";
  found.Rating = 80;
  found.Measures = {1, 2, 3, 4, 5};
  found.CreatorId = 9;
  // The category is the caller's choice and is taken over as given, here -1, while the id becomes
  // 0 because the copy is a new item.
  const TEnumBookmark copy = BookmarkCopyForAdd(found, -1);
  EXPECT_EQ(copy.Id, 0);
  EXPECT_EQ(copy.CategoryId, -1);
  EXPECT_EQ(copy.Status, kBookmarked) << "bookmarked, every other bit of the first flags cleared";
  EXPECT_EQ(copy.PageFlags, 0x21);
  EXPECT_EQ(copy.Url, found.Url);
  EXPECT_EQ(copy.Description, found.Description);
  EXPECT_EQ(copy.CreatorId, 9);
  EXPECT_TRUE(copy.Keywords.empty() && copy.AutoKeywords.empty() && copy.Text2.empty());
  EXPECT_EQ(copy.Rating, 0);
  // A rating of 0 alone could be read as a real score, so the copy is also flagged as unrated.
  EXPECT_EQ(copy.RatingUnknown, 1);
  EXPECT_EQ(copy.Measures, TRatingMeasures{});
}

TEST(ProjectsRules, SnippetAndResourceCopies) {
  TEnumSnippet snippet;
  snippet.Id = 5;
  snippet.Caption = "Quote";
  snippet.Content = "text";
  snippet.AutoKeywords = "QUOTE";
  snippet.Text6 = "found";
  snippet.Measures = {9, 9, 9, 9, 9};
  snippet.ProjectId = 44;
  // Moving to category 12 leaves the project at 44: the category says where the copy goes, the
  // project where it came from.
  const TEnumSnippet s = SnippetCopyForAdd(snippet, 12);
  EXPECT_EQ(s.Id, 0);
  EXPECT_EQ(s.CategoryId, 12);
  EXPECT_EQ(s.Content, "text");
  EXPECT_TRUE(s.AutoKeywords.empty() && s.Text6.empty());
  EXPECT_EQ(s.Measures, TRatingMeasures{});
  EXPECT_EQ(s.ProjectId, 44) << "the copy keeps where it was found";

  TEnumResource resource;
  resource.Id = 3;
  resource.FileName = "table.csv";
  resource.Text5 = "Optics\\Data";
  resource.Text6 = "found";
  // The last argument is the project being listed, used as the source only when the resource names
  // none.
  const TEnumResource r = ResourceCopyForAdd(resource, 7, 55);
  EXPECT_EQ(r.CategoryId, 7);
  EXPECT_EQ(r.FileName, "table.csv");
  EXPECT_TRUE(r.Text5.empty() && r.Text6.empty());
  EXPECT_EQ(SourceProjectOf(r), 55) << "no source of its own: the listed project's";
  // With a source of its own, 66, the resource keeps it and the listed project's 55 is ignored.
  resource.Value6 = 66;
  EXPECT_EQ(SourceProjectOf(ResourceCopyForAdd(resource, 7, 55)), 66);
}

// Without the lock everything is kept. With it, an item is kept when the user is the project's
// author or the item's creator: user 2 keeps an item by creator 2 or under author 2, but not one
// with author 1 and creator 3. The last row adds another flag bit to show that the lock is tested
// as a bit, not by equality.
TEST(ProjectsRules, AuthorLockKeepsTheCreatorsAndTheAuthorsItems) {
  struct TCase {
    uint8_t Flags;
    int32_t Author, User, Creator;
    bool Keeps;
  };
  const TCase cases[] = {
      {0, 1, 2, 3, true},           {pfAuthorLock, 1, 2, 3, false}, {pfAuthorLock, 1, 2, 2, true},
      {pfAuthorLock, 2, 2, 3, true}, {pfAuthorLock | 0x04, 1, 2, 3, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AuthorLockKeeps(c.Flags, c.Author, c.User, c.Creator), c.Keeps)
        << int(c.Flags) << " author " << c.Author << " user " << c.User << " creator " << c.Creator;
}

// 0x02 is set whatever the answers. Each answer adds one bit: resources 0x01, snippets 0x04,
// encrypted 0x08, logon 0x10, briefcase 0x40. All together give 0x5F, so 0x20 stays clear.
TEST(ProjectsRules, ExportFlagsFollowTheAnswers) {
  struct TCase {
    bool Resources, Snippets, Encrypted, Logon, Briefcase;
    uint32_t Flags;
  };
  // One answer per row before the combined one, so a swapped bit shows up in its own row; the
  // combined row alone could not reveal it.
  const TCase cases[] = {
      {false, false, false, false, false, 0x02}, {true, false, false, false, false, 0x03},
      {false, true, false, false, false, 0x06},  {false, false, true, false, false, 0x0A},
      {false, false, false, true, false, 0x12},  {false, false, false, false, true, 0x42},
      {true, true, true, true, true, 0x5F},
  };
  for (const TCase& c : cases) {
    TExportAnswers answers;
    answers.Resources = c.Resources;
    answers.Snippets = c.Snippets;
    answers.Encrypted = c.Encrypted;
    answers.LogonProtected = c.Logon;
    answers.BriefcaseOnly = c.Briefcase;
    EXPECT_EQ(ExportFlags(answers), c.Flags);
  }
}

TEST(ProjectsRules, PrivilegeTextNamesTheRightAndTheProject) {
  // The project comes in single quotes without a closing full stop, unlike the tree's delete
  // refusal, which is worded separately.
  EXPECT_EQ(PrivilegeText("Snippet", "add", "Beam"),
            "Snippet [add] privilege required for project 'Beam'\r\n\r\nIf required, contact your Administrator with "
            "above details.");
}

}  // namespace
