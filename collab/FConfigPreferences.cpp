// The options dialog's Preferences page: the user's start-up and e-mail
// options (stored in the user record) and the project cache limit of this
// installation.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

#include "collab/FConfig.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"

namespace {

// A double, so that dividing a byte count by it keeps the fraction for lround; an integer constant
// would cut it off first.
constexpr double kBytesPerMB = 1048576;
constexpr int kMaxInactivityMinutes = 9999;
constexpr int kMaxCacheMB = 99;

// A whole number typed into a digits-only field; -1 when there is none.
int TypedNumber(const QLineEdit* edit) {
  bool number = false;
  // toInt also fails on a value too large for int, so that ends as -1 too. A typed 0 stays 0 and
  // can be told from an empty field.
  const int value = edit->text().trimmed().toInt(&number);
  return number ? value : -1;
}

}  // namespace

// Creates the page's widgets and stores them in the form's members. LoadOptions, CheckPreferences
// and ApplyPreferences use those pointers directly, so this has to run before any of them. Each
// widget gets a Qt parent, which deletes it.
void TConfigForm::BuildPreferencesPage() {
  auto check = [](const char* name, const char* caption, const char* hint, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
  };
  auto* startUp = new QGroupBox("Your Start-Up Options", tsPreferences);
  auto* startForm = new QFormLayout(startUp);
  cboOpeningTab = new QComboBox(startUp);
  cboOpeningTab->setObjectName("cboOpeningTab");
  // The order is part of the stored data: the user record holds the index plus one, so "Project
  // Document" is 1 and "Start+Explore Page" is 5. Inserting or moving an entry changes the meaning
  // of saved records, and a longer list also needs the range test in LoadOptions widened.
  cboOpeningTab->addItems({"Project Document", "Project LogBook", "Home Page", "Start Page", "Start+Explore Page"});
  cboOpeningTab->setToolTip("Select the default window tab to display whenever a project is first opened");
  startForm->addRow("Start Tab", cboOpeningTab);
  cboTabFontSize = new QComboBox(startUp);
  cboTabFontSize->setObjectName("cboTabFontSize");
  // Stored the same way as the start tab, as index plus one: Small is 1, Medium 2, Large 3.
  cboTabFontSize->addItems({"Small", "Medium", "Large"});
  cboTabFontSize->setToolTip("Select the text size for browser tab captions");
  startForm->addRow("Tab Text Size", cboTabFontSize);
  chkDisableAutoResume = check("chkDisableAutoResume", "Disable Project Resume",
                               "Tick to disable loading of previous session web pages when opening a project", startUp);
  chkTightFocus = check("chkTightFocus", "Tight Navigation Focus",
                        "Tick to force tight navigation focus (left-click popup menu appears on URL clicks) - can be "
                        "overridden by Administrator",
                        startUp);
  chkDefBrowser = check("chkDefBrowser", "Default browser check at Start-up",
                        "Tick to perform default browser check at program power-up - can be overridden by Administrator",
                        startUp);
  for (QCheckBox* box : {chkDisableAutoResume, chkTightFocus, chkDefBrowser}) startForm->addRow(box);

  auto* mail = new QGroupBox("Your Email Options", tsPreferences);
  auto* mailForm = new QFormLayout(mail);
  chkEmailBCCToSelf = check("chkEmailBCCToSelf", "Always send a blind copy to yourself (bcc)",
                            "When sending emails, tick if you wish to include a blind carbon copy to your own email "
                            "address",
                            mail);
  chkInternalEmail = check("chkInternalEmail", "Use built-in email client for mailto links",
                           "Tick to use the built-in email client instead of your default mail program, when clicking "
                           "on web page email links",
                           mail);
  mailForm->addRow(chkEmailBCCToSelf);
  mailForm->addRow(chkInternalEmail);
  edtSigFile = new QLineEdit(mail);
  edtSigFile->setObjectName("edtSigFile");
  edtSigFile->setToolTip("Specify a default signature file (2-3 line text file) to append to outgoing emails");
  btnSigBrowse = new QPushButton("...", mail);
  btnSigBrowse->setObjectName("btnSigBrowse");
  btnSigBrowse->setToolTip("Browse to locate a signature file (text file with *.SIG suffix)");
  // Qt makes push buttons in a dialog auto-default; turned off here so that Enter in a field does
  // not open the file picker.
  btnSigBrowse->setAutoDefault(false);
  auto* signature = new QHBoxLayout;
  signature->addWidget(edtSigFile, 1);
  signature->addWidget(btnSigBrowse);
  mailForm->addRow("Default Signature File", signature);
  // Digits and backspace only: a validator that takes nothing else.
  auto digits = [this](QLineEdit* edit, const char* name, int length, const char* hint) {
    edit->setObjectName(name);
    edit->setMaxLength(length);
    edit->setToolTip(hint);
    // The pattern also accepts an empty text, so the user can clear the field while typing;
    // CheckPreferences has to catch that case. The field owns its validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  };
  edtInactivityTimeout = new QLineEdit(mail);
  // Four digits match kMaxInactivityMinutes, and the two digits of the cache field below match
  // kMaxCacheMB. Raising either limit to more digits needs the length raised as well.
  digits(edtInactivityTimeout, "edtInactivityTimeout", 4,
         "Pause session/billing time after this many minutes of keyboard/mouse inactivity");
  mailForm->addRow("Inactivity Timeout (min)", edtInactivityTimeout);
  edtCacheSize = new QLineEdit(mail);
  digits(edtCacheSize, "edtCacheSize", 2, "Specify maximum project cache size on disk (1 to 99 MB, default 10)");
  btnClearCache = new QPushButton("&Reset...", mail);
  btnClearCache->setObjectName("btnClearCache");
  btnClearCache->setToolTip("Click to clear project cache at next power-up");
  btnClearCache->setAutoDefault(false);
  auto* cache = new QHBoxLayout;
  cache->addWidget(edtCacheSize);
  cache->addWidget(btnClearCache);
  cache->addStretch();
  mailForm->addRow("Project Cache limit (MB)", cache);

  auto* page = new QVBoxLayout(tsPreferences);
  page->addWidget(startUp);
  page->addWidget(mail);
  page->addStretch();
  connect(btnClearCache, &QPushButton::clicked, this, [this] { ClearCacheClick(); });
  connect(btnSigBrowse, &QPushButton::clicked, this, [this] { BrowseSignatureClick(); });
}

// ChecksPass skips CheckPreferences while this tab is hidden, but SaveOptions still calls
// ApplyPreferences, which then writes back the values LoadOptions put into the hidden widgets.
bool TConfigForm::PreferencesShown() const { return pcConfig->isTabVisible(pcConfig->indexOf(tsPreferences)); }

void TConfigForm::ApplyForcedOptions() {
  const TEnumUser* user = EditedUser();
  const uint16_t flags = user ? user->Flags : 0;
  // A forced flag ticks the box and disables it, so the user sees the option on but cannot change
  // it. Without the forced flag the box is enabled and shows the user's own flag.
  auto apply = [flags](QCheckBox* box, uint16_t forced, uint16_t own) {
    box->setEnabled((flags & forced) == 0);
    box->setChecked((flags & forced) != 0 || (flags & own) != 0);
  };
  apply(chkTightFocus, ufForcedTightFocus, ufTightFocus);
  apply(chkDefBrowser, ufForcedDefaultBrowserCheck, ufCheckDefaultBrowser);
}

// Fills the widgets from three sources, each of which may be absent: the edited user, the local
// settings and the client's server configuration. Where the settings or the client are missing,
// their fields are left as they were.
void TConfigForm::LoadOptions() {
  // Without a user record the preferences show a new record's defaults.
  const TEnumUser defaults;
  const TEnumUser* edited = EditedUser();
  if (edited) {
    // The pairs hold pointers to the record's strings, so nothing is copied before ShowAccountText
    // gets the text.
    for (auto [edit, text] : {std::pair{edtName, &edited->FullName}, std::pair{edtUserName, &edited->UserName},
                              std::pair{edtDesc, &edited->Description}, std::pair{edtEmail, &edited->Email}})
      ShowAccountText(edit, *text);
    editBillingUnitCost->setText(QString::number(edited->BillingUnitCost, 'f', 2));
  }
  {
    const TEnumUser* user = edited ? edited : &defaults;
    ApplyForcedOptions();
    // The box says "disable" while the flag says "resume", so the sense is reversed here and again
    // in ApplyPreferences.
    chkDisableAutoResume->setChecked((user->Flags & ufResumeProject) == 0);
    // Stored values count from 1, combo indexes from 0: 3 selects index 2, "Home Page". Anything
    // outside 1 to 5, such as 0, falls back to index 4, "Start+Explore Page"; an unknown font size
    // below falls back to Medium.
    cboOpeningTab->setCurrentIndex(user->OpeningTab >= 1 && user->OpeningTab <= 5 ? user->OpeningTab - 1 : 4);
    cboTabFontSize->setCurrentIndex(user->TabFontSize >= 1 && user->TabFontSize <= 3 ? user->TabFontSize - 1 : 1);
    chkEmailBCCToSelf->setChecked((user->Flags & ufBlindCopyToSelf) != 0);
    chkInternalEmail->setChecked((user->Flags & ufBuiltInMailto) != 0);
    edtSigFile->setText(QString::fromStdString(user->SignatureFile));
    edtInactivityTimeout->setText(QString::number(user->IdleMinutes));
  }
  if (fSettings) {
    if (fSettings->SMTPServer.empty())
      edtSMTPServer->setText(kSmtpPrompt);
    else
      edtSMTPServer->setText(QString::fromStdString(fSettings->SMTPServer));
    // The settings count from 1 as well. Clamping keeps a stray value on a real entry: 0 gives
    // index 0 and 7 gives index 1.
    cboEncodeType->setCurrentIndex(std::clamp(fSettings->EncodeType - 1, 0, 1));
    cboCharSet->setCurrentIndex(std::clamp(fSettings->CharSet - 1, 0, 1));
    chkAutoLogin->setChecked(fSettings->AutoLogin);
    // Shown in whole megabytes: 10485760 bytes give 10. SaveOptions multiplies by the same factor
    // on the way back.
    edtCacheSize->setText(QString::number(std::lround(fSettings->CacheLimit / kBytesPerMB)));
  }
  if (fClient) LoadServerConfig(fClient->ServerConfig);
}

// Returns the first failure's message and points field at the widget to focus; an empty string
// means the page passes, and field is then left untouched.
std::string TConfigForm::CheckPreferences(QWidget*& field) const {
  const int minutes = TypedNumber(edtInactivityTimeout);
  if (minutes < 1 || minutes > kMaxInactivityMinutes) {
    field = edtInactivityTimeout;
    return "Invalid inactivity timeout - valid range is 1 to 9999";
  }
  // An empty field is no number: refused as out of range.
  const int megabytes = TypedNumber(edtCacheSize);
  if (megabytes < 1 || megabytes > kMaxCacheMB) {
    field = edtCacheSize;
    return "Invalid project cache size - valid range is 1 to 99 MB";
  }
  return {};
}

// Writes the page's values into the record it is given, which SaveOptions makes as a copy of the
// edited user. Fields and flags with no control on this page keep their values.
void TConfigForm::ApplyPreferences(TEnumUser& user) const {
  // TypedNumber gives -1 for an empty field; the lower bound stops that from reaching the record
  // when the page was not checked.
  user.IdleMinutes = std::max(0, TypedNumber(edtInactivityTimeout));
  auto set = [&user](uint16_t flag, bool on) {
    // Changes one bit and leaves the others alone. The operands are promoted to int, hence the
    // cast back to 16 bits.
    user.Flags = static_cast<uint16_t>(on ? user.Flags | flag : user.Flags & ~flag);
  };
  set(ufTightFocus, chkTightFocus->isChecked());
  set(ufCheckDefaultBrowser, chkDefBrowser->isChecked());
  set(ufResumeProject, !chkDisableAutoResume->isChecked());
  set(ufBlindCopyToSelf, chkEmailBCCToSelf->isChecked());
  set(ufBuiltInMailto, chkInternalEmail->isChecked());
  user.OpeningTab = static_cast<uint8_t>(cboOpeningTab->currentIndex() + 1);
  user.SignatureFile = edtSigFile->text().toStdString();
  user.TabFontSize = static_cast<uint8_t>(cboTabFontSize->currentIndex() + 1);
}

void TConfigForm::ClearCacheClick() {
  if (MessageDlg("Clear cache folder?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // Without a client the confirmed question has no effect.
  if (fClient) fClient->ClearCache();
}

void TConfigForm::BrowseSignatureClick() {
  QFileDialog dialog(this, "Select Signature File", QString::fromStdString(ProgramDir()),
                     "Signature Files (*.sig)");
  dialog.setDefaultSuffix("sig");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Cancelling keeps the path already in the field. The empty test protects the front() call
  // below.
  if (RunModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edtSigFile->setText(dialog.selectedFiles().front());
}
