// The styles dialog of the text control: the document's named paragraph
// styles; a new one from the selection, the chosen one modified to the
// selection's look, deleted, or given to the selected paragraphs. Each
// button acts at once; Close ends the dialog.
#pragma once

#include "ui/forms/FBase.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class TTXTextControl;

class TStylesForm : public TBaseForm {
  Q_OBJECT
 public:
  TStylesForm(TTXTextControl& control, QWidget* owner = nullptr);

  QListWidget* lstStyles = nullptr;
  QLineEdit* edtName = nullptr;
  QPushButton* btnNew = nullptr;
  QPushButton* btnModify = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnClose = nullptr;

 private:
  void ShowStyles(const QString& current);
  QString Chosen() const;

  TTXTextControl& control_;
};
