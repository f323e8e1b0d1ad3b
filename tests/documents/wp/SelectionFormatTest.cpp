// Selection, character and paragraph formats, lists and the clipboard of
// the control, as the editor's commands use them.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextList>

#include "documents/wp/PageRenderer.h"
#include "documents/wp/WpUnits.h"
#include "ControlInput.h"
#include "ui/rtf/RtfReader.h"

namespace {

// Drives the control through its selection, then compares what its getters, its body document, the
// clipboard and the kind of undo report. The start is set before the length, because the length
// counts from the start and is cut off at the end of the text. Formats and clipboard commands then
// act on that selection, so a test selects again before it reads another stretch. Lists take their
// attributes first and the list type after them.
void Select(TTXTextControl& control, int start, int length) {
  control.SetSelStart(start);
  control.SetSelLength(length);
}

}  // namespace

TEST(WpSelection, StartLengthAndTextFollowTheirRules) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("abc\ndef"));  // 7 characters, the paragraph end counts one
  // A length of -1 reaches to the end of the text: from 4 it gives 3. Too long a length is cut, so
  // 100 from 5 leaves 2. A start below zero becomes 0 and keeps its length, and one past the end
  // becomes 7 with nothing selected.
  struct Case {
    int start, length;
    int expectStart, expectLength;
    const char* text;
  } cases[] = {
      {0, 3, 0, 3, "abc"},      {2, 3, 2, 3, "c\nd"},     {0, -1, 0, 7, "abc\ndef"},
      {4, -1, 4, 3, "def"},     {5, 100, 5, 2, "ef"},     {-3, 2, 0, 2, "ab"},
      {100, 2, 7, 0, ""},       {3, 0, 3, 0, ""},
  };
  // The cases share one control, so each also shows that nothing of the selection before it
  // lingers.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "," << c.length);
    Select(control, c.start, c.length);
    EXPECT_EQ(control.SelStart(), c.expectStart);
    EXPECT_EQ(control.SelLength(), c.expectLength);
    EXPECT_EQ(control.SelText(), QString::fromLatin1(c.text));
  }
}

TEST(WpSelection, WritingSelTextReplacesTheSelection) {
  // Position 3 is the space after "one". A line feed, a carriage return with line feed, and a form
  // feed with or without a line feed before it all make one paragraph end there; the form feed
  // also starts a page. Two form feeds in the last case therefore give three pages, and emptied
  // text still has one.
  struct Case {
    int start, length;
    const char* text;
    const char* body;
    int pages;
  } cases[] = {
      {4, 3, "XYZ", "one XYZ three", 1},
      {0, -1, "", "", 1},
      {3, 1, "\n", "one\ntwo three", 1},
      {3, 1, "\r\n", "one\ntwo three", 1},
      {3, 1, "\n\f", "one\ntwo three", 2},
      {3, 1, "\f", "one\ntwo three", 2},
      {13, 0, " four\n\ffive\n\fsix", "one two three four\nfive\nsix", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A new control for each case, since the write changes the text that the next positions refer
    // to.
    TTXTextControl control;
    control.SetSelText(QStringLiteral("one two three"));
    Select(control, c.start, c.length);
    control.SetSelText(QString::fromLatin1(c.text));
    EXPECT_EQ(BodyText(control), QString::fromLatin1(c.body));
    EXPECT_EQ(control.CurrentPages(), c.pages);
    EXPECT_EQ(control.SelLength(), 0);  // the caret ends after the new text
  }
}

TEST(WpFormats, CharacterFormatsOfTheSelection) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("plain bold rest"));
  // Characters 6 to 9 are the word "bold"; the cases below count from the same text.
  Select(control, 6, 4);
  control.SetFontBold(1);
  control.SetFontItalic(1);
  control.SetFontUnderline(1);
  control.SetForeColor(0x0000FF);  // red, as 0x00BBGGRR
  // Read in the same byte order, this is full red and green without blue: yellow.
  control.SetTextBkColor(0x00FFFF);
  // Untouched text reads as black on white. Characters 4 to 7, "n bo", straddle the border: a
  // colour that differs within the selection reads -1, while a toggle reads 0 unless the whole
  // selection has it.
  struct Case {
    int start, length;
    int bold, italic, underline, fore, back;
  } cases[] = {
      {6, 4, 1, 1, 1, 0x0000FF, 0x00FFFF},
      {0, 5, 0, 0, 0, 0, 0xFFFFFF},
      {4, 4, 0, 0, 0, -1, -1},  // across both: mixed colours, toggles off
      {7, 0, 1, 1, 1, 0x0000FF, 0x00FFFF},  // the caret takes the format before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "," << c.length);
    Select(control, c.start, c.length);
    EXPECT_EQ(control.FontBold(), c.bold);
    EXPECT_EQ(control.FontItalic(), c.italic);
    EXPECT_EQ(control.FontUnderline(), c.underline);
    EXPECT_EQ(control.ForeColor(), c.fore);
    EXPECT_EQ(control.TextBkColor(), c.back);
  }
}

TEST(WpFormats, WithoutFormatSelectionTheWholeTextChanges) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("all of it"));
  Select(control, 0, 3);
  // With the flag off the selected "all" no longer limits the change, so the italic must also
  // reach "of it", which was not selected when it was set.
  control.SetFormatSelection(false);
  control.SetFontItalic(1);
  control.SetFormatSelection(true);
  Select(control, 4, 5);
  EXPECT_EQ(control.FontItalic(), 1);
}

TEST(WpFormats, FrameStyleSetsAndClearsBitsOfTheSelectedParagraphs) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("first\nsecond\nthird"));
  // Eight characters end two letters into "second"; a paragraph touched in part takes the frame as
  // a whole.
  Select(control, 0, 8);  // the first two paragraphs
  EXPECT_EQ(control.FrameStyle(), 0);
  // The steps build on each other, so their order matters. The style reads 5, then 77 as 8 and 64
  // join it, 76 once 256 takes away 1, 12 once 32 takes away 64, and 0 after 1024 and 2048 remove
  // 4 and 8. The bits that switch something off are not read back.
  struct Step {
    int write, read;
  } steps[] = {
      {1 | 4, 5},         // left and top on
      {8 | 64, 1 | 4 | 8 | 64},
      {256, 4 | 8 | 64},  // left off
      {32, 4 | 8},        // single lines
      {2048 | 1024, 0},   // bottom and top off
      {16, 16},
      {0, 0},             // nothing clicked: no frame
  };
  for (const Step& s : steps) {
    control.SetFrameStyle(s.write);
    EXPECT_EQ(control.FrameStyle(), s.read) << s.write;
  }
  control.SetFrameStyle(15);
  control.SetFrameLineWidth(240);
  control.SetFrameDistance(100);
  EXPECT_EQ(control.FrameLineWidth(), 240);
  EXPECT_EQ(control.FrameDistance(), 100);
  Select(control, 0, -1);  // the third paragraph has none
  // -1 says that the selected paragraphs differ, which keeps it apart from 0, the answer when none
  // has a frame.
  EXPECT_EQ(control.FrameStyle(), -1);
  EXPECT_EQ(control.FrameLineWidth(), -1);
  EXPECT_EQ(control.FrameDistance(), -1);
  // Selecting anew after the last format leaves the kind of undo as it was.
  EXPECT_EQ(control.CanUndo(), kWpUndoFormatting);
}

TEST(WpFormats, FramesAreDrawnAroundTheParagraph) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("framed paragraph"));
  Select(control, 0, 3);
  control.SetFrameStyle(1);  // a left line only
  control.SetFrameLineWidth(60);
  control.SetFrameDistance(120);
  // Ten twips go to a pixel, and 4000 twips of height are enough to take in the first line below
  // the margin.
  QImage image = DrawnInTwips([&](QPainter& painter) { TPageRenderer(control.Document()).DrawPage(painter, 1); }, 10,
                               Qt::white, QSize(11906, 4000));
  // The line stands the distance left of the margin, beside the first line.
  int x = (1440 - 120) / 10;
  int y = (1440 + 100) / 10;
  // This is pixel 132, 154. The line is 60 twips, about six pixels, wide, so ten pixels further
  // left the paper must be blank again.
  EXPECT_LT(qGray(image.pixel(x, y)), 100);
  EXPECT_GT(qGray(image.pixel(x - 10, y)), 200);
}

TEST(WpFormats, ListsBulletedAndNumbered) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("one\ntwo\nthree"));
  // Six characters reach into "two", so the first two paragraphs become items and the third stays
  // out.
  Select(control, 0, 6);
  EXPECT_EQ(control.ListType(), kWpListNone);
  control.SetListType(kWpListBullet);
  EXPECT_EQ(control.ListType(), kWpListBullet);
  QTextDocument* body = control.Document().Body();
  EXPECT_NE(body->findBlockByNumber(0).textList(), nullptr);
  // Both items must belong to the same list object; as two lists they would each start counting
  // anew.
  EXPECT_EQ(body->findBlockByNumber(0).textList(), body->findBlockByNumber(1).textList());
  EXPECT_EQ(body->findBlockByNumber(2).textList(), nullptr);

  struct Case {
    int format;
    QTextListFormat::Style style;
  } cases[] = {{3, QTextListFormat::ListDecimal},     {4, QTextListFormat::ListLowerAlpha},
               {5, QTextListFormat::ListUpperAlpha},  {6, QTextListFormat::ListLowerRoman},
               {7, QTextListFormat::ListUpperRoman}};
  for (const Case& c : cases) {
    // From the second round on the list is numbered already, so setting the same type again must
    // still take up the new format, as when 3 gives way to 4 and decimal turns into lower-case
    // letters.
    control.SetNumberingAttribute(1, c.format);
    control.SetListType(kWpListNumbered);
    EXPECT_EQ(control.ListType(), kWpListNumbered);
    EXPECT_EQ(body->findBlockByNumber(0).textList()->format().style(), c.style) << c.format;
    EXPECT_EQ(control.NumberingAttribute(1), c.format);
  }
  // One level deeper, as the editor's "increase level" does.
  control.SetNumberingAttribute(3, control.NumberingAttribute(3) + 1);
  // Writing back the type just read applies the changed level; a new list stands at level 1, so 2
  // is expected.
  control.SetListType(control.ListType());
  EXPECT_EQ(control.NumberingAttribute(3), 2);
  Select(control, 0, -1);
  EXPECT_EQ(control.ListType(), -1);  // the third paragraph is no list item
  control.SetListType(kWpListNone);
  EXPECT_EQ(control.ListType(), kWpListNone);
}

TEST(WpClipboard, CopyOffersTextHtmlAndRtf) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("copy me please"));
  Select(control, 5, 2);
  control.SetFontBold(1);
  Select(control, 0, 7);
  EXPECT_TRUE(control.CanCopy());
  ASSERT_TRUE(control.Clip(kWpClipCopy));
  // The clipboard owns this object, which is good until its contents change; it must not be
  // deleted here.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QStringLiteral("copy me"));
  EXPECT_TRUE(mime->html().contains(QStringLiteral("copy")));
  QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
  EXPECT_TRUE(LooksLikeRtf(rtf));
  // Reading the copied RTF into a separate document shows that it holds the selected text and
  // nothing of " please".
  QTextDocument back;
  ReadRtf(rtf, back);
  EXPECT_EQ(back.toPlainText(), QStringLiteral("copy me"));
  EXPECT_EQ(BodyText(control), QStringLiteral("copy me please"));
  Select(control, 0, 0);
  EXPECT_FALSE(control.CanCopy());
  EXPECT_FALSE(control.Clip(kWpClipCopy));
}

TEST(WpClipboard, PasteTakesRtfBeforeHtmlBeforeText) {
  // Each format carries a different letter, so the body shows which one was taken. R comes from
  // the RTF and is bold, H from the HTML is italic alone, and the plain text brings a paragraph
  // end with it.
  struct Case {
    const char* what;
    QByteArray rtf;
    QString html, text;
    const char* expect;
    int bold;
  } cases[] = {
      {"all three", "{\\rtf1\\ansi {\\b R}}", QStringLiteral("<b>H</b>"), QStringLiteral("T"), "xRy", 1},
      {"html and text", {}, QStringLiteral("<i>H</i>"), QStringLiteral("T"), "xHy", 0},
      {"text", {}, QString(), QStringLiteral("T\nU"), "xT\nUy", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* mime = new QMimeData;
    // A format without data is left off rather than set empty, so that the paste finds it missing
    // and falls to the next.
    if (!c.rtf.isEmpty()) mime->setData(QStringLiteral("text/rtf"), c.rtf);
    if (!c.html.isEmpty()) mime->setHtml(c.html);
    mime->setText(c.text);
    // The clipboard takes ownership, which is why each case makes a new object and does not delete
    // it.
    QGuiApplication::clipboard()->setMimeData(mime);
    TTXTextControl control;
    control.SetSelText(QStringLiteral("x--y"));
    Select(control, 1, 2);
    EXPECT_TRUE(control.CanPaste());
    ASSERT_TRUE(control.Clip(kWpClipPaste));
    EXPECT_EQ(BodyText(control), QString::fromLatin1(c.expect));
    // The first pasted character replaced the first dash at position 1.
    Select(control, 1, 1);
    EXPECT_EQ(control.FontBold(), c.bold);
    EXPECT_EQ(control.CanUndo(), kWpUndoInput);
  }
}

TEST(WpClipboard, CutDeleteAndUnusableData) {
  TTXTextControl control;
  TErrorEvents errors(control);
  control.SetSelText(QStringLiteral("cut this out"));
  // Five characters from 3 are " this" with its leading space, so one space remains between "cut"
  // and "out".
  Select(control, 3, 5);
  ASSERT_TRUE(control.Clip(kWpClipCut));
  EXPECT_EQ(BodyText(control), QStringLiteral("cut out"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" this"));
  EXPECT_EQ(control.CanUndo(), kWpUndoDeletion);
  Select(control, 0, 4);
  ASSERT_TRUE(control.Clip(kWpClipDelete));
  EXPECT_EQ(BodyText(control), QStringLiteral("out"));
  EXPECT_EQ(control.CanUndo(), kWpUndoDeletion);
  EXPECT_TRUE(errors.numbers.empty());

  // An image alone goes in as a picture (one object character); bytes
  // claiming to be RTF that are not, or nothing at all, cannot be pasted.
  auto* image = new QMimeData;
  image->setImageData(QImage(2, 2, QImage::Format_RGB32));
  QGuiApplication::clipboard()->setMimeData(image);
  EXPECT_TRUE(control.CanPaste());
  Select(control, 0, 0);
  EXPECT_TRUE(control.Clip(kWpClipPaste));
  EXPECT_EQ(BodyText(control), QString(QChar::ObjectReplacementCharacter) + QStringLiteral("out"));
  auto* fake = new QMimeData;
  fake->setData(QStringLiteral("text/rtf"), "not rtf at all");
  QGuiApplication::clipboard()->setMimeData(fake);
  EXPECT_FALSE(control.Clip(kWpClipPaste));
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  EXPECT_FALSE(control.CanPaste());
  EXPECT_FALSE(control.Clip(kWpClipPaste));
  EXPECT_EQ(BodyText(control), QString(QChar::ObjectReplacementCharacter) + QStringLiteral("out"));
  // One number for the false RTF and one for the empty clipboard: asking CanPaste raised nothing,
  // nor did pasting the image.
  EXPECT_EQ(errors.numbers, (std::vector<int>{kWpErrBadClipboard, kWpErrBadClipboard}));
}

TEST(WpFormats, ListTextPositionAndTheEditorsLevelArithmetic) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("item"));
  control.SetNumberingAttribute(9, 1440);
  control.SetListType(kWpListNumbered);
  EXPECT_EQ(control.NumberingAttribute(9), 1440);
  QTextBlock block = control.Document().Body()->begin();
  // Where the text begins in pixels: the block's own margin plus 40 for each level of list indent.
  const qreal firstTextStart = block.blockFormat().leftMargin() + block.textList()->format().indent() * 40.0;
  // One level deeper as the editor does it: the gap between number and text kept.
  int gap = control.NumberingAttribute(9) - control.NumberingAttribute(4);
  control.SetNumberingAttribute(3, control.NumberingAttribute(3) + 1);
  control.SetNumberingAttribute(4, control.NumberingAttribute(4) + gap);
  // Number and text both move by the gap. The text goes from 1440 to 2880, so the gap is 1440
  // twips, which is the 96 pixels expected below.
  control.SetNumberingAttribute(9, control.NumberingAttribute(9) + gap);
  control.SetListType(control.ListType());
  EXPECT_EQ(control.NumberingAttribute(3), 2);
  EXPECT_EQ(control.NumberingAttribute(9), 2880);
  block = control.Document().Body()->begin();
  EXPECT_NEAR(block.blockFormat().leftMargin() + block.textList()->format().indent() * 40.0, firstTextStart + 96, 0.5);
  // Without a text position the level alone places the text.
  TTXTextControl plain;
  plain.SetSelText(QStringLiteral("item"));
  plain.SetListType(kWpListBullet);
  // A single level puts the text one indent width in, and the attribute gives that in twips.
  EXPECT_EQ(plain.BulletAttribute(5), PixelsToTwips(plain.Document().Body()->indentWidth()));
}
