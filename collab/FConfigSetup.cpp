// The options dialog's Setup page: the installation's mail settings and
// automatic login, and for administrators the server's billing settings,
// project limits and remote lockout.
#include <fmt/printf.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "collab/FConfig.h"
#include "core/records/ServerConfig.h"

namespace {

// Unsigned 32-bit like the limits it scales, so the products in EditedServerConfig are computed
// without a sign.
constexpr uint32_t kSetupBytesPerMB = 1048576;
// This and the currency below replace a zero or empty value in the server's configuration when it
// is shown.
constexpr int kSetupDefaultBillingMinutes = 15;
constexpr const char* kSetupDefaultCurrency = "$";
// The upper bound has five digits, which is also the length limit of its field.
constexpr int kMinNavHistory = 1000, kMaxNavHistory = 50000;
constexpr int kMaxResourcesMB = 1000;
constexpr int kMaxSnippetsMB = 100;
constexpr int kMaxBillingMinutes = 9999;

// The field's whole number, or `fallback` when it holds none.
long long WholeNumber(const QLineEdit* edit, long long fallback = -1) {
  bool number = false;
  // These fields have no digits-only validator, so text such as "12a" can arrive here and yields
  // the fallback. A signed number does parse: "-5" gives -5, and the range checks refuse it.
  const long long value = edit->text().trimmed().toLongLong(&number);
  return number ? value : fallback;
}

// Divides as double so that lround sees the fraction: 1572864 bytes are 1.5 MB and show as 2,
// while anything under half a megabyte shows as 0.
int RoundedMB(uint32_t bytes) { return static_cast<int>(std::lround(bytes / static_cast<double>(kSetupBytesPerMB))); }

}  // namespace

// Creates the page's widgets, which LoadOptions, LoadServerConfig and the check and save methods
// then use through the form's members; it has to run before them. The two groups of server
// settings are built by the same small helpers as the mail group.
void TConfigForm::BuildSetupPage() {
  auto edit = [](QWidget* parent, const char* name, int length, const char* hint) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // A length of 0 means no limit of our own, as for the server name.
    if (length > 0) field->setMaxLength(length);
    field->setToolTip(hint);
    return field;
  };
  auto combo = [](QWidget* parent, const char* name, const QStringList& items, const char* hint) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setToolTip(hint);
    return box;
  };

  auto* mail = new QGroupBox("Local Mail Setup", tsSetup);
  auto* mailForm = new QFormLayout(mail);
  edtSMTPServer = edit(mail, "edtSMTPServer", 0,
                       "Your SMTP server for outgoing email (supplied by your ISP) e.g. mail.example.net");
  // The form sees this field's events before the field does.
  edtSMTPServer->installEventFilter(this);
  mailForm->addRow("Outgoing (SMTP) Mail Server", edtSMTPServer);
  // The order is stored as index plus one, both in the local settings and in the server
  // configuration: UUEncode is 1, MIME is 2. The character sets follow the same rule.
  cboEncodeType = combo(mail, "cboEncodeType", {"UUEncode", "MIME"},
                        "For email attachments, specify the attachment protocol (default = MIME)");
  cboCharSet = combo(mail, "cboCharSet", {"USA ASCII", "ISO 8859"},
                     "The character set used for email text (USA ASCII or European ISO)");
  btnSMTPTest = new QPushButton("&Test...", mail);
  btnSMTPTest->setObjectName("btnSMTPTest");
  btnSMTPTest->setToolTip("Test SMTP server and optionally configure authentication details");
  btnSMTPTest->setAutoDefault(false);
  auto* mailRow = new QHBoxLayout;
  mailRow->addWidget(new QLabel("Encode Type", mail));
  mailRow->addWidget(cboEncodeType);
  mailRow->addWidget(new QLabel("Char. Set", mail));
  mailRow->addWidget(cboCharSet);
  mailRow->addStretch();
  mailRow->addWidget(btnSMTPTest);
  mailForm->addRow(mailRow);

  auto group = [this](const char* caption, const char* name) {
    auto* box = new QGroupBox(caption, tsSetup);
    box->setObjectName(name);
    return box;
  };
  auto rows = [](QGroupBox* box, std::initializer_list<std::pair<const char*, QWidget*>> fields) {
    auto* form = new QFormLayout(box);
    for (const auto& [caption, field] : fields) form->addRow(caption, field);
  };
  QGroupBox* billing = group("Billing Settings", "gbBilling");
  gbBilling = billing;
  editBillingUnitTime = edit(billing, "editBillingUnitTime", 4,
                             "The number of minutes per user billing charge (e.g. 15) - the project billing charge per "
                             "user increments after this time unit");
  editCurrencySymbol = edit(billing, "editCurrencySymbol", 4, "The currency symbol for billing charge display (e.g. US$)");
  // Unlike the mail combos, this one is stored by its text: LoadServerConfig looks the number up
  // and EditedServerConfig parses it, so each entry must be a plain number.
  cbDigitsAfterDec = combo(billing, "cbDigitsAfterDec", {"0", "1", "2"},
                           "The number of digits after the decimal place for billing charge display");
  rows(billing, {{"Billing Time Unit (min)", editBillingUnitTime},
                 {"Currency Symbol", editCurrencySymbol},
                 {"Currency dec. places", cbDigitsAfterDec}});

  QGroupBox* limits = group("Project Limits", "gbLimits");
  gbLimits = limits;
  edtNavHistoryLimit = edit(limits, "edtNavHistoryLimit", 5,
                            "Set maximum limit on navigation history entries/project (assume an average of 200 "
                            "bytes/entry)");
  // Six characters leave room for more than kMaxResourcesMB; the range check in CheckSetup sets
  // the real bound, as it does for snippets.
  edtResourcesLimit = edit(limits, "edtResourcesLimit", 6, "Set maximum limit on resources/project (in megabytes)");
  edtSnippetsLimit = edit(limits, "edtSnippetsLimit", 6, "Set maximum limit on snippets/project (in megabytes)");
  rows(limits, {{"Nav. History", edtNavHistoryLimit},
                {"Resources (MB)", edtResourcesLimit},
                {"Snippets (MB)", edtSnippetsLimit}});

  chkAutoLogin = new QCheckBox("Automatic Login", tsSetup);
  chkAutoLogin->setObjectName("chkAutoLogin");
  chkAutoLogin->setToolTip("Tick to bypass your user name/password login for the current database connection");
  chkLockoutRemote = new QCheckBox("Lockout Remote Connections", tsSetup);
  chkLockoutRemote->setObjectName("chkLockoutRemote");
  chkLockoutRemote->setToolTip("Untick to allow project database connection by authenticated users from remote computers");
  btnServer = new QPushButton("Server Status", tsSetup);
  btnServer->setObjectName("btnServer");
  btnServer->setToolTip("Click to review or edit current server connection settings");
  btnServer->setAutoDefault(false);

  auto* groups = new QHBoxLayout;
  groups->addWidget(billing);
  groups->addWidget(limits);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkAutoLogin);
  bottom->addWidget(chkLockoutRemote);
  bottom->addStretch();
  bottom->addWidget(btnServer);
  auto* page = new QVBoxLayout(tsSetup);
  page->addWidget(mail);
  page->addLayout(groups);
  page->addLayout(bottom);
  page->addStretch();

  connect(btnSMTPTest, &QPushButton::clicked, this, [this] { TestSmtpServer(); });
  connect(btnServer, &QPushButton::clicked, this, [this] {
    // The handler is optional; with none set, the click does nothing.
    if (OnServerStatus) OnServerStatus();
  });
}

// Guards both the check and the save of this page: while the tab is hidden, SaveOptions writes
// neither the server configuration nor the local settings.
bool TConfigForm::SetupShown() const { return pcConfig->isTabVisible(pcConfig->indexOf(tsSetup)); }

// Gives an empty string both for a blank field and for the untouched prompt. CheckSetup refuses
// that, while the save methods take it as "keep the stored server".
std::string TConfigForm::TypedSmtpServer() const {
  const QString text = edtSMTPServer->text().trimmed();
  return text == kSmtpPrompt ? std::string() : text.toStdString();
}

void TConfigForm::LoadServerConfig(const TServerConfig& config) {
  const int minutes =
      config.BillingUnitMinutes > 0 ? static_cast<int>(config.BillingUnitMinutes) : kSetupDefaultBillingMinutes;
  const std::string currency = config.CurrencySymbol.empty() ? kSetupDefaultCurrency : config.CurrencySymbol;
  lblBillingUnit->setText(QString::fromStdString(fmt::sprintf("%s per %d minute(s)", currency, minutes)));
  editBillingUnitTime->setText(QString::number(minutes));
  editCurrencySymbol->setText(QString::fromStdString(currency));
  // findText gives -1 for a number not in the list, such as 4. The combo then has no selection and
  // an empty text, which CheckSetup refuses until the user picks an entry.
  cbDigitsAfterDec->setCurrentIndex(cbDigitsAfterDec->findText(QString::number(config.BillingDecimals)));
  edtNavHistoryLimit->setText(QString::number(config.NavHistoryLimit()));
  edtResourcesLimit->setText(QString::number(RoundedMB(config.ResourcesLimit())));
  edtSnippetsLimit->setText(QString::number(RoundedMB(config.SnippetsLimit())));
  chkLockoutRemote->setChecked((config.Flags & scfLocalOnly) != 0);
}

std::string TConfigForm::CheckSetup(QWidget*& field) const {
  // The server's own settings are an administrator's: only they see them.
  if (!Administrator()) return {};
  // Sets the control to focus and passes the message through, so each check below can end in one
  // return statement. The first failure wins.
  auto fail = [&field](QWidget* at, std::string text) {
    field = at;
    return text;
  };
  if (TypedSmtpServer().empty()) return fail(edtSMTPServer, "Enter an Outgoing (SMTP) Mail Server");
  auto inRange = [](const QLineEdit* edit, long long low, long long high) {
    // Text that is no number becomes -1, below every lower bound used here, so it fails the range
    // test without a case of its own.
    const long long value = WholeNumber(edit);
    return value >= low && value <= high;
  };
  if (!inRange(edtNavHistoryLimit, kMinNavHistory, kMaxNavHistory))
    return fail(edtNavHistoryLimit,
                fmt::sprintf("Navigation History limit - valid range is %d to %d", kMinNavHistory, kMaxNavHistory));
  if (!inRange(edtResourcesLimit, 1, kMaxResourcesMB))
    return fail(edtResourcesLimit, fmt::sprintf("Resource limit - valid range is 1 to %d", kMaxResourcesMB));
  if (!inRange(edtSnippetsLimit, 1, kMaxSnippetsMB))
    return fail(edtSnippetsLimit, fmt::sprintf("Snippets limit - valid range is 1 to %d", kMaxSnippetsMB));
  // Tested before the range only to give an empty field its own message; the range test would
  // refuse it too.
  if (editBillingUnitTime->text().trimmed().isEmpty()) return fail(editBillingUnitTime, "Enter a Billing Unit Time");
  if (!inRange(editBillingUnitTime, 0, kMaxBillingMinutes))
    return fail(editBillingUnitTime, "Billing Unit Time must be within range 0..9999");
  if (editCurrencySymbol->text().trimmed().isEmpty()) return fail(editCurrencySymbol, "Enter a currency symbol");
  if (cbDigitsAfterDec->currentText().trimmed().isEmpty())
    return fail(cbDigitsAfterDec, "Enter number of digits after currency decimal place");
  bool number = false;
  // toInt gives 0 when it fails, so number is needed to tell bad text from a real 0. The call has
  // to stand left of the ||, because it sets number before the right side reads it.
  if (cbDigitsAfterDec->currentText().trimmed().toInt(&number) < 0 || !number)
    return fail(cbDigitsAfterDec, "Digits after decimal place must be zero or greater");
  return {};
}

TServerConfig TConfigForm::EditedServerConfig(const TServerConfig& current) const {
  // Starting from the current configuration carries over whatever the page does not edit, and lets
  // SaveOptions compare the result with the original and send it only if they differ.
  TServerConfig config = current;
  // Mail settings go into the server's record only when fLocalServer is set; SaveOptions stores
  // them in the local settings either way.
  if (fLocalServer) {
    if (const std::string server = TypedSmtpServer(); !server.empty()) config.SmtpServer = server;
    config.EncodeType = static_cast<uint8_t>(cboEncodeType->currentIndex() + 1);
    config.CharSet = static_cast<uint8_t>(cboCharSet->currentIndex() + 1);
  }
  config.BillingUnitMinutes = static_cast<uint32_t>(WholeNumber(editBillingUnitTime, 0));
  config.CurrencySymbol = editCurrencySymbol->text().trimmed().toStdString();
  // An empty text parses as 0. The lower bound comes before the cast, since a negative number
  // would turn into a huge unsigned one.
  config.BillingDecimals = static_cast<uint32_t>(std::max(0, cbDigitsAfterDec->currentText().toInt()));
  config.Limits.LimitsOn = 1;
  config.Limits.NavHistoryLimit = static_cast<uint32_t>(WholeNumber(edtNavHistoryLimit, 0));
  // Megabytes back to bytes in 32 bits: 25 becomes 26214400, and the largest accepted value, 1000,
  // becomes 1048576000. The product would wrap from 4096 MB up, so kMaxResourcesMB must stay below
  // that.
  config.Limits.ResourcesLimit = static_cast<uint32_t>(WholeNumber(edtResourcesLimit, 0)) * kSetupBytesPerMB;
  config.Limits.SnippetsLimit = static_cast<uint32_t>(WholeNumber(edtSnippetsLimit, 0)) * kSetupBytesPerMB;
  // Only the scfLocalOnly bit changes. Without fLocalServer the lockout box is ignored and the
  // flags stay as they were.
  if (fLocalServer)
    config.Flags = chkLockoutRemote->isChecked() ? (config.Flags | scfLocalOnly) : (config.Flags & ~scfLocalOnly);
  return config;
}
