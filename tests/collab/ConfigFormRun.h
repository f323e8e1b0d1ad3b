// Running the options dialog modally in a test: the answer fills it,
// presses OK and answers the error box, if any; the dialog is then
// cancelled when it is still open.
#pragma once

#include <QMessageBox>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "collab/FConfig.h"
#include "ui/forms/FBase.h"

struct TConfigOkOutcome {
  bool Accepted = false;
  std::vector<std::string> Messages;
  std::string Focused;  // "field/page" after a refusal
};

inline TConfigOkOutcome PressConfigOk(TConfigForm& form, const std::function<void(TConfigForm&)>& fill) {
  TConfigOkOutcome outcome;
  AnswerNextModal([&](QDialog& dialog) {
    fill(form);
    AnswerNextModal([&](QDialog& box) {
      outcome.Messages.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    dialog.accept();
    if (!dialog.isVisible()) ClearModalAnswers();  // no error box came
    if (QWidget* focused = dialog.focusWidget()) outcome.Focused = focused->objectName().toStdString();
    outcome.Focused += "/" + form.pcConfig->currentWidget()->objectName().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  outcome.Accepted = RunModal(&form) == QDialog::Accepted;
  return outcome;
}
