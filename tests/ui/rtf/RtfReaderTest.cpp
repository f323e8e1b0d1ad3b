/*
 * Feeds short RTF inputs to ReadRtf and compares the plain text, the Damaged flag and, where a
 * case asks for it, the formats, lists, tables and images of the resulting QTextDocument.
 * ReadCases builds the inputs with their expectations, and one test walks them with a new document
 * for each case. The checks address characters by their position in the expected text, so a change
 * to a case's input usually means changing those positions too. A second test reads extreme inputs
 * one after another into a single document and relies on each reading replacing the previous
 * content.
 */
#include "ui/rtf/RtfReader.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <functional>

#include "ui/rtf/RtfProperties.h"
#include "ui/rtf/RtfTestSupport.h"

namespace {

// Cases are filled in by position, so the order of the fields matters and a new field belongs at
// the end with a default.
struct TReadCase {
  const char* Name;
  QByteArray Input;
  QString Text;  // the document's plain text
  // May be null when the text and the flag say enough; the loop then skips it.
  std::function<void(const QTextDocument&)> Check;
  // Set for input that ends before its groups do. An extra closing brace does not count:
  // "{\rtf1\ansi ab}}cd" gives "ab", drops the rest and stays undamaged.
  bool Damaged = false;
};

// Both forms carry the same PNG and the same goal size, so one check can serve the hex and the
// binary case.
QByteArray PictureGroup(const QByteArray& png, bool binary) {
  QByteArray group = "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 ";
  // The raw bytes may contain braces and backslashes, so only the count after \bin tells where the
  // picture ends. It must equal the size exactly, and the one space after it is a delimiter, not
  // data.
  if (binary) group += "\\bin" + QByteArray::number(png.size()) + " " + png;
  else group += png.toHex();
  return group + "}";
}

std::vector<TReadCase> ReadCases() {
  const QByteArray png = PngBytes(4, 3, qRgb(10, 200, 30));
  const QString heading = "Corvallumen Browser Noticeboard";
  const QString use = "Use the NoticeBoard to record notes for users of this server";
  // Captures the PNG by value because the returned cases outlive this function's locals. The
  // picture is at position 1 in both cases, after the "x".
  const auto pictureCheck = [png](const QTextDocument& doc) {
    const QTextCharFormat f = FormatAt(doc, 1);
    ASSERT_TRUE(f.isImageFormat());
    const QTextImageFormat image = f.toImageFormat();
    // The size comes from the goal words at 15 twips a pixel, 600 / 15 = 40 and 450 / 15 = 30, and
    // not from the 4 by 3 pixels of the image itself.
    EXPECT_DOUBLE_EQ(image.width(), 40);   // 600 twips
    EXPECT_DOUBLE_EQ(image.height(), 30);  // 450 twips
    // The encoded bytes must be kept unchanged beside the decoded image, which is looked up under
    // the name in the format.
    EXPECT_EQ(image.property(kRtfImageBytes).toByteArray(), png);
    EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>().isNull());
  };
  return {
      {"notice board default", RtfFixture("noticeboard.rtf"), heading + "\n\n" + use + "\n",
       [heading, use](const QTextDocument& doc) {
         const QTextCharFormat h = FormatOf(doc, heading);
         // Alignment flags can hold a vertical part as well, so the checks mask it off before
         // comparing.
         EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
         EXPECT_EQ(h.foreground().color(), QColor(0, 0, 127));
         EXPECT_EQ(h.fontPointSize(), 14);
         EXPECT_EQ(h.fontWeight(), QFont::Normal);
         // The blank paragraph between the heading and the text must survive as an empty block.
         EXPECT_EQ(doc.begin().next().text(), "");
         const QTextBlock line = doc.begin().next().next();
         EXPECT_EQ(line.text(), use);
         EXPECT_EQ(line.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
         const QTextCharFormat u = FormatOf(doc, use);
         EXPECT_EQ(u.fontWeight(), QFont::Bold);
         EXPECT_EQ(u.fontPointSize(), 10);
         // No brush means that the text has no colour of its own, which differs from being set to
         // black.
         EXPECT_EQ(u.foreground().style(), Qt::NoBrush);
       }},
      {"code page 850", "{\\rtf1\\ansi\\ansicpg850 \\'82}", QString::fromUtf8("\xC3\xA9"), nullptr},
      {"unicode with one fallback", "{\\rtf1\\ansi \\u8364?}", QString::fromUtf8("\xE2\x82\xAC"), nullptr},
      {"unicode with two fallbacks", "{\\rtf1\\ansi \\uc2\\u8364??x}", QString::fromUtf8("\xE2\x82\xAC") + "x", nullptr},
      {"fallback as hex escape", "{\\rtf1\\ansi \\u8364\\'80x}", QString::fromUtf8("\xE2\x82\xAC") + "x", nullptr},
      {"surrogate pair", "{\\rtf1\\ansi \\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80"), nullptr},
      {"double-byte charset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0}",
       QString::fromUtf8("\xE3\x81\x82"), nullptr},
      {"symbol font", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\\f1 \\'b7\\f0 x}",
       QString::fromUtf8("\xE2\x80\xA2") + "x", nullptr},
      {"unknown code page reads as 1252", "{\\rtf1\\ansi\\ansicpg99999 \\'80}", QString::fromUtf8("\xE2\x82\xAC"), nullptr},
      {"plain resets the character format", "{\\rtf1\\ansi \\b\\i x\\plain y}", "xy",
       [](const QTextDocument& doc) {
         // Position 0 is the "x" read before \plain and position 1 the "y" after it, so the reset
         // may touch only what follows.
         EXPECT_EQ(FormatAt(doc, 0).fontWeight(), QFont::Bold);
         EXPECT_TRUE(FormatAt(doc, 0).fontItalic());
         EXPECT_EQ(FormatAt(doc, 1).fontWeight(), QFont::Normal);
         EXPECT_FALSE(FormatAt(doc, 1).fontItalic());
       }},
      {"pard resets the paragraph at its par", "{\\rtf1\\ansi \\qc a\\pard b\\par \\qr c\\par}", "ab\nc",
       [](const QTextDocument& doc) {
         // The paragraph begins under \qc, but \pard comes before its \par. The properties in
         // force at the \par decide, so the whole of "ab" is left-aligned.
         EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
         EXPECT_EQ(doc.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
       }},
      {"pard keeps the character format", "{\\rtf1\\ansi \\b a\\par\\pard b}", "a\nb",
       [](const QTextDocument& doc) { EXPECT_EQ(FormatAt(doc, 2).fontWeight(), QFont::Bold); }},
      {"rich-edit bullet list",
       "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\\pard "
       "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720\\f0 one\\par\r\n"
       "{\\pntext\\f1\\'B7\\tab}two\\par\r\n\\pard after\\par}",
       "one\ntwo\nafter",
       [](const QTextDocument& doc) {
         const QTextBlock one = doc.begin();
         ASSERT_NE(one.textList(), nullptr);
         EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
         // The second item has only a \pntext group and no \pn of its own, yet it has to join the
         // list of the first.
         EXPECT_EQ(one.textList()->count(), 2);
         EXPECT_EQ(one.next().textList(), one.textList());
         // The \pard before "after" ends the list.
         EXPECT_EQ(one.next().next().textList(), nullptr);
         // \li720 is 720 / 15 = 48 pixels.
         EXPECT_DOUBLE_EQ(one.blockFormat().leftMargin(), 48);
       }},
      {"numbered list", "{\\rtf1\\ansi {\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}a\\par {\\pntext 2.\\tab}b\\par}",
       "a\nb",
       [](const QTextDocument& doc) {
         // The "1." and "2." of the \pntext groups are absent from the expected text: they mark
         // the paragraphs as items, and the list draws its own numbers.
         ASSERT_NE(doc.begin().textList(), nullptr);
         EXPECT_EQ(doc.begin().textList()->format().style(), QTextListFormat::ListDecimal);
         EXPECT_EQ(doc.begin().textList()->count(), 2);
       }},
      // The list draws each number in its block's own format: the first
      // item after a table drew its number in the default font, small.
      {"numbered list after a table, its numbers in the items' font",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\intbl one\\cell\\row"
       "{\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}\\f0\\fs28 first\\par}"
       "{\\pard{\\pntext 2.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}\\f0\\fs28 second\\par}"
       "}",
       "\none\nfirst\nsecond",
       [](const QTextDocument& doc) {
         // The plain text has one character for each document position, table boundaries included,
         // so an index into it can be used as a position.
         const QTextBlock first = doc.findBlock(doc.toPlainText().indexOf("first"));
         ASSERT_NE(first.textList(), nullptr);
         for (const QTextBlock& block : {first, first.next()}) {
           // \fs counts half points, so \fs28 is 14 points.
           EXPECT_EQ(block.charFormat().fontPointSize(), 14) << block.text().toStdString();
           EXPECT_EQ(block.charFormat().font().family(), "Arial") << block.text().toStdString();
         }
       }},
      {"hyperlink field",
       "{\\rtf1\\ansi see {\\field{\\*\\fldinst{HYPERLINK \"http://127.0.0.1/a?b=1\"}}{\\fldrslt{\\ul\\cf1 the page}}} now}",
       "see the page now",
       [](const QTextDocument& doc) {
         // "see " fills positions 0 to 3 and "the page" positions 4 to 11. The link is checked on
         // its first and last character and must be gone at 12.
         EXPECT_EQ(FormatAt(doc, 4).anchorHref(), "http://127.0.0.1/a?b=1");
         EXPECT_TRUE(FormatAt(doc, 4).fontUnderline());
         EXPECT_EQ(FormatAt(doc, 11).anchorHref(), "http://127.0.0.1/a?b=1");
         EXPECT_FALSE(FormatAt(doc, 12).isAnchor());
       }},
      {"other fields show their result", "{\\rtf1\\ansi {\\field{\\*\\fldinst{ PAGE }}{\\fldrslt 3}}}", "3",
       [](const QTextDocument& doc) { EXPECT_FALSE(FormatAt(doc, 0).isAnchor()); }},
      {"png picture in hex", "{\\rtf1\\ansi x" + PictureGroup(png, false) + "y}", QString("x") + QChar(0xFFFC) + "y",
       pictureCheck},
      {"png picture as binary", "{\\rtf1\\ansi x" + PictureGroup(png, true) + "y}", QString("x") + QChar(0xFFFC) + "y",
       pictureCheck},
      {"metafile kept as a placeholder", "{\\rtf1\\ansi x{\\pict\\wmetafile8\\picw10\\pich10 0102}y}",
       QString("x") + QChar(0xFFFC) + "y",
       [](const QTextDocument& doc) {
         // The kept bytes run from the group's opening brace to its closing one, unchanged, while
         // the text holds a single placeholder character.
         EXPECT_EQ(FormatAt(doc, 1).property(kRtfKeptGroup).toByteArray(), "{\\pict\\wmetafile8\\picw10\\pich10 0102}");
       }},
      {"undecodable png kept as a placeholder", "{\\rtf1\\ansi {\\pict\\pngblip 89504e47}}", QString(QChar(0xFFFC)),
       [](const QTextDocument& doc) { EXPECT_FALSE(FormatAt(doc, 0).property(kRtfKeptGroup).isNull()); }},
      {"object kept whole", "{\\rtf1\\ansi {\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 01}{\\result x}}.}",
       QString(QChar(0xFFFC)) + ".",
       [](const QTextDocument& doc) {
         // The nested groups are kept too, and the "x" inside \result must not reach the text.
         EXPECT_EQ(FormatAt(doc, 0).property(kRtfKeptGroup).toByteArray(),
                   "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 01}{\\result x}}");
       }},
      {"destinations that are not body text",
       "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\*\\listtable{\\list{\\listlevel x}}}"
       "{\\header head}{\\footer foot}body{\\footnote note}{\\*\\generator Riched20;}\\v hidden\\v0 !}",
       "body!", nullptr},
      {"unknown destinations and words", "{\\rtf1\\ansi a{\\*\\unknown x}b\\unknownword c}", "abc", nullptr},
      {"table row as a table", "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2500 \\intbl a\\cell b\\cell\\row c\\par}",
       "\na\nb\nc",
       [](const QTextDocument& doc) {
         // The expected text starts with a line break because Qt keeps an empty paragraph in front
         // of a table at the start of a document.
         const auto tables = TablesOf(doc);
         ASSERT_EQ(tables.size(), 1u);
         EXPECT_EQ(TableRows(*tables[0]), QStringList{"a|b"});
         const auto widths = tables[0]->format().columnWidthConstraints();
         ASSERT_EQ(widths.size(), 2);
         // \cellx gives right edges, not widths: edges at 1000 and 2500 make columns of 1000 and
         // 2500 - 1000 = 1500 twips, at 15 to the pixel.
         EXPECT_DOUBLE_EQ(widths[0].rawValue(), 1000 / 15.0);
         EXPECT_DOUBLE_EQ(widths[1].rawValue(), 1500 / 15.0);
         EXPECT_EQ(doc.lastBlock().text(), "c");
         // No \pard follows the \row, and still the paragraph "c" has to land outside the table.
         EXPECT_EQ(QTextCursor(doc.lastBlock()).currentTable(), nullptr);
       }},
      {"table cells holding paragraphs",
       "{\\rtf1\\ansi{\\trowd\\cellx1000\\cellx2000\\intbl{{\\pard\\intbl A\\par}\\cell}{{\\pard\\intbl B\\par more\\par}"
       "\\cell}\\intbl\\row}{\\pard after\\par}}",
       "\nA\nB\nmore\nafter",
       [](const QTextDocument& doc) {
         const auto tables = TablesOf(doc);
         ASSERT_EQ(tables.size(), 1u);
         // In these row strings "|" parts the cells and "/" the paragraphs within one. The \par
         // just before a \cell ends the last paragraph without adding an empty one.
         EXPECT_EQ(TableRows(*tables[0]), QStringList{"A|B/more"});
         EXPECT_EQ(doc.lastBlock().text(), "after");
       }},
      {"escapes and special characters",
       "{\\rtf1\\ansi a\\\\b\\{c\\}\\tab d\\line e\\~f\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
       QString("a\\b{c}\td\ne f") + QString::fromUtf8("—–•‘’“”"),  // toPlainText shows \line and \~ so
       [](const QTextDocument& doc) {
         // \line breaks the line inside the paragraph and must not start a new block.
         EXPECT_EQ(doc.blockCount(), 1);
         // The plain text turns these characters into a newline and a space, so the block's own
         // text is read instead. The eight characters up to and including "d" come first, which
         // puts the line separator at index 8.
         EXPECT_EQ(doc.begin().text().mid(8, 4), QString(QChar(0x2028)) + "e" + QChar(0xA0) + "f");
       }},
      {"colours and highlight",
       "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1\\highlight2 a\\cf0\\highlight0 "
       "b\\cf9 c}",
       "abc",
       [](const QTextDocument& doc) {
         // The colour table opens with an empty entry 0, so \cf1 is the red and \highlight2 the
         // blue.
         EXPECT_EQ(FormatAt(doc, 0).foreground().color(), QColor(255, 0, 0));
         EXPECT_EQ(FormatAt(doc, 0).background().color(), QColor(0, 0, 255));
         EXPECT_EQ(FormatAt(doc, 1).foreground().style(), Qt::NoBrush);
         EXPECT_EQ(FormatAt(doc, 1).background().style(), Qt::NoBrush);
         EXPECT_EQ(FormatAt(doc, 2).foreground().style(), Qt::NoBrush);  // outside the table
       }},
      {"not RTF is plain text", "plain {\\b text}", "plain {\\b text}",
       [](const QTextDocument& doc) { EXPECT_EQ(FormatAt(doc, 0).fontWeight(), QFont::Normal); }},
      {"truncated", "{\\rtf1\\ansi abc{\\b de", "abcde", nullptr, true},
      {"unbalanced close", "{\\rtf1\\ansi ab}}cd", "ab", nullptr, false},
      {"cut inside an escape", "{\\rtf1\\ansi ab\\'8", "ab", nullptr, true},
  };
}

// A failed ASSERT inside a Check leaves only that function, so the remaining cases still run; the
// trace names the case that failed.
TEST(RtfReader, TableOfCases) {
  for (const TReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.Name);
    QTextDocument doc;
    const TRtfReadResult result = ReadRtf(c.Input, doc);
    EXPECT_EQ(doc.toPlainText(), c.Text);
    EXPECT_EQ(result.Damaged, c.Damaged);
    if (c.Check) c.Check(doc);
  }
}

TEST(RtfReader, BoundsOnHostileInput) {
  // Deep nesting reads flat, long words and numbers are cut, \bin past the end stops.
  QByteArray deep = "{\\rtf1\\ansi " + QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
  QTextDocument doc;
  // The 5000 braces are balanced, so depth alone must not count as damage.
  EXPECT_FALSE(ReadRtf(deep, doc).Damaged);
  EXPECT_EQ(doc.toPlainText(), "x");

  ReadRtf("{\\rtf1\\ansi \\" + QByteArray(100, 'a') + " x\\fs99999999999999 y\\uc99999\\u65?zz}", doc);
  EXPECT_TRUE(doc.toPlainText().startsWith("x"));

  // The count claims far more bytes than the input has left.
  EXPECT_TRUE(ReadRtf("{\\rtf1\\ansi {\\pict\\pngblip\\bin999999 abc}}", doc).Damaged);

  // There is no font table for \deff7 and \f99 to refer to, and \cf42 and \highlight7 point beyond
  // the single, empty colour entry. The text must still come through, without a colour.
  ReadRtf("{\\rtf1\\ansi\\deff7{\\colortbl;}\\f99\\cf42\\highlight7 x}", doc);
  EXPECT_EQ(doc.toPlainText(), "x");
  EXPECT_EQ(FormatAt(doc, 0).foreground().style(), Qt::NoBrush);
}

}  // namespace
