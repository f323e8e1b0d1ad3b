// The print dialog answered as a user prints to a PDF file: the PDF entry
// chosen in the printer list by keys, the file name typed, Print clicked;
// and the spool files a print leaves in the temporary folder.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "platform/Paths.h"

// The dialog's result: Accepted once Print was clicked with a file named.
inline int PrintToPdfFile(QDialog& dialog, const QString& pdf) {
  if (auto* printers = dialog.findChild<QComboBox*>("printers")) {
    const int pdfEntry = printers->findText("PDF", Qt::MatchContains);
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_Home);
    for (int step = 0; step < pdfEntry; ++step) QTest::keyClick(printers, Qt::Key_Down);
  }
  auto* fileName = dialog.findChild<QLineEdit*>("filename");
  if (!fileName) return QDialog::Rejected;
  fileName->setFocus();
  QTest::keyClick(fileName, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(fileName, pdf);
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text().remove('&') == "Print" && button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
      break;
    }
  return dialog.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

inline QStringList LeftPrintJobs() {
  return QDir(QString::fromStdString(TempDir())).entryList({"printjob*"}, QDir::Files);
}
