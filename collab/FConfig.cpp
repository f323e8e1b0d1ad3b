/*
 * Runs the configuration dialog: builds its tabs, decides which of them and which fields show, and
 * checks the account fields before OK may close it. The setters store the client, the user list or
 * the mode, and most then call ApplyVisibility, which works out the display afresh from that
 * state; hub messages lead there too. The account fields share one scheme of prompt, input mark
 * and length limit, kept as dynamic properties and driven by focus events and textChanged. Code
 * that reads these fields must go through the mark, or a prompt would pass for input. On OK,
 * done() runs the checks and then saves, except in new-account mode, where the opener collects the
 * fields with ApplyUserFields.
 */
#include "collab/FConfig.h"

#include <fmt/printf.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/OEditSearchProxy.h"
#include "collab/BlockedUrlsPage.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectAccessRule.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/HubAdapter.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"
#include "ui/controls/CPassEdit.h"

namespace {

// Dynamic properties of the account fields: the input mark, the prompt and
// the length limit (lifted while a longer prompt shows).
constexpr const char* kMark = "Tag";
constexpr const char* kAccountPrompt = "Prompt";
constexpr const char* kLimit = "Limit";

// The upper-cased first letters of the words (a letter after the start or
// a blank) of a name: the login name offered for it.
QString Initials(const QString& name) {
  std::string initials;
  // The test for i == 0 comes first so that name[i - 1] is not read before the start. "Ada
  // Fairweather" gives "AF"; "Jean-Paul" gives just "J", since a hyphen is not a blank.
  for (int i = 0; i < name.size(); ++i)
    if (name[i].isLetter() && (i == 0 || name[i - 1] == ' ')) initials += UpperCase(QString(name[i]).toStdString());
  return QString::fromStdString(initials);
}

}  // namespace

TConfigForm::TConfigForm(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Configuration");
  setToolTip("Configure user, project and system settings");
  SetHelpContext(kHelpContext);

  pcConfig = new QTabWidget(this);
  pcConfig->setObjectName("pcConfig");
  // The order of these calls fixes the tab indexes, which must match TConfigPage because
  // SelectPage passes its number straight to the tab widget.
  auto page = [this](const char* name, const char* caption, const char* hint) {
    auto* widget = new QWidget(pcConfig);
    widget->setObjectName(name);
    widget->setToolTip(hint);
    pcConfig->addTab(widget, caption);
    return widget;
  };
  tsUser = page("tsUser", "User", "Specify your login settings");
  tsPreferences = page("tsPreferences", "Preferences", "");
  tsSetup = page("tsSetup", "Setup", "");
  tsBlockedUrls = page("tsBlockedUrls", "Blocked URLs", "");
  // Only an empty holder is added now; its controls are made by MakeWebSearchPage on first use.
  fWebSearchPage = new TPageOnUse(pcConfig, "tsWebSearch", [this](TPageOnUse&) { MakeWebSearchPage(); });
  pcConfig->addTab(fWebSearchPage, "WebSearch");
  tsWebSearch = fWebSearchPage;

  auto* login = new QGroupBox("Your User Login", tsUser);
  auto* form = new QFormLayout(login);
  // Sets up one edit of the login group and returns its label, so that the caller can hide both
  // together. Without a prompt, as for the billing charge, the edit gets no mark, no event filter
  // and no FieldChanged, so the mark says nothing about its content.
  auto field = [&](QLineEdit* edit, const char* name, const char* caption, const std::string& hint, int limit,
                   const char* prompt) {
    edit->setObjectName(name);
    edit->setToolTip(QString::fromStdString(hint));
    edit->setProperty(kLimit, limit);
    edit->setMaxLength(limit);
    if (prompt) {
      edit->setProperty(kMark, 0);
      edit->setProperty(kAccountPrompt, prompt);
      edit->installEventFilter(this);
      connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) { FieldChanged(edit, text); });
    }
    auto* label = new QLabel(caption, login);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return label;
  };
  edtName = new QLineEdit(login);
  field(edtName, "edtName", "Full Name", "Type your given name and surname (e.g. Ada Fairweather)", 25,
        "< Your full name (given and surname) >");
  edtUserName = new QLineEdit(login);
  field(edtUserName, "edtUserName", "User Name",
        "Specify your user name for login purposes (e.g. an abbreviation of your full name)", 10,
        "< Your user login name >");
  edtDesc = new QLineEdit(login);
  field(edtDesc, "edtDesc", "Description", "Specify your job title and/or department", 64,
        "< Your job title and department >");
  edtEmail = new QLineEdit(login);
  field(edtEmail, "edtEmail", "Email Address", "Type your email address, for notification and lost password purposes",
        80, "< name@example.com >");
  editBillingUnitCost = new QLineEdit(login);
  lblBillingUnitCost = field(editBillingUnitCost, "editBillingUnitCost", "Cost/Billing Unit",
                             "Specify the charge per billing unit for project session time accrued by you", 6, nullptr);
  lblBillingUnit = new QLabel(login);
  lblBillingUnit->setObjectName("lblBillingUnit");
  lblBillingUnit->setToolTip("Settings as specified on Corehall Setup tab");
  form->addRow(QString(), lblBillingUnit);
  edtPassword = new TPasswordEdit(login);
  lblPassword = field(edtPassword, "edtPassword", "Your Password",
                      "Type your login password (case sensitive, up to 12 characters)", 16, "< Choose password >");
  edtRetypePassword = new TPasswordEdit(login);
  lblRetypePassword = field(edtRetypePassword, "edtRetypePassword", "Retype Password",
                            "Retype your login password here to verify", 16, "< Re-type password >");
  auto* userLayout = new QVBoxLayout(tsUser);
  userLayout->addWidget(login);
  userLayout->addStretch();

  BuildPreferencesPage();
  BuildSetupPage();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  BindHelpButton(buttons->button(QDialogButtonBox::Help));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcConfig);
  layout->addWidget(buttons);
  BuildWebSearchPage(buttons);

  // The edits are already connected, so a name set here is marked as the user's own input and
  // showEvent does not cover it with the prompt.
  ReadRegisteredName();
  pcConfig->setTabVisible(pcConfig->indexOf(tsWebSearch), false);
  pcConfig->setCurrentWidget(tsUser);
  // A default configuration gives the Setup fields values until a real one arrives.
  LoadServerConfig(TServerConfig{});
  ApplyVisibility();
}

// The editor and the hub handlers go before the controls they use.
TConfigForm::~TConfigForm() {
  fFollower.reset();
  fSearchEditor.reset();
}

void TConfigForm::SetClient(TBrowserClient* client) {
  fClient = client;
  // A null client is stored, but the user list, the edited id and the subscriptions stay as they
  // were.
  if (!client) return;
  fUsers = &client->Users;
  fEditedUserId = client->GetUserId();
  // The list page is made once, with the first client; later calls keep it.
  if (!fBlockedUrls) {
    fBlockedUrls = new TBlockedUrlsPage(*client, tsBlockedUrls);
    fBlockedUrls->setObjectName("BlockedUrlsList");
    auto* layout = new QVBoxLayout(tsBlockedUrls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fBlockedUrls);
  }
  Subscribe();
  ApplyVisibility();
}

void TConfigForm::SetConnectedToLocalServer(bool local) {
  fLocalServer = local;
  ApplyVisibility();
}

bool TConfigForm::Administrator() const {
  return !fClient || fClient->GetUserId() == 0 || fClient->IsAdministrator();
}

const TEnumUser* TConfigForm::EditedUser() const {
  if (!fClient) return nullptr;
  // The entry in the client's list comes before the client's own record, which serves only while
  // the list lacks that id. The result is null when neither matches, so callers must test it.
  if (const TEnumUser* listed = fClient->Users.FindById(fEditedUserId)) return listed;
  return fClient->User.Id == fEditedUserId ? &fClient->User : nullptr;
}

void TConfigForm::Subscribe() {
  // A new adapter replaces the former one, so a second SetClient does not leave two sets of
  // handlers on this form.
  fFollower = std::make_unique<THubAdapter>();
  // Rights and workgroups decide what an administrator may see and which
  // options are forced; a new server configuration reloads the Setup page.
  auto rights = [this](void*, int32_t, intptr_t, const std::string&) {
    if (fNewAccountMode) return;
    ApplyForcedOptions();
    ApplyVisibility();
  };
  fFollower->ListenAlways(hidPermissions, 0, rights);
  fFollower->ListenAlways(hidWorkgroups, 1, rights);
  fFollower->ListenAlways(chServerConfig, 2, [this](void*, int32_t code, intptr_t, const std::string& text) {
    // Codes with a bit set in the second byte are not taken as a configuration: 0x0100 is skipped,
    // 0x0001 goes on.
    if ((code & 0xFF00) != 0) return;
    TServerConfig config;
    // A text that cannot be read as a configuration block leaves the Setup page unchanged.
    if (LoadBlockFromStr(text, TServerConfig::Tag, [&config](TStream& s, uint16_t v) { config.ReadFromStream(s, v); }))
      LoadServerConfig(config);
  });
  fFollower->ListenAlways(hkFeaturesChanged, 3, [this](void*, int32_t, intptr_t, const std::string&) {
    ApplyVisibility();
  });
}

void TConfigForm::ReadRegisteredName() {
  const QString name = QString::fromStdString(Trim(ReadRegString(HKEY_CURRENT_USER, kSettingsKey, "Name")));
  if (name.isEmpty()) return;
  edtName->setText(name);
  edtUserName->setText(Initials(name));
}

// SetClient sets the same two fields, so a caller that wants other values must call this after it.
void TConfigForm::SetUsers(const TEnumUsers* users, int32_t editedUserId) {
  fUsers = users;
  fEditedUserId = editedUserId;
}

void TConfigForm::SetNewAccountMode(bool on) {
  // A new account has a page of its own.
  SetHelpContext(on ? kHelpOptionsNewAccount : kHelpOptions);
  fNewAccountMode = on;
  ApplyVisibility();
}

void TConfigForm::SelectPage(int index) {
  if (index < 0 || index > 4) return;
  pcConfig->setCurrentIndex(index);
}

// SetAdministrationAccount only stores its flag; the charge fields follow at the next
// ApplyVisibility, at the latest when the dialog shows.
bool TConfigForm::BillingShown() const { return fNewAccountMode && fAdministrationAccount; }

// Recomputes everything from the current state, so it can be called at any time and in any number.
// The Blocked URLs tab is set twice: the loop treats it like the other pages, and the last line,
// which also looks at the rights, has the final word.
void TConfigForm::ApplyVisibility() {
  for (QWidget* page : {tsPreferences, tsSetup, tsBlockedUrls})
    pcConfig->setTabVisible(pcConfig->indexOf(page), !fNewAccountMode);
  // This only hides the WebSearch tab. Leaving new-account mode does not bring it back from here,
  // because whether it shows depends on a table having been set.
  if (fNewAccountMode) pcConfig->setTabVisible(pcConfig->indexOf(tsWebSearch), false);
  for (QWidget* widget : {static_cast<QWidget*>(edtPassword), static_cast<QWidget*>(edtRetypePassword),
                          static_cast<QWidget*>(lblPassword), static_cast<QWidget*>(lblRetypePassword)})
    widget->setVisible(fNewAccountMode);
  for (QWidget* widget : {static_cast<QWidget*>(editBillingUnitCost), static_cast<QWidget*>(lblBillingUnitCost),
                          static_cast<QWidget*>(lblBillingUnit)})
    widget->setVisible(BillingShown());
  const bool admin = Administrator();
  for (QWidget* widget : {gbBilling, gbLimits, static_cast<QWidget*>(btnServer)}) widget->setVisible(admin);
  chkLockoutRemote->setVisible(admin && fLocalServer);
  // The blocked URLs of a work project, for those who may see them there.
  bool blockedUrls = admin;
  if (!blockedUrls && fClient)
    blockedUrls = fClient->IsWorkProject() &&
                  fClient->Permissions.CanView(fClient->GetUserId(), fClient->CurrentProjectId, pcBlockedUrls);
  pcConfig->setTabVisible(pcConfig->indexOf(tsBlockedUrls), !fNewAccountMode && blockedUrls);
}

void TConfigForm::showEvent(QShowEvent* event) {
  if (!fNewAccountMode) LoadOptions();
  ApplyVisibility();
  // A new account starts from a fresh record: no charge yet.
  if (BillingShown() && editBillingUnitCost->text().isEmpty()) editBillingUnitCost->setText("0.00");
  // Only fields with mark 0 get the prompt, so text loaded or typed before stays. The focused
  // field is left out because the user may be about to type in it.
  for (QLineEdit* edit : {edtName, edtUserName, edtDesc, edtEmail, static_cast<QLineEdit*>(edtPassword),
                          static_cast<QLineEdit*>(edtRetypePassword)})
    if (InputMark(edit) == 0 && !edit->hasFocus()) ShowPrompt(edit);
  TBaseForm::showEvent(event);
}

// A missing property reads as 0, so an edit without a mark, such as the billing charge, always
// looks empty here; its text has to be read directly.
int TConfigForm::InputMark(const QLineEdit* edit) { return edit->property(kMark).toInt(); }

bool TConfigForm::IsAccountField(const QObject* object) const { return object->property(kAccountPrompt).isValid(); }

QString TConfigForm::PromptOf(const QLineEdit* edit) const { return edit->property(kAccountPrompt).toString(); }

void TConfigForm::ShowPrompt(QLineEdit* edit) {
  // While this flag is set, FieldChanged ignores the edit. Otherwise the prompt would be marked as
  // the user's own text.
  fPromptUpdate = true;
  const QString prompt = PromptOf(edit);
  // A password field must show its prompt as plain text; EnterField turns the masking back on.
  if (edit == edtPassword || edit == edtRetypePassword) edit->setEchoMode(QLineEdit::Normal);
  // The limit has to be raised before setText, which cuts longer text. "< Choose password >" has
  // 19 characters but the password limit is 16; for a prompt shorter than the limit, the limit
  // stays.
  edit->setMaxLength(std::max(prompt.size(), static_cast<qsizetype>(edit->property(kLimit).toInt())));
  edit->setText(prompt);
  edit->setProperty(kMark, 0);
  fPromptUpdate = false;
}

void TConfigForm::ShowAccountText(QLineEdit* edit, const std::string& text) {
  // A focused field gets no prompt, since the user would then type into it; it is left empty with
  // mark 0.
  if (text.empty() && !edit->hasFocus()) {
    ShowPrompt(edit);
    return;
  }
  fPromptUpdate = true;
  // The limit may still be the longer one of a prompt. Setting it first means that stored text
  // beyond the field's own limit is cut.
  edit->setMaxLength(edit->property(kLimit).toInt());
  edit->setText(QString::fromStdString(text));
  edit->setProperty(kMark, text.empty() ? 0 : 1);
  fPromptUpdate = false;
}

void TConfigForm::EnterField(QLineEdit* edit) {
  // Mark 1 means the user's own text, which must survive a return to the field. With mark 0 the
  // field holds the prompt or nothing, so clearing it loses no input.
  if (InputMark(edit) != 0) return;
  if (edit == edtPassword || edit == edtRetypePassword) edit->setEchoMode(QLineEdit::Password);
  fPromptUpdate = true;
  edit->clear();
  edit->setMaxLength(edit->property(kLimit).toInt());
  fPromptUpdate = false;
}

void TConfigForm::LeaveField(QLineEdit* edit) {
  if (InputMark(edit) == 0) ShowPrompt(edit);
}

void TConfigForm::FieldChanged(QLineEdit* edit, const QString& text) {
  if (fPromptUpdate) return;
  // A field emptied by the user shows its prompt again when left.
  edit->setProperty(kMark, text.isEmpty() ? 0 : 1);
  // Text set by code while a prompt shows does not pass through EnterField, so the raised limit
  // may still apply. Restoring it cuts the text to the field's own length.
  if (!text.isEmpty()) edit->setMaxLength(edit->property(kLimit).toInt());
}

bool TConfigForm::eventFilter(QObject* watched, QEvent* event) {
  // The SMTP field has no mark: its prompt is known by comparing the text, so it is cleared only
  // while exactly that prompt is there.
  if (watched == edtSMTPServer && event->type() == QEvent::FocusIn && edtSMTPServer->text() == kSmtpPrompt)
    edtSMTPServer->clear();
  if (IsAccountField(watched)) {
    // The cast holds because the constructor gives the prompt property to line edits only.
    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn) EnterField(edit);
    if (event->type() == QEvent::FocusOut) LeaveField(edit);
  }
  // The event goes on to the base class in every case, so the edit still handles its own focus
  // change.
  return TBaseForm::eventFilter(watched, event);
}

// Returns the message of the first check that fails and sets `field` only then; on success the
// caller's pointer is left as it was. Since prompts and blanks both count as empty, a field still
// showing its prompt is refused like an empty one.
std::string TConfigForm::CheckAccount(QLineEdit*& field) const {
  // The trimmed text of a field that holds the user's own input.
  auto input = [](const QLineEdit* edit) { return InputMark(edit) == 1 ? Trim(edit->text().toStdString()) : std::string(); };
  auto fail = [&field](QLineEdit* edit, std::string text) {
    field = edit;
    return text;
  };
  if (input(edtName).empty()) return fail(edtName, "Enter your full name");
  const std::string login = input(edtUserName);
  if (login.empty()) return fail(edtUserName, "Enter your user login name");
  if (fUsers) {
    const TEnumUser* other = fUsers->FindByName(login);
    // Finding the edited user's own entry is no clash, so an unchanged login name passes.
    if (other && other->Id != fEditedUserId)
      return fail(edtUserName, "Specified user login name is unavailable - please choose another");
  }
  if (input(edtDesc).empty()) return fail(edtDesc, "Enter your user description e.g. your department or job title");
  const std::string email = input(edtEmail);
  if (email.empty()) return fail(edtEmail, "Enter your email address for system notification and lost password purposes");
  const size_t at = email.find('@');
  // Only the first "@" is looked at, and it needs text on both sides: "@host" fails with at == 0,
  // "ada@" fails because 3 + 1 equals its size of 4, and "ada@host" passes.
  if (at == std::string::npos || at == 0 || at + 1 == email.size())
    return fail(edtEmail,
                fmt::sprintf("\"%s\" is an invalid email address - correct format is \"username@hostserver\"", email));
  if (BillingShown()) {
    bool number = false;
    const double charge = editBillingUnitCost->text().trimmed().toDouble(&number);
    if (!number) return fail(editBillingUnitCost, "Enter a valid billing unit charge");
    if (charge < 0 || charge > kMaxBillingUnitCharge)
      return fail(editBillingUnitCost,
                  fmt::sprintf("Billing unit charge must be between 0 and %d", static_cast<int>(kMaxBillingUnitCharge)));
  }
  if (fNewAccountMode) {
    if (input(edtPassword).empty()) return fail(edtPassword, "Type a login password");
    if (input(edtRetypePassword).empty()) return fail(edtRetypePassword, "Retype your password to confirm");
    // The texts are compared untrimmed, so "abc" and "abc " do not match, although trimming would
    // make them equal.
    if (edtPassword->text() != edtRetypePassword->text())
      return fail(edtPassword, "Specified password entries do not match - please re-enter");
  }
  return {};
}

void TConfigForm::done(int result) {
  if (result == QDialog::Accepted) {
    // Returning before the base call keeps the dialog open, and nothing has been saved at that
    // point.
    if (!ChecksPass()) return;
    if (!fNewAccountMode) SaveOptions();
  }
  TBaseForm::done(result);
}

// Fields that still show a prompt are written as empty strings. The charge and the password keep
// the record's former values when their conditions do not hold. The charge is converted without a
// test, and text that is no number would become 0, so CheckAccount has to pass first.
void TConfigForm::ApplyUserFields(TEnumUser& user) const {
  auto typed = [](const QLineEdit* edit) { return InputMark(edit) == 1 ? edit->text().toStdString() : std::string(); };
  user.Id = fEditedUserId;
  user.UserName = Trim(typed(edtUserName));
  user.FullName = Trim(typed(edtName));
  user.Description = typed(edtDesc);
  user.Email = typed(edtEmail);
  if (BillingShown()) user.BillingUnitCost = editBillingUnitCost->text().trimmed().toFloat();
  // Trimmed as the logon dialog trims what it sends, so the account can
  // be logged on to with the password it was made with.
  if (fNewAccountMode) user.Password = Trim(typed(edtPassword));
}
