/*
 * Fills a character dialog from the text control's selection and writes changes back when it is
 * accepted. The constructor loads the values first and connects the change signals last, so the
 * loading itself sets no flag. From then on each signal marks its attribute as changed, and done()
 * sends the marked ones to the control. An attribute that is mixed over the selection and left
 * alone therefore stays mixed.
 */
#include "documents/wp/FFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/TXTextControl.h"

TFontForm::TFontForm(TTXTextControl& control, QWidget* owner) : TBaseForm(owner), control_(control) {
  setWindowTitle(QStringLiteral("Character"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cboFont = new QFontComboBox(this);
  cboSize = new QComboBox(this);
  cboSize->setEditable(true);
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}) cboSize->addItem(QString::number(size));
  chkBold = new QCheckBox(QStringLiteral("&Bold"), this);
  chkItalic = new QCheckBox(QStringLiteral("&Italic"), this);
  chkUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
  form->addRow(QStringLiteral("&Font:"), cboFont);
  form->addRow(QStringLiteral("&Size:"), cboSize);
  layout->addLayout(form);
  layout->addWidget(chkBold);
  layout->addWidget(chkItalic);
  layout->addWidget(chkUnderline);
  layout->addWidget(NewOkCancelButtons(this, btnOK, btnCancel));

  // The selection's values; a mixed family or size shows empty.
  QString family = control.FontName();
  if (family.isEmpty())
    cboFont->setEditText(QString());
  else
    cboFont->setCurrentFont(QFont(family));
  int size = control.FontSize();
  cboSize->setEditText(size > 0 ? QString::number(size) : QString());
  // Any state other than 1 shows as unchecked; the flags below keep that display from being
  // written back as "off".
  chkBold->setChecked(control.FontBold() == 1);
  chkItalic->setChecked(control.FontItalic() == 1);
  chkUnderline->setChecked(control.FontUnderline() == 1);

  connect(cboFont, &QFontComboBox::currentFontChanged, this, [this] { fontChanged_ = true; });
  connect(cboSize, &QComboBox::editTextChanged, this, [this] { sizeChanged_ = true; });
  // The flag is not cleared again: a box toggled twice still counts as changed, and its final
  // state is written.
  connect(chkBold, &QCheckBox::toggled, this, [this] { boldChanged_ = true; });
  connect(chkItalic, &QCheckBox::toggled, this, [this] { italicChanged_ = true; });
  connect(chkUnderline, &QCheckBox::toggled, this, [this] { underlineChanged_ = true; });
}

void TFontForm::done(int result) {
  if (result == QDialog::Accepted) {
    if (fontChanged_) control_.SetFontName(cboFont->currentFont().family());
    bool ok = false;
    int points = cboSize->currentText().trimmed().toInt(&ok);
    // Text that is no whole number, such as "abc" or an empty box, leaves the size alone.
    if (sizeChanged_ && ok) control_.SetFontSize(points);
    if (boldChanged_) control_.SetFontBold(chkBold->isChecked() ? 1 : 0);
    if (italicChanged_) control_.SetFontItalic(chkItalic->isChecked() ? 1 : 0);
    if (underlineChanged_) control_.SetFontUnderline(chkUnderline->isChecked() ? 1 : 0);
  }
  TBaseForm::done(result);
}
