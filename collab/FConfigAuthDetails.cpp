/*
 * Builds a small login dialog whose state lives entirely in its widgets. SetDetails fills the
 * fields and GetDetails copies them out again, so filling comes before the dialog runs and reading
 * after it is accepted. Closing goes through done(), which can refuse and keep the dialog open.
 */
#include "collab/FConfigAuthDetails.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAuthDetailsDialog::TAuthDetailsDialog(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Mail Authentication");
  // No border icons: the dialog ends through its buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  edtUsername = new QLineEdit(this);
  edtUsername->setObjectName("edtUsername");
  edtUsername->setToolTip("Enter your username");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setToolTip("Enter your password");
  edtPassword->setEchoMode(QLineEdit::Password);
  chkRemember = new QCheckBox("Remember these settings?", this);
  chkRemember->setObjectName("chkRemember");
  chkRemember->hide();
  auto* form = new QFormLayout;
  form->addRow("Username", edtUsername);
  form->addRow("Password", edtPassword);
  QPushButton *ok = nullptr, *cancel = nullptr, *help = nullptr;
  // The help button is made together with the other two; this dialog has no use for it, so it is
  // hidden and left out of the button row.
  MakeOkCancelHelp(ok, cancel, help);
  help->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(chkRemember);
  layout->addLayout(buttons);
  setTabOrder(edtUsername, edtPassword);
  edtUsername->setFocus();
}

void TAuthDetailsDialog::SetDetails(const std::string& user, const std::string& password, bool remember) {
  edtUsername->setText(QString::fromStdString(user));
  edtPassword->setText(QString::fromStdString(password));
  chkRemember->setChecked(remember);
}

void TAuthDetailsDialog::GetDetails(std::string& user, std::string& password, bool& remember) const {
  user = edtUsername->text().trimmed().toStdString();
  password = edtPassword->text().trimmed().toStdString();
  remember = chkRemember->isChecked();
}

// QDialog sends accept() and reject() through done(), so one override covers every way of ending
// with a result. Only Accepted is checked: Cancel closes even with an empty user name.
void TAuthDetailsDialog::done(int result) {
  if (result == QDialog::Accepted && edtUsername->text().trimmed().isEmpty()) {
    MessageDlg("Please enter a username", TMsgDlgType::Error, QMessageBox::Ok);
    edtUsername->setFocus();
    // Returning without the base call is what keeps the dialog open.
    return;
  }
  TBaseForm::done(result);
}
