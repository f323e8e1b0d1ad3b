// The texts naming snippet categories and page commands, and what the
// browser's side of the snippet pages does with a category link or address.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "SnippetFixture.h"
#include "TempFolderTest.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "snippets/SnippetLinks.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageDriver.h"
#include "ui/forms/FBase.h"

namespace {

using snippet_links::TLinkCategory;

// The first bracket pair decides, so "a [7] b [9]" gives 7. Text without "[" names no category,
// which is a different answer from brackets holding something other than a plain non-negative
// number that fits the id.
TEST(SnippetLinks, CategoryLinksNameTheIdBetweenTheBrackets) {
  struct TCase {
    const char* link;
    TLinkCategory kind;
    int32_t id;
  } cases[] = {
      {"Optics [12]", TLinkCategory::Id, 12},
      {"[0]", TLinkCategory::Id, 0},
      {"a [7] b [9]", TLinkCategory::Id, 7},
      {"R&D 50% [7", TLinkCategory::Id, 7},  // no "]": the rest is the id
      {"Optics", TLinkCategory::NoCategory, 0},
      {"", TLinkCategory::NoCategory, 0},
      {"[-1]", TLinkCategory::Invalid, 0},
      {"[]", TLinkCategory::Invalid, 0},
      {"[x]", TLinkCategory::Invalid, 0},
      {"[ 12]", TLinkCategory::Invalid, 0},
      {"[12abc]", TLinkCategory::Invalid, 0},
      {"[99999999999]", TLinkCategory::Invalid, 0},
  };
  for (const TCase& c : cases) {
    int32_t id = 0;
    EXPECT_EQ(snippet_links::CategoryOfLink(c.link, id), c.kind) << c.link;
    // The id is compared just for links that name one; what the call leaves in it otherwise is not
    // fixed by this test.
    if (c.kind == TLinkCategory::Id) EXPECT_EQ(id, c.id) << c.link;
  }
}

TEST(SnippetLinks, SnippetAddressesCarryTheCategoryIdAsTheirPath) {
  struct TCase {
    const char* url;
    bool ok;
    int32_t id;
  } cases[] = {
      {"snippet://12", true, 12},  // not the IPv4 host 0.0.0.12
      {"snippet://0", true, 0},
      {"snippet:7", true, 7},
      {"snippet:///5/", true, 5},
      {"snippet://x", false, 0},
      {"snippet://", false, 0},
      {"snippet://12x", false, 0},
      {"no address", false, 0},
  };
  for (const TCase& c : cases) {
    // Starts at a value no row expects, so a call that reports success without setting the id
    // fails even for category 0.
    int32_t id = -5;
    EXPECT_EQ(snippet_links::CategoryOfSnippetUrl(c.url, id), c.ok) << c.url;
    if (c.ok) EXPECT_EQ(id, c.id) << c.url;
  }
  int32_t back = 0;
  // The writing and the reading side must agree: an address made for 42 has to come back as 42.
  ASSERT_TRUE(snippet_links::CategoryOfSnippetUrl(snippet_links::SnippetUrlOf(42), back));
  EXPECT_EQ(back, 42);
}

// The command is what follows the first ":", in lower case, whatever stands before it: "x:move"
// still yields "move". Missing numbers count as 0, and HasSecond tells a missing second number
// from a real 0.
TEST(SnippetLinks, CommandPicturesNameTheCommandAndItsNumbers) {
  struct TCase {
    const char* id;
    bool ok;
    const char* name;
    int32_t first, second;
    bool hasSecond;
  } cases[] = {
      {"snippet:annotate?3,17", true, "annotate", 3, 17, true},
      {"snippet:DELETE?5,11", true, "delete", 5, 11, true},
      {"snippet:email?5", true, "email", 5, 0, false},
      {"snippet:edit", true, "edit", 0, 0, false},
      {"x:move?1,2:3", false, "move", 1, 0, true},  // the second is no number
      {"snippet:bogus?x,y", false, "bogus", 0, 0, true},
      {"snippet:move?,4", false, "move", 0, 0, true},
      {"annotate?3,17", false, "", 0, 0, false},  // no ":"
  };
  for (const TCase& c : cases) {
    snippet_links::TPageCommand command;
    EXPECT_EQ(snippet_links::ParsePageCommand(c.id, command), c.ok) << c.id;
    // Checked for refused commands too: the name is filled in even when the numbers or the command
    // itself are not accepted. Without a ":" it stays empty.
    EXPECT_EQ(command.Name, c.name) << c.id;
    // From here on a refused row is not compared, so its numbers in the table are not a promise.
    if (!c.ok) continue;
    EXPECT_EQ(command.First, c.first) << c.id;
    EXPECT_EQ(command.Second, c.second) << c.id;
    EXPECT_EQ(command.HasSecond, c.hasSecond) << c.id;
  }
}

class SnippetPageDriverTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    snippetfixture::Categories(Categories);
    snippetfixture::Snippets(Snippets);
    // The manager gets no client, and it is made here because the temp folder exists just after
    // the base class's SetUp.
    Manager = std::make_unique<TSnippetManager>(fDir.string() + "/", nullptr, snippet_pages::TPageContext{});
    Manager->SetData(&Snippets, &Categories);
    Driver.OnSnippetsClick = [this] { ++Shown; };
  }

  TProjectCategories Categories;
  TEnumSnippets Snippets;
  std::unique_ptr<TSnippetManager> Manager;
  // Built before SetUp has made the manager. The function looks the pointer up at each call, so
  // the driver finds the manager that exists by then.
  TSnippetPageDriver Driver{[this] { return Manager.get(); }};
  int Shown = 0;
};

TEST_F(SnippetPageDriverTest, CategoryLinksOpenOnlyCategoriesWithLiveSnippets) {
  struct TCase {
    const char* link;
    int answer;
    const char* name;
    int32_t pending;  // -1: nothing opened
    int shown;
  } cases[] = {
      {"Optics [5]", TSnippetPageDriver::kCategoryOpened, "Optics", 5, 1},
      {"R&D 50% [7]", TSnippetPageDriver::kCategoryOpened, "R&D 50%", 7, 1},
      {"empty [11]", TSnippetPageDriver::kCategoryEmpty, "empty", -1, 0},
      // Its only snippet waits for deletion: nothing to show.
      {"Gone [9]", TSnippetPageDriver::kCategoryEmpty, "Gone", -1, 0},
      // Unknown ids are not category 1, which the pages fall back to.
      {"Lost [42]", TSnippetPageDriver::kCategoryDeleted, "", -1, 0},
      {"[x]", TSnippetPageDriver::kCategoryInvalid, "", -1, 0},
      {"[-1]", TSnippetPageDriver::kCategoryInvalid, "", -1, 0},
      {"Snippets", TSnippetPageDriver::kCategoryOpened, "", -1, 1},  // no id: the pages
  };
  for (const TCase& c : cases) {
    // A new driver for each row, so the pending category starts at -1 and one link's result can't
    // leak into the next.
    TSnippetPageDriver driver([this] { return Manager.get(); });
    int shown = 0;
    driver.OnSnippetsClick = [&] { ++shown; };
    // No row expects this value, so it shows that the name is set on each path, including the
    // refused links that must leave it empty.
    std::string name = "stale";
    EXPECT_EQ(driver.OpenCategoryUrl(c.link, name), c.answer) << c.link;
    EXPECT_EQ(name, c.name) << c.link;
    EXPECT_EQ(driver.PendingCategory(), c.pending) << c.link;
    EXPECT_EQ(shown, c.shown) << c.link;
  }
}

TEST_F(SnippetPageDriverTest, WithoutAManagerNoCategoryLinkOpens) {
  // The driver has to cope with a lookup that gives null, and answers as for an unreadable link,
  // although "Optics [5]" is well formed.
  TSnippetPageDriver driver([] { return nullptr; });
  std::string name;
  EXPECT_EQ(driver.OpenCategoryUrl("Optics [5]", name), TSnippetPageDriver::kCategoryInvalid);
  EXPECT_EQ(driver.PendingCategory(), -1);
}

TEST_F(SnippetPageDriverTest, SnippetAddressesOpenTheirCategoryOrSayItDoesNotExist) {
  Driver.SetSnippetUrl("snippet://5");
  EXPECT_EQ(Driver.PendingCategory(), 5);
  EXPECT_EQ(Shown, 1);

  // Category 5 was opened above and must survive these: a bad address raises the message but
  // neither changes the pending category nor brings the pages up.
  for (const char* bad : {"snippet://x", "snippet://", "elsewhere"}) {
    std::string text;
    // Set up before the call because the message box is modal: SetSnippetUrl comes back only once
    // the box is answered, and its text can be read just while it is open.
    AnswerNextModal([&](QDialog& box) {
      text = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    Driver.SetSnippetUrl(bad);
    EXPECT_EQ(text, "Snippet category does not exist") << bad;
    EXPECT_EQ(Driver.PendingCategory(), 5) << bad;
    EXPECT_EQ(Shown, 1) << bad;
  }
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

TEST_F(SnippetPageDriverTest, TheSnippetTabShowsTheFramesetUnderTheProgramsOwnAddress) {
  EXPECT_EQ(TSnippetPageDriver::SnippetsFile(), "corvallumen://snippets/snippets.htm");
}

}  // namespace
