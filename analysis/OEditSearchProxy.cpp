/*
 * Edits a table of search tabs, each with two lists of engines, through a combo box, caption
 * fields and two grids. The working data is fSettings: widget signals write the user's edits into
 * it at once, and Refill, TabChanged and FillGrid redraw the widgets from it. Combo entry i stands
 * for tab i, and fCurrentTab is the tab shown, with -1 forcing a reload. While the code itself
 * changes widgets it sets fFilling, so that the signal handlers do not take this for user input.
 * Validate finds the first incomplete entry and puts the focus there.
 */
#include "analysis/OEditSearchProxy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <fmt/format.h>

#include "core/TextUtils.h"
#include "ui/forms/FBase.h"

namespace {

QString EditorText(const std::string& text) { return QString::fromStdString(text); }

// Closing the box without choosing Yes counts as a no.
bool Ask(const std::string& question) {
  return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The cell editor of the grid while one is open.
QLineEdit* OpenEditor(QTableWidget* grid) {
  // A closed editor can linger as a hidden child until Qt deletes it, so finding one is not
  // enough; it must be visible.
  for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;
  return nullptr;
}

// The selection's bounding block; the current cell when nothing is selected.
QTableWidgetSelectionRange Block(QTableWidget* grid) {
  // Without a selection and without a current cell the block is -1 on all sides; PasteCells raises
  // its top and left to valid values.
  const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
  if (ranges.isEmpty()) return {grid->currentRow(), grid->currentColumn(), grid->currentRow(), grid->currentColumn()};
  int top = ranges[0].topRow(), left = ranges[0].leftColumn(), bottom = ranges[0].bottomRow(),
      right = ranges[0].rightColumn();
  for (const auto& r : ranges) {
    top = std::min(top, r.topRow());
    left = std::min(left, r.leftColumn());
    bottom = std::max(bottom, r.bottomRow());
    right = std::max(right, r.rightColumn());
  }
  return {top, left, bottom, right};
}

}  // namespace

// 11, 12 and 13 keep "th" although their last digits are 1, 2 and 3: 2 gives "2nd", 12 gives
// "12th", 22 gives "22nd".
std::string Ordinal(int n) {
  const char* suffix = "th";
  if (n != 11 && n != 12 && n != 13) {
    switch (n % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return std::to_string(n) + suffix;
}

TEditSearchProxy::TEditSearchProxy(const TEditSearchControls& controls, QObject* parent)
    : QObject(parent), fControls(controls) {
  QComboBox* selector = fControls.TabSelector;
  selector->setEditable(true);
  // The edit field renames the current tab, so pressing Enter in it must not add the typed text as
  // a new entry, which would break the match between combo entries and tabs.
  selector->setInsertPolicy(QComboBox::NoInsert);
  connect(selector, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFilling) TabChanged();
  });
  connect(selector, &QComboBox::editTextChanged, this, [this](const QString& text) {
    // Choosing another tab changes the edit text too. The index then differs from fCurrentTab, and
    // renaming at that moment would give the old tab the new one's name.
    if (!fFilling && fControls.TabSelector->currentIndex() == fCurrentTab) RenameTab(text);
  });
  for (int side : {0, 1}) {
    QLineEdit* edit = side ? fControls.List2CaptionEdit : fControls.List1CaptionEdit;
    connect(edit, &QLineEdit::textChanged, this, [this, side](const QString& text) {
      if (TSearchSettingsItem* tab = fFilling ? nullptr : Tab()) tab->List(side).Caption = Trim(text.toStdString());
    });
    QTableWidget* grid = Grid(side);
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({"", "Name", "Command", "Tip"});
    grid->verticalHeader()->hide();
    // Editors are opened by StartEdit alone, which refuses rows without an engine and skips the
    // mark column.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Both objects are watched because key presses arrive at the grid and mouse events at its
    // viewport; SideOf recognises either.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    SizeGrid(grid);
    connect(grid, &QTableWidget::itemChanged, this, [this, side](QTableWidgetItem* item) {
      if (!fFilling) CellEdited(side, item->row(), item->column());
    });
    connect(side ? fControls.NewEngine2Button : fControls.NewEngine1Button, &QAbstractButton::clicked, this,
            [this, side] { NewEngine(side); });
    connect(side ? fControls.DeleteEngine2Button : fControls.DeleteEngine1Button, &QAbstractButton::clicked, this,
            [this, side] { DeleteEngine(side); });
    connect(side ? fControls.DefaultEngine2Button : fControls.DefaultEngine1Button, &QAbstractButton::clicked, this,
            [this, side] { SetDefault(side); });
  }
  connect(fControls.NewTabButton, &QAbstractButton::clicked, this, [this] { NewTab(); });
  connect(fControls.DeleteTabButton, &QAbstractButton::clicked, this, [this] { DeleteTab(); });
  connect(fControls.PromptCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (!fFilling) fSettings.PromptForTab = on;
  });
}

void TEditSearchProxy::SetSettings(const TSearchSettings& table) {
  fSettings = table;
  Refill();
}

void TEditSearchProxy::ResetToDefaults() {
  fSettings.LoadDefaults();
  Refill();
}

TSearchSettingsItem* TEditSearchProxy::Tab() { return fSettings.GetItem(fCurrentTab); }

// Gives 1 or 0 for a grid or its viewport and -1 for another object, which eventFilter uses to let
// foreign events pass.
int TEditSearchProxy::SideOf(const QObject* grid) const {
  if (grid == fControls.Grid2 || grid == fControls.Grid2->viewport()) return 1;
  if (grid == fControls.Grid1 || grid == fControls.Grid1->viewport()) return 0;
  return -1;
}

// The blank row that FillGrid shows for an empty list is not an engine row, so the commands that
// test this ignore it.
bool TEditSearchProxy::IsEngineRow(QTableWidget* grid, int row) {
  TSearchSettingsItem* tab = Tab();
  return tab && row >= 0 && row < tab->List(SideOf(grid)).Count();
}

bool TEditSearchProxy::Editing(QTableWidget* grid) const { return OpenEditor(grid) != nullptr; }

void TEditSearchProxy::Refill() {
  fFilling = true;
  fControls.TabSelector->clear();
  for (int i = 0; i < fSettings.Count(); ++i) fControls.TabSelector->addItem(EditorText(fSettings.GetItem(i)->Caption));
  fControls.TabSelector->setCurrentIndex(0);
  fControls.PromptCheck->setChecked(fSettings.PromptForTab);
  fFilling = false;
  // Makes the index chosen above count as a change; if tab 0 had been shown before, TabChanged
  // would take the call for a rename and leave the old contents in the grids.
  fCurrentTab = -1;
  TabChanged();
}

void TEditSearchProxy::TabChanged() {
  const int selected = fControls.TabSelector->currentIndex();
  // No selection, or the same one as before, is not a switch: the text in the box is then taken as
  // the current tab's caption.
  if (selected < 0 || selected == fCurrentTab) return RenameTab(fControls.TabSelector->currentText());
  // Must come before the lines below, since Tab and FillGrid read the tab through fCurrentTab.
  fCurrentTab = selected;
  fFilling = true;
  fControls.List1CaptionEdit->setText(EditorText(Tab()->List1Caption));
  fControls.List2CaptionEdit->setText(EditorText(Tab()->List2Caption));
  // fFilling is a plain flag, not a counter, and FillGrid leaves it false. A guarded section
  // therefore has to be closed before FillGrid, RenameTab or TabChanged is called.
  fFilling = false;
  FillGrid(0);
  FillGrid(1);
}

void TEditSearchProxy::RenameTab(const QString& text) {
  TSearchSettingsItem* tab = Tab();
  if (!tab) return;
  // The stored caption is trimmed while the box keeps the text as typed. Otherwise the space in
  // "News Weather" would vanish as soon as it was typed.
  tab->Caption = Trim(text.toStdString());
  QLineEdit* edit = fControls.TabSelector->lineEdit();
  // Setting the item text and the edit text moves the cursor to the end, so typing in the middle
  // of a name would jump after each key. The cursor or selection is saved here and put back below.
  const int cursor = edit->cursorPosition();
  const int selectionStart = edit->selectionStart(), selectionLength = edit->selectionLength();
  fFilling = true;
  fControls.TabSelector->setItemText(fCurrentTab, text);
  fControls.TabSelector->setCurrentIndex(fCurrentTab);
  edit->setText(text);
  if (selectionStart >= 0)
    edit->setSelection(selectionStart, selectionLength);
  else
    edit->setCursorPosition(cursor);
  fFilling = false;
}

void TEditSearchProxy::FillGrid(int side) {
  QTableWidget* grid = Grid(side);
  // Stands in when there is no current tab and must outlive the list taken from it, so it is
  // declared for the whole function.
  TSearchSettingsItem none;
  TSearchEngineList list = (Tab() ? *Tab() : none).List(side);
  fFilling = true;
  const int count = list.Count();
  // An empty list still gets one blank row, so that the grid has a cell to hold the focus and to
  // paste into.
  grid->setRowCount(std::max(count, 1));
  for (int row = 0; row < grid->rowCount(); ++row) {
    const bool engine = row < count;
    const QString cells[4] = {engine && list.Default == row ? "*" : "",
                              engine ? EditorText(list.Names[static_cast<size_t>(row)]) : QString(),
                              engine ? EditorText(list.Command(row)) : QString(), engine ? EditorText(list.Tip(row)) : QString()};
    for (int column = 0; column < 4; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(row, column, item);
    }
  }
  fFilling = false;
}

void TEditSearchProxy::SizeGrid(QTableWidget* grid) {
  const QFontMetrics metrics(grid->font());
  grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  // Wide enough for two asterisks plus the focus margins, though the cell shows at most one.
  grid->setColumnWidth(0, metrics.horizontalAdvance("**") + 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin));
  for (int column = 1; column < 4; ++column) grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
  // Rows are 1.4 times the font height: 15 pixels give 21.
  grid->verticalHeader()->setDefaultSectionSize(metrics.height() * 140 / 100);
}

void TEditSearchProxy::CellEdited(int side, int row, int column) {
  TSearchSettingsItem* tab = Tab();
  // Column 0 holds the default mark, which SetDefault changes; columns 1 to 3 are name, command
  // and tip.
  if (!tab || column < 1 || column > 3) return;
  TSearchEngineList list = tab->List(side);
  if (row < 0 || row >= list.Count()) return;
  std::vector<std::string>& cells = column == 1 ? list.Names : column == 2 ? list.Commands : list.Tips;
  // Nothing is written back to the tab after this, so the edit relies on the object from List
  // referring to the tab's own vectors. Other methods here change lists the same way.
  cells[static_cast<size_t>(row)] = Grid(side)->item(row, column)->text().toStdString();
}

void TEditSearchProxy::StartEdit(QTableWidget* grid) {
  const int row = grid->currentRow();
  if (!IsEngineRow(grid, row)) return;
  // From the mark column, or with no current column, editing starts at the name.
  const int column = std::max(grid->currentColumn(), 1);
  grid->setCurrentCell(row, column);
  grid->editItem(grid->item(row, column));
}

void TEditSearchProxy::Focus(QTableWidget* grid, int row, int column) {
  grid->setFocus();
  grid->setCurrentCell(row, column);
}

void TEditSearchProxy::NewTab() {
  TSearchSettingsItem& tab = fSettings.AddTab();
  tab.List1Caption = "Engine list 1";
  tab.List2Caption = "Engine list 2";
  fFilling = true;
  fControls.TabSelector->addItem(EditorText(tab.Caption));
  // The signal is suppressed by fFilling, so TabChanged is called by hand below, after the flag is
  // cleared. It sees a new index and loads the tab.
  fControls.TabSelector->setCurrentIndex(fSettings.Count() - 1);
  fFilling = false;
  TabChanged();
}

void TEditSearchProxy::DeleteTab() {
  TSearchSettingsItem* tab = Tab();
  if (!tab) return;
  if (fSettings.Count() <= 1) {
    MessageDlg("You must have at least one tab", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  if (!Ask(fmt::format("Delete tab \"{}\"?", tab->Caption))) return;
  const int index = fCurrentTab;
  fSettings.DeleteTab(index);
  fFilling = true;
  fControls.TabSelector->removeItem(index);
  // The following tab moves up into the freed index; deleting the last of three, index 2, selects
  // index 1.
  fControls.TabSelector->setCurrentIndex(std::min(index, fSettings.Count() - 1));
  fFilling = false;
  // The tab that moved up may have the same index as the deleted one, and TabChanged would then
  // treat the call as a rename instead of loading it.
  fCurrentTab = -1;
  TabChanged();
}

void TEditSearchProxy::NewEngine(int side) {
  TSearchSettingsItem* tab = Tab();
  if (!tab) return;
  tab->AddEngine(side, {}, {}, {}, false);
  FillGrid(side);
  QTableWidget* grid = Grid(side);
  // The new engine is appended, so it is the last row. FillGrid has to run first for that row to
  // exist.
  Focus(grid, grid->rowCount() - 1, 1);
  StartEdit(grid);
}

void TEditSearchProxy::DeleteEngine(int side) {
  QTableWidget* grid = Grid(side);
  const int row = grid->currentRow();
  if (!IsEngineRow(grid, row)) return;
  TSearchEngineList list = Tab()->List(side);
  const std::string& name = list.Names[static_cast<size_t>(row)];
  // An engine without a name gets a general question, and a row blank in all three columns is
  // deleted without one.
  if (!name.empty()) {
    if (!Ask(fmt::format("Delete \"{}\" search engine?", name))) return;
  } else if (!list.Command(row).empty() || !list.Tip(row).empty()) {
    if (!Ask("Delete this search engine?")) return;
  }
  // The questions come first, because name refers into the list and must not be used once the
  // engine is gone.
  Tab()->DeleteEngine(side, row);
  // The default keeps pointing at its engine; it goes with a deleted default.
  if (list.Default == row)
    list.Default = -1;
  else if (list.Default > row)
    --list.Default;
  // Keeps Selected within the remaining rows, or at 0 for an empty list. The inner max is needed
  // because std::clamp is undefined when its upper bound lies below the lower one.
  list.Selected = std::clamp(list.Selected, 0, std::max(list.Count() - 1, 0));
  FillGrid(side);
  // After deleting the last row the focus goes to the one above it, or to the blank row if the
  // list is now empty.
  Focus(grid, std::min(row, grid->rowCount() - 1), std::max(grid->currentColumn(), 1));
}

void TEditSearchProxy::SetDefault(int side) {
  QTableWidget* grid = Grid(side);
  const int row = grid->currentRow(), column = grid->currentColumn();
  if (!IsEngineRow(grid, row)) return;
  Tab()->List(side).Default = row;
  FillGrid(side);
  grid->setCurrentCell(row, column);
}

void TEditSearchProxy::SelectRow(QTableWidget* grid) {
  const int row = grid->currentRow();
  if (!IsEngineRow(grid, row)) return;
  grid->clearSelection();
  // Leaves out the mark column, so a copied row starts with the name and can be pasted back into
  // the same columns.
  grid->setRangeSelected({row, 1, row, 3}, true);
}

void TEditSearchProxy::SelectAllRows(QTableWidget* grid) {
  if (!IsEngineRow(grid, grid->currentRow())) return;
  grid->clearSelection();
  grid->setRangeSelected({0, 1, Tab()->List(SideOf(grid)).Count() - 1, 3}, true);
}

void TEditSearchProxy::CopyCells(QTableWidget* grid) {
  // An open editor gets the command itself, so its selected text is copied instead of whole cells.
  if (QLineEdit* editor = OpenEditor(grid)) return editor->copy();
  if (!IsEngineRow(grid, grid->currentRow())) return;
  const QTableWidgetSelectionRange block = Block(grid);
  QString text;
  for (int row = block.topRow(); row <= block.bottomRow(); ++row) {
    for (int column = block.leftColumn(); column <= block.rightColumn(); ++column) {
      if (column > block.leftColumn()) text += '\t';
      if (QTableWidgetItem* item = grid->item(row, column)) text += item->text();
    }
    // The last row is terminated as well; PasteCells drops the empty line that this leaves after
    // splitting.
    text += "\r\n";
  }
  QApplication::clipboard()->setText(text);
}

void TEditSearchProxy::PasteCells(QTableWidget* grid) {
  if (QLineEdit* editor = OpenEditor(grid)) return editor->paste();
  TSearchSettingsItem* tab = Tab();
  if (!tab) return;
  const int side = SideOf(grid);
  const QTableWidgetSelectionRange block = Block(grid);
  // The mark column cannot be pasted into, so a block starting there is filled from the name
  // column on.
  const int top = std::max(block.topRow(), 0), left = std::max(block.leftColumn(), 1);
  QStringList lines = QApplication::clipboard()->text().split('\n');
  // "A\tB\r\n" splits into "A\tB\r" and an empty text; dropping the latter avoids an extra blank
  // engine. An empty clipboard leaves no lines at all.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    const int row = top + i;
    while (tab->List(side).Count() <= row) tab->AddEngine(side, {}, {}, {}, false);
    // Chosen for each line on its own: a tab if the line has one, otherwise a vertical bar, so
    // "News|address|tip" can be pasted from plain text.
    const QChar separator = line.contains('\t') ? QChar('\t') : QChar('|');
    QStringList cells = line.split(separator);
    // The last column takes the rest of the line.
    const int room = 4 - left;
    // Starting at the name there is room for 3 cells, so "a|b|c|d" becomes "a", "b" and "c|d".
    // This also keeps the column below at 3 or less. A line with fewer cells leaves the remaining
    // columns as they were.
    if (cells.size() > room) {
      const QStringList rest = cells.mid(room - 1);
      cells = cells.mid(0, room - 1);
      cells << rest.join(separator);
    }
    // Taken after the loop above has added the missing engines, so that the row is a valid index.
    TSearchEngineList list = tab->List(side);
    for (int c = 0; c < cells.size(); ++c) {
      const int column = left + c;
      std::vector<std::string>& target = column == 1 ? list.Names : column == 2 ? list.Commands : list.Tips;
      target[static_cast<size_t>(row)] = cells[c].toStdString();
    }
  }
  FillGrid(side);
  grid->setCurrentCell(top, left);
}

// Checks tab by tab: the tab's caption, both list captions, then each engine's name, command and
// placeholder. Stops at the first problem, with the message set and that tab on show; on success
// the message is emptied. Texts are trimmed for the test, not in the settings.
bool TEditSearchProxy::Validate(std::string& message) {
  auto show = [this](int index) {
    fControls.TabSelector->setCurrentIndex(index);
    // The index signal normally loads the tab. It is not sent when the combo already stands at
    // this index, so a tab not yet loaded is loaded here.
    if (fCurrentTab != index) TabChanged();
  };
  for (int t = 0; t < fSettings.Count(); ++t) {
    TSearchSettingsItem& tab = *fSettings.GetItem(t);
    if (Trim(tab.Caption).empty()) {
      message = fmt::format("Type a description for Tab {} e.g. News/Weather", t + 1);
      show(t);
      fControls.TabSelector->setFocus();
      return false;
    }
    for (int side : {0, 1}) {
      if (!Trim(tab.List(side).Caption).empty()) continue;
      message = fmt::format("Tab \"{}\" is missing search list {} name", tab.Caption, side + 1);
      show(t);
      (side ? fControls.List2CaptionEdit : fControls.List1CaptionEdit)->setFocus();
      return false;
    }
    for (int side : {0, 1}) {
      TSearchEngineList list = tab.List(side);
      for (int e = 0; e < list.Count(); ++e) {
        const std::string name = Trim(list.Names[static_cast<size_t>(e)]);
        // Stays 0 while the engine is in order; otherwise it is the grid column that gets the
        // focus.
        int column = 0;
        if (name.empty()) {
          message = fmt::format("Specify a name for the {} \"{}\" search engine on the \"{}\" tab", Ordinal(e + 1),
                                list.Caption, tab.Caption);
          column = 1;
        } else if (Trim(list.Command(e)).empty()) {
          message = fmt::format("Specify a URL for the \"{}\" search engine on the \"{}\" tab", name, tab.Caption);
          column = 2;
        } else if (!HasSearchPlaceholder(list.Command(e))) {
          message = fmt::format("Specify keywords placeholder <SEARCHTEXT> for search engine \"{}\" on the \"{}\" tab",
                                name, tab.Caption);
          column = 2;
        }
        if (column == 0) continue;
        // The tab must be shown before the focus is set, since row e exists in the grid only after
        // FillGrid has run for that tab.
        show(t);
        Focus(Grid(side), e, column);
        return false;
      }
    }
  }
  message.clear();
  return true;
}

bool TEditSearchProxy::eventFilter(QObject* watched, QEvent* event) {
  const int side = SideOf(watched);
  if (side < 0) return QObject::eventFilter(watched, event);
  QTableWidget* grid = Grid(side);
  if (event->type() == QEvent::MouseButtonDblClick && watched == grid->viewport() && !Editing(grid)) {
    QObject::eventFilter(watched, event);
    // The position is relative to the viewport, as indexAt expects. A double click on the mark
    // column opens the name, through StartEdit.
    const QModelIndex at = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (at.isValid()) grid->setCurrentCell(at.row(), at.column());
    StartEdit(grid);
    return true;
  }
  // While an editor is open the keys are left to it, so Delete removes a character there and not
  // the engine.
  if (event->type() != QEvent::KeyPress || watched != grid || Editing(grid)) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Masks out other modifiers such as the keypad's, so Insert and Delete on the numeric keypad
  // work too.
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int code = key->key();
  if (code == Qt::Key_F2 && mods == Qt::NoModifier) {
    StartEdit(grid);
  } else if ((code == Qt::Key_C || code == Qt::Key_Insert) && mods == Qt::ControlModifier) {
    CopyCells(grid);
  } else if ((code == Qt::Key_V && mods == Qt::ControlModifier) || (code == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    PasteCells(grid);
  } else if (code == Qt::Key_Delete && mods == Qt::NoModifier) {
    (side ? fControls.DeleteEngine2Button : fControls.DeleteEngine1Button)->click();
  } else {
    return QObject::eventFilter(watched, event);
  }
  return true;
}
