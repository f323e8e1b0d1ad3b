// Tables of the control as the editor's table menu uses them.
#include <gtest/gtest.h>

#include "ControlInput.h"
#include "WpTestSupport.h"
#include "documents/wp/PageRenderer.h"

// Works on tables through the caret, which decides the cell that typing, inserting and deleting
// act on, and through ids, by which size, cell start and cell length are asked for. Rows, columns
// and cell starts count from one, so a cell start loses one before it becomes a caret position,
// and 0 is left to mean that there is no such cell or table. Inserting puts the caret into the
// first cell, ready for text.
TEST(WpTables, InsertAtTheCaretAndFindCellsFromOne) {
  TTXTextControl control;
  control.SetSelText(QStringLiteral("before\nafter"));
  control.SetSelStart(7);
  EXPECT_TRUE(control.TableCanInsert());
  EXPECT_FALSE(control.TableCanInsertLines());
  EXPECT_EQ(control.TableAtInputPos(), 0);
  ASSERT_TRUE(control.TableInsert(3, 2, -1, 10));
  EXPECT_EQ(control.TableAtInputPos(), 10);
  EXPECT_EQ(control.TableRowAtInputPos(), 1);
  EXPECT_EQ(control.TableColAtInputPos(), 1);
  EXPECT_EQ(control.TableRows(10), 3);
  EXPECT_EQ(control.TableColumns(10), 2);
  control.SetSelText(QStringLiteral("cell"));
  EXPECT_EQ(control.TableCellLength(10, 1, 1), 4);
  EXPECT_EQ(control.TableCellLength(10, 1, 2), 0);
  int start = control.TableCellStart(10, 1, 1);
  EXPECT_GT(start, 7);
  control.SetSelStart(start - 1);
  control.SetSelLength(4);
  EXPECT_EQ(control.SelText(), QStringLiteral("cell"));
  control.SetSelStart(control.TableCellStart(10, 3, 2) - 1);
  EXPECT_EQ(control.TableRowAtInputPos(), 3);
  EXPECT_EQ(control.TableColAtInputPos(), 2);
  EXPECT_EQ(control.TableCellStart(10, 4, 1), 0);  // no such cell
  EXPECT_EQ(control.TableRows(11), 0);             // no such table
  EXPECT_EQ(control.CanUndo(), kWpUndoInput);
}

TEST(WpTables, LinesAndColumnsAroundTheCaret) {
  TTXTextControl control;
  ASSERT_TRUE(control.TableInsert(2, 2, -1, 10));
  control.SetSelText(QStringLiteral("A"));
  // The steps run on the same table. 1 inserts above or left and moves A along, from row 1 to 3
  // when two rows come in; 2 inserts below or right and leaves A in place. A column of 0 marks
  // that A is gone.
  struct Step {
    std::function<bool(TTXTextControl&)> run;
    int rows, columns, rowOfA, columnOfA;
  } steps[] = {
      {[](TTXTextControl& c) { return c.TableInsertLines(1, 2); }, 4, 2, 3, 1},  // two above
      {[](TTXTextControl& c) { return c.TableInsertLines(2, 1); }, 5, 2, 3, 1},  // one below
      {[](TTXTextControl& c) { return c.TableInsertColumn(1); }, 5, 3, 3, 2},    // left
      {[](TTXTextControl& c) { return c.TableInsertColumn(2); }, 5, 4, 3, 2},    // right
      {[](TTXTextControl& c) { return c.TableDeleteColumn(); }, 5, 3, 3, 0},     // A's column goes
  };
  for (const Step& s : steps) {
    // The caret back into A's cell, wherever it is now.
    QString text = control.Document().Body()->toPlainText();
    // The index serves as a caret position because the plain text keeps one character for every
    // position, table marks included.
    int at = text.indexOf(QLatin1Char('A'));
    if (at >= 0) control.SetSelStart(at);
    ASSERT_TRUE(s.run(control));
    EXPECT_EQ(control.TableRows(10), s.rows);
    EXPECT_EQ(control.TableColumns(10), s.columns);
    at = control.Document().Body()->toPlainText().indexOf(QLatin1Char('A'));
    if (s.columnOfA == 0) {
      EXPECT_LT(at, 0);
      continue;
    }
    control.SetSelStart(at);
    EXPECT_EQ(control.TableRowAtInputPos(), s.rowOfA);
    EXPECT_EQ(control.TableColAtInputPos(), s.columnOfA);
  }
  // Deleting the row at the caret, then the whole table through its selection.
  control.SetSelStart(control.TableCellStart(10, 1, 1) - 1);
  // With just a caret one row goes, 5 to 4; with the table selected the same call below takes the
  // remaining rows, and the id then finds nothing.
  ASSERT_TRUE(control.TableDeleteLines());
  EXPECT_EQ(control.TableRows(10), 4);
  EXPECT_EQ(control.CanUndo(), kWpUndoDeletion);
  control.SetSelStart(control.TableCellStart(10, 1, 1) - 1);
  ASSERT_TRUE(control.SelectTable());
  ASSERT_TRUE(control.TableDeleteLines());
  EXPECT_EQ(control.TableRows(10), 0);
  EXPECT_EQ(control.TableAtInputPos(), 0);
  // No table is left at the caret, so the call reports failure.
  EXPECT_FALSE(control.TableDeleteLines());
  EXPECT_FALSE(control.TableCanDeleteColumn());
}

TEST(WpTables, SizesBeyondTheLimitsAreRefused) {
  // 63 columns are the most accepted, and none or 64 are refused. A refusal must do three things
  // together: return false, raise an error and leave no table at the caret.
  struct Case {
    int rows, columns;
    bool ok;
  } cases[] = {{1, 1, true}, {1, 63, true}, {1, 64, false}, {0, 2, false}, {2, 0, false}, {32768, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
    TTXTextControl control;
    TErrorEvents errors(control);
    EXPECT_EQ(control.TableInsert(c.rows, c.columns, -1, 10), c.ok);
    EXPECT_EQ(errors.numbers.empty(), c.ok);
    EXPECT_EQ(control.TableAtInputPos() == 10, c.ok);
  }
  TTXTextControl control;
  ASSERT_TRUE(control.TableInsert(1, 63, -1, 10));
  // The column limit holds for a table that already exists too, both in the question and in the
  // command.
  EXPECT_FALSE(control.TableCanInsertColumn());
  EXPECT_FALSE(control.TableInsertColumn(2));
  // Ids name one table each.
  TErrorEvents errors(control);
  control.SetSelStart(0);
  EXPECT_FALSE(control.TableInsert(1, 1, 0, 10));
  // The collector was made after the refused column, so the single number comes from the id
  // already taken.
  EXPECT_EQ(errors.numbers, std::vector<int>{kWpErrArgument});
}

TEST(WpTables, LoadedTablesGetIdsAndSurviveOurRtf) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("t.rtf"));
  ASSERT_TRUE(WriteBytes(path,
                         "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two\\cell\\row"
                         "\\trowd\\cellx2000\\cellx4000\\intbl three\\cell four\\cell\\row}"));
  TTXTextControl control;
  ASSERT_TRUE(control.Load(path, 0, kWpFormatRtf));
  control.SetSelStart(1);
  int id = control.TableAtInputPos();
  // The control picks the id of a loaded table, so the test asks for one above 0 and uses it from
  // there on.
  ASSERT_GT(id, 0);
  EXPECT_EQ(control.TableRows(id), 2);
  EXPECT_EQ(control.TableColumns(id), 2);
  // Row 2, column 1 holds "three", five letters.
  EXPECT_EQ(control.TableCellLength(id, 2, 1), 5);
  QString saved = dir.filePath(QStringLiteral("saved.rtf"));
  ASSERT_TRUE(control.Save(saved, 0, kWpFormatRtf));
  TTXTextControl reader;
  ASSERT_TRUE(reader.Load(saved, 0, kWpFormatRtf));
  reader.SetSelStart(1);
  // Asked for anew, since the id may differ after saving and loading.
  int back = reader.TableAtInputPos();
  ASSERT_GT(back, 0);
  EXPECT_EQ(reader.TableCellLength(back, 2, 2), 4);
}

TEST(WpTables, TypingMovesThroughCells) {
  auto control = ShownControl();
  ASSERT_TRUE(control->TableInsert(2, 2, -1, 10));
  Type(*control, QStringLiteral("a"));
  // The caret stands at the end of the first cell's text, so one step right leaves the cell for
  // the next in the row.
  Press(*control, Qt::Key_Right);
  Type(*control, QStringLiteral("b"));
  EXPECT_EQ(control->TableColAtInputPos(), 2);
  EXPECT_EQ(control->TableCellLength(10, 1, 2), 1);
}

TEST(WpTables, GridLinesAreForTheScreenOnly) {
  TTXTextControl control;
  ASSERT_TRUE(control.TableInsert(2, 2, -1, 10));
  EXPECT_TRUE(control.TableGridLines());
  // Grid lines are switched on while this prints, so a blank page shows that printing leaves them
  // out.
  QImage printed = DrawnInTwips([&](QPainter& p) { control.PrintPage(1, p); });
  TPageRenderOptions screen;
  screen.GridLines = true;
  QImage shown = DrawnInTwips([&](QPainter& p) { TPageRenderer(control.Document()).DrawPage(p, 1, screen); });
  // Same size and format as the printed page, so the comparison comes down to the pixels.
  QImage white(printed.size(), printed.format());
  white.fill(Qt::white);
  EXPECT_EQ(printed, white);  // an empty table without borders prints nothing
  EXPECT_NE(shown, white);
  control.SetTableGridLines(false);
  EXPECT_FALSE(control.TableGridLines());
}
