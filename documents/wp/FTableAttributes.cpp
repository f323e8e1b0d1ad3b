/*
 * Reads the table's look from the control once, shows it in the fields, and on OK builds a new
 * look from them. The control is called only if the two looks differ; Cancel leaves the table
 * alone.
 */
#include "documents/wp/FTableAttributes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"

namespace {
struct TShade {
  const char* name;
  int color;
};
// Red is the lowest byte: yellow 0xC0FFFF has blue C0 and green and red FF.
const TShade kShades[] = {{"None", -1},         {"Light grey", 0xE0E0E0}, {"Grey", 0xC0C0C0},
                          {"Yellow", 0xC0FFFF}, {"Green", 0xC0FFC0},      {"Blue", 0xFFE0C0}};
}  // namespace

TTableAttributesForm::TTableAttributesForm(TTXTextControl& control, QWidget* owner)
    : TBaseForm(owner), control_(control) {
  setWindowTitle(QStringLiteral("Table Attributes"));
  control.TableLook(look_);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtBorder = new QLineEdit(QString::fromStdString(Twips2DlgString(look_.BorderWidth)), this);
  edtPadding = new QLineEdit(QString::fromStdString(Twips2DlgString(look_.Padding)), this);
  spnWidth = new QSpinBox(this);
  // The range comes before the value, because a spin box starts with a maximum of 99 and would cut
  // 100 down. The minimum, 0, is shown as "Automatic".
  spnWidth->setRange(0, 100);
  spnWidth->setSuffix(QStringLiteral(" %"));
  spnWidth->setSpecialValueText(QStringLiteral("Automatic"));
  spnWidth->setValue(look_.WidthPercent);
  cboShading = new QComboBox(this);
  for (const TShade& shade : kShades) {
    // The colour travels as the item's data, so done needs no lookup by name.
    cboShading->addItem(QString::fromLatin1(shade.name), shade.color);
    if (shade.color == look_.Shading) cboShading->setCurrentIndex(cboShading->count() - 1);
  }
  form->addRow(QStringLiteral("&Border width (cm):"), edtBorder);
  form->addRow(QStringLiteral("Cell &padding (cm):"), edtPadding);
  form->addRow(QStringLiteral("&Width:"), spnWidth);
  form->addRow(QStringLiteral("&Shading:"), cboShading);
  layout->addLayout(form);
  layout->addWidget(NewOkCancelButtons(this, btnOK, btnCancel));
}

void TTableAttributesForm::done(int result) {
  if (result == QDialog::Accepted) {
    TTableLook look;
    // Negative lengths become 0, as does text that is no number; "0.05" gives 28 twips.
    look.BorderWidth = qMax(0, DlgString2Twips(edtBorder->text().trimmed().toStdString()));
    look.Padding = qMax(0, DlgString2Twips(edtPadding->text().trimmed().toStdString()));
    look.WidthPercent = spnWidth->value();
    look.Shading = cboShading->currentData().toInt();
    if (!(look == look_)) control_.SetTableLook(look);
  }
  TBaseForm::done(result);
}
