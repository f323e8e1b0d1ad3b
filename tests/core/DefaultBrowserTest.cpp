/*
 * Exercises registering as the default browser, restoring the handlers found before, and the
 * question whether some other browser holds the default. Each test starts from the same desktop: a
 * user's list that names oldbrowser.desktop for web pages, and a system list that names
 * sysbrowser.desktop. A test then registers, or rewrites the lists by hand, and checks the outcome
 * through the lookup, the list's exact text or both.
 */
#include "core/DefaultBrowser.h"

#include <gtest/gtest.h>

#include <string>

#include "XdgSandbox.h"
#include "core/ErrorRec.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace {

// The user's list before the program touches it: other groups, comments and
// types, one browser type of its own, the rest left to the system's list.
const char* const kUserListBefore =
    "# my defaults\n"
    "[Added Associations]\n"
    "text/html=viewer.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/png=viewer.desktop;\n"
    "text/html=oldbrowser.desktop;\n"
    "application/xhtml+xml=oldbrowser.desktop;missing.desktop;\n";

}  // namespace

class DefaultBrowserTest : public XdgSandbox {
 protected:
  void SetUp() override {
    // This override replaces the base class's SetUp, so the sandbox is set up only because it is
    // called here.
    XdgSandbox::SetUp();
    InstallEntry("oldbrowser.desktop", SomeProgram() + " %u");
    InstallEntry("sysbrowser.desktop", SomeProgram() + " %u", true);
    InstallEntry("viewer.desktop", SomeProgram() + " %f");
    // text/html stands in both lists, and the user's oldbrowser.desktop wins. The http type stands
    // only here, so its lookup falls through to sysbrowser.desktop.
    WriteText(Path("sysconfig/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/http=sysbrowser.desktop;\nx-scheme-handler/https=sysbrowser.desktop;\n"
              "text/html=sysbrowser.desktop;\n");
    WriteText(UserList(), kUserListBefore);
  }
};

TEST_F(DefaultBrowserTest, RegisteringTwiceThenRestoringGivesTheFirstHandlersBackExactly) {
  ASSERT_EQ(XdgMimeDefault("text/html"), "oldbrowser.desktop");
  EXPECT_TRUE(NotDefaultBrowser());

  ASSERT_TRUE(MakeDefaultBrowser()) << LastErr().Text;
  for (const char* type : kBrowserMimeTypes) EXPECT_EQ(XdgMimeDefault(type), kOurDesktopId) << type;
  EXPECT_FALSE(NotDefaultBrowser());
  // Kept to compare byte for byte after the second registration.
  const std::string registered = ReadText(UserList());
  EXPECT_NE(registered.find("# my defaults\n[Added Associations]\ntext/html=viewer.desktop;\n"), std::string::npos);
  EXPECT_NE(registered.find("image/png=viewer.desktop;\n"), std::string::npos);

  // The second run finds itself in force and keeps the first run's copies.
  ASSERT_TRUE(MakeDefaultBrowser()) << LastErr().Text;
  EXPECT_EQ(ReadText(UserList()), registered);

  // Had the second run saved the handlers again, the copies would name our own entry and this
  // would restore ourselves.
  ASSERT_TRUE(RestoreDefaultBrowser()) << LastErr().Text;
  // The whole text must match, including missing.desktop, which has no installed entry but was in
  // the user's line.
  EXPECT_EQ(ReadText(UserList()), kUserListBefore);
  EXPECT_EQ(XdgMimeDefault("text/html"), "oldbrowser.desktop");
  EXPECT_EQ(XdgMimeDefault("x-scheme-handler/http"), "sysbrowser.desktop");
  EXPECT_TRUE(NotDefaultBrowser());
  TRegistry reg(HKEY_CURRENT_USER);
  // A restore also removes its saved copies, which is why the next one has nothing to do and still
  // succeeds.
  EXPECT_FALSE(reg.KeyExists(std::string("\\") + kPreviousHandlersKey));
  EXPECT_TRUE(RestoreDefaultBrowser());  // nothing left to restore
  EXPECT_EQ(ReadText(UserList()), kUserListBefore);
}

TEST_F(DefaultBrowserTest, OurEntryIsRecognisedByItsProgramQuotedOrNot) {
  const std::string program = ProgramFilePath();
  struct TCase {
    std::string exec;
    bool ours;
  };
  // The path must match as a whole and as the program: an added "-old" makes it another program,
  // and our path as an argument of SomeProgram() does not count.
  const TCase cases[] = {
      {program + " %u", true},
      {"\"" + program + "\" %u", true},  // a leading quote
      {"\"" + program + "\"", true},
      {program + "-old %u", false},
      {"\"" + program + "-old\" %u", false},
      {SomeProgram() + " " + program, false},
      {"\"" + program + " %u", false},  // a quote left open is no command at all
  };
  for (const TCase& c : cases) {
    // The id stays candidate.desktop in each round, so only the Exec line can change the answer.
    InstallEntry("candidate.desktop", c.exec);
    WriteText(UserList(), "[Default Applications]\ntext/html=candidate.desktop;\n");
    EXPECT_EQ(NotDefaultBrowser(), !c.ours) << c.exec;
  }
}

TEST_F(DefaultBrowserTest, NoDefaultForWebPagesMeansNothingToDo) {
  // The http type keeps a default here and the answer is still false: text/html decides.
  WriteText(Path("sysconfig/mimeapps.list"), "[Default Applications]\nx-scheme-handler/http=sysbrowser.desktop;\n");
  WriteText(UserList(), "[Default Applications]\nimage/png=viewer.desktop;\n");
  EXPECT_FALSE(NotDefaultBrowser());
  // A default that names only entries nobody installed is none either.
  WriteText(UserList(), "[Default Applications]\ntext/html=gone.desktop;\n");
  EXPECT_FALSE(NotDefaultBrowser());
}

TEST_F(DefaultBrowserTest, ADamagedListIsLeftUntouchedAndReported) {
  // The last line has no "=", which makes the whole list unreadable, although the text/html line
  // before it is well formed.
  const std::string damaged = "[Default Applications]\ntext/html=oldbrowser.desktop;\nthis is no key line\n";
  WriteText(UserList(), damaged);
  EXPECT_FALSE(MakeDefaultBrowser());
  EXPECT_EQ(LastErr().Code, kDefaultBrowserDamagedList);
  EXPECT_NE(LastErr().Text.find("mimeapps.list"), std::string::npos);
  EXPECT_EQ(ReadText(UserList()), damaged);
  // A refused registration must not leave our own entry behind.
  EXPECT_FALSE(FileExists(Path("data/applications/corvallumen.desktop")));
  // The lookup passes the damaged list over and asks the system's.
  EXPECT_TRUE(NotDefaultBrowser());
}
