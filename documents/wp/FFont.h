// The font dialog of the text control: family, size, bold, italic and
// underline of the selection. OK applies what the user changed.
#pragma once

#include "ui/forms/FBase.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QPushButton;
class TTXTextControl;

class TFontForm : public TBaseForm {
  Q_OBJECT
 public:
  TFontForm(TTXTextControl& control, QWidget* owner = nullptr);

  QFontComboBox* cboFont = nullptr;
  QComboBox* cboSize = nullptr;
  QCheckBox* chkBold = nullptr;
  QCheckBox* chkItalic = nullptr;
  QCheckBox* chkUnderline = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 private:
  TTXTextControl& control_;
  bool fontChanged_ = false;
  bool sizeChanged_ = false;
  bool boldChanged_ = false, italicChanged_ = false, underlineChanged_ = false;
};
