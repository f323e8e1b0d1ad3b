// The tabs dialog of the text control: the tab stops of the selected
// paragraphs, set and cleared one by one or all at once, in the
// measurement texts of the document dialogs.
#pragma once

#include <QList>

#include "ui/forms/FBase.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class TTXTextControl;

class TTabsForm : public TBaseForm {
  Q_OBJECT
 public:
  TTabsForm(TTXTextControl& control, QWidget* owner = nullptr);

  QLineEdit* edtPosition = nullptr;
  QListWidget* lstStops = nullptr;
  QPushButton* btnSet = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnClearAll = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  const QList<int>& Stops() const { return stops_; }
  void done(int result) override;

 private:
  void ShowStops();

  TTXTextControl& control_;
  QList<int> stops_;  // twips, in order
};
