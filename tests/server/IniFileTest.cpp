// The INI reader of the automatic set-up: sections and keys without regard
// to case, trimmed values, comments only at a line's start, repeated
// sections and keys, line ends, and files it cannot or will not read.
#include "server/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "core/ErrorRec.h"
#include "platform/Paths.h"

namespace {

TEST(IniFile, ReadsValuesAsAnAdministratorWritesThem) {
  TIniFile ini;
  // One text mixes CRLF, LF and lone CR line ends behind a UTF-8 byte order mark, and leaves the
  // bracket of "[user1" unclosed, so each of these has to be coped with for the expectations below
  // to hold.
  ini.Parse(
      "\xEF\xBB\xBF"
      "orphan=before any section\r\n"
      "; a comment line\r\n"
      "[Admin]\r\n"
      "  UserName =  boss  \r\n"
      "password=\r\n"
      "\tDeleteINI\t=\tTRUE\r\n"
      "not a key line\r\n"
      "=no key\r\n"
      "  ; an indented comment = not a key\n"
      "[ config ]\n"
      "serverports = 80;443 ; 8080\n"
      "smtpmailserver=mail=relay\n"
      "[user1\r"
      "username=alice\r"
      "[USER1]\n"
      "USERNAME=second value loses\n"
      "fullname=Alice\n"
      "[]\n"
      "key=in the unnamed section");

  // Order and spelling come from the first appearance: "[USER1]" adds to "user1", "[ config ]" is
  // trimmed, "[]" counts as a section with an empty name, and the orphan key makes none.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Admin", "config", "user1", ""}));
  struct Case {
    const char *Section, *Key, *Value;
  };
  // Names asked for are trimmed and folded too, as " Config " shows. A line splits at its first
  // "=", so "smtpmailserver=mail=relay" gives "mail=relay", and the first of two equal keys wins.
  for (const Case& c : {Case{"admin", "username", "boss"},
                        {"ADMIN", "Password", ""},
                        {"Admin", "deleteini", "TRUE"},
                        {"config", "serverports", "80;443 ; 8080"},  // ";" inside a value is no comment
                        {" Config ", "SmtpMailServer", "mail=relay"},
                        {"user1", "username", "alice"},
                        {"User1", "fullname", "Alice"},
                        {"", "key", "in the unnamed section"}}) {
    EXPECT_TRUE(ini.ValueExists(c.Section, c.Key)) << c.Section << "/" << c.Key;
    // The fallback tells an empty value from a missing one: "password=" must give "", not
    // "fallback".
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "fallback"), c.Value) << c.Section << "/" << c.Key;
  }
  EXPECT_EQ(ini.KeyNames("admin"), (std::vector<std::string>{"UserName", "password", "DeleteINI"}));
  EXPECT_EQ(ini.KeyNames("user1"), (std::vector<std::string>{"username", "fullname"}));

  struct Missing {
    const char *Section, *Key;
  };
  // The indented comment contains "=", so it would turn up as a key if the leading blanks were not
  // skipped before the test for ";".
  for (const Missing& m : {Missing{"admin", "orphan"}, {"admin", "not a key line"}, {"admin", ""},
                           {"admin", "; an indented comment"}, {"nowhere", "username"}}) {
    EXPECT_FALSE(ini.ValueExists(m.Section, m.Key)) << m.Section << "/" << m.Key;
    EXPECT_EQ(ini.ReadString(m.Section, m.Key, "fallback"), "fallback") << m.Section << "/" << m.Key;
  }
  // The loop above has already asked for this section, so a lookup must not create it.
  EXPECT_FALSE(ini.SectionExists("nowhere"));
  EXPECT_TRUE(ini.KeyNames("nowhere").empty());
}

TEST(IniFile, CaseFoldingReachesNonAsciiLetters) {
  TIniFile ini;
  ini.Parse("[Übersicht]\nSchlüssel=Wert\n");
  // Folding only A to Z would miss Ü and ü, and neither name would match.
  EXPECT_EQ(ini.ReadString("üBERSICHT", "SCHLÜSSEL"), "Wert");
}

TEST(IniFile, ParsingAgainReplacesTheContent) {
  TIniFile ini;
  ini.Parse("[a]\nx=1\n");
  ini.Parse("[b]\ny=2\n");
  EXPECT_FALSE(ini.SectionExists("a"));
  EXPECT_EQ(ini.ReadString("b", "y"), "2");
}

TEST(IniFile, LoadsAFileAndRefusesWhatItCannotRead) {
  const std::string folder = JoinPath(DataDir(), "ini");
  ASSERT_TRUE(ForceDirectories(folder));
  const std::string path = JoinPath(folder, "setup.ini");
  {
    // The block ends the stream's life, so the bytes are written out before the file is loaded.
    std::ofstream out(path, std::ios::binary);
    out << "[admin]\r\nusername=boss\r\n";
  }
  TIniFile ini;
  ASSERT_TRUE(ini.LoadFromFile(path)) << LastErr().Text;
  EXPECT_EQ(ini.ReadString("admin", "username"), "boss");

  const std::string large = JoinPath(folder, "large.ini");
  {
    std::ofstream out(large, std::ios::binary);
    out << "[admin]\n";
    // With the 8 bytes of the section line the file is 8 over the limit; its content would
    // otherwise parse, so only the size can refuse it.
    out << std::string(TIniFile::kMaxBytes, ';');
  }
  struct Case {
    std::string Path;
    int Errno;
  };
  for (const Case& c : {Case{JoinPath(folder, "absent.ini"), ENOENT}, {folder, EISDIR}, {large, EFBIG}}) {
    // Filled again for each case, since the failure before has already emptied it and the last
    // check would then prove nothing.
    ini.Parse("[left]\nover=1\n");
    EXPECT_FALSE(ini.LoadFromFile(c.Path)) << c.Path;
    EXPECT_EQ(LastErr().Code, c.Errno) << c.Path;
    EXPECT_FALSE(LastErr().Text.empty()) << c.Path;
    EXPECT_TRUE(ini.SectionNames().empty()) << c.Path;  // nothing of the earlier content is left
  }
}

}  // namespace
