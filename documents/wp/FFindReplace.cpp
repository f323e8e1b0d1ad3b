/*
 * Builds one form that serves as either a find or a replace dialog and runs its searches on a text
 * control. The replace field and its two buttons are created only for replacing, so shared code
 * tests them for null. The find text drives which buttons are enabled, and each search or
 * replace-all writes its outcome to the result label. The form keeps a reference to the control,
 * which must outlive it.
 */
#include "documents/wp/FFindReplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "documents/wp/TXTextControl.h"

TFindReplaceForm::TFindReplaceForm(TTXTextControl& control, bool replace, QWidget* owner)
    : TBaseForm(owner), control_(control) {
  setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
  auto* layout = new QHBoxLayout(this);
  auto* fields = new QGridLayout;
  edtFind = new QLineEdit(this);
  auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
  findLabel->setBuddy(edtFind);
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(edtFind, 0, 1);
  if (replace) {
    edtReplace = new QLineEdit(this);
    auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    replaceLabel->setBuddy(edtReplace);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(edtReplace, 1, 1);
  }
  chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  chkWholeWord = new QCheckBox(QStringLiteral("Find &whole words only"), this);
  chkBackwards = new QCheckBox(QStringLiteral("Search &up"), this);
  fields->addWidget(chkMatchCase, 2, 0, 1, 2);
  fields->addWidget(chkWholeWord, 3, 0, 1, 2);
  // Left out of the grid when replacing, the box still exists as a child of the form, so it must
  // be hidden explicitly or it would show at the form's corner. Creating it in both modes lets
  // FindNext use it without a null test.
  if (!replace) fields->addWidget(chkBackwards, 4, 0, 1, 2);
  chkBackwards->setVisible(!replace);
  lblResult = new QLabel(this);
  fields->addWidget(lblResult, 5, 0, 1, 2);
  layout->addLayout(fields, 1);

  auto* buttons = new QVBoxLayout;
  btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  btnFindNext->setDefault(true);
  buttons->addWidget(btnFindNext);
  if (replace) {
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnReplaceAll);
    connect(btnReplace, &QPushButton::clicked, this, &TFindReplaceForm::ReplaceOne);
    connect(btnReplaceAll, &QPushButton::clicked, this, &TFindReplaceForm::ReplaceEvery);
  }
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(btnClose);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(btnFindNext, &QPushButton::clicked, this, &TFindReplaceForm::FindNext);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtFind, &QLineEdit::textChanged, this, &TFindReplaceForm::UpdateButtons);
  // No textChanged signal has come yet, so this call disables the buttons while the find field is
  // empty.
  UpdateButtons();
}

// Setting a different text also updates the buttons through textChanged. Selecting it lets the
// user type over it at once.
void TFindReplaceForm::SetFindText(const QString& text) {
  edtFind->setText(text);
  edtFind->selectAll();
}

void TFindReplaceForm::UpdateButtons() {
  bool any = !edtFind->text().isEmpty();
  btnFindNext->setEnabled(any);
  // Replacing needs an edit mode of 0 as well as a text to find; finding needs only the text.
  if (btnReplace) btnReplace->setEnabled(any && control_.EditMode() == 0);
  if (btnReplaceAll) btnReplaceAll->setEnabled(any && control_.EditMode() == 0);
}

void TFindReplaceForm::FindNext() {
  // The visibility test makes searches from the replace form run forwards.
  bool found = control_.FindText(edtFind->text(), chkMatchCase->isChecked(), chkWholeWord->isChecked(),
                                 chkBackwards->isVisible() && chkBackwards->isChecked());
  lblResult->setText(found ? QString() : QStringLiteral("The search text was not found."));
}

// The result of the replacement is not looked at: the search moves on either way, and the label
// then tells whether another match was found.
void TFindReplaceForm::ReplaceOne() {
  control_.ReplaceSelection(edtFind->text(), edtReplace->text(), chkMatchCase->isChecked());
  FindNext();
}

// Takes no direction, unlike FindNext, and reports the count even when it is 0.
void TFindReplaceForm::ReplaceEvery() {
  int count = control_.ReplaceAll(edtFind->text(), edtReplace->text(), chkMatchCase->isChecked(),
                                  chkWholeWord->isChecked());
  lblResult->setText(QStringLiteral("%1 replaced.").arg(count));
}
