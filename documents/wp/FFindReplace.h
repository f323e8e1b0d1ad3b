// The find and replace dialog of the text control. It stays open while
// the user finds, replaces or replaces all; the control does the work and
// reports the end of the text through its error event.
#pragma once

#include "ui/forms/FBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTXTextControl;

class TFindReplaceForm : public TBaseForm {
  Q_OBJECT
 public:
  TFindReplaceForm(TTXTextControl& control, bool replace, QWidget* owner = nullptr);

  void SetFindText(const QString& text);

  QLineEdit* edtFind = nullptr;
  QLineEdit* edtReplace = nullptr;  // null when only finding
  QCheckBox* chkMatchCase = nullptr;
  QCheckBox* chkWholeWord = nullptr;
  QCheckBox* chkBackwards = nullptr;
  QPushButton* btnFindNext = nullptr;
  QPushButton* btnReplace = nullptr;     // null when only finding
  QPushButton* btnReplaceAll = nullptr;  // null when only finding
  QPushButton* btnClose = nullptr;
  QLabel* lblResult = nullptr;

 private:
  void FindNext();
  void ReplaceOne();
  void ReplaceEvery();
  void UpdateButtons();

  TTXTextControl& control_;
};
