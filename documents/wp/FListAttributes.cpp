/*
 * Shows the list settings of the text control's selection and applies them on OK. The constructor
 * reads the kind, number format and level; the kind decides which attribute supplies the level and
 * whether the format can be chosen. done() writes the attributes of the chosen kind and then sets
 * the list type, even if the user changed nothing.
 */
#include "documents/wp/FListAttributes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/TXTextControl.h"

namespace {
// Added to the index in cboFormat to get the control's format value: index 0 is 3 and index 4 is
// 7, so the entries must keep this order.
constexpr int kFirstNumberFormat = 3;  // "1."; then "a.", "A.", "i.", "I."
constexpr int kMaxListLevel = 9;
}  // namespace

TListAttributesForm::TListAttributesForm(TTXTextControl& control, QWidget* owner)
    : TBaseForm(owner), control_(control) {
  setWindowTitle(QStringLiteral("Bullets and Numbering"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cboKind = new QComboBox(this);
  cboKind->addItems({QStringLiteral("Bullets"), QStringLiteral("Numbers")});
  cboFormat = new QComboBox(this);
  cboFormat->addItems({QStringLiteral("1."), QStringLiteral("a."), QStringLiteral("A."), QStringLiteral("i."),
                       QStringLiteral("I.")});
  spnLevel = new QSpinBox(this);
  spnLevel->setRange(1, kMaxListLevel);
  form->addRow(QStringLiteral("&Kind:"), cboKind);
  form->addRow(QStringLiteral("Number &format:"), cboFormat);
  form->addRow(QStringLiteral("&Level:"), spnLevel);
  layout->addLayout(form);
  layout->addWidget(NewOkCancelButtons(this, btnOK, btnCancel));

  bool numbered = control.ListType() == kWpListNumbered;
  cboKind->setCurrentIndex(numbered ? 1 : 0);
  // A format of 5 selects index 2, "A."; a value outside 3 to 7 goes to the nearest end of the
  // list.
  cboFormat->setCurrentIndex(qBound(0, control.NumberingAttribute(1) - kFirstNumberFormat, 4));
  int level = numbered ? control.NumberingAttribute(3) : control.BulletAttribute(2);
  spnLevel->setValue(qBound(1, level, kMaxListLevel));
  // Set by hand because the signal is connected only after the kind was selected.
  cboFormat->setEnabled(numbered);
  connect(cboKind, &QComboBox::currentIndexChanged, this, [this](int kind) { cboFormat->setEnabled(kind == 1); });
}

void TListAttributesForm::done(int result) {
  if (result == QDialog::Accepted) {
    if (cboKind->currentIndex() == 1) {
      control_.SetNumberingAttribute(1, kFirstNumberFormat + cboFormat->currentIndex());
      control_.SetNumberingAttribute(3, spnLevel->value());
      control_.SetListType(kWpListNumbered);
    } else {
      // For bullets the format box is ignored and only the level is written.
      control_.SetBulletAttribute(2, spnLevel->value());
      control_.SetListType(kWpListBullet);
    }
  }
  TBaseForm::done(result);
}
