// The console's Configuration and Backup pages: building them, showing the
// server's values, editing, and checking what was typed before it is sent.
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fmt/printf.h>
#include <functional>

#include "collab/fserver.h"
#include "core/Guid.h"
#include "core/PortList.h"
#include "core/TextUtils.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CTipBox.h"
#include "ui/forms/FBase.h"

namespace {

// ServerInfo.FormatVersion is tested as below this value, so 116 gives the numeric port fields and
// 117 is the first version to use the text ones. ShowConfig and ValidateConfig must make the same
// test, or a port shown from one field would be stored in the other.
constexpr uint16_t kPortTextFormat = 117;  // servers from this format keep their ports as text
// Tested against ServerInfo.Build with a strict greater-than: 24 still leaves the extranet fields
// disabled, and 25 is the first value that passes.
constexpr uint16_t kExtranetProtocol = 24;
constexpr uint32_t kExtranetFlag = 4;
// The limits are held in bytes and typed in megabytes. ShowConfig divides by this value, and
// ValidateConfig multiplies by the same number written as an integer.
constexpr double kMB = 1048576.0;

// The pages' tip boxes ("\n" breaks a line in a tip).
const char kConfigTip[] =
    "Use this page to configure the server: the outgoing e-mail server for notifications, the project limits and "
    "the billing calculations.\\n\\nThe Server ID is used for database setup and project encryption - print this "
    "page and keep it for reference.";
const char kBackupTip[] =
    "Use this page to schedule a backup of the project database.  Choose a time to cause minimum user disruption, "
    "as server communications may be paused for some minutes.\\n\\nThe Projects folder will be compressed and "
    "stored in a backup file (ddmmmyyyynn.DAT).  \\n\\nIt is recommended to backup regularly, and always keep "
    "off-site copies of the Backup folder.\\n\\nTo restore a selected backup, click the Restore... button."
    "\\n\\n\\n";

// A maxLength of 0 keeps Qt's own length limit, and a null hint leaves the field without a
// tooltip. The parent owns the edit.
QLineEdit* FieldEdit(QWidget* parent, const char* name, int maxLength = 0, const char* hint = nullptr) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  if (hint) edit->setToolTip(hint);
  return edit;
}

QPushButton* PageButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

TTipBox* ImportantTip(QWidget* parent, const char* text) {
  auto* tip = new TTipBox(parent);
  tip->SetTitle("Important");
  tip->SetText(text);
  tip->setMinimumHeight(90);
  return tip;
}

// The column beside a page's fields: its tip, then Edit, Apply and Cancel;
// Cancel stops editing and shows the server's values again.
QVBoxLayout* EditColumn(QWidget* page, const char* tipText, QPushButton* edit, QPushButton* apply, QPushButton* cancel,
                        const std::function<void(bool)>& setEditing, const std::function<void()>& applied,
                        const std::function<void()>& show) {
  // The layout is returned without a parent. The caller has to add it to the page's layout, which
  // then takes ownership of it.
  auto* column = new QVBoxLayout;
  column->addWidget(ImportantTip(page, tipText));
  for (QPushButton* button : {edit, apply, cancel}) column->addWidget(button);
  column->addStretch(1);
  // The lambda copies the std::function because the callers pass temporaries that are gone once
  // EditColumn returns; a captured reference would dangle at the first click. Giving the page as
  // context ends the connection when the page is destroyed.
  QObject::connect(edit, &QPushButton::clicked, page, [setEditing] { setEditing(true); });
  QObject::connect(apply, &QPushButton::clicked, page, applied);
  QObject::connect(cancel, &QPushButton::clicked, page, [setEditing, show] {
    setEditing(false);
    show();
  });
  return column;
}

std::string FieldText(const QLineEdit* edit) { return edit->text().toStdString(); }

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit. Both cases of letter are
// accepted: 'b' and 'B' give 11.
int GuidHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Accepts an optional sign and decimal digits with blanks around them, and nothing else. Use the
// value only when the result is true: "12x" returns false, yet 12 has already been written to it.
bool ParseWholeNumber(const std::string& text, int64_t& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars takes a minus sign but not a plus, so the plus is stepped over here.
  if (*begin == '+') ++begin;
  auto [at, error] = std::from_chars(begin, end, value);
  // Overflow comes back as an error code, while trailing characters show only as a stop before the
  // end, so both have to be tested.
  return error == std::errc() && at == end && begin != end;
}

// Takes the ID without braces and without trimming, so one blank too many makes it fail. The guid
// is written only after the whole text has passed; on false it is unchanged.
bool ParseServerId(const std::string& text, TGuid& guid) {
  // 8-4-4-4-12 hexadecimal digits.
  static const int kGroups[] = {8, 4, 4, 4, 12};
  // 32 digits and 4 dashes make 36 characters. Testing the length first keeps every text[at] below
  // inside the string.
  if (text.size() != 36) return false;
  std::string digits;
  size_t at = 0;
  // A dash is expected before each group but the first, at positions 8, 13, 18 and 23. The digits
  // are gathered without dashes, so the fields below can be cut out at fixed offsets.
  for (int group = 0; group < 5; ++group) {
    if (group > 0 && text[at++] != '-') return false;
    for (int i = 0; i < kGroups[group]; ++i, ++at) {
      if (GuidHexDigit(text[at]) < 0) return false;
      digits += text[at];
    }
  }
  // Reads a run of the gathered digits as one number, highest digit first: "00ff" gives 255. The
  // digits were checked above, so GuidHexDigit cannot return -1 here.
  auto value = [&digits](size_t from, size_t count) {
    uint64_t v = 0;
    for (size_t i = from; i < from + count; ++i) v = v * 16 + static_cast<uint64_t>(GuidHexDigit(digits[i]));
    return v;
  };
  guid.D1 = static_cast<uint32_t>(value(0, 8));
  guid.D2 = static_cast<uint16_t>(value(8, 4));
  guid.D3 = static_cast<uint16_t>(value(12, 4));
  // The last 16 digits fill D4 one byte per pair, in the order written: i = 0 takes digits 16 and
  // 17, i = 7 takes digits 30 and 31.
  for (size_t i = 0; i < 8; ++i) guid.D4[i] = static_cast<uint8_t>(value(16 + 2 * i, 2));
  return true;
}

// Accepts hh:mm or hh:mm:ss, each part with one or two digits, and gives the time as a fraction of
// a day: "6:30" is 23400 seconds, and 23400 / 86400 is about 0.2708. The time is left alone when
// the text is refused.
bool ParseTimeOfDay(const std::string& text, double& time) {
  const std::string trimmed = Trim(text);
  int64_t parts[3] = {0, 0, 0};
  size_t count = 0, from = 0;
  for (;;) {
    const size_t colon = trimmed.find(':', from);
    const std::string part = trimmed.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // With at most two characters, testing the first and the last covers the whole part. It keeps
    // out "+5" and " 5", which ParseWholeNumber alone would accept.
    const bool digits = !part.empty() && part.size() <= 2 && std::isdigit(static_cast<unsigned char>(part[0])) &&
                        std::isdigit(static_cast<unsigned char>(part.back()));
    // The count is tested first, so a fourth part such as the 4 in "1:2:3:4" is refused before
    // parts[3] could be written.
    if (count == 3 || !digits || !ParseWholeNumber(part, parts[count])) return false;
    ++count;
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // A lone hour is refused, and seconds that were not typed stay 0. Only upper bounds are needed,
  // because the digit test has already shut out a minus sign.
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  time = static_cast<double>(parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
  return true;
}

// Creates the widgets without values; ShowConfig fills them, and SetConfigEditing decides which
// can be used and which buttons are visible. Both use the members set here, so the page has to be
// built before either is called.
void TServerForm::BuildConfigPage() {
  tsConfig = new QWidget(pcServer);
  tsConfig->setObjectName("tsConfig");
  btnEditConfig = PageButton(tsConfig, "btnEditConfig", "&Edit");
  btnApplyConfig = PageButton(tsConfig, "btnApplyConfig", "&Apply");
  btnCancelConfig = PageButton(tsConfig, "btnCancelConfig", "Cancel");

  auto* settings = new QGroupBox("Server &Settings", tsConfig);
  edtServerName = FieldEdit(settings, "edtServerName", 50, "Server name as displayed by clients e.g. Vendimar Server @ computername");
  edtServerPort = FieldEdit(settings, "edtServerPort", 100,
                       "Ports for client connections: a list of address:port entries; a port alone listens on all "
                       "addresses");
  editSID = FieldEdit(settings, "editSID", 40);
  chkAllowGuestLogins = new QCheckBox("Allow guest accounts", settings);
  chkAllowGuestLogins->setObjectName("chkAllowGuestLogins");
  edtExtranetPort = FieldEdit(settings, "edtExtranetPort");
  chkExtranetHTTPS = new QCheckBox("Enforce SSL/HTTPS", settings);
  chkExtranetHTTPS->setObjectName("chkExtranetHTTPS");
  auto* settingsForm = new QFormLayout(settings);
  settingsForm->addRow("Server Alias", edtServerName);
  settingsForm->addRow("Server Port(s)", edtServerPort);
  settingsForm->addRow("Server ID", editSID);
  settingsForm->addRow("", chkAllowGuestLogins);
  settingsForm->addRow("Extranet Port(s)", edtExtranetPort);
  settingsForm->addRow("", chkExtranetHTTPS);

  auto* mail = new QGroupBox("&Mail Setup", tsConfig);
  edtSMTPServer = FieldEdit(mail, "edtSMTPServer");
  cboEncodeType = new QComboBox(mail);
  cboEncodeType->setObjectName("cboEncodeType");
  // The order of the entries is part of the stored value: ValidateConfig saves the index plus 1,
  // so UUEncode is 1 and MIME is 2. cboCharSet works the same way. New entries belong at the end,
  // and the upper bound in ShowConfig has to grow with them.
  cboEncodeType->addItems({"UUEncode", "MIME"});
  cboCharSet = new QComboBox(mail);
  cboCharSet->setObjectName("cboCharSet");
  cboCharSet->addItems({"USA ASCII", "ISO 8859"});
  auto* mailForm = new QFormLayout(mail);
  mailForm->addRow("Outgoing (SMTP) Mail Server", edtSMTPServer);
  mailForm->addRow("Encode Type", cboEncodeType);
  mailForm->addRow("Char. Set", cboCharSet);

  auto* limits = new QGroupBox("Project &Limits", tsConfig);
  // Five characters are enough for the highest value ValidateConfig accepts, 50000.
  edtNavHistoryLimit = FieldEdit(limits, "edtNavHistoryLimit", 5);
  edtSnippetsLimit = FieldEdit(limits, "edtSnippetsLimit", 6);
  edtResourcesLimit = FieldEdit(limits, "edtResourcesLimit", 6);
  auto* limitsForm = new QFormLayout(limits);
  limitsForm->addRow("Nav. History", edtNavHistoryLimit);
  limitsForm->addRow("Snippets (MB)", edtSnippetsLimit);
  limitsForm->addRow("Resources (MB)", edtResourcesLimit);

  auto* billing = new QGroupBox("&Billing Settings", tsConfig);
  editBillingUnitTime = FieldEdit(billing, "editBillingUnitTime");
  editCurrencySymbol = FieldEdit(billing, "editCurrencySymbol");
  cbDigitsAfterDec = new QComboBox(billing);
  cbDigitsAfterDec->setObjectName("cbDigitsAfterDec");
  // These texts are data as well as captions: ShowConfig finds the server's value by its text, and
  // ValidateConfig parses the selected text as a number.
  cbDigitsAfterDec->addItems({"0", "1", "2"});
  auto* billingForm = new QFormLayout(billing);
  billingForm->addRow("Billing Time Unit (min)", editBillingUnitTime);
  billingForm->addRow("Currency Symbol", editCurrencySymbol);
  billingForm->addRow("Currency dec. places", cbDigitsAfterDec);

  auto* grid = new QGridLayout;
  grid->addWidget(settings, 0, 0);
  grid->addWidget(mail, 0, 1);
  grid->addWidget(limits, 1, 0);
  grid->addWidget(billing, 1, 1);
  auto* layout = new QHBoxLayout(tsConfig);
  layout->addLayout(grid, 1);
  // The callbacks capture the form itself, so it has to stay alive as long as the page's buttons
  // can be clicked.
  layout->addLayout(EditColumn(tsConfig, kConfigTip, btnEditConfig, btnApplyConfig, btnCancelConfig,
                               [this](bool on) { SetConfigEditing(on); }, [this] { btnApplyConfigClick(); },
                               [this] { ShowConfig(); }));
  pcServer->addTab(tsConfig, "Configuration");
}

// Follows the pattern of BuildConfigPage: ShowBackupConfig supplies the values and
// SetBackupEditing the enabled state, and both need the widgets created here.
void TServerForm::BuildBackupPage() {
  tsBackup = new QWidget(pcServer);
  tsBackup->setObjectName("tsBackup");
  auto* group = new QGroupBox("&Backup Settings", tsBackup);
  editBackupTime = FieldEdit(group, "editBackupTime");
  // The position in these two arrays is also the bit number in BackupDays, with Monday as bit 0
  // and Sunday as bit 6. Reordering them would change which day a stored bit stands for.
  static const char* kDayNames[] = {"chkMonday", "chkTuesday", "chkWednesday", "chkThursday",
                                    "chkFriday", "chkSaturday", "chkSunday"};
  static const char* kDayCaptions[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  auto* days = new QHBoxLayout;
  for (int day = 0; day < 7; ++day) {
    chkDays[day] = new QCheckBox(kDayCaptions[day], group);
    chkDays[day]->setObjectName(kDayNames[day]);
    days->addWidget(chkDays[day]);
  }
  // Three characters match the highest age ValidateBackupConfig accepts, 999.
  editDelBackups = FieldEdit(group, "editDelBackups", 3);
  btnBackNow = PageButton(group, "btnBackNow", "Backup &Now...");
  btnRestoreBackup = PageButton(group, "btnRestoreBackup", "Restore...");
  auto* at = new QHBoxLayout;
  at->addWidget(new QLabel("Backup project database on following days, at: ", group));
  at->addWidget(editBackupTime);
  at->addWidget(new QLabel("hh:mm", group));
  auto* age = new QHBoxLayout;
  age->addWidget(new QLabel("Delete backups created earlier than", group));
  age->addWidget(editDelBackups);
  age->addWidget(new QLabel("days ago.", group));
  auto* actions = new QHBoxLayout;
  actions->addWidget(btnBackNow);
  actions->addWidget(btnRestoreBackup);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addLayout(at);
  groupLayout->addLayout(days);
  groupLayout->addLayout(age);
  groupLayout->addLayout(actions);

  btnBackupEdit = PageButton(tsBackup, "btnBackupEdit", "&Edit");
  btnBackupApply = PageButton(tsBackup, "btnBackupApply", "&Apply");
  btnBackupCancel = PageButton(tsBackup, "btnBackupCancel", "Cancel");
  auto* layout = new QHBoxLayout(tsBackup);
  layout->addWidget(group, 1);
  layout->addLayout(EditColumn(tsBackup, kBackupTip, btnBackupEdit, btnBackupApply, btnBackupCancel,
                               [this](bool on) { SetBackupEditing(on); }, [this] { btnBackupApplyClick(); },
                               [this] { ShowBackupConfig(); }));
  pcServer->addTab(tsBackup, "Backup");
  // These two actions are connected here and not through EditColumn because they do not belong to
  // the edit cycle: SetBackupEditing neither hides nor disables them.
  connect(btnBackNow, &QPushButton::clicked, this, [this] { btnBackNowClick(); });
  connect(btnRestoreBackup, &QPushButton::clicked, this, [this] { btnRestoreBackupClick(); });
}

// Fills the page from the client's copy of the server configuration and overwrites whatever was
// typed, which is how Cancel discards an edit. It does not change the editing state.
void TServerForm::ShowConfig() {
  const TServerConfig& c = fClient.ServerConfig;
  const bool old = fClient.ServerInfo.FormatVersion < kPortTextFormat;
  edtServerName->setText(QString::fromStdString(c.ServerName));
  // Older servers hold their ports as numbers, which are turned into text for the field; newer
  // ones hold the text itself.
  edtServerPort->setText(QString::fromStdString(old ? PortNumbersToStr(c.PortList) : c.ServerPorts));
  edtExtranetPort->setText(old ? QString::number(c.ExtranetPort) : QString::fromStdString(c.ExtranetPorts));
  chkExtranetHTTPS->setChecked(c.ExtranetHttps != 0);
  chkAllowGuestLogins->setChecked(c.Flags & scfAllowGuests);
  const std::string id = GuidToString(c.ServerId);
  // GuidToString puts a brace at each end, and ParseServerId expects none, so the first and last
  // characters are cut off. The length test keeps the subtraction from wrapping on a very short
  // string.
  editSID->setText(QString::fromStdString(id.size() > 2 ? id.substr(1, id.size() - 2) : id));
  edtSMTPServer->setText(QString::fromStdString(c.SmtpServer));
  // Stored values count from 1 and combo indexes from 0. A stored 0 gives index -1, no selection,
  // and anything above 2 shows the last entry: 5 becomes min(4, 1) = 1.
  cboEncodeType->setCurrentIndex(c.EncodeType >= 1 ? std::min(c.EncodeType - 1, 1) : -1);
  cboCharSet->setCurrentIndex(c.CharSet >= 1 ? std::min(c.CharSet - 1, 1) : -1);
  edtNavHistoryLimit->setText(QString::number(c.NavHistoryLimit()));
  // Bytes are rounded to the nearest whole megabyte, so 1572864 bytes (1.5 MB) shows as 2.
  // Applying the page then stores the rounded figure.
  edtResourcesLimit->setText(QString::number(std::lround(c.ResourcesLimit() / kMB)));
  edtSnippetsLimit->setText(QString::number(std::lround(c.SnippetsLimit() / kMB)));
  // The signed cast turns values above INT32_MAX negative, so they show the default of 15 minutes,
  // as a stored 0 does.
  const auto unit = static_cast<int32_t>(c.BillingUnitMinutes);
  editBillingUnitTime->setText(QString::number(unit <= 0 ? 15 : unit));
  editCurrencySymbol->setText(c.CurrencySymbol.empty() ? QString("$") : QString::fromStdString(c.CurrencySymbol));
  // A number of decimals that is not in the list, such as 3, gives -1 and leaves the current
  // selection as it was.
  const int decimals = cbDigitsAfterDec->findText(QString::number(c.BillingDecimals));
  if (decimals >= 0) cbDigitsAfterDec->setCurrentIndex(decimals);
}

// Switches the page between viewing and editing: the fields are enabled together, and Apply and
// Cancel take the place of Edit. Field contents are not touched.
void TServerForm::SetConfigEditing(bool on) {
  fConfigEditing = on;
  for (QWidget* field : std::initializer_list<QWidget*>{
           edtServerName, edtServerPort, editSID, chkAllowGuestLogins, edtSMTPServer, cboEncodeType, cboCharSet,
           edtNavHistoryLimit, edtSnippetsLimit, edtResourcesLimit, editBillingUnitTime, editCurrencySymbol,
           cbDigitsAfterDec})
    field->setEnabled(on);
  // The extranet fields need more than edit mode: the flag in the server's configuration and a
  // recent enough build. Both are read at the time of the call, so a change in either shows only
  // after the next call.
  const bool extranet = on && (fClient.ServerConfig.Flags & kExtranetFlag) &&
                        fClient.ServerInfo.Build > kExtranetProtocol;
  edtExtranetPort->setEnabled(extranet);
  chkExtranetHTTPS->setEnabled(extranet);
  btnApplyConfig->setVisible(on);
  btnCancelConfig->setVisible(on);
  btnEditConfig->setVisible(!on);
}

// Brings the user back to the faulty field and returns false, so that a validator can end with
// "return Refuse(...)". Any page other than tsConfig is treated as the backup page.
bool TServerForm::Refuse(QWidget* page, QWidget* field, const std::string& message) {
  if (page == tsConfig)
    SetConfigEditing(true);
  else
    SetBackupEditing(true);
  pcServer->setCurrentWidget(page);
  MessageDlg(message, TMsgDlgType::Error, QMessageBox::Ok);
  // Comes after editing was switched on, because a disabled widget ignores setFocus.
  field->setFocus();
  return false;
}

// Checks the fields in turn and writes each into the copy, stopping at the first one refused. On
// false the copy is a mix of old and new values and must be dropped. It should come in holding the
// current configuration, since values without a field here, such as the other flag bits, are kept
// from it.
bool TServerForm::ValidateConfig(TServerConfig& copy) {
  copy.Limits.LimitsOn = 1;
  const std::string alias = Trim(FieldText(edtServerName));
  if (alias.empty()) return Refuse(tsConfig, edtServerName, "Server name entry is empty");
  copy.ServerName = alias;

  const bool old = fClient.ServerInfo.FormatVersion < kPortTextFormat;
  copy.ServerPorts = FieldText(edtServerPort);
  // Only older servers need the list of numbers, so the text is parsed for them alone; otherwise
  // it is stored as typed.
  if (old && !ParsePortNumbers(copy.ServerPorts, copy.PortList))
    return Refuse(tsConfig, edtServerPort,
                  "Server port entry invalid - enter one or more port numbers between 1 to 65535 separated by ;");

  copy.ExtranetPorts = FieldText(edtExtranetPort);
  if (old) {
    int64_t port = 0;
    // An empty or blank entry skips the parsing and leaves the port at 0, which, like a typed 0,
    // disables the extranet services.
    if (!Trim(copy.ExtranetPorts).empty() && (!ParseWholeNumber(copy.ExtranetPorts, port) || port < 0 || port > 65535))
      return Refuse(tsConfig, edtExtranetPort,
                    "Extranet port entry invalid - port number must between 1 to 65535. Specify 0 or leave empty to "
                    "disable Extranet services");
    copy.ExtranetPort = static_cast<uint32_t>(port);
  }
  copy.ExtranetHttps = chkExtranetHTTPS->isChecked() ? 1 : 0;
  // Only the guest bit is set or cleared; the other flags, among them the extranet one, pass
  // through unchanged.
  copy.Flags = chkAllowGuestLogins->isChecked() ? (copy.Flags | scfAllowGuests) : (copy.Flags & ~scfAllowGuests);

  // The console shows the ID without its braces and adds them back itself.
  if (!ParseServerId(FieldText(editSID), copy.ServerId))
    return Refuse(tsConfig, editSID, "Server ID entry is invalid - enter it without braces, as shown");

  const std::string smtp = Trim(FieldText(edtSMTPServer));
  if (smtp.empty())
    return Refuse(tsConfig, edtSMTPServer, "Enter your Outgoing (SMTP) Mail Server e.g. mail.yourcompany.com");
  copy.SmtpServer = smtp;
  // Reverses the mapping in ShowConfig: index 0 is stored as 1, and no selection (-1) goes back to
  // 0.
  copy.EncodeType = static_cast<uint8_t>(cboEncodeType->currentIndex() + 1);
  copy.CharSet = static_cast<uint8_t>(cboCharSet->currentIndex() + 1);

  int64_t value = 0;
  // The parse has to stand first in the condition: the range tests read the value it writes, and
  // this variable is reused for each number below.
  if (!ParseWholeNumber(FieldText(edtNavHistoryLimit), value) || value < 1000 || value > 50000)
    return Refuse(tsConfig, edtNavHistoryLimit,
                  fmt::sprintf("Navigation History limit - valid range is %d to %d", 1000, 50000));
  copy.Limits.NavHistoryLimit = static_cast<uint32_t>(value);
  if (!ParseWholeNumber(FieldText(edtResourcesLimit), value) || value < 1 || value > 1000)
    return Refuse(tsConfig, edtResourcesLimit, fmt::sprintf("Resource limit - valid range is 1 to %d", 1000));
  // The multiplication is done in 64 bits, and the upper limit keeps the result within uint32_t:
  // 1000 MB is 1048576000 bytes.
  copy.Limits.ResourcesLimit = static_cast<uint32_t>(value * 1048576);
  if (!ParseWholeNumber(FieldText(edtSnippetsLimit), value) || value < 1 || value > 100)
    return Refuse(tsConfig, edtSnippetsLimit, fmt::sprintf("Snippets limit - valid range is 1 to %d", 100));
  copy.Limits.SnippetsLimit = static_cast<uint32_t>(value * 1048576);

  // The INT32_MAX bound matches the signed cast in ShowConfig; a larger number would come back
  // there as negative and show as 15.
  if (!ParseWholeNumber(FieldText(editBillingUnitTime), value) || value < 0 || value > INT32_MAX)
    return Refuse(tsConfig, editBillingUnitTime, "Billing Unit Time must be zero or greater");
  copy.BillingUnitMinutes = static_cast<uint32_t>(value);
  const std::string currency = Trim(FieldText(editCurrencySymbol));
  if (currency.empty()) return Refuse(tsConfig, editCurrencySymbol, "Enter your currency symbol e.g. $");
  copy.CurrencySymbol = currency;
  // With nothing selected the text is empty, the parse fails and the page is refused.
  if (!ParseWholeNumber(cbDigitsAfterDec->currentText().toStdString(), value) || value < 0)
    return Refuse(tsConfig, cbDigitsAfterDec, "Digits after decimal place must be zero or greater");
  copy.BillingDecimals = static_cast<uint32_t>(value);
  return true;
}

void TServerForm::ShowBackupConfig() {
  const TServerBackupConfig& c = fClient.BackupConfig;
  // Drops whole days and rounds the rest to minutes: 0.2708333 * 1440 gives 390, shown as 06:30.
  // The final remainder is for times just before midnight: 23:59:45 rounds to minute 1440, which
  // has to become 00:00 and not 24:00.
  const int minutes = static_cast<int>(std::lround((c.BackupTime - std::floor(c.BackupTime)) * 1440.0)) % 1440;
  editBackupTime->setText(QString::fromStdString(fmt::sprintf("%.2d:%.2d", minutes / 60, minutes % 60)));
  for (int day = 0; day < 7; ++day) chkDays[day]->setChecked(c.BackupDays & (1u << day));
  editDelBackups->setText(QString::number(c.KeepDays));
}

// The counterpart of SetConfigEditing for the backup page, without conditions on the server: all
// its fields follow the one switch.
void TServerForm::SetBackupEditing(bool on) {
  fBackupEditing = on;
  editBackupTime->setEnabled(on);
  editDelBackups->setEnabled(on);
  for (QCheckBox* day : chkDays) day->setEnabled(on);
  btnBackupApply->setVisible(on);
  btnBackupCancel->setVisible(on);
  btnBackupEdit->setVisible(!on);
}

// Works like ValidateConfig, and the copy is likewise only usable on true: a refused time leaves
// BackupDays already replaced.
bool TServerForm::ValidateBackupConfig(TServerBackupConfig& copy) {
  uint8_t days = 0;
  // Builds the mask that ShowBackupConfig reads: Monday and Wednesday give 1 | 4 = 5. No day
  // checked gives 0, which is accepted.
  for (int day = 0; day < 7; ++day)
    if (chkDays[day]->isChecked()) days |= static_cast<uint8_t>(1u << day);
  copy.BackupDays = days;
  double time = 0;
  if (!ParseTimeOfDay(FieldText(editBackupTime), time))
    return Refuse(tsBackup, editBackupTime,
                  fmt::sprintf("Backup time is not a valid 24 hour format (range: 00%s00 to 23%s59)", ":", ":"));
  copy.BackupTime = time;
  int64_t age = 0;
  // 0 is a valid age; the upper bound also makes the cast to uint32_t lossless.
  if (!ParseWholeNumber(FieldText(editDelBackups), age) || age < 0 || age > 999)
    return Refuse(tsBackup, editDelBackups, "Delete old backups must be within range 0 to 999 days ago");
  copy.KeepDays = static_cast<uint32_t>(age);
  return true;
}
