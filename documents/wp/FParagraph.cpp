/*
 * Shows alignment, indents and spacing of the text control's paragraphs and writes back what
 * differs on OK. The constructor keeps the text it puts into each length field in shown_, and
 * done() compares the fields with it to find the edited ones. The five lengths are handled by
 * position, so the value, edit and setter arrays must keep the same order.
 */
#include "documents/wp/FParagraph.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"

namespace {
// -1 stands for a mixed value and gives an empty field, which done() skips.
QString Shown(int twips) { return twips == -1 ? QString() : QString::fromStdString(Twips2DlgString(twips)); }
}  // namespace

TParagraphForm::TParagraphForm(TTXTextControl& control, QWidget* owner) : TBaseForm(owner), control_(control) {
  setWindowTitle(QStringLiteral("Paragraph"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cboAlignment = new QComboBox(this);
  cboAlignment->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Centre"),
                          QStringLiteral("Justified")});
  cboAlignment->setCurrentIndex(control.Alignment());  // -1 (mixed) shows none
  edtIndentL = new QLineEdit(this);
  edtIndentR = new QLineEdit(this);
  edtIndentFL = new QLineEdit(this);
  edtSpaceBefore = new QLineEdit(this);
  edtSpaceAfter = new QLineEdit(this);
  form->addRow(QStringLiteral("&Alignment:"), cboAlignment);
  form->addRow(QStringLiteral("&Left indent (cm):"), edtIndentL);
  form->addRow(QStringLiteral("&Right indent (cm):"), edtIndentR);
  form->addRow(QStringLiteral("&First line (cm):"), edtIndentFL);
  form->addRow(QStringLiteral("Space &before (cm):"), edtSpaceBefore);
  form->addRow(QStringLiteral("Space a&fter (cm):"), edtSpaceAfter);
  layout->addLayout(form);
  layout->addWidget(NewOkCancelButtons(this, btnOK, btnCancel));

  const int values[5] = {control.IndentL(), control.IndentR(), control.IndentFL(), control.SpaceBefore(),
                         control.SpaceAfter()};
  QLineEdit* edits[5] = {edtIndentL, edtIndentR, edtIndentFL, edtSpaceBefore, edtSpaceAfter};
  for (int i = 0; i < 5; ++i) {
    shown_[i] = Shown(values[i]);
    edits[i]->setText(shown_[i]);
  }
}

void TParagraphForm::done(int result) {
  if (result == QDialog::Accepted) {
    // An index of -1 means no alignment was picked, so a mixed selection keeps its alignments; an
    // unchanged one is not written again.
    if (cboAlignment->currentIndex() >= 0 && cboAlignment->currentIndex() != control_.Alignment())
      control_.SetAlignment(cboAlignment->currentIndex());
    QLineEdit* edits[5] = {edtIndentL, edtIndentR, edtIndentFL, edtSpaceBefore, edtSpaceAfter};
    // Entry i sets the length shown in edits[i] and remembered in shown_[i]; for example, entry 2
    // is the first line indent in all three.
    void (TTXTextControl::*setters[5])(int) = {&TTXTextControl::SetIndentL, &TTXTextControl::SetIndentR,
                                               &TTXTextControl::SetIndentFL, &TTXTextControl::SetSpaceBefore,
                                               &TTXTextControl::SetSpaceAfter};
    for (int i = 0; i < 5; ++i) {
      QString text = edits[i]->text().trimmed();
      // Skipping an unchanged text keeps the exact twips, which the shown centimetres may have
      // rounded. Clearing a field also leaves its value as it was; to remove an indent the user
      // types 0.
      if (text == shown_[i] || text.isEmpty()) continue;
      (control_.*setters[i])(DlgString2Twips(text.toStdString()));
    }
  }
  // The base call comes last and also runs on Cancel, where nothing has been written to the
  // control.
  TBaseForm::done(result);
}
