/*
 * Builds a dialog's OK and Cancel buttons and wires them to accept and reject. The dialog owns the
 * box and its buttons, so callers must not delete them, but they still have to place the returned
 * box in a layout.
 */
#include "documents/wp/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* NewOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QDialogButtonBox(dialog);
  ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("btnOK");
  cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("btnCancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}
