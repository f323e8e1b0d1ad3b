/*
 * Lists the control's styles and passes each button's command straight to the control, keeping no
 * copy of the styles. The list is read again after a style is made or deleted; modifying and
 * applying leave it as it is. Since commands take effect at once, closing has nothing to save or
 * undo.
 */
#include "documents/wp/FStyles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "documents/wp/TXTextControl.h"

TStylesForm::TStylesForm(TTXTextControl& control, QWidget* owner) : TBaseForm(owner), control_(control) {
  setWindowTitle(QStringLiteral("Styles"));
  auto* layout = new QGridLayout(this);
  lstStyles = new QListWidget(this);
  edtName = new QLineEdit(this);
  auto* nameLabel = new QLabel(QStringLiteral("&Name of a new style:"), this);
  nameLabel->setBuddy(edtName);
  btnNew = new QPushButton(QStringLiteral("&New"), this);
  btnModify = new QPushButton(QStringLiteral("&Modify"), this);
  btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  layout->addWidget(lstStyles, 0, 0, 5, 1);
  layout->addWidget(nameLabel, 5, 0);
  layout->addWidget(edtName, 6, 0);
  layout->addWidget(btnApply, 0, 1);
  layout->addWidget(btnModify, 1, 1);
  layout->addWidget(btnDelete, 2, 1);
  layout->addWidget(btnNew, 6, 1);
  layout->addWidget(btnClose, 7, 1);
  ShowStyles(control.StyleOfSelection());

  connect(btnNew, &QPushButton::clicked, this, [this] {
    // When the control refuses the name, the text stays in the field for the user to correct.
    QString name = edtName->text().trimmed();
    if (control_.StyleNew(name)) {
      edtName->clear();
      ShowStyles(name);
    }
  });
  connect(btnModify, &QPushButton::clicked, this, [this] { control_.StyleModify(Chosen()); });
  connect(btnDelete, &QPushButton::clicked, this, [this] {
    control_.StyleDelete(Chosen());
    ShowStyles(QString());
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { control_.StyleApply(Chosen()); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Empty when no row is current, and the commands then pass that empty name to the control.
QString TStylesForm::Chosen() const {
  return lstStyles->currentItem() ? lstStyles->currentItem()->text() : QString();
}

// The row is chosen as its name is added: if the second of three names matches, the count is 2 and
// row 1 becomes current. Without a match no row is chosen.
void TStylesForm::ShowStyles(const QString& current) {
  lstStyles->clear();
  for (const QString& name : control_.StyleNames()) {
    lstStyles->addItem(name);
    if (name == current) lstStyles->setCurrentRow(lstStyles->count() - 1);
  }
  bool any = lstStyles->count() > 0;
  btnModify->setEnabled(any);
  btnDelete->setEnabled(any);
  btnApply->setEnabled(any);
}
