// TLogonForm: the logon dialog. The user picks the project database (this
// computer's own server or another one), types the user name and password
// and may change the password on the way. The dialog only checks what was
// typed and keeps the list of servers used lately (16, newest first); the
// connection machine presets it and reads the answers back.
//
// Every text getter trims blanks at both ends, and every setter trims first.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/FBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPasswordEdit;

// Where the server history lives (machine-wide) and how long it grows.
inline constexpr const char* kServerHistoryKey = "Software\\Orbelle.Hub\\Corvallumen Browser\\1.0\\MRU\\Server";
constexpr int kServerHistoryLength = 16;
constexpr int kUserNameLimit = 10;
constexpr int kPasswordLimit = 16;

class TLogonForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TLogonForm(QWidget* owner = nullptr);
  // Puts the server box's text at the top of the history and saves it.
  ~TLogonForm() override;

  bool IsLocal() const;
  void SetLocal(bool local);
  std::string GetServer() const;
  void SetServer(const std::string& server);
  std::string GetUserName() const;
  void SetUserName(const std::string& name);
  std::string GetPassword() const;
  // Empty unless the new-password section is showing.
  std::string GetNewPassword() const;
  void SetChangePassword(bool on);
  bool ChangingPassword() const { return fChangePassword; }

  // The OK checks: the first failing one shows its message and focuses its
  // control; true when every check passes.
  bool CanClose();

  // OK closes only when the checks pass; Cancel closes at once.
  void done(int result) override;

  QRadioButton* rdoLocalComputer = nullptr;
  QRadioButton* rdoRemoteComputer = nullptr;
  QLabel* lblServerHost = nullptr;
  QComboBox* cbServerHost = nullptr;
  QLabel* lblUser = nullptr;
  QLineEdit* editUserName = nullptr;
  QLabel* lblPassword = nullptr;
  TPasswordEdit* editPassword = nullptr;
  QPushButton* btnChangePassword = nullptr;
  QLabel* lblNewPassword = nullptr;
  TPasswordEdit* editNewPassword = nullptr;
  QLabel* lblConfirmPassword = nullptr;
  TPasswordEdit* editConfirmPassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 private:
  void PasswordChanged();
  void RadioChanged();
  bool Refuse(const char* text, QWidget* focus);

  bool fChangePassword = true;  // as built; the constructor hides the section
  int fPasswordSectionHeight = 0;
  std::vector<std::string> fServerHistory;
};
