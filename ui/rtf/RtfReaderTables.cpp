// The RTF reader's tables: rows (\trowd ... \row) and their cells read as a
// QTextTable, nested tables (\itap, \nestcell, \nestrow) as tables in cells.
// A table opens when its first cell's content or end arrives; a paragraph
// outside the table ends it.
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

#include "ui/rtf/RtfParser.h"
#include "ui/rtf/RtfProperties.h"

namespace rtfread {

int TParser::Depth(const TParaState& para) {
  if (!para.InTable) return 0;
  return std::clamp(para.Itap, 1, kMaxTableDepth);
}

// The row definition that \trowd, \cellx and the cell words describe: the
// nested table's inside a nested paragraph, else the outer table's.
TTableLevel& TParser::DefinitionLevel() { return Flow().Levels[Depth(Top().Para) == 0 ? 0 : Depth(Top().Para) - 1]; }

bool TParser::TableWord(const std::string& word, bool hasParam, int param) {
  TParaState& para = Top().Para;
  if (word == "intbl") {
    FlushRun();
    para.InTable = true;
    return true;
  }
  if (word == "itap") {
    FlushRun();
    para.Itap = std::max(0, param);
    if (para.Itap == 0) para.InTable = false;
    return true;
  }
  if (word == "cell") {
    EndCell(1);
    return true;
  }
  if (word == "nestcell") {
    // Cells deeper than we build are paragraphs of the deepest table.
    if (para.Itap > kMaxTableDepth) EndParagraph();
    else EndCell(std::max(2, para.Itap));
    return true;
  }
  if (word == "row") {
    EndRow(1);
    Top().Para.InTable = false;  // what follows the row is outside until it says \intbl again
    return true;
  }
  if (word == "nestrow") {
    if (para.Itap > kMaxTableDepth) EndParagraph();
    else EndRow(std::max(2, para.Itap));
    return true;
  }
  const bool tooDeep = para.Itap > kMaxTableDepth;
  if (word == "trowd") {
    if (tooDeep) return true;
    TTableLevel& level = DefinitionLevel();
    level.Defs.clear();
    level.Next = TCellDef();
    level.Gap = level.Left = 0;
    BorderOwner = TBorderOwner::None;
    return true;
  }
  if (word == "cellx") {
    if (tooDeep) return true;
    TTableLevel& level = DefinitionLevel();
    if (static_cast<int>(level.Defs.size()) < kMaxTableColumns) {
      level.Next.Right = param;
      level.Defs.push_back(level.Next);
    }
    level.Next = TCellDef();
    BorderOwner = TBorderOwner::None;
    return true;
  }
  if (word == "trgaph") {
    if (!tooDeep) DefinitionLevel().Gap = std::clamp(param, 0, 1440);
    return true;
  }
  if (word == "trleft") {
    if (!tooDeep) DefinitionLevel().Left = std::clamp(param, -kMaxPageTwips, kMaxPageTwips);
    return true;
  }
  static const char* const kCellSides[4] = {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb"};
  for (int side = 0; side < 4; ++side) {
    if (word == kCellSides[side]) {
      if (tooDeep) return true;
      TBorder& border = DefinitionLevel().Next.Sides[side];
      border = TBorder();
      border.Set = true;
      BorderOwner = TBorderOwner::Cell;
      BorderSide = side;
      return true;
    }
  }
  if (word == "clcbpat") {
    if (!tooDeep) DefinitionLevel().Next.Pattern = param;
    return true;
  }
  if (word == "clshdng") {
    if (!tooDeep) DefinitionLevel().Next.Shading = std::clamp(param, 0, 10000);
    return true;
  }
  (void)hasParam;
  return false;
}

void TParser::Enter(TFlow& flow, int depth) {
  depth = std::min(depth, kMaxTableDepth);
  while (flow.OpenDepth > depth) CloseLevel(flow);
  for (int level = 1; level <= depth && !Done; ++level) {
    TTableLevel& state = flow.Levels[level - 1];
    if (level > flow.OpenDepth) {
      OpenLevel(flow, level);
    } else if (state.RowDone || state.Moved) {
      while (flow.OpenDepth > level) CloseLevel(flow);
      MoveInLevel(flow, state);
    }
  }
}

void TParser::OpenLevel(TFlow& flow, int level) {
  TTableLevel& state = flow.Levels[level - 1];
  state.Col = std::min(state.Col, kMaxTableColumns - 1);
  QTextTableFormat format;
  format.setBorder(0);
  format.setBorderCollapse(true);
  format.setCellSpacing(0);
  format.setCellPadding(state.Gap / kTwipsPerPixel);
  state.Table = flow.Cursor.insertTable(1, state.Col + 1, format);
  state.Row = 0;
  state.RowDone = state.Moved = false;
  flow.Cursor = state.Table->cellAt(0, state.Col).firstCursorPosition();
  flow.NeedBlock = false;
  flow.BlockFinished = false;
  flow.BreakBeforeNext = false;
  flow.OpenDepth = level;
}

void TParser::TrimRows(TTableLevel& state) {
  const int unused = state.Table->rows() - state.Row - 1;
  if (unused > 0) state.Table->removeRows(state.Row + 1, unused);
}

void TParser::CloseLevel(TFlow& flow) {
  TTableLevel& state = flow.Levels[flow.OpenDepth - 1];
  TrimRows(state);
  // Qt keeps a block after every table: the next paragraph is that block.
  flow.Cursor.setPosition(state.Table->lastPosition() + 1);
  flow.NeedBlock = false;
  flow.BlockFinished = false;
  state.Table = nullptr;
  state.Row = state.Col = 0;
  state.RowDone = state.Moved = false;
  --flow.OpenDepth;
}

void TParser::MoveInLevel(TFlow& flow, TTableLevel& state) {
  QTextTable* table = state.Table;
  if (state.RowDone) {
    if (state.Row + 1 >= kMaxTableRows) {
      TableTooLarge = true;
      Damaged = true;
      Done = true;
      state.RowDone = false;
      return;
    }
    // Rows are added in growing steps: each addition makes Qt rebuild the
    // table's grid, so one at a time would take time square in the rows.
    if (state.Row + 1 >= table->rows())
      table->appendRows(std::min(std::max(16, table->rows()), kMaxTableRows - table->rows()));
    ++state.Row;
    state.Col = 0;
  }
  // Cells past the bound join the last one as further paragraphs.
  const bool overflow = state.Col >= kMaxTableColumns;
  if (overflow) state.Col = kMaxTableColumns - 1;
  if (state.Col >= table->columns()) table->appendColumns(state.Col + 1 - table->columns());
  const QTextTableCell cell = table->cellAt(state.Row, state.Col);
  flow.Cursor = overflow ? cell.lastCursorPosition() : cell.firstCursorPosition();
  flow.NeedBlock = overflow;
  flow.BlockFinished = false;
  state.RowDone = state.Moved = false;
}

void TParser::EndCell(int level) {
  FlushBytes();
  FlushRun();
  TFlow& flow = Flow();
  Enter(flow, level);  // an empty cell is a cell too; tables nested in it end
  if (Done || flow.OpenDepth < level) return;
  FinishBlock(Top().Para);
  TTableLevel& state = flow.Levels[level - 1];
  state.Col = std::min(state.Col + 1, kMaxTableColumns);
  state.Moved = true;
}

void TParser::EndRow(int level) {
  FlushBytes();
  FlushRun();
  TFlow& flow = Flow();
  if (flow.OpenDepth < level) return;  // a row without cells
  while (flow.OpenDepth > level) CloseLevel(flow);
  TTableLevel& state = flow.Levels[level - 1];
  if (state.RowDone) return;
  ApplyRowFormat(state);
  state.RowDone = true;
  state.Moved = false;
  state.Col = 0;
}

void TParser::ApplyRowFormat(TTableLevel& state) {
  QTextTable* table = state.Table;
  const int columns = table->columns();
  const int defined = std::min<int>(columns, static_cast<int>(state.Defs.size()));
  for (int c = 0; c < defined; ++c) {
    const TCellDef& def = state.Defs[c];
    QTextTableCell cell = table->cellAt(state.Row, c);
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    bool changed = false;
    for (int side = 0; side < 4; ++side) {
      const TBorder& border = def.Sides[side];
      if (!border.Set) continue;
      format.setProperty(kRtfCellSides[side].Width, border.Width / kTwipsPerPixel);
      format.setProperty(kRtfCellSides[side].Style, border.Double ? QTextFrameFormat::BorderStyle_Double
                                                     : QTextFrameFormat::BorderStyle_Solid);
      const QColor color = ColorAt(border.Color);
      format.setProperty(kRtfCellSides[side].Brush, QBrush(color.isValid() ? color : QColor(Qt::black)));
      changed = true;
    }
    QColor shade = ColorAt(def.Pattern);
    if (!shade.isValid() && def.Shading > 0) {
      const int grey = 255 - 255 * def.Shading / 10000;
      shade = QColor(grey, grey, grey);
    }
    if (shade.isValid()) {
      format.setBackground(shade);
      changed = true;
    }
    if (changed) cell.setFormat(format);
  }
  // Column widths from the first row that defines them all.
  QTextTableFormat tableFormat = table->format();
  if (defined > 0 && tableFormat.columnWidthConstraints().size() != columns) {
    QList<QTextLength> widths;
    int left = state.Left;
    for (int c = 0; c < columns; ++c) {
      if (c < defined) {
        const int width = std::max(state.Defs[c].Right - left, kDefaultBorderTwips);
        widths.append(QTextLength(QTextLength::FixedLength, width / kTwipsPerPixel));
        left = state.Defs[c].Right;
      } else {
        widths.append(QTextLength());
      }
    }
    tableFormat.setColumnWidthConstraints(widths);
    tableFormat.setCellPadding(state.Gap / kTwipsPerPixel);
    table->setFormat(tableFormat);
  }
}

}  // namespace rtfread
