// Answers the program's copy/move dialog (snippets/FMoveSnippet.h) as a
// user does: the destination project chosen in its box, a category typed,
// "Copy" or "Move" clicked and OK pressed. What the dialog showed is kept
// for the test to look at.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>

#include "snippets/FMoveSnippet.h"
#include "ui/forms/FBase.h"

struct TTransferDialogSeen {
  bool Shown = false;
  std::string Caption;
  bool CopyEnabled = false;
  int32_t SourceShown = 0;  // the project the box showed first
};

// The dialog's answer: OK with the choice, or Cancel when the project is not offered.
inline std::shared_ptr<TTransferDialogSeen> AnswerTransferDialog(int32_t project, const std::string& category,
                                                                 bool copy) {
  auto seen = std::make_shared<TTransferDialogSeen>();
  AnswerNextModal([=](QDialog& dialog) {
    auto* form = qobject_cast<TMoveSnippetForm*>(&dialog);
    if (!form) return static_cast<int>(QDialog::Rejected);
    seen->Shown = true;
    seen->Caption = form->windowTitle().toStdString();
    seen->CopyEnabled = form->rdoCopy->isEnabled();
    seen->SourceShown = form->cbProjects->currentData().toInt();
    const int row = form->cbProjects->findData(project);
    if (row < 0) return static_cast<int>(QDialog::Rejected);
    form->cbProjects->setCurrentIndex(row);
    QLineEdit* edit = form->cboFolder->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromStdString(category));
    QTest::mouseClick(copy ? form->rdoCopy : form->rdoMove, Qt::LeftButton);
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return dialog.result();
  });
  return seen;
}
