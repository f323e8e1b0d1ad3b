/*
 * Edits one user account, new or existing, and sends it to the server as a packed record with a
 * password and the ticked workgroup ids. A zero fUserId means a new account; LoadUser fills the
 * form from the client's list and sets it up for a guest or an ordinary user. On OK, Refusal
 * checks the fields and Save sends them. Without a password reset the dialog then closes at once.
 * With one it stays open until the followers set up in the constructor have seen the server's
 * answer, and ResetAnswered either closes it and shows the password or reports the failure.
 */
#include "collab/FNewUser.h"

#include <fmt/printf.h>
#include <sodium.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "collab/AdminDialogLayout.h"
#include "collab/FNewUsersGroup.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/Permissions.h"
#include "core/records/ServerConfig.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "ui/controls/CPassEdit.h"
#include "ui/forms/FormTextFit.h"
#include "ui/forms/WindowHelpers.h"

namespace {

constexpr int kFullNameLimit = 25, kLoginLimit = 10, kDescriptionLimit = 64, kEmailLimit = 80, kPasswordLimit = 16;
constexpr double kMaxCharge = 1000000;
constexpr char kExampleName[] = "John Smith";
// Stands in the locked password field of an existing account. It is never sent, because Save skips
// a read-only password edit.
constexpr char kHiddenPassword[] = "****";
// Must stay within kPasswordLimit, the most a password edit accepts.
constexpr size_t kRandomPasswordLength = 12;
// The code the reset's echoes come back under: a main-hub number no server
// message uses, so no other window reads them.
constexpr int32_t kResetMarkCode = 12;

std::string Trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

QLineEdit* NewEdit(QWidget* parent, const char* name, int limit, const char* hint) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // A limit of 0 leaves Qt's own maximum in place; the billing charge uses this, as its value is
  // checked instead of its length.
  if (limit > 0) edit->setMaxLength(limit);
  edit->setToolTip(hint);
  return edit;
}

TPasswordEdit* NewPasswordEdit(QWidget* parent, const char* name, const char* hint) {
  auto* edit = new TPasswordEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kPasswordLimit);
  edit->setToolTip(hint);
  return edit;
}

// A read-only edit looks like the form behind it.
void SetReadOnly(QLineEdit* edit, bool readOnly) {
  edit->setReadOnly(readOnly);
  edit->setBackgroundRole(readOnly ? QPalette::Window : QPalette::Base);
  edit->setAutoFillBackground(readOnly);
}

// Packs the record as a tagged block with its version, the form UserUpdate is given.
std::string SavedUser(const TEnumUser& user) {
  std::string record;
  SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); },
                 record);
  return record;
}

// The packed ids of the user's workgroups, Administration left out.
std::string GroupsWithoutAdministration(const TBrowserClient& client, int32_t userId) {
  // A user without a membership record gives an empty result.
  TMemoryStream s;
  if (const TPermUserGroupRec* memberships = client.Memberships.FindUser(userId))
    for (int i = 0; i < memberships->GroupCount(); ++i)
      if (memberships->GroupAt(i) != kAdministrationGroup) WriteI32(s, memberships->GroupAt(i));
  return s.TakeData();
}

}  // namespace

// Draws from 57 characters; I, O, l, 0 and 1 are left out because they are easily misread when a
// password is passed on. The result is empty if the random source cannot be started.
std::string NewRandomPassword() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  // Returns 1 when the library is already running, so only a negative value is a failure.
  if (sodium_init() < 0) return {};
  std::string password;
  // sizeof counts the closing zero byte, hence the minus 1. randombytes_uniform gives each
  // character the same chance, which a plain remainder would not.
  for (size_t i = 0; i < kRandomPasswordLength; ++i)
    password += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return password;
}

// Builds the form for a new account: both password edits are open and the reset button is hidden.
// LoadUser changes this for an existing one. The followers are bound last, once the controls they
// write to exist.
TNewUserForm::TNewUserForm(QWidget* owner, TBrowserClient& client) : TBaseForm(owner), fClient(client) {
  setWindowTitle("New User");
  setToolTip("Review or edit settings for this user");
  SetHelpContext(kHelpUserProperties);
  edtName = NewEdit(this, "edtName", kFullNameLimit,
                    "The full name (given and surname) of the user e.g. John Smith");
  edtUserName = NewEdit(this, "edtUserName", kLoginLimit,
                        "The unique user name for login purposes - typically an abbreviation of the user full name");
  edtDesc = NewEdit(this, "edtDesc", kDescriptionLimit, "The description of the user e.g. job title or department");
  edtEmail = NewEdit(this, "edtEmail", kEmailLimit,
                     "The users email address (required for notification and lost password purposes)");
  editBillingUnitCost = NewEdit(this, "editBillingUnitCost", 0,
                                "The charge per billing unit for project session time accrued by this user");
  // A valid charge from the start, so a new user can be saved without touching this field.
  editBillingUnitCost->setText("0.00");
  lblBillingTimeUnit = new QLabel(this);
  lblBillingTimeUnit->setObjectName("lblBillingTimeUnit");
  lblBillingTimeUnit->setToolTip("Settings as specified on Corehall Setup tab");
  edtPassword = NewPasswordEdit(this, "edtPassword", "The login password for the user (case sensitive, up to 12 characters)");
  edtRetypePassword = NewPasswordEdit(this, "edtRetypePassword", "Retype password here to verify above password entry");
  lblPassword = new QLabel("Password", this);
  lblRetypePassword = new QLabel("Confirm Password", this);
  clbGroups = new QListWidget(this);
  clbGroups->setObjectName("clbGroups");
  clbGroups->setToolTip("Tick workgroups to which the user belongs");
  lblGuestGroups = new QLabel("Guest login accounts default to Guest workgroup access only", this);
  lblGuestGroups->setWordWrap(true);
  lblGuestGroups->hide();
  btnAddGroup = new QPushButton("Add Group...", this);
  btnAddGroup->setObjectName("btnAddGroup");
  btnAddGroup->setToolTip("Create a new Corehall Workgroup");
  btnResetPassword = new QPushButton("Reset Password...", this);
  btnResetPassword->setObjectName("btnResetPassword");
  btnResetPassword->setToolTip("Click to reset user password to a new random password");
  btnResetPassword->hide();

  auto* billing = new QHBoxLayout;
  billing->addWidget(editBillingUnitCost);
  billing->addWidget(lblBillingTimeUnit);
  auto* form = new QFormLayout;
  form->addRow("Full Name", edtName);
  form->addRow("User Name", edtUserName);
  form->addRow("Description", edtDesc);
  form->addRow("Email Address", edtEmail);
  form->addRow("Cost/Billing Unit", billing);
  form->addRow(lblPassword, edtPassword);
  form->addRow(lblRetypePassword, edtRetypePassword);
  form->addRow("Workgroups", clbGroups);
  form->addRow(QString(), lblGuestGroups);
  QPushButton *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(btnOk, cancel, help);
  LayOutAdminDialog(this, form, btnOk, cancel, help, {btnAddGroup, btnResetPassword});

  fGroups = std::make_unique<TGroupCLBProxy>(clbGroups, fClient, true);
  connect(btnAddGroup, &QPushButton::clicked, this, [this] { ShowWorkgroupDialog(this, fClient, 0); });
  connect(btnResetPassword, &QPushButton::clicked, this, [this] { AskResetPassword(); });
  // A new server configuration may change the billing unit while the dialog shows.
  fConfigFollower.ListenAlways(chServerConfig, 0, [this](void*, int32_t code, intptr_t, const std::string& text) {
    // Codes with anything in their second byte are passed over: 0x0100 returns here, 0x0005 goes
    // on.
    if ((code & 0xFF00) != 0) return;
    TServerConfig config;
    // A block that cannot be read leaves the label as it was.
    if (LoadBlockFromStr(text, TServerConfig::Tag, [&config](TStream& s, uint16_t v) { config.ReadFromStream(s, v); }))
      ShowBilling(config);
  });
  ShowBilling(fClient.ServerConfig);
  // A reset password waits for the server's word on the account: what
  // arrives between the answers of the echoes around its request.
  fResetFollower.ListenAlways(hidUsers, 0, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    // The pointer may be read only once the sender and the kind of change have matched, so the
    // test of the id must stay last.
    const auto* user = reinterpret_cast<const TEnumUser*>(data);
    if (fResetAnswering && sender == &fClient.Users && HookChange(code) == ccUpdate && user && user->Id == fUserId)
      fResetStored = true;
  });
  fResetFollower.ListenAlways(chError, 1, [this](void*, int32_t, intptr_t, const std::string& text) {
    // Errors outside the two marks belong to other requests. Only the first one between them is
    // kept.
    if (!fResetAnswering || fResetRefused) return;
    TDoErrorRec refusal;
    fResetRefused = true;
    // An unreadable refusal still counts as one; it just has no reason to show.
    fResetRefusal = StrToErrorRec(text, refusal) ? refusal.Text : std::string();
  });
  fResetFollower.ListenAlways(kResetMarkCode, 3, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    // Marks are compared by number, so one from another client must not get through.
    if (sender == &fClient && code == kResetMarkCode) ResetMarkAnswered(static_cast<int32_t>(data));
  });
  fResetFollower.ListenAlways(hidConnections, 2, [this](void* sender, int32_t code, intptr_t, const std::string&) {
    // After the session ends no closing mark will come, and without this the dialog could not be
    // closed. ResetAnswered ignores the call when no reset is pending.
    if (sender == &fClient.Connections && HookChange(code) == ccSessionEnd)
      ResetAnswered(false, "the session with the server has ended");
  });
}

TNewUserForm::~TNewUserForm() = default;

// Without a currency symbol or a positive unit, the label falls back to "$ per 15 minute(s)".
void TNewUserForm::ShowBilling(const TServerConfig& config) {
  const QString currency = config.CurrencySymbol.empty() ? "$" : QString::fromStdString(config.CurrencySymbol);
  const int minutes = config.BillingUnitMinutes > 0 ? static_cast<int>(config.BillingUnitMinutes) : 15;
  lblBillingTimeUnit->setText(QString("%1 per %2 minute(s)").arg(currency).arg(minutes));
}

void TNewUserForm::showEvent(QShowEvent* event) {
  ShowBilling(fClient.ServerConfig);
  TBaseForm::showEvent(event);
}

// Returns false and leaves the form untouched when the user is not in the client's list. Otherwise
// everything is shown from a copy.
bool TNewUserForm::LoadUser(int32_t userId) {
  TEnumUser* listed = fClient.Users.FindById(userId);
  if (!listed) return false;
  // A whole copy: the record goes back to the server as it is but for the flag.
  TEnumUser user = *listed;
  // The question runs an event loop in which the client's list may change, so from here on only
  // the copy is read. Answering No loads the account as an ordinary one.
  if (QString::fromStdString(user.UserName).compare("guest", Qt::CaseInsensitive) == 0 && !(user.Flags & ufGuest) &&
      MessageDlg("Username \"guest\" is reserved for guest login acounts.\r\n\r\nConfigure as a reserved account for "
                 "Guest Account logins?",
                 TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
    // Set in the copy too, so the guest layout below applies at once, without waiting for the
    // server's update.
    user.Flags |= ufGuest;
    fClient.UserUpdate(SavedUser(user), std::string(), GroupsWithoutAdministration(fClient, user.Id));
  }
  fUserId = user.Id;
  edtName->setText(QString::fromStdString(user.FullName));
  edtUserName->setText(QString::fromStdString(user.UserName));
  edtDesc->setText(QString::fromStdString(user.Description));
  edtEmail->setText(QString::fromStdString(user.Email));
  editBillingUnitCost->setText(QString::number(user.BillingUnitCost, 'f', 2));
  const bool guest = (user.Flags & ufGuest) != 0;
  // The read-only states set here also steer Refusal and Save, which test them to decide which
  // fields count. A guest's password is typed in directly; an ordinary user's is locked and can
  // only be reset. The ordinary branch does not undo all that the guest branch does, so each
  // account needs a fresh form.
  if (guest) {
    SetReadOnly(edtUserName, true);
    lblPassword->setText("Change Password");
    SetReadOnly(edtPassword, false);
    edtPassword->clear();
    SetReadOnly(editBillingUnitCost, true);
    editBillingUnitCost->setText("0.00");
    lblRetypePassword->show();
    edtRetypePassword->show();
    btnResetPassword->hide();
    btnAddGroup->setEnabled(false);
    clbGroups->setEnabled(false);
    clbGroups->hide();
    lblGuestGroups->show();
  } else {
    SetReadOnly(edtUserName, false);
    SetReadOnly(edtPassword, true);
    edtPassword->setText(kHiddenPassword);
    lblRetypePassword->hide();
    edtRetypePassword->hide();
    btnResetPassword->show();
  }
  // Needed for guests as well: their list is hidden, but Save still sends the ticked ids.
  fGroups->SetUser(fUserId);
  setWindowTitle("User Properties");
  SetPrompts();
  return true;
}

void TNewUserForm::SetPrompts() {
  // Prompts show in empty edits only and are never taken for the edit's text.
  edtName->setPlaceholderText("< type users first name and surname >");
  edtUserName->setPlaceholderText("< type username >");
  edtDesc->setPlaceholderText("< type users job title and department >");
  if (!edtEmail->isReadOnly()) edtEmail->setPlaceholderText("< type users email address >");
}

int TNewUserForm::ShowModal() { return RunModal(this); }

// Only notes the wish. The password is made and sent by Save on OK, so cancelling the dialog
// leaves the old one in force.
void TNewUserForm::AskResetPassword() {
  if (MessageDlg("Reset the password to a new random password - are you sure?", TMsgDlgType::Confirmation,
                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
    fResetPassword = true;
}

// Returns the first complaint, or an empty string when all is well. The culprit is moved on before
// each group of checks, so on any return it is the field to focus; after an empty result it means
// nothing.
std::string TNewUserForm::Refusal(QWidget*& culprit) {
  culprit = edtName;
  if (Trimmed(edtName).empty()) return std::string("Enter the full name of the user e.g. ") + kExampleName;
  culprit = edtUserName;
  const std::string login = Trimmed(edtUserName);
  // A guest's name is locked and so is not asked for.
  if (!edtUserName->isReadOnly() && login.empty()) return "Enter a unique user name for login";
  // Deleted accounts are not found: their names may be taken again.
  if (const TEnumUser* other = fClient.Users.FindByName(login); other && other->Id != fUserId)
    return "This user name is already in use";
  culprit = edtDesc;
  if (Trimmed(edtDesc).empty()) return "Enter description for user (eg department or job title)";
  culprit = edtEmail;
  if (!edtEmail->isReadOnly()) {
    const std::string email = Trimmed(edtEmail);
    if (email.empty()) return "Enter an email address for notification and lost password purposes";
    // Asks only for an "@" with something on both sides: "a@b" passes, while "@host" (at 0) and
    // "john@" (at 4, size 5) are refused.
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size())
      return "\"" + email + "\" is an invalid email address - correct format is \"username@hostserver\"";
  }
  culprit = editBillingUnitCost;
  if (!editBillingUnitCost->isReadOnly()) {
    bool number = false;
    const double charge = editBillingUnitCost->text().trimmed().toDouble(&number);
    if (!number) return "Enter a valid billing unit charge";
    const float rounded = static_cast<float>(charge);
    if (!(rounded >= 0 && rounded <= kMaxCharge))
      return "Billing unit charge must be between 0 and " + std::to_string(static_cast<int>(kMaxCharge));
  }
  culprit = edtPassword;
  if (!edtPassword->isReadOnly()) {
    const QString password = edtPassword->Text().trimmed(), retyped = edtRetypePassword->Text().trimmed();
    // Only a new account must have a password. For a guest two empty edits pass.
    if (fUserId == 0 && password.isEmpty()) return "Enter a login password";
    culprit = edtRetypePassword;
    if (fUserId == 0 && retyped.isEmpty()) return "Please retype login password for confirmation";
    // Compared with their blanks, although Save trims: "abc " against "abc" is a mismatch.
    if (edtPassword->Text() != edtRetypePassword->Text()) return "Password entries do not match - please re-enter";
  }
  return {};
}

void TNewUserForm::accept() {
  QWidget* culprit = nullptr;
  if (const std::string refusal = Refusal(culprit); !refusal.empty()) {
    MessageDlg(refusal, TMsgDlgType::Error, QMessageBox::Ok);
    if (culprit) culprit->setFocus();
    return;
  }
  // A second OK while an answer is pending must not send the account again.
  if (fAwaitingReset) return;
  if (!fResetPassword) {
    Save();
    TBaseForm::accept();
    return;
  }
  // Marks of this dialog's own: two values no other reset uses.
  static int32_t lastMark = 0;
  // Each attempt takes an even mark and the odd one after it: 2 and 3, then 4 and 5. The counter
  // is shared by all these dialogs, since each hears the echoes of the others on the same client.
  // Zero is never given out and stands for no open mark.
  lastMark += 2;
  fResetOpenMark = lastMark;
  // Cleared before the first echo, so nothing from an earlier failed attempt counts for this one.
  fResetAnswering = fResetStored = fResetRefused = false;
  fResetRefusal.clear();
  // The sequence of echo, save, echo must stay: whatever arrives between the two echo answers is
  // taken as the server's reaction to this save.
  fClient.Echo(kResetMarkCode, fResetOpenMark, {});
  Save();
  fClient.Echo(kResetMarkCode, fResetOpenMark + 1, {});
  // From here on done() holds the dialog open and the marks are acted upon.
  fAwaitingReset = true;
  btnOk->setEnabled(false);
  btnResetPassword->setEnabled(false);
}

// The reset's answer is awaited: the dialog stays until it comes.
void TNewUserForm::done(int result) {
  // OK, Cancel and Esc all end here, so this one test blocks every way of closing.
  if (!fAwaitingReset) TBaseForm::done(result);
}

// The opening mark starts the listening and the closing one settles the outcome. Marks from other
// dialogs or from settled attempts match neither number and are dropped.
void TNewUserForm::ResetMarkAnswered(int32_t mark) {
  if (!fAwaitingReset || fResetOpenMark == 0) return;
  if (mark == fResetOpenMark) {
    fResetAnswering = true;
    return;
  }
  // The closing mark counts only after the opening one has been seen.
  if (mark != fResetOpenMark + 1 || !fResetAnswering) return;
  fResetAnswering = false;
  fResetOpenMark = 0;
  // A refusal wins: the account's record may have come for another
  // administrator's change meanwhile. Neither means the server dropped it.
  ResetAnswered(fResetStored && !fResetRefused, fResetRefusal);
}

// Ends the wait, either from the closing mark or from the end of the session. Whichever comes
// first clears the flag, so the other does nothing.
void TNewUserForm::ResetAnswered(bool stored, const std::string& why) {
  if (!fAwaitingReset) return;
  // Must be cleared before accept() below, because done() ignores every call while it is set.
  fAwaitingReset = false;
  fResetAnswering = false;
  fResetOpenMark = 0;
  btnOk->setEnabled(true);
  btnResetPassword->setEnabled(true);
  if (stored) {
    // The base's accept, since this class's own would check and send everything again.
    TBaseForm::accept();
    ShowNewPassword();
    return;
  }
  // The dialog stays open with its entries. The next OK saves without a reset unless the button is
  // used again.
  fResetPassword = false;
  fPasswordToSend.clear();
  const std::string login = Trimmed(edtUserName);
  // The reason is empty when the server answered with neither a record nor a refusal, or with a
  // refusal that could not be read.
  MessageDlg(why.empty() ? fmt::sprintf("The password of \"%s\" was not reset.", login)
                         : fmt::sprintf("The password of \"%s\" was not reset: %s", login, why),
             TMsgDlgType::Error, QMessageBox::Ok);
}

// Starts from the listed record, so that settings this form does not show go back unchanged. The
// fields are not checked here: Refusal must have passed first.
void TNewUserForm::Save() {
  TEnumUser user;
  if (const TEnumUser* existing = fUserId ? fClient.Users.FindById(fUserId) : nullptr) user = *existing;
  user.Id = fUserId;
  user.UserName = Trimmed(edtUserName);
  user.FullName = Trimmed(edtName);
  user.Description = edtDesc->text().toStdString();
  user.Email = edtEmail->text().toStdString();
  user.BillingUnitCost = static_cast<float>(editBillingUnitCost->text().trimmed().toDouble());
  // Starting values for new accounts only; an existing user's own choices are kept.
  if (fUserId == 0) {
    user.SnippetConfig.AnnotatePrompt = 1;
    user.Flags |= ufTightFocus | ufCheckDefaultBrowser;
  }
  // A reset comes before anything typed, and a locked edit adds nothing. The password is kept in a
  // member because ShowNewPassword needs it once the server has answered.
  fPasswordToSend.clear();
  if (fResetPassword)
    fPasswordToSend = NewRandomPassword();
  else if (!edtPassword->isReadOnly())
    fPasswordToSend = edtPassword->Text().trimmed().toStdString();
  fClient.UserUpdate(SavedUser(user), fPasswordToSend, fGroups->GetCheckedIds());
}

// Both texts go in through a single arg() call, so a "%2" within the user name is not mistaken for
// the password's place.
void TNewUserForm::ShowNewPassword() const {
  // Not a MessageDlg: that one writes its text to the trace.
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kProductName),
                  QString("The new password of \"%1\" is:\r\n\r\n%2\r\n\r\nPass it on to the user: it is not shown again.")
                      .arg(edtUserName->text().trimmed(), QString::fromStdString(fPasswordToSend)),
                  QMessageBox::Ok, DialogOwner());
  // Without this a user name containing tags could be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  // Lets the password be selected and copied instead of retyped.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  FitBoxToCaption(box);
  RunModal(&box);
}
