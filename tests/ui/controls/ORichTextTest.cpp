/*
 * Checks an RTF builder in two ways: its output byte for byte, and a built document read back into
 * a QTextDocument. RtfFormat walks a format text, takes a value for each known code except %cr and
 * puts the body prefix before the result; RtfDocument wraps such pieces in the header and the
 * closing brace. Codes for colour and font pick entries of the header's tables by position, so the
 * order of those tables and the codes must change together.
 */
#include "ui/controls/ORichText.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "ui/rtf/RtfReader.h"

namespace {

// \pard and \plain reset paragraph and character formats, so a piece that starts with this takes
// no formatting over from the piece before it.
const std::string kPrefix = "\\deflang1033\\pard\\plain\\f5\\fs20\\cf0";

TEST(ORichText, FrameTextsAreByteExact) {
  EXPECT_EQ(RtfHeader(),
            "{\\rtf1\\ansi\\deff0\\deftab720"
            "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red0\\green128\\blue0;"
            "\\red255\\green0\\blue0;\\red128\\green255\\blue128;}"
            "{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fswiss\\fprq2 System;}"
            "{\\f3\\fnil Times New Roman;}{\\f4\\fmodern\\fprq1 Arial;}{\\f5\\fmodern\\fprq1 Courier New;}"
            "{\\f6\\fmodern\\fprq1\\fcharset255 Terminal;}}");
  EXPECT_EQ(RtfTrailer(), "}");
  EXPECT_EQ(RtfBodyPrefix(), kPrefix);
  EXPECT_EQ(RtfDocument("x"), RtfHeader() + kPrefix + "x}");
  EXPECT_EQ(RtfDocument(""), RtfHeader() + kPrefix + "}");
}

struct TCodeCase {
  const char* Format;
  std::vector<TRtfValue> Values;
  const char* Expected;  // after the body prefix
};

// Fonts 101 to 106 give \f1 to \f6 and colours 1 to 4 give \cf1 to \cf4, while the values outside
// these ranges fall back to entry 0. Sizes are doubled because RTF counts half points: 9 gives
// \fs18.
TEST(ORichText, EveryCodeAndValue) {
  const TCodeCase cases[] = {
      {"%cl", {1}, "\\cf1 "}, {"%cl", {2}, "\\cf2 "}, {"%cl", {3}, "\\cf3 "}, {"%cl", {4}, "\\cf4 "},
      {"%cl", {0}, "\\cf0 "}, {"%cl", {5}, "\\cf0 "}, {"%cl", {-1}, "\\cf0 "},
      {"%fs", {9}, "\\fs18 "}, {"%fs", {0}, "\\fs0 "}, {"%fs", {14}, "\\fs28 "},
      {"%ft", {101}, "\\f1 "}, {"%ft", {102}, "\\f2 "}, {"%ft", {103}, "\\f3 "}, {"%ft", {104}, "\\f4 "},
      {"%ft", {105}, "\\f5 "}, {"%ft", {106}, "\\f6 "}, {"%ft", {100}, "\\f0 "}, {"%ft", {107}, "\\f0 "},
      {"%al", {301}, "\\pard\\qr "}, {"%al", {302}, "\\pard\\qc "}, {"%al", {300}, "\\pard "},
      {"%al", {7}, "\\pard "},
      {"%sl", {200}, "\\b "}, {"%sl", {201}, "\\i "}, {"%sl", {202}, "\\ul "}, {"%sl", {203}, ""},
      {"%cr", {}, "\\par "}, {"%cr%cl", {3}, "\\par \\cf3 "},
      {"%st", {std::string("plain")}, "plain"},
      {"abc", {}, "abc"},
      // Unknown codes consume nothing.
      {"%zz%cl", {2}, "\\cf2 "}, {"%CL%cl", {2}, "\\cf2 "},
      // A "%" without two characters after it gives nothing.
      {"x%", {1}, "x"}, {"x%c", {1}, "x"},
      // No value left, or a value of the wrong kind: nothing (the wrong value is consumed).
      {"%cl", {}, ""}, {"%cl%cl", {std::string("t"), 3}, "\\cf3 "}, {"%st", {5}, ""},
  };
  for (const TCodeCase& c : cases) {
    EXPECT_EQ(RtfFormat(c.Format, c.Values), kPrefix + c.Expected) << c.Format;
  }
  // An empty format gives no prefix either, even with values at hand.
  EXPECT_EQ(RtfFormat("", {1, 2}), "");
}

TEST(ORichText, TitleWithBackslashAndLineEnds) {
  EXPECT_EQ(RtfFormat("%ft%fs%cl%st", {103, 14, 1, std::string("a\\b")}), kPrefix + "\\f3 \\fs28 \\cf1 a\\\\b");
  // The CR turns into \par and the LF stays as a bare line end, which RTF readers ignore, so the
  // pair makes one paragraph end.
  EXPECT_EQ(RtfFormat("%st", {std::string("x\r\ny")}), kPrefix + "x\\par \ny");
}

TEST(ORichText, BracesAndNonAsciiAreEscaped) {
  // Another user's "}" must not close our groups; UTF-8 must not be read as ANSI.
  EXPECT_EQ(RtfEscapeText("a{b}c"), "a\\{b\\}c");
  EXPECT_EQ(RtfEscapeText("\xC3\xA9"), "\\u233?");
  EXPECT_EQ(RtfEscapeText("\xE2\x82\xAC"), "\\u8364?");
  EXPECT_EQ(RtfEscapeText("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?");
  EXPECT_EQ(RtfEscapeText("\xFF"), "\\u-3?");  // an invalid byte: U+FFFD

  QTextDocument doc;
  ReadRtf(QByteArray::fromStdString(RtfDocument(RtfFormat("%st", {std::string("a{b}c \xC3\xA9")}))), doc);
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("a{b}c \xC3\xA9"));
}

// A forum message as the forum view builds it: the title, the subject, the
// count, then the opening post block and one answer block.
std::string ForumMessage() {
  std::string body;
  body += RtfFormat("%ft%fs%cl%st", {103, 14, 1, std::string("All Users forum")}) + "\\par \\par ";
  body += RtfFormat("%ft%fs%sl%st", {103, 10, 200, std::string("Message subject 'Plans'")}) + "\\par ";
  body += RtfFormat("%ft%fs%st", {103, 9, std::string("2 messages")}) + "\\par ";
  body += "\\par ";
  // The opening post: new, so its subject is bold and black.
  body += RtfFormat("%ft%fs%sl%cl%st", {103, 9, 200, 0, std::string("Plans")}) + "\\par ";
  body += RtfFormat("%ft%fs%sl%cl%st", {103, 9, 201, 3, std::string("[NEW]")});
  body += RtfFormat("%ft%fs%sl%cl%st", {103, 9, 201, 2, std::string("   - by Ann Lee, 01Mar2024 10:00")}) + "\\par ";
  body += "\\par ";
  body += RtfFormat("%al%ft%fs%cl%st", {302, 103, 9, 0, std::string(46, '_')}) + "\\par ";
  // The \pard in this piece's prefix ends the centring of the line above.
  body += RtfFormat("%ft%fs%cl%st", {103, 9, 0, std::string("Re: plans")}) + "\\par ";
  body += RtfFormat("%ft%fs%sl%cl%st", {103, 9, 201, 2, std::string("   - by Bo, 02Mar2024 11:00")}) + "\\par ";
  return RtfDocument(body);
}

TEST(ORichText, ForumMessageReadsBack) {
  QTextDocument doc;
  const TRtfReadResult result = ReadRtf(QByteArray::fromStdString(ForumMessage()), doc);
  EXPECT_FALSE(result.Damaged);
  const QString text = doc.toPlainText();
  const auto formatAt = [&](const QString& needle, int offset = 0) {
    const int at = static_cast<int>(text.indexOf(needle)) + offset;
    // A text that is not found gives -1 and fails here, instead of passing off the format at the
    // document's start as its own.
    EXPECT_GE(at, 0) << needle.toStdString();
    QTextCursor cursor(&doc);
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // wanted one.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
  };
  EXPECT_TRUE(text.contains("Message subject 'Plans'"));
  EXPECT_EQ(formatAt("Message subject").fontWeight(), QFont::Bold);
  EXPECT_EQ(formatAt("Message subject").fontFamilies().toStringList().value(0), "Times New Roman");
  EXPECT_EQ(formatAt("2 messages").fontWeight(), QFont::Normal);

  const QTextCharFormat isNew = formatAt("[NEW]");
  EXPECT_TRUE(isNew.fontItalic());
  // Colour 3 is the fourth entry of the colour table, because counting starts at 0.
  EXPECT_EQ(isNew.foreground().color(), QColor(255, 0, 0));

  const QTextCharFormat author = formatAt("- by Ann");
  EXPECT_TRUE(author.fontItalic());
  EXPECT_EQ(author.fontPointSize(), 9);
  EXPECT_EQ(author.foreground().color(), QColor(0, 128, 0));

  const QString underscores(46, u'_');
  const QTextBlock line = doc.findBlock(static_cast<int>(text.indexOf(underscores)));
  EXPECT_EQ(line.text(), underscores);
  // The mask drops any vertical alignment bits, which would otherwise upset the comparison.
  EXPECT_EQ(line.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(formatAt("All Users forum").foreground().color(), QColor(0, 0, 128));
  EXPECT_EQ(formatAt("All Users forum").fontPointSize(), 14);
}

}  // namespace
