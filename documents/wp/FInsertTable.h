// The insert-table dialog: rows and columns chosen from lists or typed. On
// OK both texts must be whole numbers; a text that is not shows the
// invalid-integer message and the dialog closes without a table. A typed
// number is passed on as it stands (the lists' ends are no limits).
#pragma once

#include <string>

#include "ui/forms/FBase.h"

class QComboBox;
class QPushButton;

struct TTableValues {
  int Rows = 2;
  int Columns = 2;
};

class TInsertTabForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TInsertTabForm(QWidget* owner = nullptr);

  // Whether OK was pressed with two whole numbers: the caller then inserts
  // a table of Values() at the caret.
  bool InsertWanted() const { return fInsertWanted; }
  const TTableValues& Values() const { return fValues; }

  QComboBox* cboCol = nullptr;
  QComboBox* cboRow = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void done(int result) override;

 private:
  TTableValues fValues;
  bool fInsertWanted = false;
};

// The message the program shows for a text that is not a whole number.
std::string InvalidIntegerMessage(const QString& text);
