// The paragraph dialog of the text control: alignment, indents and the
// space before and after the selected paragraphs, lengths in the
// measurement texts of the document dialogs. Fields left as they were
// (empty where the paragraphs differ) change nothing.
#pragma once

#include "ui/forms/FBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TTXTextControl;

class TParagraphForm : public TBaseForm {
  Q_OBJECT
 public:
  TParagraphForm(TTXTextControl& control, QWidget* owner = nullptr);

  QComboBox* cboAlignment = nullptr;
  QLineEdit* edtIndentL = nullptr;
  QLineEdit* edtIndentR = nullptr;
  QLineEdit* edtIndentFL = nullptr;
  QLineEdit* edtSpaceBefore = nullptr;
  QLineEdit* edtSpaceAfter = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 private:
  TTXTextControl& control_;
  QString shown_[5];  // the texts as shown, to tell what the user changed
};
