// TNewUserForm: creates a user account or edits one ("New User" / "User
// Properties"), with the workgroups the user belongs to. OK sends the
// account to the server (UserUpdate) and changes nothing locally: the
// lists follow the server.
//
// Passwords: an edited ordinary account keeps its password (an empty one is
// sent) unless "Reset Password..." was confirmed; then OK sends a new random
// password of 12 characters and the dialog waits for the server: once the
// account's record comes back stored, the password is shown once, to the
// administrator, in a box that is never written to the trace; a refusal
// (the server's error, or the session's end) is said and the dialog stays.
// The server answers a session's requests in order: the reset is sent
// between two echoes, and only what arrives between their answers is the
// reset's answer (an error that answers another request is not).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/adapters/HubAdapter.h"
#include "ui/forms/FBase.h"

class TBrowserClient;
class TGroupCLBProxy;
class TPasswordEdit;
class TServerConfig;

class TNewUserForm : public TBaseForm {
  Q_OBJECT

 public:
  TNewUserForm(QWidget* owner, TBrowserClient& client);
  ~TNewUserForm() override;

  // Switches the dialog to editing the user; false for an id the client
  // does not list. Asks the reserved-account question first for an account
  // named "guest" that is not yet a guest account.
  bool LoadUser(int32_t userId);
  int ShowModal();

  int32_t UserId() const { return fUserId; }
  // The password the last OK sent (empty: unchanged).
  const std::string& SentPassword() const { return fPasswordToSend; }

  QLineEdit* edtName = nullptr;
  QLineEdit* edtUserName = nullptr;
  QLineEdit* edtDesc = nullptr;
  QLineEdit* edtEmail = nullptr;
  QLineEdit* editBillingUnitCost = nullptr;
  QLabel* lblBillingTimeUnit = nullptr;
  QLabel* lblPassword = nullptr;
  QLabel* lblRetypePassword = nullptr;
  TPasswordEdit* edtPassword = nullptr;
  TPasswordEdit* edtRetypePassword = nullptr;
  QListWidget* clbGroups = nullptr;
  QLabel* lblGuestGroups = nullptr;
  QPushButton* btnAddGroup = nullptr;
  QPushButton* btnResetPassword = nullptr;
  QPushButton* btnOk = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;
  void done(int result) override;

 private:
  void ShowBilling(const TServerConfig& config);
  void AskResetPassword();
  void SetPrompts();
  // The first local refusal's text and the edit to go back to; empty when
  // the entries may be sent.
  std::string Refusal(QWidget*& culprit);
  void Save();
  void ShowNewPassword() const;
  // The server's answer to a reset: stored, or refused for `why`.
  void ResetAnswered(bool stored, const std::string& why);
  // An echo came back: the first opens the reset's answers, the second
  // closes them and tells what they were.
  void ResetMarkAnswered(int32_t mark);

  TBrowserClient& fClient;
  std::unique_ptr<TGroupCLBProxy> fGroups;
  THubAdapter fConfigFollower;
  THubAdapter fResetFollower;
  int32_t fUserId = 0;
  bool fResetPassword = false;
  bool fAwaitingReset = false;
  // The echoes around the reset's request; between their answers, what
  // the server said of the reset.
  int32_t fResetOpenMark = 0;
  bool fResetAnswering = false;
  bool fResetStored = false;
  bool fResetRefused = false;
  std::string fResetRefusal;
  std::string fPasswordToSend;
};

// A random password of 12 letters and digits (libsodium's generator).
std::string NewRandomPassword();
