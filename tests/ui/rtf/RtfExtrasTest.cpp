// What the RTF reader and writer carry beside the body text: the page
// set-up, header and footer, named styles, paragraph frames, project-link
// fields and Word's list tables.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <functional>

#include "ui/rtf/RtfExtras.h"
#include "ui/rtf/RtfProperties.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfTestSupport.h"
#include "ui/rtf/RtfWriter.h"
#include "ui/rtf/RtfWriterCases.h"

namespace {

// Wraps a body in the smallest head these tests need: the ANSI character set and Arial as default
// font 0. The closing brace is added here, so the body must have balanced braces of its own.
QByteArray ExtrasRtf(const QByteArray& body) { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + body + "}"; }

// A reader's extras with a header and a footer document of its own.
struct TExtrasHolder {
  // Extras holds plain pointers to these two documents, so they must live as long as it does.
  // Being members they do, and since a QTextDocument can't be copied, neither can the holder,
  // which keeps the pointers from ending up at another holder's documents.
  QTextDocument Header, Footer;
  TRtfExtras Extras;
  TExtrasHolder() {
    Extras.Header = &Header;
    Extras.Footer = &Footer;
  }
};

// Page values go through the reader, then the writer, then the reader again, and must come out the
// same after both reads. The last part starts from values the reader would not produce, to check
// the writer's own bounds.
TEST(RtfPage, ReadWriteAndBounds) {
  struct TCase {
    const char* Name;
    QByteArray Words;
    // In the order width, height, left, top, right, bottom, in twips. The first case shows it:
    // \margr1134 comes second among the margins in the input but is the fifth value here. A 0
    // means the value is not given.
    TRtfPage Expected;
  };
  // A value outside its bounds is read as 0, not moved to the nearest bound: a margin of 566 is
  // dropped while 567 is kept, and a paper height of 32768 is dropped while 32767 is kept.
  // \landscape swaps width and height just when the page is taller than wide, so 11906 by 16838
  // becomes 16838 by 11906 and 15840 by 12240 stays.
  const TCase cases[] = {
      {"A4 with margins", "\\paperw11906\\paperh16838\\margl1440\\margr1134\\margt851\\margb567 ",
       {11906, 16838, 1440, 851, 1134, 567}},
      {"none given", "", {}},
      {"outside the bounds", "\\paperw-5\\paperh32768\\margl566\\margr567\\margt0 ", {0, 0, 0, 0, 567, 0}},
      {"landscape turns a portrait size", "\\paperw11906\\paperh16838\\landscape ", {16838, 11906, 0, 0, 0, 0}},
      {"landscape size as given", "\\paperw15840\\paperh12240\\landscape ", {15840, 12240, 0, 0, 0, 0}},
      {"largest values", "\\paperw32767\\paperh32767 ", {32767, 32767, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExtrasHolder read;
    read.Extras.Page = {1, 2, 3, 4, 5, 6};  // overwritten by the read
    QTextDocument doc;
    ReadRtf(ExtrasRtf(c.Words + "text\\par"), doc, &read.Extras);
    EXPECT_EQ(read.Extras.Page, c.Expected);
    for (int i = 0; i < 6; ++i) {
      TRtfPage page;
      // A fresh page for each index, so a value left by the index before can't make the check
      // pass.
      page.SetAttribute(i, 1000 + i);
      EXPECT_EQ(page.Attribute(i), 1000 + i);
    }
    // Written and read again: the same six values, "\landscape" for a wide page.
    const QByteArray rtf = WriteRtf(doc, &read.Extras);
    // A square page, such as 32767 by 32767, and a page without a size (0 by 0) are not wide, so
    // no \landscape is expected for them. A wide page is written with its width and height already
    // turned, and reading it must not turn them back.
    EXPECT_EQ(rtf.contains("\\landscape"), c.Expected.Width > c.Expected.Height);
    TExtrasHolder again;
    QTextDocument doc2;
    ReadRtf(rtf, doc2, &again.Extras);
    EXPECT_EQ(again.Extras.Page, c.Expected);
    EXPECT_EQ(doc2.toPlainText(), "text");
  }
  // Values outside the bounds are not written.
  TRtfExtras extras;
  // Width 100 is too small and height 40000 too large; top 0 and right -3 are no usable margins.
  // That leaves left 1440 and bottom 567, and the check below looks for these two side by side,
  // directly followed by \viewkind4, so nothing can have been written between them.
  extras.Page = {100, 40000, 1440, 0, -3, 567};
  QTextDocument doc;
  const QByteArray rtf = WriteRtf(doc, &extras);
  EXPECT_TRUE(rtf.contains("\\margl1440\\margb567\\viewkind4")) << rtf.toStdString();
  EXPECT_FALSE(rtf.contains("\\paperw"));
  EXPECT_FALSE(rtf.contains("\\paperh"));
}

// The text of a header or footer group goes to the document the extras point to, and must not show
// up in the body whether or not the caller asked for it.
TEST(RtfHeaderFooter, ReadIntoTheirOwnDocuments) {
  struct TCase {
    const char* Name;
    QByteArray Input;
    QString Body, Header, Footer;
  };
  const TCase cases[] = {
      {"both", ExtrasRtf("{\\header \\pard\\qc Head\\par}{\\footer \\pard Foot\\par}\\pard Body\\par"), "Body", "Head", "Foot"},
      {"left, right and first read as the header, the first wins",
       ExtrasRtf("{\\headerl Left\\par}{\\headerr Right\\par}{\\footerf First\\par}Body"), "Body", "Left", "First"},
      {"formats inside do not leak out", ExtrasRtf("\\b {\\header \\b0 plain\\par}bold"), "bold", "plain", ""},
      {"none", ExtrasRtf("Body"), "Body", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExtrasHolder read;
    // Old text shows that a read replaces the header document. In the case without a header the
    // expected text is empty, so the document is cleared even when the input has nothing to put
    // there.
    read.Header.setPlainText("old header");
    QTextDocument doc;
    EXPECT_FALSE(ReadRtf(c.Input, doc, &read.Extras).Damaged);
    EXPECT_EQ(doc.toPlainText(), c.Body);
    EXPECT_EQ(read.Header.toPlainText(), c.Header);
    EXPECT_EQ(read.Footer.toPlainText(), c.Footer);
    // Without extras the header and footer stay out of the body.
    QTextDocument plain;
    ReadRtf(c.Input, plain);
    EXPECT_EQ(plain.toPlainText(), c.Body);
  }
  // The table above compares text alone, so the weights are checked here: the \b0 inside the
  // header group ends with the group, and the body after it is still bold from the \b before it.
  TExtrasHolder read;
  QTextDocument doc;
  ReadRtf(ExtrasRtf("\\b {\\header \\b0 plain\\par}bold"), doc, &read.Extras);
  EXPECT_EQ(FormatAt(doc, 0).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(read.Header, 0).fontWeight(), QFont::Normal);
  // Only a footer wanted: the header is skipped.
  QTextDocument footer;
  TRtfExtras onlyFooter;
  onlyFooter.Footer = &footer;
  // The document still holds "bold" from the read before, so the expected "B" also shows that
  // reading replaces the body rather than adding to it.
  ReadRtf(ExtrasRtf("{\\header H\\par}{\\footer F\\par}B"), doc, &onlyFooter);
  EXPECT_EQ(doc.toPlainText(), "B");
  EXPECT_EQ(footer.toPlainText(), "F");
}

// The header has two runs with different formats and the footer holds a table, so both go through
// the same kinds of content a body can have, not just plain text.
TEST(RtfHeaderFooter, WrittenAndReadBack) {
  TExtrasHolder source;
  QTextCursor head(&source.Header);
  head.insertText("Draft ", QTextCharFormat());
  head.insertText("copy", RtfTestFormat([](auto& f) { f.setFontItalic(true); }));
  QTextTable* table = QTextCursor(&source.Footer).insertTable(1, 2);
  table->cellAt(0, 0).firstCursorPosition().insertText("Left foot");
  table->cellAt(0, 1).firstCursorPosition().insertText("Right foot");
  auto body = NewRtfTestDocument();
  QTextCursor(body.get()).insertText("Body words here");
  const QByteArray rtf = WriteRtf(*body, &source.Extras);
  EXPECT_TRUE(rtf.contains("{\\header\\pard")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("{\\footer\\pard")) << rtf.toStdString();
  TExtrasHolder read;
  QTextDocument doc;
  // With the same default font on both sides, a difference in the byte comparison at the end can't
  // come from the documents' defaults.
  doc.setDefaultFont(body->defaultFont());
  ReadRtf(rtf, doc, &read.Extras);
  EXPECT_EQ(doc.toPlainText(), "Body words here");
  EXPECT_EQ(read.Header.toPlainText(), "Draft copy");
  EXPECT_TRUE(FormatOf(read.Header, "copy").fontItalic());
  EXPECT_FALSE(FormatOf(read.Header, "Draft").fontItalic());
  ASSERT_EQ(TablesOf(read.Footer).size(), 1u);
  EXPECT_EQ(TableRows(*TablesOf(read.Footer)[0]), QStringList{"Left foot|Right foot"});
  // Comparing the second writing with the first catches losses the checks above don't look at,
  // such as a format or table property dropped on the way in.
  EXPECT_EQ(WriteRtf(doc, &read.Extras).toStdString(), rtf.toStdString());
  // An empty header or footer writes no group.
  TExtrasHolder empty;
  EXPECT_FALSE(WriteRtf(doc, &empty.Extras).contains("\\header"));
}

// The head of the file (tables, header and footer) goes before the body
// whatever its length: short ones into the room kept for them, long ones
// past it.
TEST(RtfHeaderFooter, HeadsOfAnyLengthGoBeforeTheBody) {
  for (int length : {10, 4000, 5000}) {
    SCOPED_TRACE(length);
    TExtrasHolder source;
    const QString head(length, u'h');
    QTextCursor(&source.Header).insertText(head);
    auto body = NewRtfTestDocument();
    QTextCursor(body.get()).insertText("Body after the head");
    const QByteArray rtf = WriteRtf(*body, &source.Extras);
    // Both ends of the output are checked as well as the text, because a head placed wrongly could
    // overwrite the start or leave something after the closing brace. Reading back then shows that
    // the header has kept its full length and the body has lost nothing.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << rtf.left(40).toStdString();
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    TExtrasHolder read;
    QTextDocument doc;
    ReadRtf(rtf, doc, &read.Extras);
    EXPECT_EQ(doc.toPlainText(), "Body after the head");
    EXPECT_EQ(read.Header.toPlainText(), head);
  }
}

// Follows a style sheet from the input into the extras and back out, and the link from a paragraph
// to its style, which is kept as a name in the block format and not as the \s number.
TEST(RtfStyles, StyleSheetReadKeptAndWritten) {
  // The sheet has three paragraph styles and a character style, \cs10, which is not taken over.
  // The last paragraph uses \s7, which the sheet doesn't define.
  const QByteArray input =
      ExtrasRtf("{\\stylesheet{\\s0\\snext0 Normal;}{\\s1\\sbasedon0\\qc\\sb240\\b\\fs32 Heading 1;}"
          "{\\*\\cs10 Default Paragraph Font;}{\\s2\\li720\\i Quote\\'e9;}}"
          "\\pard\\s1\\qc\\b\\fs32 Title\\par\\pard\\s0\\plain Text\\par\\pard\\s2\\li720\\i Said\\par\\pard\\s7 Unknown\\par");
  TExtrasHolder read;
  QTextDocument doc;
  doc.setDefaultFont(QFont("Arial", 12));
  ReadRtf(input, doc, &read.Extras);
  ASSERT_EQ(read.Extras.Styles.size(), 3);
  EXPECT_EQ(read.Extras.Styles[0].Name, "Normal");
  EXPECT_EQ(read.Extras.Styles[1].Name, "Heading 1");
  EXPECT_EQ(read.Extras.Styles[2].Name, QString::fromUtf8("Quote\xC3\xA9"));
  EXPECT_EQ(read.Extras.Styles[1].Block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // \sb240 is in twips, 15 to a pixel, so 240 / 15 = 16. The size below is 16 for another reason:
  // \fs counts half points, and 32 / 2 = 16.
  EXPECT_DOUBLE_EQ(read.Extras.Styles[1].Block.topMargin(), 16);
  EXPECT_EQ(read.Extras.Styles[1].Char.fontWeight(), QFont::Bold);
  EXPECT_EQ(read.Extras.Styles[1].Char.fontPointSize(), 16);
  EXPECT_TRUE(read.Extras.Styles[2].Char.fontItalic());
  // In the order of the paragraphs, not of the sheet: \s1, \s0, \s2 and \s7. The undefined \s7
  // gives no name, and value(i) returns an empty string past the end as well.
  const QStringList names = {"Heading 1", "Normal", QString::fromUtf8("Quote\xC3\xA9"), ""};
  int i = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next(), ++i)
    EXPECT_EQ(block.blockFormat().stringProperty(kRtfStyleName), names.value(i)) << block.text().toStdString();

  // Written with the extras: the sheet and the paragraphs' styles come back.
  const QByteArray rtf = WriteRtf(doc, &read.Extras);
  // The writer numbers the styles by their place in the list, starting at 1, so Normal goes from
  // \s0 to \s1 and Heading 1 from \s1 to \s2. \snext and \sbasedon are not written, and the
  // character properties come in the writer's own order, \fs32 before \b.
  EXPECT_TRUE(rtf.contains("{\\stylesheet{\\s1 Normal;}{\\s2\\qc\\sb240\\fs32\\b Heading 1;}{\\s3\\li720\\i Quote\\'e9;}}")) << rtf.toStdString();
  TExtrasHolder again;
  QTextDocument doc2;
  doc2.setDefaultFont(doc.defaultFont());
  ReadRtf(rtf, doc2, &again.Extras);
  ASSERT_EQ(again.Extras.Styles.size(), 3);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(again.Extras.Styles[s].Name, read.Extras.Styles[s].Name);
    EXPECT_EQ(again.Extras.Styles[s].Block.alignment(), read.Extras.Styles[s].Block.alignment());
    EXPECT_EQ(FormatSummary(again.Extras.Styles[s].Char), FormatSummary(read.Extras.Styles[s].Char));
  }
  i = 0;
  for (QTextBlock block = doc2.begin(); block.isValid(); block = block.next(), ++i)
    EXPECT_EQ(block.blockFormat().stringProperty(kRtfStyleName), names.value(i));
  // The numbers differ from those of the input, but from the first writing on they must stay put,
  // or each save would change the file.
  EXPECT_EQ(WriteRtf(doc2, &again.Extras), rtf);

  // Names in any code page and \uN, as font names are read.
  TExtrasHolder named;
  QTextDocument namedDoc, namedDoc2;
  ReadRtf(ExtrasRtf("{\\stylesheet{\\s1\\uc2 A\\u8364??\\'e9 B\\u-3?;}}\\pard\\s1 x\\par"), namedDoc, &named.Extras);
  ASSERT_EQ(named.Extras.Styles.size(), 1);
  EXPECT_EQ(named.Extras.Styles[0].Name, QString::fromUtf8("A\xE2\x82\xAC\xC3\xA9 B\xEF\xBF\xBD"));
  const QByteArray withName = WriteRtf(namedDoc, &named.Extras);
  TExtrasHolder namedAgain;
  ReadRtf(withName, namedDoc2, &namedAgain.Extras);
  // value(0) gives an empty style when the list is empty, so a lost sheet fails the comparison
  // instead of reading past the end.
  EXPECT_EQ(namedAgain.Extras.Styles.value(0).Name, named.Extras.Styles[0].Name);
  EXPECT_EQ(WriteRtf(namedDoc2, &namedAgain.Extras), withName);

  // Without extras a paragraph's style still keeps its name.
  QTextDocument bare;
  ReadRtf(WriteRtf(doc), bare);
  EXPECT_EQ(bare.begin().blockFormat().stringProperty(kRtfStyleName), "Heading 1");
}

// Frame lines, their distance and tab lines are kept as integer properties of the block format,
// since Qt has no paragraph frame of its own. Each case is read, written and read again.
TEST(RtfFrames, ParagraphFramesAndTabLines) {
  struct TCase {
    const char* Name;
    QByteArray Words;
    // Style is a set of flags. Width and Distance are the numbers given with \brdrw and \brsp, not
    // converted to pixels.
    int Style, Width, Distance;
    std::vector<double> Tabs;  // twips
  };
  // A double line is a flag added to the sides that have one. In the bar tab case \tb2880 and
  // \tx2880 name the same position, which must give a single tab stop there, with the tab lines
  // flag set for the whole paragraph.
  const TCase cases[] = {
      {"box", "\\box\\brdrs\\brdrw30\\brsp80", kRtfFrameSides, 30, 80, {}},
      {"top and bottom double", "\\brdrt\\brdrdb\\brdrw15\\brdrb\\brdrdb\\brdrw15",
       kRtfFrameTop | kRtfFrameBottom | kRtfFrameDouble, 15, 0, {}},
      {"left only, thickest width kept", "\\brdrl\\brdrs\\brdrw20\\brdrl\\brdrs\\brdrw60", kRtfFrameLeft, 60, 0, {}},
      {"bar tabs are tab lines", "\\tx1440\\tb2880\\tx2880", kRtfFrameTabLines, 0, 0, {1440, 2880}},
      {"none", "\\qc", 0, 0, 0, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTextDocument doc;
    ReadRtf(ExtrasRtf("\\pard" + c.Words + " framed\\par\\pard next\\par"), doc);
    const QTextBlockFormat format = doc.begin().blockFormat();
    EXPECT_EQ(format.intProperty(kRtfFrameStyle), c.Style);
    EXPECT_EQ(format.intProperty(kRtfFrameLineWidth), c.Width);
    EXPECT_EQ(format.intProperty(kRtfFrameDistance), c.Distance);
    std::vector<double> tabs;
    // Qt keeps tab positions in pixels, so they are turned back into twips to compare with the
    // input: \tx1440 is stored as 96, and 96 * 15 = 1440.
    for (const QTextOption::Tab& tab : format.tabPositions()) tabs.push_back(tab.position * kTwipsPerPixel);
    EXPECT_EQ(tabs, c.Tabs);
    // The second paragraph starts with \pard, which resets paragraph properties, so the frame must
    // end with the first.
    EXPECT_EQ(doc.begin().next().blockFormat().intProperty(kRtfFrameStyle), 0);
    QTextDocument again;
    const QByteArray rtf = WriteRtf(doc);
    ReadRtf(rtf, again);
    const QTextBlockFormat back = again.begin().blockFormat();
    EXPECT_EQ(back.intProperty(kRtfFrameStyle), c.Style) << rtf.toStdString();
    EXPECT_EQ(back.intProperty(kRtfFrameLineWidth), c.Width);
    EXPECT_EQ(back.intProperty(kRtfFrameDistance), c.Distance);
    EXPECT_EQ(back.tabPositions(), format.tabPositions());
    EXPECT_EQ(WriteRtf(again), rtf);
  }
}

// A CVLINK field becomes text that carries its kind and target as properties. Other instructions
// are not carried out: the reader keeps the result text stored in the field.
TEST(RtfFields, ProjectLinksAndOtherInstructions) {
  QTemporaryDir dir;
  // The file really exists and can be read, so if INCLUDETEXT were followed, its content would
  // appear in the text and the search for "SECRET" below would find it. The picture serves the
  // same end for INCLUDEPICTURE, where an image format would give it away.
  QFile secret(dir.filePath("secret.txt"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("SECRET-CONTENT");
  secret.close();
  const QImage image = QImage::fromData(PngBytes(4, 4, qRgb(1, 2, 3)));
  ASSERT_TRUE(image.save(dir.filePath("pic.png")));
  // Qt gives paths with forward slashes, so this one can go into the RTF as it is; a backslash
  // would start a control word.
  const QByteArray path = dir.path().toUtf8();
  struct TCase {
    const char* Name;
    QByteArray Field;
    QString Text;
    QString Kind, Target;  // a project link's
  };
  // The first word after CVLINK is the kind and the second the target, with or without quotes. A
  // missing target is left empty, but without a kind there is no link at all, just the result
  // text.
  const TCase cases[] = {
      {"project link", "{\\field{\\*\\fldinst{CVLINK 3 1234}}{\\fldrslt{\\ul Project page}}}", "Project page", "3",
       "1234"},
      {"project link with quotes", "{\\field{\\*\\fldinst CVLINK \"7\" \"98\" }{\\fldrslt Quoted}}", "Quoted", "7", "98"},
      {"project link without a target", "{\\field{\\*\\fldinst{CVLINK x}}{\\fldrslt Alone}}", "Alone", "x", ""},
      {"project link without a kind is text", "{\\field{\\*\\fldinst{CVLINK}}{\\fldrslt Plain}}", "Plain", "", ""},
      {"included text shows its result",
       "{\\field{\\*\\fldinst{INCLUDETEXT \"" + path + "/secret.txt\"}}{\\fldrslt{old text}}}", "old text", "", ""},
      {"included picture shows its result",
       "{\\field{\\*\\fldinst{INCLUDEPICTURE \"" + path + "/pic.png\" \\\\* MERGEFORMAT}}{\\fldrslt{[picture]}}}",
       "[picture]", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTextDocument doc;
    ReadRtf(ExtrasRtf("see " + c.Field + " end"), doc);
    EXPECT_EQ(doc.toPlainText(), "see " + c.Text + " end");
    const QTextCharFormat inside = FormatOf(doc, c.Text);
    // A project link has properties of its own and is not a Qt anchor, so code that looks for
    // anchors won't find it.
    EXPECT_FALSE(inside.isAnchor());
    EXPECT_EQ(inside.intProperty(kRtfFieldType), c.Kind.isEmpty() ? 0 : kRtfProjectLinkField);
    EXPECT_EQ(inside.stringProperty(kRtfFieldData), c.Kind);
    EXPECT_EQ(inside.stringProperty(kRtfFieldTarget), c.Target);
    // The text after the field must not inherit its properties, or the link would grow to the end
    // of the paragraph.
    EXPECT_EQ(FormatOf(doc, "end").intProperty(kRtfFieldType), 0);
    EXPECT_FALSE(doc.toPlainText().contains("SECRET"));
    EXPECT_FALSE(FormatOf(doc, c.Text).isImageFormat());
    const QByteArray rtf = WriteRtf(doc);
    // The blank between kind and target is written even when there is no target, so the link with
    // kind x is expected as "CVLINK x }}".
    if (!c.Kind.isEmpty())
      EXPECT_TRUE(rtf.contains("{\\field{\\*\\fldinst{CVLINK " + c.Kind.toUtf8() + " " + c.Target.toUtf8() + "}}"))
          << rtf.toStdString();
    QTextDocument again;
    ReadRtf(rtf, again);
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    EXPECT_EQ(FormatOf(again, c.Text).stringProperty(kRtfFieldTarget), c.Target);
    EXPECT_EQ(WriteRtf(again), rtf);
  }
  // A link's kind and target lose blanks and quotes, which would end them.
  QTextDocument made;
  QTextCharFormat link;
  link.setProperty(kRtfFieldType, kRtfProjectLinkField);
  // If the blank were written, "a b" would read back as kind a with target b. Taking out the blank
  // and the quote gives kind ab and target 12.
  link.setProperty(kRtfFieldData, "a b");
  link.setProperty(kRtfFieldTarget, "1\"2");
  QTextCursor(&made).insertText("x", link);
  EXPECT_TRUE(WriteRtf(made).contains("{\\*\\fldinst{CVLINK ab 12}}"));
}

// Word keeps list definitions in tables that paragraphs refer to by number. The reader turns them
// into Qt lists, and the writer puts them out in the older \pn form, so the second half of the
// test reads a different notation than the first.
TEST(RtfLists, WordListTablesReadAsLists) {
  QTextDocument doc;
  EXPECT_FALSE(ReadRtf(RtfFixture("word_lists.rtf"), doc).Damaged);
  EXPECT_EQ(doc.toPlainText(), "Intro\nFirst\nSecond\nSub a\nThird\nApple\nPear\nRoman one\nUnknown list\nEnd");
  struct TItem {
    QString Text;
    QTextListFormat::Style Style;  // 0: not in a list
    // Indent is 1 for the outer level and 2 for a sub-list. Number counts from 1 within the item's
    // own list; both are 0 for a paragraph outside a list.
    int Indent, Number;
  };
  const TItem items[] = {
      {"Intro", QTextListFormat::ListStyleUndefined, 0, 0},
      {"First", QTextListFormat::ListDecimal, 1, 1},
      {"Second", QTextListFormat::ListDecimal, 1, 2},
      {"Sub a", QTextListFormat::ListLowerAlpha, 2, 1},
      {"Third", QTextListFormat::ListDecimal, 1, 3},  // the list goes on after its sub-list
      {"Apple", QTextListFormat::ListDisc, 1, 1},
      {"Pear", QTextListFormat::ListDisc, 1, 2},
      {"Roman one", QTextListFormat::ListLowerRoman, 1, 1},
      {"Unknown list", QTextListFormat::ListStyleUndefined, 0, 0},
      {"End", QTextListFormat::ListStyleUndefined, 0, 0},
  };
  QTextBlock block = doc.begin();
  for (const TItem& item : items) {
    SCOPED_TRACE(item.Text.toStdString());
    ASSERT_TRUE(block.isValid());
    EXPECT_EQ(block.text(), item.Text);
    const QTextList* list = block.textList();
    if (item.Style == QTextListFormat::ListStyleUndefined) {
      EXPECT_EQ(list, nullptr);
    } else {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->format().style(), item.Style);
      EXPECT_EQ(list->format().indent(), item.Indent);
      // itemNumber counts from 0. For "Third" it must return 2, which holds only if it is in the
      // same QTextList as "First" and "Second", with "Sub a" in another.
      EXPECT_EQ(list->itemNumber(block) + 1, item.Number);
    }
    block = block.next();
  }
  // Written as rich-edit lists: read back numbered, the sub-list a level deeper.
  QTextDocument again;
  const QByteArray rtf = WriteRtf(doc);
  // The sub-list's item as written: its visible label "a." for programs that don't know \pn, then
  // the lower-case letter format starting at 1. \ilvl counts levels from 0, so Qt's indent 2
  // becomes \ilvl1.
  EXPECT_TRUE(rtf.contains("{\\pntext a.\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1\\pnindent0{\\pntxta .}}\\ilvl1"))
      << rtf.toStdString();
  ReadRtf(rtf, again);
  EXPECT_EQ(again.toPlainText(), doc.toPlainText());
  // Both documents are walked in step, which works because their texts, and so their paragraphs,
  // have just been compared.
  for (QTextBlock a = doc.begin(), b = again.begin(); a.isValid(); a = a.next(), b = b.next()) {
    SCOPED_TRACE(a.text().toStdString());
    ASSERT_EQ(a.textList() != nullptr, b.textList() != nullptr);
    if (!a.textList()) continue;
    EXPECT_EQ(b.textList()->format().style(), a.textList()->format().style());
    EXPECT_EQ(b.textList()->format().indent(), a.textList()->format().indent());
  }
  EXPECT_EQ(WriteRtf(again), rtf);
}

// The format says "gif" and carries bytes of that kind, but the writer puts out a PNG, so after
// reading back the kind is "png".
TEST(RtfPictures, OtherImagesWrittenAsPng) {
  QTextDocument doc;
  QImage gif(3, 2, QImage::Format_RGB32);
  gif.fill(qRgb(9, 8, 7));
  doc.addResource(QTextDocument::ImageResource, QUrl("a.gif"), gif);
  QTextImageFormat format;
  format.setName("a.gif");
  // These bytes are no complete GIF and can't be decoded. The size and pixels in the output must
  // therefore come from the image resource added above.
  format.setProperty(kRtfImageBytes, QByteArray("GIF89a..."));
  format.setProperty(kRtfImageKind, QString("gif"));
  QTextCursor(&doc).insertImage(format);
  const QByteArray rtf = WriteRtf(doc);
  EXPECT_TRUE(rtf.contains("{\\pict\\pngblip\\picw3\\pich2")) << rtf.toStdString();
  QTextDocument again;
  ReadRtf(rtf, again);
  const QTextCharFormat read = FormatAt(again, 0);
  ASSERT_TRUE(read.isImageFormat());
  EXPECT_EQ(read.property(kRtfImageKind).toString(), "png");
  // The picture has to be looked up by the name in the format that was read, since the reader need
  // not use "a.gif" again. PNG is lossless, so the pixel must match exactly.
  const QImage back = again.resource(QTextDocument::ImageResource, QUrl(read.toImageFormat().name())).value<QImage>();
  EXPECT_EQ(back.pixel(1, 1), gif.pixel(1, 1));
}


// Compares the writer's output for one document that uses all the extras with a stored file, so a
// change in the output shows up even when the reader would still understand it.
TEST(RtfExtrasGolden, PageHeaderFooterStylesFramesAndLinks) {
  // CV_RTF_UPDATE_GOLDEN=1 rewrites the file after a deliberate change.
  TExtrasHolder source;
  source.Extras.Page = {16838, 11906, 1134, 1440, 1134, 1440};
  QTextCursor(&source.Header).insertText("Draft");
  QTextCursor(&source.Footer).insertText("Page foot");
  TRtfStyle heading;
  heading.Name = "Heading";
  heading.Block.setAlignment(Qt::AlignHCenter);
  heading.Char.setFontWeight(QFont::Bold);
  heading.Char.setFontPointSize(16);
  source.Extras.Styles = {heading};
  auto doc = NewRtfTestDocument();
  QTextCursor c(doc.get());
  QTextBlockFormat title;
  title.setAlignment(Qt::AlignHCenter);
  // The style is recorded by name alone. It doesn't bring its formatting along, so the alignment
  // and the character format are set on the paragraph as well, as a reader would find them in RTF.
  title.setProperty(kRtfStyleName, QString("Heading"));
  c.setBlockFormat(title);
  c.insertText("Title", heading.Char);
  QTextBlockFormat framed;
  framed.setProperty(kRtfFrameStyle, kRtfFrameSides | kRtfFrameTabLines);
  framed.setProperty(kRtfFrameLineWidth, 20);
  framed.setProperty(kRtfFrameDistance, 40);
  // In pixels: 96 * 15 = 1440 twips.
  framed.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab)});
  c.insertBlock(framed, QTextCharFormat());
  c.insertText("In a frame\twith a tab line");
  c.insertBlock(QTextBlockFormat());
  QTextCharFormat link;
  link.setProperty(kRtfFieldType, kRtfProjectLinkField);
  link.setProperty(kRtfFieldData, "2");
  link.setProperty(kRtfFieldTarget, "77");
  c.insertText("See ");
  c.insertText("the project", link);
  // The explicit empty format ends the link. Without it the full stop would take the format at the
  // cursor and become part of the link.
  c.insertText(".", QTextCharFormat());
  const QByteArray written = WriteRtf(*doc, &source.Extras);
  // In update mode the test ends after writing the file, so nothing is compared; a second run
  // without the variable is needed to check the result.
  if (qEnvironmentVariableIsSet("CV_RTF_UPDATE_GOLDEN")) {
    QFile out(RtfFixturePath("golden_extras.rtf"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(written);
    return;
  }
  EXPECT_EQ(written.toStdString(), RtfFixture("golden_extras.rtf").toStdString());
  TExtrasHolder read;
  QTextDocument again;
  again.setDefaultFont(doc->defaultFont());
  ReadRtf(written, again, &read.Extras);
  EXPECT_EQ(read.Extras.Page, source.Extras.Page);
  // The stored file must also be stable: reading it and writing it again gives the same bytes.
  EXPECT_EQ(WriteRtf(again, &read.Extras), written);
}


// The first writing may differ from a fixture, since the writer has its own order and numbering,
// so the comparison starts from there: reading that output and writing it again must change
// nothing.
TEST(RtfExtrasGolden, IdempotentWithExtrasOverEveryFixture) {
  for (const QByteArray& fixture : AllFixtures()) {
    TExtrasHolder first, second;
    QTextDocument doc, again;
    ReadRtf(fixture, doc, &first.Extras);
    const QByteArray once = WriteRtf(doc, &first.Extras);
    ReadRtf(once, again, &second.Extras);
    // toRawText keeps the characters that stand for pictures and paragraph ends, which toPlainText
    // replaces, so the comparison is stricter.
    EXPECT_EQ(again.toRawText(), doc.toRawText());
    EXPECT_EQ(second.Header.toRawText(), first.Header.toRawText());
    EXPECT_EQ(second.Extras.Page, first.Extras.Page);
    // This also covers what is not compared one by one above, such as the footer and the styles.
    // The start of the fixture is printed because the loop has no names to tell which one failed.
    EXPECT_EQ(WriteRtf(again, &second.Extras).toStdString(), once.toStdString()) << fixture.left(200).toStdString();
  }
}

}  // namespace
