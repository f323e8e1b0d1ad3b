// Character colours, list characters and levels, header and footer, and
// the table commands of the editor frame.
#include <QAction>
#include <algorithm>
#include <QColorDialog>

#include "documents/EditForm.h"
#include "documents/EditorWindowPort.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDialogs.h"
#include "ui/forms/FBase.h"

namespace {

// The control's colours are 0x00BBGGRR.
QColor ColorOfValue(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
int ValueOfColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

constexpr int kMixed = -1;

// The colour chosen in the window's colour dialog, preloaded with `current`;
// false when there is no dialog or it was cancelled.
bool ChooseColor(IEditorWindow* window, int current, int& chosen) {
  QColorDialog* dialog = window ? window->ColorDialog1() : nullptr;
  if (!dialog) return false;
  dialog->setCurrentColor(ColorOfValue(current));
  if (RunModal(dialog) != QDialog::Accepted) return false;
  chosen = ValueOfColor(dialog->selectedColor().isValid() ? dialog->selectedColor() : dialog->currentColor());
  return true;
}

// Numbering attributes of the level step.
constexpr int kNumberFormat = 1;
constexpr int kNumberLevel = 3, kNumberIndent = 4, kNumberTextPos = 9;
// Bullet attributes of the level step.
constexpr int kBulletLevel = 2, kBulletIndent = 3, kBulletTextPos = 5;
constexpr int kBulletsTag = 8;

}  // namespace

// Black is applied like any other colour: a document's black text must be
// able to come back from another colour.
void TEditForm::ChooseTextColor() {
  const int current = TX->ForeColor();
  int chosen = 0;
  if (!ChooseColor(fWindow, current == kMixed ? 0 : current, chosen)) return;
  if (current == kMixed || chosen != current) TX->SetForeColor(chosen);
}

void TEditForm::ChooseBackgroundColor() {
  const int current = TX->TextBkColor();
  int chosen = 0;
  if (!ChooseColor(fWindow, current == kMixed ? 0 : current, chosen)) return;
  if (current == kMixed || chosen != current) TX->SetTextBkColor(chosen);
}

void TEditForm::SetListCharacter(int tag) {
  if (tag == kBulletsTag) {
    TX->SetListType(kWpListBullet);
    return;
  }
  TX->SetNumberingAttribute(kNumberFormat, tag);
  TX->SetListType(kWpListNumbered);
}

void TEditForm::ChangeListLevel(int step) {
  const int type = TX->ListType();
  if (type == kWpListBullet) {
    const int gap = TX->BulletAttribute(kBulletTextPos) - TX->BulletAttribute(kBulletIndent);
    TX->SetBulletAttribute(kBulletLevel, TX->BulletAttribute(kBulletLevel) + step);
    TX->SetBulletAttribute(kBulletIndent, TX->BulletAttribute(kBulletIndent) + step * gap);
    TX->SetBulletAttribute(kBulletTextPos, TX->BulletAttribute(kBulletTextPos) + step * gap);
  } else if (type == kWpListNumbered) {
    const int gap = TX->NumberingAttribute(kNumberTextPos) - TX->NumberingAttribute(kNumberIndent);
    TX->SetNumberingAttribute(kNumberLevel, TX->NumberingAttribute(kNumberLevel) + step);
    TX->SetNumberingAttribute(kNumberIndent, TX->NumberingAttribute(kNumberIndent) + step * gap);
    TX->SetNumberingAttribute(kNumberTextPos, TX->NumberingAttribute(kNumberTextPos) + step * gap);
  }
  // Assigning the list type makes the control apply the attributes.
  TX->SetListType(type);
}

void TEditForm::ToggleHeaderFooter(QAction* item, int part, const QString& text) {
  // The item's check mark was flipped by the click; it showed the state before.
  const bool wasOn = !item->isChecked();
  if (!wasOn) {
    TX->SetHeaderFooter(TX->HeaderFooter() + part);
    TX->HeaderFooterSelect(part);
    TX->SetSelText(text);
    TX->HeaderFooterSelect(0);
    TX->HeaderFooterActivate(part);
  } else {
    TX->SetHeaderFooter(TX->HeaderFooter() - part);
  }
}

void TEditForm::SelectTablePart(int part) {
  const int table = TX->TableAtInputPos();
  if (table == 0) return;
  const int rows = TX->TableRows(table), columns = TX->TableColumns(table);
  const auto rowLength = [&](int row) {
    int length = 0;
    for (int column = 1; column <= columns; ++column) length += TX->TableCellLength(table, row, column) + 1;
    return length;
  };
  int length = 0, firstRow = 1, firstColumn = 1, lastRow = rows, lastColumn = columns;
  switch (part) {
    case 0:
      for (int row = 1; row <= rows; ++row) length += rowLength(row);
      break;
    case 1:
      firstRow = lastRow = TX->TableRowAtInputPos();
      length = rowLength(firstRow);
      break;
    default:
      firstRow = lastRow = TX->TableRowAtInputPos();
      firstColumn = lastColumn = TX->TableColAtInputPos();
      length = TX->TableCellLength(table, firstRow, firstColumn) + 1;
      break;
  }
  if (length <= 0) return;
  const int start = TX->TableCellStart(table, firstRow, firstColumn);
  const int selStart = start > 0 ? start - 1 : 0;
  // Every cell counts its end mark; the last one is the range's boundary,
  // and a selection reaching over it would take in the next cell or row.
  const int rangeEnd = TX->TableCellStart(table, lastRow, lastColumn) - 1 +
                       TX->TableCellLength(table, lastRow, lastColumn);
  TX->SetSelStart(selStart);
  TX->SetSelLength(std::min(length, rangeEnd - selStart));
}

void TEditForm::InsertTable() { ShowInsertTable(*TX, window()); }

void TEditForm::DeleteTable() {
  SelectTablePart(0);
  TX->TableDeleteLines();
}

void TEditForm::ParagraphFrames() { ShowParagraphFrames(*TX, window()); }
