// The OK and Cancel buttons most small dialogs end with.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// A row with "OK" (the default button, accepting) and "Cancel" (rejecting)
// at its right end, named btnOk and btnCancel; the caller places the row.
QHBoxLayout* NewOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
