// The snippet view pages of a fixture collection against golden files, and
// the page cases one at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SnippetFixture.h"
#include "TempFolderTest.h"
#include "TimeZoneScope.h"
#include "snippets/PageSanitiser.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"

namespace {

// Fixed names and a fixed base address make the pages the same on each machine. The second name
// contains angle brackets, so a page that fails to escape user names differs from its golden file.
snippet_pages::TPageContext PagesContext() {
  snippet_pages::TPageContext context;
  context.HomeSiteBase = "http://127.0.0.1/corvallumen/";
  context.UserName = [](int32_t id) -> std::string {
    if (id == 1) return "Ada Admin";
    if (id == 2) return "Bob <Builder>";
    return "??";
  };
  return context;
}

// Binary mode keeps CR LF as it is on disk. A file that can't be opened gives an empty string, so
// callers have to check for that where a missing page matters.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SnippetPages : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    snippetfixture::Categories(Categories);
    snippetfixture::Snippets(Snippets);
  }
  // The manager has no client and works on the fixture's own lists by pointer; held by the test,
  // it goes before they do.
  std::unique_ptr<TSnippetManager> BoundManager() {
    auto manager = std::make_unique<TSnippetManager>(fDir.string(), nullptr, PagesContext());
    manager->SetData(&Snippets, &Categories);
    return manager;
  }
  std::string Page(const std::string& name) { return ReadFile(fDir / name); }

  TProjectCategories Categories;
  TEnumSnippets Snippets;
};

TEST_F(SnippetPages, TheFixtureCollectionWritesTheGoldenPages) {
  // Pinned, so that times on the pages don't depend on where the test runs.
  TTimeZoneScope zone("UTC");
  auto manager = BoundManager();
  manager->Rebuild();
  // A rebuild leaves the list page waiting under its temporary name; it reaches sniplist.htm only
  // through the swap.
  manager->SwapListPage();
  ASSERT_FALSE(manager->Swapping());
  const std::filesystem::path golden = std::filesystem::path(CV_TESTS_SOURCE_DIR) / "snippets" / "fixtures";
  // The percent signs are part of the names on disk: "&" is stored as %26 and "%" as %25, so "R&D
  // 50%" with id 7 becomes "!snipR%26D 50%25[7].htm".
  const char* pages[] = {"snippets.htm", "snipinfo.htm", "sniplist.htm", "!snipOptics[5].htm",
                         "!snipR%26D 50%25[7].htm", "!snipUnknown[1].htm", "!snipGone[9].htm",
                         "!snipUnbookmarked navigation list[0].htm"};
  for (const char* name : pages) {
    const std::string written = Page(name);
    // Comes before the update below, so a page that was not written can't replace a golden file
    // with an empty one.
    ASSERT_FALSE(written.empty()) << name;
    // Goldens are made again with CV_UPDATE_GOLDEN=1 and read before they are committed.
    if (std::getenv("CV_UPDATE_GOLDEN")) std::ofstream(golden / name, std::ios::binary) << written;
    // During an update this reads back the file just written and so proves nothing; only a run
    // without the variable tests the page.
    EXPECT_EQ(ReadFile(golden / name), written) << name;
  }
}

TEST_F(SnippetPages, EveryLineEndsInCrLfAndNoLineEndsBare) {
  auto manager = BoundManager();
  manager->Rebuild();
  const std::string page = Page("!snipOptics[5].htm");
  for (size_t i = 0; i < page.size(); ++i)
    if (page[i] == '\n') ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "bare LF at " << i;
  // Compares the last place the closing line occurs with where it would start if the page ended in
  // it. That way both a missing line and text after it fail.
  EXPECT_EQ(page.rfind("</SPAN CLASS=\"snippets\"><HR COLOR=\"red\"></BODY></HTML>\r\n"),
            page.size() - std::string("</SPAN CLASS=\"snippets\"><HR COLOR=\"red\"></BODY></HTML>\r\n").size());
}

TEST_F(SnippetPages, SnippetsOfACategoryAreNewestFirstAndEqualTimesByAscendingId) {
  auto manager = BoundManager();
  std::vector<int32_t> ids;
  for (const TEnumSnippet* s : manager->GetCategorySnippets(5)) ids.push_back(s->Id);
  // Snippet 12 is the newest; 10 and 11 share a time, so the lower id comes first.
  EXPECT_EQ((std::vector<int32_t>{12, 10, 11}), ids);
}

TEST_F(SnippetPages, CategoriesResolveAsTheCategoryListSays) {
  struct TCase {
    int32_t Category;
    std::vector<int32_t> Ids;
  } cases[] = {
      {1, {13}},   // an unknown category id falls back to category 1
      {0, {14}},   // category 0 to its own page
      {9, {}},     // only deleted-pending snippets: a page without sections
      {42, {13}},  // asking by the unknown id gives category 1's list
  };
  auto manager = BoundManager();
  for (const TCase& c : cases) {
    std::vector<int32_t> ids;
    // Goes through ItemOrDefault first: 42 is not in the list, so it resolves to category 1, whose
    // list holds snippet 13, the one with the unknown category.
    for (const TEnumSnippet* s : manager->GetCategorySnippets(manager->Categories()->ItemOrDefault(c.Category)->Id))
      ids.push_back(s->Id);
    EXPECT_EQ(c.Ids, ids) << "category " << c.Category;
  }
  manager->Rebuild();
  EXPECT_EQ(std::string::npos, Page("!snipGone[9].htm").find("CLASS=\"snippet\""));
  EXPECT_EQ(std::string::npos, Page("!snipUnknown[1].htm").find("Withdrawn"));
}

TEST(SnippetPageTexts, ShareAndColourTexts) {
  const std::pair<uint8_t, const char*> shares[] = {{255, "[External]"}, {0, "&lt;1%"}, {42, "42%"}, {100, "100%"}};
  for (const auto& [share, text] : shares) EXPECT_EQ(text, snippet_pages::ShareText(share)) << int(share);
  // The lowest byte is red and comes first in the text, so 0x00123456 is turned round to "563412".
  // The last value has its top bit set and gives white, not the "050000" its lower bytes would
  // make.
  const std::pair<uint32_t, const char*> colours[] = {
      {0x00FFFFFF, "FFFFFF"}, {0x000000FF, "FF0000"}, {0x00FF0000, "0000FF"}, {0x0000FF00, "00FF00"},
      {0x00123456, "563412"}, {0x80000005, "FFFFFF"}};
  for (const auto& [colour, text] : colours) EXPECT_EQ(text, snippet_pages::ColourHex(colour)) << std::hex << colour;
}

TEST_F(SnippetPages, TheListPageHasRowsOnlyForCategoriesWithLiveSnippets) {
  auto manager = BoundManager();
  manager->WriteCategoryListPage();
  manager->SwapListPage();
  const std::string list = Page("sniplist.htm");
  EXPECT_NE(std::string::npos, list.find("<TD ID=\"C5\"><A ID=\"5\" HREF=\"!snipOptics[5].htm\">Optics</A> [3]"));
  // The link encodes the file name once more. The browser undoes one level, so %2526 in the link
  // becomes the %26 that is really in the name on disk.
  EXPECT_NE(std::string::npos, list.find("HREF=\"!snipR%2526D 50%2525[7].htm\">R&amp;D 50%</A> [1]"));
  // The closing quote is part of the search text, so "C9" can't be found inside a longer id such
  // as "C90".
  for (const char* absent : {"C9\"", "C11\"", "No Categories"}) EXPECT_EQ(std::string::npos, list.find(absent)) << absent;
  EXPECT_NE(std::string::npos, list.find("WIDTH=\"100%\" BGCOLOR=\"#FFFFFF\">"));
}

TEST_F(SnippetPages, NoCategoriesAndNoLiveSnippetsAreTwoDifferentPages) {
  TSnippetManager unbound(fDir.string(), nullptr, PagesContext());
  // Nothing has been bound yet, and still a list page comes into place, with a text instead of
  // rows.
  unbound.SwapListPage();
  EXPECT_NE(std::string::npos, Page("sniplist.htm").find("\r\nNo Categories\r\n"));

  TEnumSnippets none;
  unbound.SetData(&none, &Categories);
  unbound.WriteCategoryListPage();
  unbound.SwapListPage();
  const std::string list = Page("sniplist.htm");
  EXPECT_EQ(std::string::npos, list.find("No Categories"));
  // With categories but no live snippets the table is there and empty: its end follows directly on
  // its start.
  EXPECT_NE(std::string::npos, list.find("BGCOLOR=\"#FFFFFF\">\r\n</TABLE>\r\n"));
}

TEST_F(SnippetPages, FramePagesAreWrittenOnlyWhenMissingAndRebuildStartsAfresh) {
  auto manager = BoundManager();
  Write("snippets.htm", "kept");
  manager->WriteFramePages();
  EXPECT_EQ("kept", Page("snippets.htm"));
  // A file the manager did not write. The rebuild removes it as well, so the folder given to a
  // manager must hold nothing else worth keeping.
  Write("stray.txt", "x");
  manager->Rebuild();
  EXPECT_NE("kept", Page("snippets.htm"));
  EXPECT_FALSE(std::filesystem::exists(fDir / "stray.txt"));
}

TEST_F(SnippetPages, TheManagerTakesItsFilesAlongWhenItGoes) {
  // A folder of its own below the temp folder, because the manager's end removes the folder itself
  // along with the pages.
  const std::filesystem::path folder = fDir / "snippets";
  {
    TSnippetManager manager(folder.string(), nullptr, PagesContext());
    manager.SetData(&Snippets, &Categories);
    manager.Rebuild();
    EXPECT_TRUE(std::filesystem::exists(folder / "!snipOptics[5].htm"));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
