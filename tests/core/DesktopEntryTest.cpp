/*
 * Checks the reading and writing of desktop files in two layers. TDesktopFile parses text into
 * groups and keys, changes single lines and gives the text back; its raw values still hold their
 * escapes. Free functions then undo or apply those escapes, split lists and split or quote Exec
 * lines. A value read raw therefore has to be unescaped before its Exec line is split.
 */
#include "core/DesktopEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the awkward spots the checks below rely on: a CRLF line end, spaces around "=", an escaped
// space, the same key in two groups and a comment after the last key.
const char* const kUserList =
    "# kept by the desktop\r\n"
    "[Added Associations]\n"
    "text/html=viewer.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/png = viewer.desktop;\n"
    "text/html=old\\sbrowser.desktop;other.desktop;\n"
    "# the end of the defaults\n";

}  // namespace

TEST(DesktopEntry, ChangesTouchOnlyTheirOwnLine) {
  TDesktopFile list;
  std::string error;
  ASSERT_TRUE(list.Parse(kUserList, error)) << error;
  std::string raw;
  ASSERT_TRUE(list.RawValue("Default Applications", "image/png", raw));
  EXPECT_EQ(raw, "viewer.desktop;");  // spaces around "=" are not part of key or value
  ASSERT_TRUE(list.RawValue("Default Applications", "text/html", raw));
  // The raw value keeps the backslash and the "s" as two characters, and the list is not split.
  EXPECT_EQ(raw, "old\\sbrowser.desktop;other.desktop;");
  EXPECT_FALSE(list.RawValue("Default Applications", "TEXT/HTML", raw));  // keys are exact
  EXPECT_EQ(list.Groups(), (std::vector<std::string>{"Added Associations", "Default Applications"}));

  // Three kinds of change: an existing key is replaced where it stands, a new key goes after the
  // group's last key and before the closing comment, and an unknown group is appended after a
  // blank line.
  list.SetRawValue("Default Applications", "text/html", "ours.desktop;");
  list.SetRawValue("Default Applications", "x-scheme-handler/http", "ours.desktop;");
  list.SetRawValue("Removed Associations", "text/plain", "a.desktop;");
  // The image/png line keeps its spaces because nobody set it, while the CRLF of the first line
  // comes back as a plain newline.
  EXPECT_EQ(list.Text(),
            "# kept by the desktop\n"
            "[Added Associations]\n"
            "text/html=viewer.desktop;\n"
            "\n"
            "[Default Applications]\n"
            "image/png = viewer.desktop;\n"
            "text/html=ours.desktop;\n"
            "x-scheme-handler/http=ours.desktop;\n"
            "# the end of the defaults\n"
            "\n"
            "[Removed Associations]\n"
            "text/plain=a.desktop;\n");
  EXPECT_TRUE(list.RemoveKey("Default Applications", "x-scheme-handler/http"));
  // The result tells whether there was a key to remove, so the second call gives false.
  EXPECT_FALSE(list.RemoveKey("Default Applications", "x-scheme-handler/http"));
  EXPECT_TRUE(list.RemoveKey("Added Associations", "text/html"));
  ASSERT_TRUE(list.RawValue("Default Applications", "text/html", raw));  // the other group's key stays
}

TEST(DesktopEntry, AnEmptyFileGetsTheGroupFirst) {
  TDesktopFile list;
  std::string error;
  ASSERT_TRUE(list.Parse("", error));
  list.SetRawValue("Default Applications", "text/html", "ours.desktop;");
  // No blank line goes before the group when there is no text above it.
  EXPECT_EQ(list.Text(), "[Default Applications]\ntext/html=ours.desktop;\n");
}

TEST(DesktopEntry, DamagedFilesAreRefusedWhole) {
  struct TCase {
    std::string text;
    const char* why;
  };
  // The NUL case passes its length of 15 bytes, since a string built from the bare literal would
  // end at the NUL. In the UTF-8 case 0xC3 opens a two-byte sequence that 0x28 cannot continue.
  const std::vector<TCase> cases = {
      {"[Default Applications]\ntext/html\n", "a line without \"=\""},
      {"text/html=a.desktop\n[Default Applications]\n", "a key before any group"},
      {"[Default Applications\ntext/html=a.desktop\n", "an open group header"},
      {"[A]\n[B]\n[A]\n", "a repeated group"},
      {"[A]\n=value\n", "an empty key"},
      {"[A]\nkey=va\x01lue\n", "a control byte"},
      {std::string("[A]\nkey=va\0lue\n", 15), "a NUL byte"},
      {"[A]\nkey=\xC3\x28\n", "bytes that are not UTF-8"},
      {"[A]\nkey=value\rmore\n", "a bare carriage return"},
      {"[A[B]]\n", "brackets inside a group name"},
  };
  for (const TCase& c : cases) {
    TDesktopFile file;
    std::string error;
    EXPECT_FALSE(file.Parse(c.text, error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    // After a refusal the file is empty; the good lines before the bad one are not kept.
    EXPECT_EQ(file.Text(), "") << c.why;
  }
}

TEST(DesktopEntry, EscapesAndListsRoundTrip) {
  // An unknown escape such as \q stays as it is, backslash included.
  EXPECT_EQ(UnescapeDesktopValue("a\\sb\\tc\\nd\\re\\\\f\\q"), "a b\tc\nd\re\\f\\q");
  EXPECT_EQ(UnescapeDesktopValue("ends with \\"), "ends with \\");
  // An escaped ";" belongs to its item, empty items vanish, and the escapes inside each item are
  // undone: "d\sx" becomes "d x".
  EXPECT_EQ(SplitDesktopList("a.desktop;b\\;c.desktop;;d\\sx;"),
            (std::vector<std::string>{"a.desktop", "b;c.desktop", "d x"}));
  // The leading space matters because parsing drops spaces after "=", so it survives a file only
  // when escaped.
  for (const std::string value : {" lead", "tab\tand\\back", "line\nbreak\r", "plain"})
    EXPECT_EQ(UnescapeDesktopValue(EscapeDesktopValue(value)), value) << value;
}

TEST(DesktopEntry, ExecLinesSplitLikeTheDesktopDoes) {
  struct TCase {
    const char* exec;
    std::vector<std::string> argv;
  };
  // Field codes such as %u drop out, "%%" becomes one percent sign, and inside quotes a backslash
  // keeps the next quote or backslash literal. Spaces and tabs both separate arguments.
  const std::vector<TCase> cases = {
      {"/usr/bin/mail %u", {"/usr/bin/mail"}},
      {"\"/opt/my mail/run\" --compose %U", {"/opt/my mail/run", "--compose"}},
      {"\"/opt/a\\\"b\\\\c\" %f", {"/opt/a\"b\\c"}},
      {"run 100%% --x", {"run", "100%", "--x"}},
      {"  run\targ  ", {"run", "arg"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> argv;
    ASSERT_TRUE(SplitDesktopExec(c.exec, argv)) << c.exec;
    EXPECT_EQ(argv, c.argv) << c.exec;
  }
  std::vector<std::string> argv;
  EXPECT_FALSE(SplitDesktopExec("\"/opt/open quote %u", argv));
  // With the field code dropped no program is left, which is a failure and not an empty success.
  EXPECT_FALSE(SplitDesktopExec("%u", argv));
  EXPECT_FALSE(SplitDesktopExec("", argv));

  // What we write is what we read back, through the value's escapes too.
  for (const std::string program : {"/opt/cv/corvallumen", "/opt/with space/cv", "/odd/\"q\"/$x/`b`/100%/back\\slash"}) {
    // Quoting for Exec comes first and the value's escapes go on top, so reading undoes them in
    // the reverse order. The " %u" is added outside the quoting, or it would be taken as part of
    // the program's name.
    ASSERT_TRUE(SplitDesktopExec(UnescapeDesktopValue(EscapeDesktopValue(QuoteDesktopExecArgument(program) + " %u")), argv));
    EXPECT_EQ(argv, std::vector<std::string>{program});
  }
  EXPECT_EQ(QuoteDesktopExecArgument("/opt/cv/corvallumen"), "/opt/cv/corvallumen");  // bare when it may be
}
