// The options dialog "Configuration". Built so far: its new-account mode, in
// which it only collects the fields of a new account (the first
// administrator or a guest) for the opener to send: the "User" page with the
// account fields, the first administrator's billing charge and the two
// password fields. The other pages exist (so their indexes hold) and stay
// hidden in that mode; what they edit comes with the rest of the dialog.
//
// Account fields keep an input mark: 1 when the text is the user's own, 0
// when the field is empty or shows its prompt. A prompt is never taken for
// input. OK runs the checks in their order; the first that fails shows its
// error box, activates the field's page, focuses the field and keeps the
// dialog open.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"

class IBrowserClient;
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

// Limits of the billing charge.
constexpr double kMaxBillingUnitCharge = 1000000;

class TConfigForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 13000;

  explicit TConfigForm(QWidget* owner = nullptr);
  ~TConfigForm() override;

  void SetSettings(TSettings* settings) { fSettings = settings; }
  // The accounts known to the client (for the login-name check) and the
  // edited user's id (0 for a new account). Not owned; may be null.
  void SetUsers(const TEnumUsers* users, int32_t editedUserId);
  // New-account mode; the help context grows by 5.
  void SetNewAccountMode(bool on);
  bool NewAccountMode() const { return fNewAccountMode; }
  // Set by the opener while the first administration account is made.
  void SetAdministrationAccount(bool on) { fAdministrationAccount = on; }
  // The billing label of the server's configuration.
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
  TEditSearchProxy* SearchEditor() const { return fSearchEditor.get(); }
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
  QCheckBox* chkAutoLogin;
  // The WebSearch page.
  QComboBox* cboWSTabs;
  QLineEdit* edtWSCat1Name;
  QLineEdit* edtWSCat2Name;
  QTableWidget* sgEngines1;
  QTableWidget* sgEngines2;
  QPushButton* btnWSNewTab;
  QPushButton* btnWSDeleteTab;
  QPushButton* btnWSNewEng1;
  QPushButton* btnWSDelEng1;
  QPushButton* btnWSDefEng1;
  QPushButton* btnWSNewEng2;
  QPushButton* btnWSDelEng2;
  QPushButton* btnWSDefEng2;
  QCheckBox* chkPromptForNewWindow;
  QPushButton* btnResetWebSearchSettings;

  // The field's input mark (0 or 1).
  static int InputMark(const QLineEdit* edit);
  // What the OK checks find, "" when they pass; the field to focus in `field`.
  std::string CheckAccount(QLineEdit*& field) const;

  // Only OK is checked; Cancel closes at once.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWebSearchPage(QDialogButtonBox* buttons);
  void GridMenu(QTableWidget* grid, QPushButton* deleteButton);
  bool WebSearchShown() const;
  void ReadRegisteredName();
  void ApplyVisibility();
  bool BillingShown() const;
  // The prompt of an account field ("" for other edits).
  QString PromptOf(const QLineEdit* edit) const;
  void ShowPrompt(QLineEdit* edit);
  void EnterField(QLineEdit* edit);
  void LeaveField(QLineEdit* edit);
  void FieldChanged(QLineEdit* edit, const QString& text);
  bool IsAccountField(const QObject* object) const;

  TSettings* fSettings = nullptr;
  const TEnumUsers* fUsers = nullptr;
  int32_t fEditedUserId = 0;
  bool fNewAccountMode = false;
  bool fAdministrationAccount = false;
  bool fPromptUpdate = false;
  std::unique_ptr<TEditSearchProxy> fSearchEditor;
};
