// The options dialog's OK: the checks of every page shown, in page order,
// then (outside new-account mode) the save of what each page edits.
#include <QLineEdit>
#include <QTabWidget>
#include <cmath>

#include "collab/FConfig.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumUser.h"
#include "core/records/ServerConfig.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"

bool TConfigForm::ChecksPass() {
  // The box first, then the page and its field, as the user sees them.
  auto refuse = [this](const std::string& message, QWidget* page, QWidget* field) {
    MessageDlg(message, TMsgDlgType::Error, QMessageBox::Ok);
    pcConfig->setCurrentWidget(page);
    if (field) field->setFocus();
    return false;
  };
  QLineEdit* account = nullptr;
  std::string failure = CheckAccount(account);
  if (!failure.empty()) return refuse(failure, tsUser, account);
  QWidget* field = nullptr;
  if (PreferencesShown() && !(failure = CheckPreferences(field)).empty())
    return refuse(failure, tsPreferences, field);
  if (SetupShown() && !(failure = CheckSetup(field)).empty()) return refuse(failure, tsSetup, field);
  // The web-search check activates its page and control itself.
  failure = CheckWebSearch();
  if (!failure.empty()) {
    MessageDlg(failure, TMsgDlgType::Error, QMessageBox::Ok);
    return false;
  }
  return true;
}

void TConfigForm::SaveOptions() {
  if (fClient) {
    if (const TEnumUser* edited = EditedUser()) {
      TEnumUser user = *edited;
      ApplyUserFields(user);
      ApplyPreferences(user);
      // The account keeps its password: a record change never carries one.
      SendUserRecord(*fClient, user);
    }
  }
  if (SetupShown()) {
    // Only an administrator changes the server's configuration, and only
    // when something in it changed.
    if (fClient && fClient->GetUserId() != 0 && fClient->IsAdministrator()) {
      const TServerConfig config = EditedServerConfig(fClient->ServerConfig);
      std::string record;
      if (!(config == fClient->ServerConfig) &&
          SaveBlockToStr(kRecordVersion, TServerConfig::Tag,
                         [&config](TStream& s, uint16_t v) { config.WriteToStream(s, v); }, record))
        fClient->ServerConfigUpdate(record);
    }
    if (fSettings) {
      if (const std::string server = TypedSmtpServer(); !server.empty()) fSettings->SMTPServer = server;
      fSettings->EncodeType = cboEncodeType->currentIndex() + 1;
      fSettings->CharSet = cboCharSet->currentIndex() + 1;
      fSettings->AutoLogin = chkAutoLogin->isChecked();
      fSettings->CacheLimit = static_cast<int32_t>(std::lround(edtCacheSize->text().trimmed().toDouble() * 1048576));
      fSettings->Save();
    }
  }
  if (fClient) SaveWebSearch(*fClient);
}
