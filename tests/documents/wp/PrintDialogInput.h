// Filling in Qt's print dialog as a user does: its options opened, the
// copies and the page range typed, then its Print button clicked.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "WpInput.h"

struct TPrintDialogInput {
  int Copies = 1;
  int From = 0, To = 0;  // 0: every page
  bool Print = true;     // false: Cancel
};

inline void TypeIntoSpin(QSpinBox* spin, int value) {
  TypeOver(spin, QString::number(value));
  QTest::keyClick(spin, Qt::Key_Tab);
}

inline QAbstractButton* DialogButton(QDialog& dialog, QDialogButtonBox::ButtonRole role) {
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == role) return button;
  return nullptr;
}

// Fills the shown print dialog and closes it with a click; returns the
// result for the answerer in case no button was found.
inline int AnswerPrintDialog(QDialog& dialog, const TPrintDialogInput& input) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text().contains("Options")) QTest::mouseClick(button, Qt::LeftButton);
  if (QSpinBox* copies = dialog.findChild<QSpinBox*>("copies")) TypeIntoSpin(copies, input.Copies);
  if (input.From > 0) {
    QTest::mouseClick(dialog.findChild<QRadioButton*>("printRange"), Qt::LeftButton);
    TypeIntoSpin(dialog.findChild<QSpinBox*>("to"), input.To);
    TypeIntoSpin(dialog.findChild<QSpinBox*>("from"), input.From);
  }
  QAbstractButton* button =
      DialogButton(dialog, input.Print ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
  if (button) QTest::mouseClick(button, Qt::LeftButton);
  return input.Print ? QDialog::Accepted : QDialog::Rejected;
}
