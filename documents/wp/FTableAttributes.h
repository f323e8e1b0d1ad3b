// The table attributes dialog of the text control: border width, cell
// padding, the table's width in percent of the text column (0: as wide as
// its content needs) and the cells' shading, for the table at the caret.
#pragma once

#include "ui/forms/FBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TTXTextControl;

struct TTableLook {
  int BorderWidth = 0;   // twips
  int Padding = 30;      // twips
  int WidthPercent = 100;
  int Shading = -1;      // 0x00BBGGRR, -1 none
  bool operator==(const TTableLook&) const = default;
};

class TTableAttributesForm : public TBaseForm {
  Q_OBJECT
 public:
  TTableAttributesForm(TTXTextControl& control, QWidget* owner = nullptr);

  QLineEdit* edtBorder = nullptr;
  QLineEdit* edtPadding = nullptr;
  QSpinBox* spnWidth = nullptr;
  QComboBox* cboShading = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 private:
  TTXTextControl& control_;
  TTableLook look_;
};
