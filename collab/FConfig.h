// The options dialog "Configuration": the logged-on user's account and
// preferences (the user record on the server), the installation's settings
// (TSettings), the project server's configuration, the blocked URLs and the
// user's web-search engine table, one page each. In new-account mode it only
// collects the fields of a new account (the first administrator or a guest)
// for the opener to send: the "User" page with the account fields, the first
// administrator's billing charge and the two password fields; the other
// pages stay hidden.
//
// Outside new-account mode OK saves: the user record goes through
// SendUserRecord (never with a password), the server configuration only
// from an administrator and only when a value changed, the installation's
// settings to the registry, and the engine table.
//
// Account fields keep an input mark: 1 when the text is the user's own, 0
// when the field is empty or shows its prompt. A prompt is never taken for
// input. OK runs the checks in their order; the first that fails shows its
// error box, activates the field's page, focuses the field and keeps the
// dialog open.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/PageOnUse.h"
#include "ui/forms/HelpContexts.h"

class IBrowserClient;
class TBrowserClient;
class TBlockedUrlsPage;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TEditSearchProxy;
class TSearchSettings;
class TEnumUser;
class TEnumUsers;
class TPasswordEdit;
class TServerConfig;
class TSettings;
class THubAdapter;

// Limits of the billing charge.
constexpr double kMaxBillingUnitCharge = 1000000;

// User flags an administrator sets to force an option on.
constexpr uint16_t ufForcedTightFocus = 0x01;
constexpr uint16_t ufForcedDefaultBrowserCheck = 0x08;

// The dialog's pages, as SelectPage numbers them.
enum TConfigPage { cpUser = 0, cpPreferences, cpSetup, cpBlockedUrls, cpWebSearch };

class TConfigForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpOptions;
  // Shown in the SMTP server field while it is empty; never a server.
  static constexpr const char* kSmtpPrompt = "< type your mail server address >";

  explicit TConfigForm(QWidget* owner = nullptr);
  ~TConfigForm() override;

  void SetSettings(TSettings* settings) { fSettings = settings; }
  // The logged-on client: the edited user is its user, the accounts its
  // list, the Blocked URLs page shows its list, and the dialog follows the
  // hub's changes of rights, workgroups and server configuration. Not owned.
  void SetClient(TBrowserClient* client);
  // Whether this program runs the server the client is connected to.
  void SetConnectedToLocalServer(bool local);
  // "Server Status": shows the server console (the opener makes it once).
  std::function<void()> OnServerStatus;
  // The accounts known to the client (for the login-name check) and the
  // edited user's id (0 for a new account). Not owned; may be null.
  void SetUsers(const TEnumUsers* users, int32_t editedUserId);
  // New-account mode; the help context grows by 5.
  void SetNewAccountMode(bool on);
  bool NewAccountMode() const { return fNewAccountMode; }
  // Set by the opener while the first administration account is made.
  void SetAdministrationAccount(bool on) { fAdministrationAccount = on; }
  // The Setup page's billing and limit fields and the billing label from a
  // server configuration.
  void LoadServerConfig(const TServerConfig& config);
  // Page index 0-4; other indexes are ignored.
  void SelectPage(int index);
  // Writes the account fields into the record: id, trimmed login and full
  // name, description and e-mail as typed, the billing charge while shown,
  // and in new-account mode the password.
  void ApplyUserFields(TEnumUser& user) const;

  // The user's web-search engine table goes to the WebSearch page's editor,
  // and the page shows (it is hidden until then).
  void SetSearchSettings(const TSearchSettings& table);
  TEditSearchProxy* SearchEditor() const {
    fWebSearchPage->Make();
    return fSearchEditor.get();
  }
  // The OK check of the WebSearch page (while it shows): "" when the table
  // can be saved, else the message; the page is activated and the control
  // at fault focused.
  std::string CheckWebSearch();
  // The save step of the WebSearch page: while it shows, the edited table
  // goes to the server (operation 88). False when the page is hidden or
  // the table could not be written.
  bool SaveWebSearch(IBrowserClient& client) const;

  QTabWidget* pcConfig;
  QWidget* tsUser;
  QWidget* tsPreferences;
  QWidget* tsSetup;
  QWidget* tsBlockedUrls;
  QWidget* tsWebSearch;
  QLineEdit* edtName;
  QLineEdit* edtUserName;
  QLineEdit* edtDesc;
  QLineEdit* edtEmail;
  QLineEdit* editBillingUnitCost;
  QLabel* lblBillingUnitCost;
  QLabel* lblBillingUnit;  // "%s per %d minute(s)"
  TPasswordEdit* edtPassword;
  TPasswordEdit* edtRetypePassword;
  QLabel* lblPassword;
  QLabel* lblRetypePassword;
  // The Preferences page.
  QComboBox* cboOpeningTab;
  QComboBox* cboTabFontSize;
  QCheckBox* chkDisableAutoResume;
  QCheckBox* chkTightFocus;
  QCheckBox* chkDefBrowser;
  QCheckBox* chkEmailBCCToSelf;
  QCheckBox* chkInternalEmail;
  QLineEdit* edtSigFile;
  QPushButton* btnSigBrowse;
  QLineEdit* edtInactivityTimeout;
  QLineEdit* edtCacheSize;
  QPushButton* btnClearCache;
  // The Setup page.
  QLineEdit* edtSMTPServer;
  QComboBox* cboEncodeType;
  QComboBox* cboCharSet;
  QPushButton* btnSMTPTest;
  QWidget* gbBilling;
  QLineEdit* editBillingUnitTime;
  QLineEdit* editCurrencySymbol;
  QComboBox* cbDigitsAfterDec;
  QWidget* gbLimits;
  QLineEdit* edtNavHistoryLimit;
  QLineEdit* edtResourcesLimit;
  QLineEdit* edtSnippetsLimit;
  QCheckBox* chkAutoLogin;
  QCheckBox* chkLockoutRemote;
  QPushButton* btnServer;
  // The Blocked URLs page's list (null until a client is set).
  TBlockedUrlsPage* BlockedUrls() const { return fBlockedUrls; }
  // The WebSearch page, made when it first shows or is read
  // (ui/forms/PageOnUse.h): its grids cost more than the rest of the dialog.
  TOnUse<QComboBox> cboWSTabs{fWebSearchPage};
  TOnUse<QLineEdit> edtWSCat1Name{fWebSearchPage};
  TOnUse<QLineEdit> edtWSCat2Name{fWebSearchPage};
  TOnUse<QTableWidget> sgEngines1{fWebSearchPage};
  TOnUse<QTableWidget> sgEngines2{fWebSearchPage};
  TOnUse<QPushButton> btnWSNewTab{fWebSearchPage};
  TOnUse<QPushButton> btnWSDeleteTab{fWebSearchPage};
  TOnUse<QPushButton> btnWSNewEng1{fWebSearchPage};
  TOnUse<QPushButton> btnWSDelEng1{fWebSearchPage};
  TOnUse<QPushButton> btnWSDefEng1{fWebSearchPage};
  TOnUse<QPushButton> btnWSNewEng2{fWebSearchPage};
  TOnUse<QPushButton> btnWSDelEng2{fWebSearchPage};
  TOnUse<QPushButton> btnWSDefEng2{fWebSearchPage};
  TOnUse<QCheckBox> chkPromptForNewWindow{fWebSearchPage};
  // In the dialog's button row, shown with the page.
  QPushButton* btnResetWebSearchSettings;

  // The field's input mark (0 or 1).
  static int InputMark(const QLineEdit* edit);
  // What the OK checks find, "" when they pass; the field to focus in `field`.
  std::string CheckAccount(QLineEdit*& field) const;
  std::string CheckPreferences(QWidget*& field) const;
  std::string CheckSetup(QWidget*& field) const;
  // The preference fields written into a user record (outside new-account
  // mode, after ApplyUserFields).
  void ApplyPreferences(TEnumUser& user) const;
  // The server configuration the Setup page makes of `current`.
  TServerConfig EditedServerConfig(const TServerConfig& current) const;
  // The "admin" of the visibility rules: no user logged on, or the user
  // belongs to Administration.
  bool Administrator() const;

  // The SMTP test of the Setup page's button (also what the button runs).
  void TestSmtpServer();
  // Asks for the mail authentication details of the server in the field;
  // they are remembered in the settings for that server.
  void AskMailAuthentication(std::string& user, std::string& password);

  // Only OK is checked; Cancel closes at once.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPreferencesPage();
  void BuildSetupPage();
  void BuildWebSearchPage(QDialogButtonBox* buttons);
  void MakeWebSearchPage();
  void LoadOptions();
  void ApplyForcedOptions();
  void Subscribe();
  // The OK checks in order; false (the box shown, the page and field
  // active) at the first that fails.
  bool ChecksPass();
  void SaveOptions();
  void ClearCacheClick();
  void BrowseSignatureClick();
  bool SetupShown() const;
  bool PreferencesShown() const;
  const TEnumUser* EditedUser() const;
  void GridMenu(QTableWidget* grid, QPushButton* deleteButton);
  bool WebSearchShown() const;
  void ReadRegisteredName();
  void ApplyVisibility();
  bool BillingShown() const;
  // The prompt of an account field ("" for other edits).
  QString PromptOf(const QLineEdit* edit) const;
  void ShowPrompt(QLineEdit* edit);
  // An account field showing a stored text (its prompt when empty).
  void ShowAccountText(QLineEdit* edit, const std::string& text);
  // The SMTP server typed, "" while the field is empty or shows its prompt.
  std::string TypedSmtpServer() const;
  void EnterField(QLineEdit* edit);
  void LeaveField(QLineEdit* edit);
  void FieldChanged(QLineEdit* edit, const QString& text);
  bool IsAccountField(const QObject* object) const;

  TSettings* fSettings = nullptr;
  TBrowserClient* fClient = nullptr;
  TBlockedUrlsPage* fBlockedUrls = nullptr;
  std::unique_ptr<THubAdapter> fFollower;
  bool fLocalServer = false;
  const TEnumUsers* fUsers = nullptr;
  int32_t fEditedUserId = 0;
  bool fNewAccountMode = false;
  bool fAdministrationAccount = false;
  bool fPromptUpdate = false;
  std::unique_ptr<TEditSearchProxy> fSearchEditor;
  TPageOnUse* fWebSearchPage = nullptr;
  // The table given before the page was made: the editor takes it then.
  std::unique_ptr<TSearchSettings> fSearchTable;
};
