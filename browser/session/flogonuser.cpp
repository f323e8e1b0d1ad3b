/*
 * Builds the logon dialog in code and holds its OK back until the entries are complete. The caller
 * presets it through the setters, runs it and reads the trimmed values through the getters.
 * Signals keep the controls consistent in between: the radio buttons switch the server field, and
 * the password text decides whether the change-password section can be open. Closing goes through
 * done, which asks CanClose first. The server history is loaded on construction and updated on
 * destruction.
 */
#include "browser/session/flogonuser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <fmt/printf.h>

#include "core/ProductIds.h"
#include "core/RegistryLists.h"
#include "core/TextUtils.h"
#include "ui/controls/CPassEdit.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string Trimmed(const QString& text) { return Trim(text.toStdString()); }

QLabel* FieldLabel(const char* caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setBuddy(buddy);
  return label;
}

TPasswordEdit* PasswordField(const char* name, const char* hint, QWidget* parent) {
  auto* edit = new TPasswordEdit(parent);
  edit->setObjectName(name);
  edit->setToolTip(QString::fromUtf8(hint));
  edit->setMaxLength(kPasswordLimit);
  return edit;
}

}  // namespace

TLogonForm::TLogonForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("LogonForm");
  setToolTip("Type your user name and password for login");

  rdoLocalComputer = new QRadioButton("Connect to My Project Database", this);
  rdoLocalComputer->setObjectName("rdoLocalComputer");
  rdoLocalComputer->setToolTip("Click to connect directly to your computer");
  rdoRemoteComputer = new QRadioButton("Connect to another project database", this);
  rdoRemoteComputer->setObjectName("rdoRemoteComputer");
  rdoRemoteComputer->setToolTip("Click to specify a different computer to connect to");
  // Neither is checked until the caller says which.
  rdoLocalComputer->setAutoExclusive(false);
  // Without Qt's own exclusivity a click can also uncheck a button, so having neither checked
  // stays possible and CanClose has to test for it.
  rdoRemoteComputer->setAutoExclusive(false);

  cbServerHost = new QComboBox(this);
  cbServerHost->setObjectName("cbServerHost");
  cbServerHost->setEditable(true);
  cbServerHost->setToolTip("Type the name or IP address of the remote server, for example HALLSERVER or 192.168.1.20");
  cbServerHost->setEditText("localhost");
  lblServerHost = FieldLabel("Server", cbServerHost, this);

  editUserName = new QLineEdit(this);
  editUserName->setObjectName("editUserName");
  editUserName->setToolTip("Type your assigned user name");
  editUserName->setMaxLength(kUserNameLimit);
  lblUser = FieldLabel("User Name", editUserName, this);

  editPassword = PasswordField("editPassword", "Type your password", this);
  lblPassword = FieldLabel("Password", editPassword, this);
  btnChangePassword = new QPushButton("&Change...", this);
  btnChangePassword->setObjectName("btnChangePassword");
  btnChangePassword->setToolTip("Change your password");

  editNewPassword =
      PasswordField("editNewPassword", "Type your new password (case sensitive, up to 12 characters)", this);
  lblNewPassword = FieldLabel("New Password", editNewPassword, this);
  editConfirmPassword = PasswordField("editConfirmPassword", "Retype password here to verify password", this);
  lblConfirmPassword = FieldLabel("Confirm New Password", editConfirmPassword, this);

  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnHelp->setToolTip("View help information about this dialog");

  auto* grid = new QGridLayout;
  grid->addWidget(lblServerHost, 0, 0);
  grid->addWidget(cbServerHost, 0, 1, 1, 2);
  grid->addWidget(lblUser, 1, 0);
  grid->addWidget(editUserName, 1, 1, 1, 2);
  grid->addWidget(lblPassword, 2, 0);
  grid->addWidget(editPassword, 2, 1);
  grid->addWidget(btnChangePassword, 2, 2);
  grid->addWidget(lblNewPassword, 3, 0);
  grid->addWidget(editNewPassword, 3, 1, 1, 2);
  grid->addWidget(lblConfirmPassword, 4, 0);
  grid->addWidget(editConfirmPassword, 4, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rdoLocalComputer);
  layout->addWidget(rdoRemoteComputer);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  BindHelpButton(btnHelp);
  connect(btnChangePassword, &QPushButton::clicked, this, [this] { SetChangePassword(!fChangePassword); });
  connect(editPassword, &QLineEdit::textChanged, this, [this] { PasswordChanged(); });
  // The two buttons act as one group once either is set.
  connect(rdoLocalComputer, &QRadioButton::toggled, this, [this](bool on) {
    // Unchecking the other button raises its toggled signal with `on` false, which only refreshes
    // the server field, so the two handlers do not chase each other.
    if (on) rdoRemoteComputer->setChecked(false);
    RadioChanged();
  });
  connect(rdoRemoteComputer, &QRadioButton::toggled, this, [this](bool on) {
    if (on) rdoLocalComputer->setChecked(false);
    RadioChanged();
  });

  // The section's height: from the new password's row to the buttons.
  fPasswordSectionHeight = editNewPassword->sizeHint().height() + editConfirmPassword->sizeHint().height() +
                           2 * grid->verticalSpacing();
  setWindowTitle(QString::fromStdString(fmt::sprintf("Login to %s", kProductName)));
  SetChangePassword(false);
  LoadMRUList(HKEY_LOCAL_MACHINE, kServerHistoryKey, fServerHistory);
  for (const std::string& server : fServerHistory) cbServerHost->addItem(Q(server));
  // Adding the first item to an empty combo box makes it current and puts its text in the edit
  // field, so the default has to be set again after the history is loaded.
  cbServerHost->setEditText("localhost");
  // No signal has reported the initial state, so both handlers are run by hand: with an empty
  // password and no button checked, the Change button and the server field start disabled.
  PasswordChanged();
  RadioChanged();
  editUserName->setFocus();
}

TLogonForm::~TLogonForm() {
  // Runs after Cancel as well as after OK. The child widgets are still alive here, since Qt
  // deletes them in the base destructor. The list is written back only when AddToMRU returns 0.
  if (AddToMRU(cbServerHost->currentText().toStdString(), fServerHistory, kServerHistoryLength) == 0)
    SaveMRUList(HKEY_LOCAL_MACHINE, kServerHistoryKey, fServerHistory);
}

bool TLogonForm::IsLocal() const { return rdoLocalComputer->isChecked(); }

void TLogonForm::SetLocal(bool local) {
  // Leaves exactly one button checked whatever the state before. Going from local to remote, both
  // are off for a moment, then the second call checks remote and its handler enables the server
  // field.
  rdoLocalComputer->setChecked(local);
  rdoRemoteComputer->setChecked(!local);
}

std::string TLogonForm::GetServer() const { return Trimmed(cbServerHost->currentText()); }

void TLogonForm::SetServer(const std::string& server) { cbServerHost->setEditText(Q(Trim(server))); }

std::string TLogonForm::GetUserName() const { return Trimmed(editUserName->text()); }

void TLogonForm::SetUserName(const std::string& name) { editUserName->setText(Q(Trim(name))); }

std::string TLogonForm::GetPassword() const { return Trimmed(editPassword->Text()); }

std::string TLogonForm::GetNewPassword() const {
  // Text typed into the section before it was closed again does not count: an empty result means
  // that no change was asked for.
  return fChangePassword ? Trimmed(editNewPassword->Text()) : std::string();
}

void TLogonForm::SetChangePassword(bool on) {
  // The resize below is relative, so a repeated call with the same value would change the height
  // again. With a section of 60 pixels, a window 300 high goes to 360 when opened and back to 300
  // when closed.
  if (on == fChangePassword) return;
  fChangePassword = on;
  for (QWidget* w : {static_cast<QWidget*>(lblNewPassword), static_cast<QWidget*>(editNewPassword),
                     static_cast<QWidget*>(lblConfirmPassword), static_cast<QWidget*>(editConfirmPassword)})
    w->setVisible(on);
  resize(width(), height() + (on ? fPasswordSectionHeight : -fPasswordSectionHeight));
}

void TLogonForm::PasswordChanged() {
  const bool enable = !editPassword->Text().isEmpty();
  btnChangePassword->setEnabled(enable);
  // Emptying the password also closes an open section, because the disabled button could no longer
  // close it.
  if (!enable && fChangePassword) SetChangePassword(false);
}

void TLogonForm::RadioChanged() {
  // With neither button checked the server field is disabled too.
  const bool remote = rdoRemoteComputer->isChecked();
  lblServerHost->setEnabled(remote);
  cbServerHost->setEnabled(remote);
}

bool TLogonForm::Refuse(const char* text, QWidget* focus) {
  // The message box is modal, so the focus moves to the offending field only after the user has
  // dismissed it. The constant false lets CanClose refuse in one return statement.
  MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
  focus->setFocus();
  return false;
}

// Stops at the first entry that fails, so the user sees one message at a time. The getters trim,
// so a field holding only blanks counts as empty. The server is checked for a remote connection
// only, and the new password only while its section is open.
bool TLogonForm::CanClose() {
  if (!rdoLocalComputer->isChecked() && !rdoRemoteComputer->isChecked())
    return Refuse("Select a project database to connect to", rdoLocalComputer);
  if (rdoRemoteComputer->isChecked() && GetServer().empty())
    return Refuse("Specify a server to connect to", cbServerHost);
  if (GetUserName().empty()) return Refuse("Enter your assigned User Name", editUserName);
  if (GetPassword().empty()) return Refuse("Enter your User Password", editPassword);
  if (fChangePassword) {
    if (Trimmed(editNewPassword->Text()).empty()) return Refuse("Enter a new password", editNewPassword);
    if (Trimmed(editConfirmPassword->Text()).empty())
      return Refuse("Confirm your new password", editConfirmPassword);
    // Compared as typed: a trailing blank makes another password.
    if (editNewPassword->Text() != editConfirmPassword->Text())
      return Refuse("Your new password was not confirmed - please re-enter", editConfirmPassword);
  }
  return true;
}

void TLogonForm::done(int result) {
  // QDialog's accept and reject both end in done, so this one test covers the OK button and an
  // accept from code alike. Returning without the base call keeps the dialog open with its
  // entries; Cancel is let through unchecked.
  if (result == QDialog::Accepted && !CanClose()) return;
  TBaseForm::done(result);
}
