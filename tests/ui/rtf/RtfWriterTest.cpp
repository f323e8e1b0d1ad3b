/*
 * Checks the RTF writer in two ways: by the exact bytes it produces for documents built in code,
 * and by what survives when its output goes through the reader again. Expected text comes from
 * golden files or from fragments spelled out in the tests, while the round-trip tests compare
 * documents or the results of successive passes. Each test builds its own documents, so the tests
 * share only the fixture folder. In update mode the golden test rewrites files there, and the
 * idempotence test reads the same folder.
 */
#include "ui/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <functional>
#include <memory>

#include "ui/rtf/RtfProperties.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfTestSupport.h"
#include "ui/rtf/RtfWriterCases.h"

namespace {

// A new document for each call keeps anything from an earlier pass out of the result.
QByteArray RoundTrip(const QByteArray& rtf) {
  QTextDocument doc;
  ReadRtf(rtf, doc);
  return WriteRtf(doc);
}

TEST(RtfWriter, GoldenFiles) {
  // CV_RTF_UPDATE_GOLDEN=1 rewrites the files after a deliberate change.
  const bool update = qEnvironmentVariableIsSet("CV_RTF_UPDATE_GOLDEN");
  for (const TWriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<QTextDocument> doc = c.Build();
    const QByteArray written = WriteRtf(*doc);
    const std::string file = std::string("golden_") + c.Name + ".rtf";
    // Update mode writes and moves on, so the checks below do not run for that case. A file that
    // cannot be opened ends the whole test.
    if (update) {
      QFile out(RtfFixturePath(file));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(written);
      continue;
    }
    // A golden file that is absent reads as empty bytes, so a new case without one fails here
    // instead of passing unnoticed.
    EXPECT_EQ(written.toStdString(), RtfFixture(file).toStdString());
    EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0"));
    // The cast matters where char is signed: byte 0xE9 would be -23 there and slip under the
    // limit.
    for (const char byte : written) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
    EXPECT_EQ(written, WriteRtf(*c.Build()));  // deterministic
  }
}

TEST(RtfWriter, EscapesAndCodePage1252) {
  QTextDocument doc;
  doc.setDefaultFont(QFont("Arial", 12));
  QTextCursor cursor(&doc);
  cursor.insertText(QString::fromUtf8("a\\{b}\t\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80") + QChar(0x2028) +
                    "c");
  const QByteArray rtf = WriteRtf(doc);
  // é and € are single bytes in code page 1252, E9 and 80. Other characters become signed 16-bit
  // numbers with "?" as the fallback: U+65E5 is 26085, and the emoji's two halves D83D and DE00
  // are 55357 - 65536 = -10179 and 56832 - 65536 = -8704.
  EXPECT_TRUE(rtf.contains("a\\\\\\{b\\}\\tab\\'e9\\'80\\u26085?\\u-10179?\\u-8704?\\line c\\par")) << rtf.toStdString();
}

TEST(RtfWriter, DetectedLinksAreNotWrittenButFieldLinksAre) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  // This address is plain text with no anchor set, so the single field counted below must belong
  // to the second one.
  cursor.insertText("see http://127.0.0.1/x and ");
  QTextCharFormat link;
  link.setAnchor(true);
  link.setAnchorHref("http://127.0.0.1/y?q=\"1\"");
  cursor.insertText("this", link);
  const QByteArray rtf = WriteRtf(doc);
  EXPECT_EQ(rtf.count("\\field"), 1);
  // The target stands between quotation marks in the field instruction, so those inside the
  // address have to appear as %22 or they would end it early.
  EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst{HYPERLINK \"http://127.0.0.1/y?q=%221%22\"}}{\\fldrslt{this}}}"))
      << rtf.toStdString();
}

// The second pass is compared with the first, not with the fixture, because the input may spell
// the same content differently from the writer. The start of the fixture is printed since the list
// carries no names.
TEST(RtfWriter, IdempotentOverEveryFixture) {
  for (const QByteArray& fixture : AllFixtures()) {
    const QByteArray once = RoundTrip(fixture);
    EXPECT_EQ(RoundTrip(once).toStdString(), once.toStdString()) << fixture.left(200).toStdString();
  }
}

TEST(RtfWriter, StoredRecordsKeepTextAndFormats) {
  for (const char* name : {"noticeboard.rtf", "logbook.rtf"}) {
    SCOPED_TRACE(name);
    QTextDocument first, second;
    ReadRtf(RtfFixture(name), first);
    ReadRtf(WriteRtf(first), second);
    // Stops the test on a difference, because the loops below walk both documents in step and
    // check only the first one's end.
    ASSERT_EQ(first.toRawText(), second.toRawText());
    // characterCount includes the final paragraph separator, and FormatAt selects up to position +
    // 1. For the text "ab" the count is 3 and the loop visits 0 and 1, never selecting past the
    // end.
    for (int i = 0; i + 1 < first.characterCount(); ++i)
      ASSERT_EQ(FormatSummary(FormatAt(first, i)), FormatSummary(FormatAt(second, i))) << "at " << i;
    for (QTextBlock a = first.begin(), b = second.begin(); a.isValid(); a = a.next(), b = b.next()) {
      EXPECT_EQ(a.blockFormat().alignment(), b.blockFormat().alignment());
      EXPECT_EQ(a.blockFormat().leftMargin(), b.blockFormat().leftMargin());
      EXPECT_EQ(a.blockFormat().textIndent(), b.blockFormat().textIndent());
      EXPECT_EQ(a.textList() != nullptr, b.textList() != nullptr);
    }
  }
}

// Paragraphs that share formats, met again out of order: each keeps its own
// alignment, style, page break and list when read back.
TEST(RtfWriter, ParagraphsSharingFormatsKeepTheirOwn) {
  // body sets nothing, so a paragraph using it shows at once if alignment, style or page break
  // leaks from its neighbour.
  QTextBlockFormat body, heading, centred;
  heading.setProperty(kRtfStyleName, QStringLiteral("Heading"));
  heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  heading.setAlignment(Qt::AlignRight);
  centred.setProperty(kRtfStyleName, QStringLiteral("Quote"));
  centred.setAlignment(Qt::AlignHCenter);
  QTextDocument doc;
  QTextCursor c(&doc);
  c.insertText("intro");
  const std::pair<const QTextBlockFormat*, const char*> paragraphs[] = {
      {&heading, "one"}, {&body, "text"}, {&centred, "said"}, {&body, "more"}, {&heading, "two"},
      {&centred, "again"}, {&heading, "three"}, {&body, "end"}};
  for (const auto& [format, text] : paragraphs) {
    c.insertBlock(*format);
    c.insertText(text);
  }
  QTextListFormat decimal;
  decimal.setStyle(QTextListFormat::ListDecimal);
  // Two separate lists with a plain paragraph before each, so the second has to start again at 1.
  for (int list = 0; list < 2; ++list) {
    c.insertBlock(body);
    c.insertText("between");
    c.insertBlock(body);
    c.createList(decimal);
    c.insertText("item a");
    c.insertBlock();
    c.insertText("item b");
  }
  const QByteArray rtf = WriteRtf(doc);
  // One break for each of the three heading paragraphs. The labels "1." and "2." are each expected
  // twice, once per list.
  EXPECT_EQ(rtf.count("\\page"), 3) << rtf.toStdString();
  EXPECT_EQ(rtf.count("{\\pntext 1.\\tab}"), 2);
  EXPECT_EQ(rtf.count("{\\pntext 2.\\tab}"), 2);
  QTextDocument back;
  ReadRtf(rtf, back);
  // Equal block counts are needed before the paired walk below, which tests only the first
  // document's blocks for validity.
  ASSERT_EQ(back.blockCount(), doc.blockCount());
  for (QTextBlock a = doc.begin(), b = back.begin(); a.isValid(); a = a.next(), b = b.next()) {
    SCOPED_TRACE(a.text().toStdString());
    EXPECT_EQ(b.text(), a.text());
    EXPECT_EQ(b.blockFormat().alignment(), a.blockFormat().alignment());
    EXPECT_EQ(b.blockFormat().stringProperty(kRtfStyleName), a.blockFormat().stringProperty(kRtfStyleName));
    EXPECT_EQ(b.blockFormat().pageBreakPolicy(), a.blockFormat().pageBreakPolicy());
    EXPECT_EQ(b.textList() != nullptr, a.textList() != nullptr);
  }
}

TEST(RtfWriter, PicturesAndKeptGroupsGoBackByteForByte) {
  const QByteArray png = PngBytes(5, 2, qRgb(1, 2, 3));
  const QByteArray kept = "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}}";
  // The goal sizes are in twips, 15 to a pixel at 96 dpi: 5 pixels give 75 and 2 give 30.
  const QByteArray input = "{\\rtf1\\ansi a{\\pict\\pngblip\\picw5\\pich2\\picwgoal75\\pichgoal30 " + png.toHex() +
                           "}" + kept + "{\\pict\\wmetafile8 0a0b}b}";
  const QByteArray rtf = RoundTrip(input);
  EXPECT_TRUE(rtf.contains(kept));
  EXPECT_TRUE(rtf.contains("{\\pict\\wmetafile8 0a0b}"));
  // Only the first 128 hex digits, 64 bytes, are matched here; the complete picture is compared
  // after reading the output back.
  EXPECT_TRUE(rtf.contains("{\\pict\\pngblip\\picw5\\pich2\\picwgoal75\\pichgoal30\r\n" + png.toHex().left(128)));
  QTextDocument doc;
  ReadRtf(rtf, doc);
  // Position 0 holds "a", so the picture's character is at 1, and its format carries the original
  // PNG bytes.
  EXPECT_EQ(FormatAt(doc, 1).property(kRtfImageBytes).toByteArray(), png);
}

}  // namespace
