// TDecryptURLPasswordForm: "Password Required", the modal question for the
// password of an encrypted page or resource. The caller sets the file (a URL
// or a resource's name), runs it and reads the password after OK. It keeps
// nothing itself; the text never goes to the trace.
//
// GUI thread only.
#pragma once

#include <string>

#include "ui/forms/FBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TEllipsisLabel;

class TDecryptURLPasswordForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TDecryptURLPasswordForm(QWidget* owner = nullptr);
  ~TDecryptURLPasswordForm() override;

  // Shown as it is ("&" included), shortened in the middle when too wide.
  void SetFile(const std::string& file);
  std::string Password() const;

  // The controls, named as the dialog names them.
  QLabel* lblFile = nullptr;
  TEllipsisLabel* lblFileName = nullptr;
  QLabel* lblPrompt = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* editPassword = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Runs the dialog for `file` under `owner`; true with the typed password on OK.
bool AskDecryptPassword(QWidget* owner, const std::string& file, std::string& password);
