// Tables through the RTF reader and writer: rows and cells as QTextTable,
// nested tables, cell borders and shading, and the bounds on hostile input.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <cstring>
#include <functional>

#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfTestSupport.h"
#include "ui/rtf/RtfWriter.h"
#include "ui/rtf/RtfWriterCases.h"

namespace {

// An empty Tables list does not mean that no table is expected: the test then leaves the number of
// tables to Check.
struct TTableCase {
  const char* Name;
  QByteArray Input;
  std::vector<QStringList> Tables;  // rows of each table in document order
  std::function<void(const QTextDocument&)> Check;
};

// Supplies one font and nothing else, so a case that needs colours has to bring its own \colortbl
// at the start of the body.
QByteArray TableRtf(const QByteArray& body) { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + body + "}"; }

// Six tables each inside the previous one's cell: the fifth and sixth read
// as paragraphs of the fourth.
QByteArray SixDeep() {
  // This row definition serves the outermost table only; the inner ones get theirs in
  // \nesttableprops, after their cells.
  QByteArray body = "\\trowd\\cellx5000 ";
  // Going down, each level gets a paragraph "L1" to "L6" and leaves its cell open, so the next
  // level starts inside it.
  for (int depth = 1; depth <= 6; ++depth)
    body += "\\pard\\intbl\\itap" + QByteArray::number(depth) + " L" + QByteArray::number(depth) + "\\par ";
  // Going back up, the innermost cell closes first. The loop stops at level 2 because the
  // outermost cell and row end with plain \cell and \row instead of the nested words.
  for (int depth = 6; depth >= 2; --depth) {
    const QByteArray itap = "\\pard\\intbl\\itap" + QByteArray::number(depth);
    body += itap + " end" + QByteArray::number(depth) + "\\nestcell{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}";
  }
  return TableRtf(body + "\\pard\\intbl\\itap1 end1\\cell\\row\\pard after\\par");
}

// Lists all the cell edges before the first cell's text, 100 twips apart: for three cells
// \cellx100, \cellx200 and \cellx300. The cells then hold "c0", "c1" and so on.
QByteArray WideRow(int cells) {
  QByteArray body = "\\trowd";
  for (int c = 0; c < cells; ++c) body += "\\cellx" + QByteArray::number((c + 1) * 100);
  body += "\\pard\\intbl ";
  for (int c = 0; c < cells; ++c) body += "c" + QByteArray::number(c) + "\\cell ";
  return TableRtf(body + "\\row");
}

// The paragraphs of one merged cell as TableRows shows them: CellRun(62, 64) is "c62/c63/c64".
// Both ends are included.
QString CellRun(int from, int to) {
  QStringList parts;
  for (int c = from; c <= to; ++c) parts << QStringLiteral("c%1").arg(c);
  return parts.join(u'/');
}

std::vector<TTableCase> TableCases() {
  QStringList wide;
  // Cells 0 to 61 stand alone and the 63rd takes c62 to c69, which accounts for all 70 cells of
  // the wide row.
  for (int c = 0; c < 62; ++c) wide << QStringLiteral("c%1").arg(c);
  wide << CellRun(62, 69);
  return {
      {"word nested table", RtfFixture("word_nested_table.rtf"),
       {{"Outer A|Outer B/Inner 1/Inner 2/Inner 3/Inner 4/tail", "Second|"}, {"Inner 1|Inner 2", "Inner 3|Inner 4"}},
       [](const QTextDocument& doc) {
         const auto tables = TablesOf(doc);
         // Tables come in document order, the outer one first. The cast gives both pointers the
         // same type for the comparison.
         EXPECT_EQ(tables[1]->parentFrame(), static_cast<QTextFrame*>(tables[0]));
         // The inner column is 1500 twips, which is 100 pixels.
         EXPECT_DOUBLE_EQ(tables[1]->format().columnWidthConstraints().value(0).rawValue(), 1500 / 15.0);
         EXPECT_EQ(doc.lastBlock().text(), "After");
       }},
      {"pandoc rows in groups",
       TableRtf("{\\trowd \\trgaph120\\cellx4320\\cellx8640\\trkeep\\intbl{{{\\pard\\intbl a1\\par}\\cell}"
           "{{\\pard\\intbl 10\\par}\\cell}}\\intbl\\row}{\\trowd\\cellx4320\\cellx8640\\intbl{{{\\pard\\intbl b2\\par}"
           "\\cell}{{\\pard\\intbl 20\\par}\\cell}}\\intbl\\row}{\\pard after\\par}"),
       {{"a1|10", "b2|20"}},
       [](const QTextDocument& doc) {
         // Only the first row carries \trgaph, and its 120 twips become a padding of 8 pixels for
         // the whole table.
         EXPECT_DOUBLE_EQ(TablesOf(doc)[0]->format().cellPadding(), 120 / 15.0);
         EXPECT_EQ(doc.lastBlock().text(), "after");
       }},
      {"empty cells keep their places", TableRtf("\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl\\cell\\cell x\\cell\\row"),
       {{"||x"}}, nullptr},
      {"rows of unequal length", TableRtf("\\trowd\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\cellx2000\\intbl b\\cell c\\cell\\row"),
       {{"a|", "b|c"}}, nullptr},
      {"two tables apart", TableRtf("\\intbl a\\cell\\row\\pard between\\par\\intbl b\\cell\\row"), {{"a"}, {"b"}}, nullptr},
      {"a table at the end keeps its cells' paragraph formats",
       TableRtf("\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\qr a\\cell\\pard\\intbl\\qc{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}b\\cell\\row"),
       {{"a|b"}},
       [](const QTextDocument& doc) {
         const QTextTable* table = TablesOf(doc)[0];
         const QTextBlock a = table->cellAt(0, 0).firstCursorPosition().block();
         const QTextBlock b = table->cellAt(0, 1).firstCursorPosition().block();
         EXPECT_EQ(a.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
         EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
         // The numbering groups make the cell's paragraph a list item, while the "1." stays out of
         // the expected cell text.
         ASSERT_NE(b.textList(), nullptr);
         EXPECT_EQ(b.textList()->count(), 1);
       }},
      {"field instructions end no cell", TableRtf("\\intbl a{\\field{\\*\\fldinst{X \\cell\\row}}{\\fldrslt r}}b\\cell\\row"), {{"arb"}}, nullptr},
      {"an empty last paragraph of a cell stays",
       TableRtf("\\intbl a\\par\\par\\cell b\\par\\cell\\row"), {{"a/|b"}}, nullptr},
      {"a row without cells", TableRtf("\\trowd\\cellx1000\\row\\pard text\\par"), {},
       [](const QTextDocument& doc) { EXPECT_EQ(doc.toPlainText(), "text"); }},
      {"nesting deeper than four reads flat", SixDeep(), {},
       [](const QTextDocument& doc) {
         const auto tables = TablesOf(doc);
         ASSERT_EQ(tables.size(), 4u);
         // The fourth table must hold its own "L4" and everything from the two levels below it,
         // both the text read on the way down and the text read on the way up.
         for (const char* deep : {"L4", "L5", "L6", "end6", "end5"}) {
           const int at = static_cast<int>(doc.toPlainText().indexOf(deep));
           ASSERT_GE(at, 0) << deep;
           // QTextCursor takes a non-const document; the cursor only moves here and edits nothing.
           QTextCursor cursor(const_cast<QTextDocument*>(&doc));
           cursor.setPosition(at);
           // currentTable gives the innermost table around the position, so this also fails if a
           // deeper table was made.
           EXPECT_EQ(cursor.currentTable(), tables[3]) << deep;
         }
         EXPECT_EQ(doc.lastBlock().text(), "after");
       }},
      {"63 cells a row, the rest join the last", WideRow(70), {{wide.join(u'|')}},
       [](const QTextDocument& doc) {
         // The input defines 70 edges, but the columns stop at 63 just as the cells do.
         EXPECT_EQ(TablesOf(doc)[0]->format().columnWidthConstraints().size(), 63);
       }},
      {"cell borders and shading",
       TableRtf("{\\colortbl;\\red255\\green0\\blue0;\\red200\\green220\\blue240;}\\trowd\\clbrdrt\\brdrs\\brdrw30"
           "\\clbrdrl\\brdrdb\\brdrw15\\brdrcf1\\clcbpat2\\cellx2000\\clshdng2500\\clbrdrb\\brdrs\\cellx4000"
           "\\intbl a\\cell b\\cell\\row"),
       {{"a|b"}},
       [](const QTextDocument& doc) {
         const QTextTable* table = TablesOf(doc)[0];
         // The \cl words before a \cellx describe that cell alone: the first has the top and left
         // borders and the fill, the second the shading and the bottom border.
         const QTextTableCellFormat a = table->cellAt(0, 0).format().toTableCellFormat();
         // \brdrw is in twips, so 30 makes 2 pixels and 15 makes 1.
         EXPECT_DOUBLE_EQ(a.topBorder(), 2);
         EXPECT_EQ(a.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
         EXPECT_DOUBLE_EQ(a.leftBorder(), 1);
         EXPECT_EQ(a.leftBorderStyle(), QTextFrameFormat::BorderStyle_Double);
         EXPECT_EQ(a.leftBorderBrush().color(), QColor(255, 0, 0));
         // A side that the input does not mention must stay unset, not become a border of width
         // zero.
         EXPECT_FALSE(a.hasProperty(QTextFormat::TableCellRightBorder));
         EXPECT_EQ(a.background().color(), QColor(200, 220, 240));
         const QTextTableCellFormat b = table->cellAt(0, 1).format().toTableCellFormat();
         EXPECT_EQ(b.background().color(), QColor(192, 192, 192));  // 25 % shading
         EXPECT_DOUBLE_EQ(b.bottomBorder(), 1);                     // no width given: the thinnest line
       }},
  };
}

// Checks each input twice: what was read from it, and that writing and rereading the result loses
// nothing.
TEST(RtfTables, ReadCases) {
  for (const TTableCase& c : TableCases()) {
    SCOPED_TRACE(c.Name);
    QTextDocument doc;
    EXPECT_FALSE(ReadRtf(c.Input, doc).Damaged);
    const auto tables = TablesOf(doc);
    // With no expected tables this compares the count with itself and passes. Otherwise it has to
    // stop here on a mismatch, since the next line indexes both lists.
    ASSERT_EQ(tables.size(), c.Tables.empty() ? tables.size() : c.Tables.size());
    for (size_t t = 0; t < c.Tables.size(); ++t) EXPECT_EQ(TableRows(*tables[t]), c.Tables[t]) << "table " << t;
    if (c.Check) c.Check(doc);
    // Whatever was read is written so that our reader gives it back.
    QTextDocument again;
    const QByteArray once = WriteRtf(doc);
    ReadRtf(once, again);
    const auto reread = TablesOf(again);
    ASSERT_EQ(reread.size(), tables.size());
    for (size_t t = 0; t < tables.size(); ++t) EXPECT_EQ(TableRows(*reread[t]), TableRows(*tables[t]));
    // The row strings show only text, so the second writing is compared byte for byte with the
    // first to catch lost borders, widths and formats that the writer puts out.
    EXPECT_EQ(WriteRtf(again).toStdString(), once.toStdString());
  }
}

// Tests both sides of the limit: 32768 rows stop the reading, 32767 do not.
TEST(RtfTables, MoreThan32767RowsStopTheReading) {
  QByteArray body = "\\trowd\\cellx1000 ";
  body.reserve(32800 * 16);
  for (int row = 0; row < 32768; ++row) body += "\\intbl r\\cell\\row ";
  QTextDocument doc;
  const TRtfReadResult result = ReadRtf(TableRtf(body + "\\pard after\\par"), doc);
  EXPECT_TRUE(result.TableTooLarge);
  EXPECT_TRUE(result.Damaged);
  // The rows read before the limit stay in the document as a table; the row beyond it and the text
  // after it are dropped.
  ASSERT_EQ(TablesOf(doc).size(), 1u);
  EXPECT_EQ(TablesOf(doc)[0]->rows(), 32767);
  EXPECT_FALSE(doc.toPlainText().contains("after"));

  // Takes off exactly one row, which leaves 32767. The length is taken from the same text that the
  // loop appends, so the two must be changed together.
  body.chop(static_cast<int>(strlen("\\intbl r\\cell\\row ")));
  EXPECT_FALSE(ReadRtf(TableRtf(body), doc).TableTooLarge);
  EXPECT_EQ(TablesOf(doc)[0]->rows(), 32767);
}

// A table as the word-processing control makes one: Qt's default format,
// text, a list and a nested table in cells, one shaded and framed cell.
std::unique_ptr<QTextDocument> ControlTable() {
  auto doc = NewRtfTestDocument();
  QTextCursor c(doc.get());
  c.insertText("Before");
  QTextTable* table = c.insertTable(2, 3);
  const char* texts[2][3] = {{"Name", "Size", "Notes"}, {"alpha", "10", ""}};
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 3; ++col) table->cellAt(r, col).firstCursorPosition().insertText(texts[r][col]);
  QTextCursor notes = table->cellAt(1, 2).firstCursorPosition();
  // Cell (1, 2) got an empty text above, so the list starts in its first block. The block inserted
  // next continues it, which makes two items.
  notes.createList(QTextListFormat::ListDecimal);
  notes.insertText("first");
  notes.insertBlock();
  notes.insertText("second");
  // The nested table goes below "Notes" in a paragraph of its own, so the outer cell holds text
  // and a table.
  QTextCursor nested = table->cellAt(0, 2).lastCursorPosition();
  nested.insertBlock(QTextBlockFormat());
  QTextTable* inner = nested.insertTable(1, 2);
  inner->cellAt(0, 0).firstCursorPosition().insertText("in1");
  inner->cellAt(0, 1).firstCursorPosition().insertText("in2");
  // Starts from the cell's present format and sets it back at the end, so that only the fill and
  // the top border change.
  QTextTableCellFormat shaded = table->cellAt(0, 0).format().toTableCellFormat();
  shaded.setBackground(QColor(230, 240, 255));
  shaded.setTopBorder(3);
  shaded.setTopBorderStyle(QTextFrameFormat::BorderStyle_Double);
  shaded.setTopBorderBrush(QColor(0, 0, 255));
  table->cellAt(0, 0).setFormat(shaded);
  QTextTableFormat format = table->format();
  // One width of each kind: fixed pixels, a percentage and the default, which leaves the column
  // variable.
  format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                    QTextLength(QTextLength::PercentageLength, 20), QTextLength()});
  table->setFormat(format);
  // A new cursor is needed because the first one moved into the table when it was inserted; the
  // end of the document is the paragraph behind the table.
  QTextCursor end(doc.get());
  end.movePosition(QTextCursor::End);
  end.insertText("After");
  return doc;
}

TEST(RtfTables, ControlTableRoundTrip) {
  const auto doc = ControlTable();
  const QByteArray rtf = WriteRtf(*doc);
  // The numbers follow from 15 twips a pixel: the top border of 3 is \brdrw45, and the first
  // column of 100 ends at \cellx1500.
  for (const char* part : {"\\trowd", "\\clcbpat", "\\clbrdrt\\brdrdb\\brdrw45\\brdrcf", "\\cellx1500",
                           "\\intbl\\itap2", "\\nestcell", "{\\*\\nesttableprops\\trowd", "\\nestrow}", "\\row"})
    EXPECT_TRUE(rtf.contains(part)) << part << "\n" << rtf.toStdString();
  QTextDocument read;
  // Gives both documents the same default font, so that a difference in defaults cannot show up
  // when the two outputs are compared.
  read.setDefaultFont(doc->defaultFont());
  EXPECT_FALSE(ReadRtf(rtf, read).Damaged);
  // In both lists the outer table is at 0 and the nested one at 1.
  const auto before = TablesOf(*doc), after = TablesOf(read);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(TableRows(*after[0]), TableRows(*before[0]));
  EXPECT_EQ(TableRows(*after[1]), QStringList{"in1|in2"});
  const QTextTableCellFormat shaded = after[0]->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(shaded.background().color(), QColor(230, 240, 255));
  EXPECT_DOUBLE_EQ(shaded.topBorder(), 3);
  EXPECT_EQ(shaded.topBorderStyle(), QTextFrameFormat::BorderStyle_Double);
  EXPECT_EQ(shaded.topBorderBrush().color(), QColor(0, 0, 255));
  // Qt's default table border frames the other cells.
  EXPECT_DOUBLE_EQ(after[0]->cellAt(1, 1).format().toTableCellFormat().leftBorder(), 1);
  const QTextBlock first = after[0]->cellAt(1, 2).firstCursorPosition().block();
  ASSERT_NE(first.textList(), nullptr);
  // Both items must come back in one list, not as two lists of one item each.
  EXPECT_EQ(first.textList()->count(), 2);
  const auto widths = after[0]->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 3);
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100);
  // The percentage comes back as a fixed width. 9026 is 11906 less two margins of 1440, and a
  // fifth of it, 1805.2, is rounded to 1805 because RTF holds whole twips.
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), std::lround(9026 * 0.2) / 15.0);  // a fifth of the A4 text width
  EXPECT_EQ(read.firstBlock().text(), "Before");
  EXPECT_EQ(read.lastBlock().text(), "After");
  // Writing the reread document must give the same bytes, which also covers what the checks above
  // leave out, such as the third column's width.
  EXPECT_EQ(WriteRtf(read).toStdString(), rtf.toStdString());
}

}  // namespace
