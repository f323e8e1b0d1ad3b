// Tables of the text control: Qt's text tables, each named by an id kept
// in its format. Rows and columns count from 1 here, as callers count.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "documents/wp/FTableAttributes.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpUnits.h"

namespace {

// The id is a property of the table's own format, so it stays with the table when rows or
// positions change. The number must not be used for another property of that format.
constexpr int kTableIdProperty = QTextFormat::UserProperty + 0x120;
constexpr int kMaxTableRows = 32767;
constexpr int kMaxTableColumns = 63;
constexpr int kMaxTableNesting = 4;

// Goes through all frames, not just tables, since a table may sit in a cell of another or in a
// plain frame. An outer table comes before those inside it.
void CollectTables(QTextFrame* frame, std::vector<QTextTable*>& tables) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) tables.push_back(table);
    CollectTables(child, tables);
  }
}

std::vector<QTextTable*> TablesOf(QTextDocument& document) {
  std::vector<QTextTable*> tables;
  CollectTables(document.rootFrame(), tables);
  return tables;
}

// Climbs from the cursor's frame to the root and counts the tables on the way: a cell of a table
// inside another table gives 2.
int Nesting(const QTextCursor& cursor) {
  int depth = 0;
  for (QTextFrame* frame = cursor.currentFrame(); frame; frame = frame->parentFrame())
    if (qobject_cast<QTextTable*>(frame)) ++depth;
  return depth;
}

}  // namespace

// Gives every table of the document a fresh id from the running counter, replacing any id its
// format already carried.
void TTXTextControl::AssignTableIds(QTextDocument& document) {
  for (QTextTable* table : TablesOf(document)) {
    QTextTableFormat format = table->format();
    format.setProperty(kTableIdProperty, nextTableId_++);
    table->setFormat(format);
  }
}

QTextTable* TTXTextControl::TableById(int id) const {
  // A table without the property reads as id 0, so a search for 0 would find such a table by
  // chance.
  if (id <= 0) return nullptr;
  // The input may be in a table of the header or the footer as well.
  for (QTextDocument* part : {document_->Body(), document_->Header(), document_->Footer()})
    for (QTextTable* table : part ? TablesOf(*part) : std::vector<QTextTable*>{})
      if (table->format().intProperty(kTableIdProperty) == id) return table;
  return nullptr;
}

// Refuses silently in edit mode 1 but raises an error for a bad size, an id in use or nesting that
// is too deep. All checks come before the insertion, so a refused call leaves the document
// unchanged.
bool TTXTextControl::TableInsert(int rows, int columns, int textPos, int id) {
  if (editMode_ == 1) return false;
  if (rows < 1 || columns < 1 || rows > kMaxTableRows || columns > kMaxTableColumns) {
    RaiseError(kWpErrArgument, QStringLiteral("A table has 1 to %1 rows and 1 to %2 columns, not %3 by %4")
                                   .arg(kMaxTableRows)
                                   .arg(kMaxTableColumns)
                                   .arg(rows)
                                   .arg(columns));
    return false;
  }
  // An id of 0 or less asks for the next one from the counter. Either way it is checked against
  // the tables of body, header and footer.
  if (id <= 0) id = nextTableId_++;
  if (TableById(id)) {
    RaiseError(kWpErrArgument, QStringLiteral("Table %1 exists already").arg(id));
    return false;
  }
  QTextCursor cursor = TextCursor();
  // A negative position means the caret, and one past the end becomes the last position.
  if (textPos >= 0) cursor.setPosition(qMin(textPos, document_->Body()->characterCount() - 1));
  // Has to follow the move above, as the depth depends on where the table will go. A cursor
  // already inside four tables is refused.
  if (Nesting(cursor) >= kMaxTableNesting) {
    RaiseError(kWpErrArgument, QStringLiteral("Tables nest at most %1 deep").arg(kMaxTableNesting));
    return false;
  }
  QTextTableFormat format;
  format.setBorder(0);  // the screen shows grid lines instead
  format.setCellPadding(2);
  format.setCellSpacing(0);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  format.setProperty(kTableIdProperty, id);
  pendingKind_ = kWpUndoInput;
  QTextTable* table = cursor.insertTable(rows, columns, format);
  pendingKind_ = 0;
  // Puts the caret into the first cell, so the methods that work at the input position then refer
  // to the new table.
  SetTextCursor(table->cellAt(0, 0).firstCursorPosition());
  return true;
}

// With nested tables this is the innermost one; 0 means that the caret is in no table.
int TTXTextControl::TableAtInputPos() const {
  QTextTable* table = TextCursor().currentTable();
  return table ? table->format().intProperty(kTableIdProperty) : 0;
}

int TTXTextControl::TableRowAtInputPos() const {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  return table ? table->cellAt(cursor).row() + 1 : 0;
}

int TTXTextControl::TableColAtInputPos() const {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  return table ? table->cellAt(cursor).column() + 1 : 0;
}

int TTXTextControl::TableRows(int id) const {
  QTextTable* table = TableById(id);
  return table ? table->rows() : 0;
}

int TTXTextControl::TableColumns(int id) const {
  QTextTable* table = TableById(id);
  return table ? table->columns() : 0;
}

// Row and column count from 1, and so does the result: a cell whose first Qt position is 12 gives
// 13, which is one more than the value SetSelStart takes. An unknown table or a cell outside it
// gives 0.
int TTXTextControl::TableCellStart(int id, int row, int column) const {
  QTextTable* table = TableById(id);
  if (!table) return 0;
  QTextTableCell cell = table->cellAt(row - 1, column - 1);
  return cell.isValid() ? cell.firstPosition() + 1 : 0;
}

int TTXTextControl::TableCellLength(int id, int row, int column) const {
  QTextTable* table = TableById(id);
  if (!table) return 0;
  QTextTableCell cell = table->cellAt(row - 1, column - 1);
  // A cell with the single paragraph "abc" has length 3; each further paragraph adds its text and
  // one for the break before it.
  return cell.isValid() ? cell.lastPosition() - cell.firstPosition() : 0;
}

bool TTXTextControl::TableInsertLines(int where, int count) {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  // The limit applies to the total after the insertion: 32760 rows and 10 more would make 32770,
  // so the call is refused and no row is added.
  if (!table || editMode_ == 1 || count < 1 || table->rows() + count > kMaxTableRows) return false;
  int row = table->cellAt(cursor).row();
  pendingKind_ = kWpUndoInput;
  // Only 2 inserts below the caret's row; every other value inserts above it.
  table->insertRows(where == 2 ? row + 1 : row, count);
  pendingKind_ = 0;
  return true;
}

bool TTXTextControl::TableInsertColumn(int where) {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table || editMode_ == 1 || table->columns() >= kMaxTableColumns) return false;
  int column = table->cellAt(cursor).column();
  pendingKind_ = kWpUndoInput;
  // As with rows, 2 means after the caret's column and anything else before it.
  table->insertColumns(where == 2 ? column + 1 : column, 1);
  pendingKind_ = 0;
  return true;
}

bool TTXTextControl::TableDeleteLines() {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table || editMode_ == 1) return false;
  // The rows the selection touches; every row takes the table with it.
  int first = table->cellAt(cursor.selectionStart()).row();
  int last = table->cellAt(cursor.selectionEnd()).row();
  if (first < 0) first = 0;
  if (last < 0) last = table->rows() - 1;
  pendingKind_ = kWpUndoDeletion;
  // Both ends are included: a selection from row 1 to row 3, counted from 0, removes 3 rows.
  table->removeRows(first, last - first + 1);
  pendingKind_ = 0;
  return true;
}

// Removes only the column at the caret, however many the selection spans. If it is the table's
// only column, Qt removes the table as well, so the pointer must not be used afterwards.
bool TTXTextControl::TableDeleteColumn() {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table || editMode_ == 1) return false;
  int column = table->cellAt(cursor).column();
  pendingKind_ = kWpUndoDeletion;
  table->removeColumns(column, 1);
  pendingKind_ = 0;
  return true;
}

bool TTXTextControl::SelectTable() {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table) return false;
  cursor.setPosition(table->firstPosition());
  cursor.setPosition(table->lastPosition(), QTextCursor::KeepAnchor);
  SetTextCursor(cursor);
  return true;
}

// The queries from here on want edit mode 0, while the edits themselves refuse only mode 1. In any
// other mode a query says no although the edit would go ahead.
bool TTXTextControl::TableCanInsert() const {
  return editMode_ == 0 && Nesting(TextCursor()) < kMaxTableNesting;
}

bool TTXTextControl::TableCanInsertLines() const {
  QTextTable* table = TextCursor().currentTable();
  return editMode_ == 0 && table && table->rows() < kMaxTableRows;
}

bool TTXTextControl::TableCanDeleteLines() const { return editMode_ == 0 && TextCursor().currentTable(); }

bool TTXTextControl::TableCanInsertColumn() const {
  QTextTable* table = TextCursor().currentTable();
  return editMode_ == 0 && table && table->columns() < kMaxTableColumns;
}

bool TTXTextControl::TableCanDeleteColumn() const { return editMode_ == 0 && TextCursor().currentTable(); }

void TTXTextControl::SetTableGridLines(bool show) {
  tableGridLines_ = show;
  RebuildPages();
}

// Describes the innermost table at the caret and leaves look untouched if there is none.
// SetTableLook takes the same values back.
bool TTXTextControl::TableLook(TTableLook& look) const {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table) return false;
  QTextTableFormat format = table->format();
  look.BorderWidth = PixelsToTwips(format.border());
  look.Padding = PixelsToTwips(format.cellPadding());
  // 0 stands for a width that is not a percentage.
  look.WidthPercent =
      format.width().type() == QTextLength::PercentageLength ? qRound(format.width().rawValue()) : 0;
  // The first cell speaks for the whole table, since SetTableLook shades all cells alike; -1 means
  // no shading.
  QBrush shade = table->cellAt(0, 0).format().background();
  look.Shading = shade.style() == Qt::NoBrush
                     ? -1
                     : (shade.color().red() | (shade.color().green() << 8) | (shade.color().blue() << 16));
  return true;
}

// Border, padding and width go into the table's format, but shading is a property of each cell,
// hence the loop. The edit block makes all of it one undo step.
bool TTXTextControl::SetTableLook(const TTableLook& look) {
  QTextCursor cursor = TextCursor();
  QTextTable* table = cursor.currentTable();
  if (!table || editMode_ == 1) return false;
  pendingKind_ = kWpUndoFormatting;
  cursor.beginEditBlock();
  QTextTableFormat format = table->format();
  format.setBorder(TwipsToPixels(qMax(0, look.BorderWidth)));
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setCellPadding(TwipsToPixels(qMax(0, look.Padding)));
  // Widths above 100 percent are cut to 100; 0 or less lets the table find its own width.
  if (look.WidthPercent > 0)
    format.setWidth(QTextLength(QTextLength::PercentageLength, qMin(100, look.WidthPercent)));
  else
    format.setWidth(QTextLength());
  table->setFormat(format);
  for (int row = 0; row < table->rows(); ++row)
    for (int column = 0; column < table->columns(); ++column) {
      QTextTableCell cell = table->cellAt(row, column);
      // Starts from the cell's present format so that only its background changes. A shading of
      // 65535 gives red 255, green 255, blue 0, which is yellow.
      QTextCharFormat cellFormat = cell.format();
      if (look.Shading < 0)
        cellFormat.clearBackground();
      else
        cellFormat.setBackground(
            QColor(look.Shading & 0xFF, (look.Shading >> 8) & 0xFF, (look.Shading >> 16) & 0xFF));
      cell.setFormat(cellFormat);
    }
  cursor.endEditBlock();
  pendingKind_ = 0;
  Refresh();
  return true;
}

bool TTXTextControl::TableAttributesDialog() {
  if (!TextCursor().currentTable()) return false;
  // The form belongs to the control and goes with it (HeldForm.h).
  return THeldForm<TTableAttributesForm>(this, *this, this).Run() == QDialog::Accepted;
}
