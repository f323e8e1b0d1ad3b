// The bullets and numbering dialog of the text control: the list kind,
// the number format and the level of the selected paragraphs. OK makes
// them a list of that kind.
#pragma once

#include "ui/forms/FBase.h"

class QComboBox;
class QPushButton;
class QSpinBox;
class TTXTextControl;

class TListAttributesForm : public TBaseForm {
  Q_OBJECT
 public:
  TListAttributesForm(TTXTextControl& control, QWidget* owner = nullptr);

  QComboBox* cboKind = nullptr;    // bullets, numbers
  QComboBox* cboFormat = nullptr;  // 1., a., A., i., I.
  QSpinBox* spnLevel = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 private:
  TTXTextControl& control_;
};
