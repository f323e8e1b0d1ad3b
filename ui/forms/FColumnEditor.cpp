/*
 * Edits a column list through a dialog whose list widget mirrors it row for row, so a widget row
 * number is also an index into the list. Clicks and widget signals lead to a few private methods
 * that write the list first and then call its Changed. ChooseColumns hooks that notification to
 * carry each edit from the dialog's copy to the live list. SetColumnListProps has to come before
 * the form is run, as it supplies both the list and the backup that Cancel restores.
 */
#include "ui/forms/FColumnEditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const char* text, const char* name, const char* hint, QWidget* parent) {
  auto* button = new QPushButton(QObject::tr(text), parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  return button;
}

void Say(const char* text) { MessageDlg(text, TMsgDlgType::Warning, QMessageBox::Ok); }

}  // namespace

TColumnEditorForm::TColumnEditorForm(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Column Settings");
  setToolTip("Review or edit column settings");
  SetHelpContext(kHelpColumnEditor);

  auto* intro = new QLabel(
      "Check the columns that you would like to make visible in this folder. Use the Move Up and Move Down "
      "buttons to reorder the columns.",
      this);
  intro->setWordWrap(true);
  cbColumns = new QListWidget(this);
  cbColumns->setObjectName("cbColumns");
  cbColumns->setToolTip("Check or uncheck boxes to show or hide columns");
  btnMoveUp = Button("Move &Up", "btnMoveUp", "Move the selected table column left", this);
  btnMoveDown = Button("Move &Down", "btnMoveDown", "Move the selected table column right", this);
  btnShow = Button("&Show", "btnShow", "Enable display of the selected column", this);
  btnHide = Button("&Hide", "btnHide", "Disable display of the selected column", this);
  btnOK = Button("OK", "btnOK", "", this);
  btnCancel = Button("Cancel", "btnCancel", "", this);
  btnOK->setDefault(true);
  editColumnWidth = new QLineEdit(this);
  editColumnWidth->setObjectName("editColumnWidth");
  editColumnWidth->setInputMask("999");
  editColumnWidth->setToolTip("Specify the width for the selected column");
  // A click elsewhere moves the focus before the list changes its current row, so a typed width
  // still goes to the column it was typed for.
  editColumnWidth->installEventFilter(this);
  auto* widthLabel = new QLabel("pixels &wide", this);
  widthLabel->setBuddy(editColumnWidth);

  auto* moves = new QVBoxLayout;
  for (QPushButton* b : {btnMoveUp, btnMoveDown, btnShow, btnHide}) moves->addWidget(b);
  moves->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(cbColumns, 1);
  middle->addLayout(moves);
  auto* width = new QHBoxLayout;
  width->addWidget(new QLabel("The selected column should be", this));
  width->addWidget(editColumnWidth);
  width->addWidget(widthLabel);
  width->addStretch();
  auto* closing = new QHBoxLayout;
  closing->addStretch();
  closing->addWidget(btnOK);
  closing->addWidget(btnCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(intro);
  all->addLayout(middle, 1);
  all->addLayout(width);
  all->addLayout(closing);

  // The row number in the signal is dropped, since Refresh asks the widget for its current row.
  connect(cbColumns, &QListWidget::currentRowChanged, this, [this] { cbColumnsClick(); });
  connect(cbColumns, &QListWidget::itemChanged, this, &TColumnEditorForm::cbColumnsClickCheck);
  connect(btnMoveUp, &QPushButton::clicked, this, &TColumnEditorForm::btnMoveUpClick);
  connect(btnMoveDown, &QPushButton::clicked, this, &TColumnEditorForm::btnMoveDownClick);
  connect(btnShow, &QPushButton::clicked, this, &TColumnEditorForm::btnShowClick);
  connect(btnHide, &QPushButton::clicked, this, &TColumnEditorForm::btnHideClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TColumnEditorForm::btnCancelClick);
  // No list is set yet, so this disables the four column buttons and leaves the width blank.
  Refresh();
}

TColumnEditorForm::~TColumnEditorForm() = default;

// The list must not be null and must outlive the editing, as only the pointer is kept.
void TColumnEditorForm::SetColumnListProps(TColumnListProps* list) {
  fList = list;
  fBackup = std::make_unique<TColumnListProps>();
  fBackup->Assign(*list, false);
  // Filling the widget would otherwise emit itemChanged and currentRowChanged for half-built rows.
  // As the signals are held back, Refresh is called by hand at the end.
  const QSignalBlocker quiet(cbColumns);
  cbColumns->clear();
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(list->Items(i)->Caption), cbColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(list->Items(i)->Visible ? Qt::Checked : Qt::Unchecked);
  }
  if (list->Count() > 0) cbColumns->setCurrentRow(0);
  Refresh();
}

// Gives -1 without a list or when the list has no item for the current row. A result of 0 or more
// can therefore be used with Items without another check.
int TColumnEditorForm::Selected() const {
  const int row = cbColumns->currentRow();
  return fList && fList->Items(row) ? row : -1;
}

bool TColumnEditorForm::SelectedOrSay() {
  if (Selected() >= 0) return true;
  Say("Select a column");
  return false;
}

void TColumnEditorForm::cbColumnsClick() { Refresh(); }

void TColumnEditorForm::Refresh() {
  const int index = Selected();
  if (index < 0) {
    for (QPushButton* b : {btnMoveUp, btnMoveDown, btnShow, btnHide}) b->setEnabled(false);
    editColumnWidth->clear();
    return;
  }
  editColumnWidth->setText(QString::number(fList->Items(index)->Width));
  UpdateShowHide(fList->Items(index)->Visible);
  UpdateMoveButtons(index);
}

// Exactly one of Show and Hide is enabled, the one that would change the column.
void TColumnEditorForm::UpdateShowHide(bool visible) {
  btnHide->setEnabled(visible);
  btnShow->setEnabled(!visible);
}

// With three columns the last index is 2: index 0 enables only Move Down, 1 enables both and 2
// only Move Up. A single column disables both.
void TColumnEditorForm::UpdateMoveButtons(int index) {
  const int last = fList->Count() - 1;
  btnMoveUp->setEnabled(index > 0);
  btnMoveDown->setEnabled(index < last);
}

// The flag is written before Changed is called, because the handler in ChooseColumns compares the
// whole list and ignores the change record.
void TColumnEditorForm::SetVisible(int index, bool visible) {
  UpdateShowHide(visible);
  fList->Items(index)->Visible = visible;
  fList->Changed(ccrVisible, visible ? 1 : 0, index);
}

void TColumnEditorForm::cbColumnsClickCheck(QListWidgetItem* item) {
  const int index = cbColumns->row(item);
  if (!fList || !fList->Items(index)) return;
  const bool visible = item->checkState() == Qt::Checked;
  // itemChanged reports other changes to an item too, so only a check state that differs from the
  // list counts as an edit.
  if (fList->Items(index)->Visible == visible) return;
  SetVisible(index, visible);
}

// Moves the column in the list first and then repeats the move in the widget. Move Up on row 2
// gives from 2 and to 1, and Changed reports 1 as the new place and 2 as the old.
void TColumnEditorForm::MoveSelected(int by) {
  if (!SelectedOrSay()) return;
  const int from = Selected();
  const int to = from + by;
  if (!fList->Move(from, to)) return;  // the first up or the last down
  {
    // Taking out the current row makes the widget choose another one, and the signal for that
    // would run Refresh while widget and list disagree.
    const QSignalBlocker quiet(cbColumns);
    QListWidgetItem* item = cbColumns->takeItem(from);
    cbColumns->insertItem(to, item);
    cbColumns->setCurrentRow(to);
  }
  // The same column stays selected, so its width and Show/Hide state still hold and only the move
  // buttons depend on the new place.
  UpdateMoveButtons(to);
  fList->Changed(ccrMoved, to, from);
}

void TColumnEditorForm::btnMoveUpClick() { MoveSelected(-1); }
void TColumnEditorForm::btnMoveDownClick() { MoveSelected(+1); }

void TColumnEditorForm::ShowSelected(bool visible) {
  if (!SelectedOrSay()) return;
  const int index = Selected();
  {
    // Unblocked, the new check state would reach SetVisible through cbColumnsClickCheck, and the
    // call below would report the same edit twice.
    const QSignalBlocker quiet(cbColumns);
    cbColumns->item(index)->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
  }
  SetVisible(index, visible);
}

void TColumnEditorForm::btnShowClick() { ShowSelected(true); }
void TColumnEditorForm::btnHideClick() { ShowSelected(false); }

// The text "120" is stored as 120 and reported. An empty edit fails the conversion and "0" fails
// the range test; either shows a message, leaves the stored width alone and returns the focus to
// the edit.
void TColumnEditorForm::ValidateColumnWidth() {
  const int index = Selected();
  if (index < 0 || fValidating) return;
  // The message box takes the focus away from the edit; that is no second exit.
  fValidating = true;
  bool isNumber = false;
  const int width = editColumnWidth->text().trimmed().toInt(&isNumber);
  if (!isNumber)
    Say("Invalid column width specified");
  else if (width <= 0)
    Say("Column width must be greater than 0");
  fValidating = false;
  if (!isNumber || width <= 0) {
    editColumnWidth->setFocus();
    return;
  }
  fList->Items(index)->Width = width;
  fList->Changed(ccrWidth, width, index);
}

// The event is passed on in either case, so the edit still handles its own loss of focus.
bool TColumnEditorForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editColumnWidth && event->type() == QEvent::FocusOut) ValidateColumnWidth();
  return TBaseForm::eventFilter(watched, event);
}

// Restores the list before announcing ccrCancelled, so a handler already sees the old columns. The
// backup must still exist here; it is freed later, in done.
void TColumnEditorForm::btnCancelClick() {
  if (fList && fBackup) {
    if (!fList->IsEqual(*fBackup)) fList->Assign(*fBackup, true);
    fList->Changed(ccrCancelled, 0, 0);
  }
  // The call is qualified because the virtual reject leads back to this method and would recurse
  // without end.
  QDialog::reject();
}

void TColumnEditorForm::reject() { btnCancelClick(); }

// Both accept and reject end here. Once the backup is gone, a later Cancel finds nothing to
// restore and leaves the list alone.
void TColumnEditorForm::done(int result) {
  fBackup.reset();
  TBaseForm::done(result);
}

void InitColumnListProps(TColumnListProps& list, const IReportFieldView& view, const TReportFieldSet& fields) {
  for (int i = 0; i < view.FieldCount(); ++i) {
    const TReportField field = view.Field(i);
    // The range is tested first because bitset::test throws for an index outside the set.
    if (field.Index < 0 || static_cast<size_t>(field.Index) >= fields.size() || !fields.test(field.Index)) continue;
    // A shown width of 80 adds a visible column of 80. With -1 and a default of 60, the column is
    // added hidden with 60. A width of 0 still counts as shown.
    const int shown = view.ShownWidth(field.Index);
    list.Add(field.Caption, shown >= 0 ? shown : field.DefaultWidth, shown >= 0, field.Index);
  }
}

bool ChooseColumns(QWidget* owner, const TLiveRef<TColumnListProps>& columns, TColumnListProps& edited) {
  const TColumnListProps* before = columns.Get();
  if (!before) return false;
  edited.Assign(*before, false);
  // The view shows each edit at once, and Cancel puts the dialog's copy
  // back, which the view then follows too. The view's list is written only
  // while it still holds what was last put into it: a view made anew (or
  // changed otherwise) while the dialog is open is left as it is.
  TColumnListProps shown;
  shown.Assign(*before, false);
  // Once this turns false it stays false for the rest of the dialog, even if the lists happen to
  // match again later.
  bool following = true;
  edited.OnChange = [&columns, &edited, &shown, &following](const TColumnChange&) {
    TColumnListProps* live = following ? columns.Get() : nullptr;
    if (!live || !live->IsEqual(shown)) {
      following = false;
      return;
    }
    if (live->IsEqual(edited)) return;
    // Records what the live list is about to hold, so that the check at the next edit recognises
    // it as the dialog's own work.
    shown.Assign(edited, false);
    live->Assign(edited, true);
  };
  TColumnEditorForm editor(owner);
  editor.SetColumnListProps(&edited);
  const bool accepted = RunModal(&editor) == QDialog::Accepted;
  // The handler refers to locals of this function, while the caller's list lives on, so it must
  // not stay attached.
  edited.OnChange = nullptr;
  if (!accepted) return false;
  TColumnListProps* after = columns.Get();
  if (!after) return false;
  // Runs even when following has stopped, so accepted columns also reach a list made anew in the
  // meantime.
  after->Assign(edited, true);
  return true;
}
