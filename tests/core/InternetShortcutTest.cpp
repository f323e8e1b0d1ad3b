// The shortcut reader on real files, and the landed URL reader that shares
// its line scanner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileUtils.h"
#include "core/InternetShortcut.h"
#include "platform/Paths.h"
#include "tests/TempFolderTest.h"

namespace internet_shortcut_test {

// Adds nothing to the base; it gives these tests their own suite name.
class InternetShortcutTest : public TTempFolderTest {};

TEST_F(InternetShortcutTest, SectionsAreReadByTheCursorRules) {
  // Found is what LoadFromFile returns. GetUrl is the expected answer of the method of that name:
  // the URL if there is one, otherwise the base URL, as "base only" shows.
  struct Case {
    const char* Name;
    const char* Text;
    bool Found;
    const char* Url;
    const char* BaseUrl;
    const char* GetUrl;
  };
  // Some cases differ in one detail only. With [DEFAULT] straight after the URL line its BASEURL
  // is not seen, but with a blank line between them it is. Letter case does not matter, yet a
  // blank before "=" or before the header does. Without the header no value is taken, even where a
  // URL line exists.
  const Case cases[] = {
      {"both", "[DEFAULT]\r\nBASEURL=b\r\n[InternetShortcut]\r\nURL=u\r\n", true, "u", "b", "u"},
      {"base only", "[DEFAULT]\r\nBASEURL=b\r\n[InternetShortcut]\r\nIconIndex=0\r\n", true, "", "b", "b"},
      {"default after", "[InternetShortcut]\r\nURL=u\r\n[DEFAULT]\r\nBASEURL=b\r\n", true, "u", "", "u"},
      {"default later", "[InternetShortcut]\r\nURL=u\r\n\r\n[DEFAULT]\r\nBASEURL=b\r\n", true, "u", "b", "u"},
      {"no header", "URL=u\r\n", false, "", "", ""},
      {"blank before equals", "[InternetShortcut]\nURL =u\n", true, "", "", ""},
      {"letter case", "[internetshortcut]\nurl=u\n", true, "u", "", "u"},
      {"indented header", " [InternetShortcut]\nURL=u\n", false, "", "", ""},
      // The value is the first line of the whole file with that name.
      {"first value", "URL=early\n[InternetShortcut]\nURL=late\n", true, "early", "", "early"},
      {"lone CR", "[InternetShortcut]\rURL=u\r", true, "u", "", "u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TInternetShortcut shortcut;
    // A new shortcut for each case keeps values from leaking into the next one; the file name
    // stays the same. The title comes from that name without its extension, and is set even where
    // Found is false.
    EXPECT_EQ(shortcut.LoadFromFile(Write("My page.url", c.Text)), c.Found);
    EXPECT_EQ(shortcut.Title, "My page");
    EXPECT_EQ(shortcut.Url, c.Url);
    EXPECT_EQ(shortcut.BaseUrl, c.BaseUrl);
    EXPECT_EQ(shortcut.GetUrl(), c.GetUrl);
  }
}

// Both kinds of failure return false; ReadErrno is what tells a file that is absent from one that
// is there but cannot be read.
TEST_F(InternetShortcutTest, MissingAndUnreadableFiles) {
  TInternetShortcut shortcut;
  EXPECT_FALSE(shortcut.LoadFromFile((fDir / "none.url").string()));
  EXPECT_EQ(shortcut.ReadErrno, 0);  // not there is no read error
  // A link that points to itself exists but cannot be opened, since following it never ends.
  // Unlike removed permissions, this also fails for root.
  const std::string loop = (fDir / "loop.url").string();
  ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
  EXPECT_FALSE(shortcut.LoadFromFile(loop));
  EXPECT_NE(shortcut.ReadErrno, 0);
  // A folder with the right extension exists too, but has no bytes to read as a file.
  std::filesystem::create_directory(fDir / "folder.url");
  EXPECT_FALSE(shortcut.LoadFromFile((fDir / "folder.url").string()));
  EXPECT_NE(shortcut.ReadErrno, 0);
}

TEST_F(InternetShortcutTest, OnlyTheFirstMegabyteIsRead) {
  std::string text = "[InternetShortcut]\nURL=u\n";
  // The filler alone is as long as the limit and starts after 25 bytes, so [DEFAULT] lies wholly
  // beyond what is read. The load still succeeds: a long file is cut, not refused.
  text += std::string(TInternetShortcut::kMaxFileBytes, 'x');
  text += "\n[DEFAULT]\nBASEURL=b\n";
  TInternetShortcut shortcut;
  EXPECT_TRUE(shortcut.LoadFromFile(Write("big.url", text)));
  EXPECT_EQ(shortcut.Url, "u");
  EXPECT_EQ(shortcut.BaseUrl, "");
}

// InternetShortcutURL takes the text itself instead of a path. CR LF, a lone CR and a lone LF each
// end a line here as well, but blanks around "=" are allowed.
TEST_F(InternetShortcutTest, TheUrlReaderSplitsLinesTheSameWay) {
  struct Case {
    const char* Text;
    const char* Url;  // null: none
  };
  const Case cases[] = {
      {"[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
      {"[InternetShortcut]\rURL=http://b/\r", "http://b/"},
      {"[InternetShortcut]\nURL = \"http://c/\" \n", "http://c/"},  // this reader trims and unquotes
      {"[Other]\nURL=http://d/\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string url;
    // A null Url in the table means the reader must return false; the string is then left
    // unchecked.
    EXPECT_EQ(InternetShortcutURL(c.Text, url), c.Url != nullptr);
    if (c.Url) EXPECT_EQ(url, c.Url);
  }
}

}  // namespace internet_shortcut_test
