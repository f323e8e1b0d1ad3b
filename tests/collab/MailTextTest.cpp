/*
 * Checks the plain string work behind outgoing mail: wrapping text into lines, taking typed
 * recipients apart, judging an address, preparing a signature and reading or writing a "name
 * <address>" text. Most tests run a table of inputs against exact results, so each row pins one
 * rule. The recipient test chains two steps, as the entries split from the typed text are what is
 * converted to the "address|name" form. No window, server or mail program takes part.
 */
#include "collab/MailText.h"

#include <gtest/gtest.h>

namespace {

// Puts nothing between the lines, so a blank that the wrapping dropped or added would show up as a
// difference.
std::string JoinedMailLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

}  // namespace

// Lines are cut at 72 characters after the last blank, hard without one; a
// line break close enough ends the line; nothing but the breaks is lost.
TEST(MailText, WrapTextCutsAndBreaks) {
  const std::string x72(72, 'x'), x80(80, 'x');
  // The blank is the 60th character, so the cut after it gives lines of 60 and 20 characters
  // instead of 72 and 8.
  const std::string blankAt60 = std::string(59, 'a') + " " + std::string(20, 'b');  // 80 characters
  const std::string u = "\xC3\xA9";  // "é", two bytes, one character
  // 80 characters of two bytes make 160 bytes. The cut after 72 characters therefore falls at byte
  // 144, and never inside a character.
  std::string accents;
  for (int i = 0; i < 80; ++i) accents += u;
  // Two rows are easy to misread. Ten letters, a blank and 61 letters make exactly 72 characters,
  // yet the text is still cut after the blank, into 11 and 61. A break directly behind 72
  // characters ends that line and leaves no empty line after it.
  struct Case {
    const char* What;
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"empty", "", {}},
      {"short", "Hello", {"Hello"}},
      {"80 without blanks", x80, {x72, std::string(8, 'x')}},
      {"blank at 60", blankAt60, {std::string(59, 'a') + " ", std::string(20, 'b')}},
      {"exactly 72 with a blank", std::string(10, 'a') + " " + std::string(61, 'b'),
       {std::string(10, 'a') + " ", std::string(61, 'b')}},
      {"CR LF within 74", "one\r\ntwo", {"one", "two"}},
      {"LF alone", "one\ntwo", {"one", "two"}},
      {"CR LF at 73 and 74", x72 + "\r\nnext", {x72, "next"}},
      {"break beyond 74", std::string(80, 'y') + "\r\nz", {std::string(72, 'y'), "yyyyyyyy", "z"}},
      {"empty paragraphs", "a\r\n\r\nb", {"a", "", "b"}},
      {"characters, not bytes", accents, {accents.substr(0, 144), accents.substr(144)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(WrapText(c.Text), c.Lines);
  }
  // JoinedMailLines again, the lines are the text without its line breaks.
  const std::string prose =
      "The quick brown fox jumps over the lazy dog, and then the dog wakes up and chases the fox all the way "
      "around the farm until both are tired.\r\nA second paragraph.";
  std::string withoutBreaks = prose;
  // Takes out one CR LF only, which is enough because the prose has a single paragraph break; a
  // second one would need erasing too.
  withoutBreaks.erase(withoutBreaks.find("\r\n"), 2);
  const auto lines = WrapText(prose);
  EXPECT_EQ(JoinedMailLines(lines), withoutBreaks);
  // size() counts bytes while the limit is in characters; the two agree here because the prose is
  // plain ASCII.
  for (const std::string& line : lines) EXPECT_LE(line.size(), kMailLineLength);
}

// The recipient texts as users type them, and the client's entries.
TEST(MailText, SplitsAndConvertsAddresses) {
  struct Case {
    const char* Text;
    std::vector<std::string> Entries;
    std::vector<std::string> Smtp;
  } cases[] = {
      {"Bob <b@x>; c@y", {"Bob <b@x>", "c@y"}, {"b@x|Bob", "c@y|"}},
      {"Bob Baker <bob@x.test>", {"Bob Baker <bob@x.test>"}, {"bob@x.test|Bob Baker"}},
      {" ,;a@b, c@d e@f ;", {"a@b", "c@d", "e@f"}, {"a@b|", "c@d|", "e@f|"}},
      {"no address here", {"no address here"}, {"no address here|"}},
      {"", {}, {}},
      {"<x@y>>", {"<x@y>>"}, {"x@y>|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto entries = SplitAddresses(c.Text);
    EXPECT_EQ(entries, c.Entries);
    EXPECT_EQ(ToSmtpAddresses(entries), c.Smtp);
  }
}

// An address passes when its first "@" has something on both sides. That is why "a@b; bad@" passes
// as a whole, although its second part would fail alone.
TEST(MailText, PlausibleAddressChecksOnlyTheFirstAt) {
  const struct {
    const char* Text;
    bool Ok;
  } cases[] = {{"a@b", true}, {"@ab", false}, {"ab@", false}, {"ab", false}, {"a@b; bad@", true}, {"", false},
               {"@", false}};
  for (const auto& c : cases) EXPECT_EQ(PlausibleAddress(c.Text), c.Ok) << c.Text;
}

// A signature comes after an empty line, wrapped, without the end-of-file
// mark an editor left on its last line.
TEST(MailText, SignatureLines) {
  EXPECT_EQ(SignatureLines("Regards\r\nBob\x1A"), (std::vector<std::string>{"", "Regards", "Bob"}));
  // A line break behind the mark neither protects it nor leaves an empty last line.
  EXPECT_EQ(SignatureLines("Regards\r\nBob\x1A\r\n"), (std::vector<std::string>{"", "Regards", "Bob"}));
  EXPECT_EQ(SignatureLines("Bob"), (std::vector<std::string>{"", "Bob"}));
  // The literal is written in two pieces because B is a hex digit and would otherwise be read as
  // part of the \x1A escape.
  EXPECT_EQ(SignatureLines("A\x1A" "B"), (std::vector<std::string>{"", "A\x1A" "B"})) << "only at the end";
  EXPECT_EQ(SignatureLines(std::string(80, 's')), (std::vector<std::string>{"", std::string(72, 's'), "ssssssss"}));
}

TEST(MailText, SenderAndRecipientTexts) {
  std::string name, address;
  ParseSender(" Ann Smith < ann@x.test > trailing", name, address);
  EXPECT_EQ(name, "Ann Smith");
  EXPECT_EQ(address, "ann@x.test");
  // The variables still hold the previous result, so this also shows that a missing name is
  // cleared and not left as it was.
  ParseSender("  ann@x.test ", name, address);
  EXPECT_EQ(name, "");
  EXPECT_EQ(address, "ann@x.test");
  EXPECT_EQ(RecipientText("Bob", "b@x"), "Bob <b@x>");
  EXPECT_EQ(RecipientText("", "b@x"), "b@x");
  EXPECT_EQ(RecipientText("", "b@x", true), " <b@x>");
}
