/*
 * Asks for the size of a table and reports whether one should be inserted. When the dialog closes,
 * done() clears the earlier answer, reads rows and then columns, and stores them only if both
 * parse. The caller inserts the table itself, so it has to look at InsertWanted() before it uses
 * Values().
 */
#include "documents/wp/FInsertTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "documents/wp/DialogButtons.h"

namespace {

QComboBox* NumberList(QWidget* parent, const char* name, int last) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(true);
  list->setInsertPolicy(QComboBox::NoInsert);
  for (int n = 1; n <= last; ++n) list->addItem(QString::number(n));
  // Index 1 needs at least two entries, so last must be 2 or more.
  list->setCurrentIndex(1);  // "2"
  return list;
}

bool ReadInteger(const QComboBox* list, int& value) {
  bool ok = false;
  // Outer spaces are dropped, so " 3 " gives 3. An empty text, "2.5" or a number too large for an
  // int fails and is quoted in the message as typed.
  value = list->currentText().trimmed().toInt(&ok);
  if (!ok) MessageDlg(InvalidIntegerMessage(list->currentText()), TMsgDlgType::Error, QMessageBox::Ok);
  return ok;
}

}  // namespace

std::string InvalidIntegerMessage(const QString& text) {
  return fmt::format("'{}' is not a valid integer value", text.toStdString());
}

TInsertTabForm::TInsertTabForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("InsertTabForm");
  setWindowTitle(QStringLiteral("Insert table"));
  cboCol = NumberList(this, "cboCol", 12);
  cboRow = NumberList(this, "cboRow", 100);
  auto* colLabel = new QLabel(QStringLiteral("Columns"), this);
  colLabel->setBuddy(cboCol);
  auto* rowLabel = new QLabel(QStringLiteral("Rows"), this);
  rowLabel->setBuddy(cboRow);

  QDialogButtonBox* buttons = NewOkCancelButtons(this, btnOK, btnCancel);

  auto* grid = new QGridLayout;
  grid->addWidget(colLabel, 0, 0);
  grid->addWidget(cboCol, 0, 1);
  grid->addWidget(rowLabel, 1, 0);
  grid->addWidget(cboRow, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

void TInsertTabForm::done(int result) {
  // Cleared before anything else, so that a cancel or a bad text cannot leave the answer of an
  // earlier run.
  fInsertWanted = false;
  if (result == QDialog::Accepted) {
    TTableValues values;
    // The first text that is no number stops the command; the dialog
    // closes all the same.
    if (ReadInteger(cboRow, values.Rows) && ReadInteger(cboCol, values.Columns)) {
      fValues = values;
      fInsertWanted = true;
    }
  }
  TBaseForm::done(result);
}
