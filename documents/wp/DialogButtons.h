// The OK and Cancel buttons of the document dialogs, named "btnOK" and
// "btnCancel", accepting and rejecting the dialog.
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

QDialogButtonBox* NewOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
