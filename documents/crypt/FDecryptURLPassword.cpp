/*
 * Builds the modal password question and wraps it in a single call. AskDecryptPassword makes the
 * form on the stack, names the file, runs it and copies the typed text out only when it was
 * accepted. The form's destructor then overwrites the edit, so the text has to be read while the
 * form still exists.
 */
#include "documents/crypt/FDecryptURLPassword.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"

TDecryptURLPasswordForm::TDecryptURLPasswordForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("DecryptURLPasswordForm");
  setWindowTitle(QStringLiteral("Password Required"));
  setToolTip(QStringLiteral("Supply the password required to access this encrypted file"));
  auto* grid = new QGridLayout(this);
  lblFile = new QLabel(QStringLiteral("File:"), this);
  lblFile->setObjectName("lblFile");
  lblFileName = new TEllipsisLabel(this);
  lblFileName->setObjectName("lblFileName");
  lblFileName->ShowAccelChar = false;  // a URL's "&" is part of it
  lblFileName->AutoTextHint = true;
  lblPrompt = new QLabel(QStringLiteral("To access this encrypted file, type the password below."), this);
  lblPrompt->setObjectName("lblPrompt");
  lblPassword = new QLabel(QStringLiteral("Password:"), this);
  lblPassword->setObjectName("lblPassword");
  editPassword = new QLineEdit(this);
  editPassword->setObjectName("editPassword");
  editPassword->setEchoMode(QLineEdit::Password);
  editPassword->setToolTip(QStringLiteral("Supply the password used to encrypt this file (passwords are case sensitive)"));
  lblPassword->setBuddy(editPassword);
  grid->addWidget(lblFile, 0, 0);
  grid->addWidget(lblFileName, 0, 1);
  grid->addWidget(lblPrompt, 1, 0, 1, 2);
  grid->addWidget(lblPassword, 2, 0);
  grid->addWidget(editPassword, 2, 1);
  grid->addLayout(NewOkCancelRow(this, btnOk, btnCancel), 3, 0, 1, 2);
  // The second column takes all the extra width, so the file name and the edit grow with the
  // dialog.
  grid->setColumnStretch(1, 1);
  editPassword->setFocus();
  resize(360, 130);
}

// Qt deletes the child controls after this body has run, so editPassword is still valid here.
TDecryptURLPasswordForm::~TDecryptURLPasswordForm() {
  // The typed text goes with the form; the edit's buffer is overwritten first.
  editPassword->setText(QString(editPassword->text().size(), QChar(' ')));
  editPassword->clear();
}

void TDecryptURLPasswordForm::SetFile(const std::string& file) { lblFileName->SetCaption(QString::fromStdString(file)); }

// Gives UTF-8, so a letter such as "é" becomes two bytes. The string is the caller's own copy,
// which the destructor's overwriting does not reach.
std::string TDecryptURLPasswordForm::Password() const { return editPassword->text().toStdString(); }

bool AskDecryptPassword(QWidget* owner, const std::string& file, std::string& password) {
  // Cleared first, so a cancelled dialog leaves no earlier password in the caller's string.
  password.clear();
  TDecryptURLPasswordForm form(owner);
  form.SetFile(file);
  if (RunModal(&form) != QDialog::Accepted) return false;
  password = form.Password();
  return true;
}
