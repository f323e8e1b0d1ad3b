// Real input for the word-processing dialogs and windows: typing over a
// field's text, clicking, and running a modal form whose answer gives the
// input, presses a button and records the message box that may follow.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "ui/forms/FBase.h"

// Selects the field's text and types the new one over it, as a user does.
inline void TypeOver(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Delete);
  else
    QTest::keyClicks(field, text);
}

// A click on the widget; a check box or radio button is clicked on its
// indicator, as its caption may end well before the widget's middle.
inline void Click(QWidget* widget) {
  QPoint at = widget->rect().center();
  if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
    const int indicator = widget->style()->pixelMetric(
        qobject_cast<QRadioButton*>(widget) ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr,
        widget);
    at.setX(indicator / 2 + 1);
  }
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

struct TModalRun {
  int Result = -2;
  bool ClosedByButton = false;        // the button's click closed the form
  std::vector<std::string> Messages;  // the texts of the boxes shown on the way
  std::string Focused;                // the focused field when a box kept the form open
};

// Runs the form modally: `input` works on the shown form, then `button` is
// clicked; a message box that comes is answered OK and recorded. A form
// still open after that is recorded and cancelled.
inline TModalRun RunWithInput(QDialog& form, const std::function<void()>& input, QAbstractButton* button) {
  TModalRun run;
  AnswerNextModal([&](QDialog& dialog) {
    input();
    AnswerNextModal([&](QDialog& box) {
      run.Messages.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    Click(button);
    if (run.Messages.empty()) ClearModalAnswers();  // no box came
    run.ClosedByButton = !dialog.isVisible();
    if (!run.ClosedByButton && dialog.focusWidget())
      run.Focused = dialog.focusWidget()->objectName().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  run.Result = RunModal(&form);
  return run;
}
