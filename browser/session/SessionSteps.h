// The session steps of the main window that the connection state machine
// calls at its turning points: the logon dialog, the first-user set-up (the
// first administrator or a guest account), the set-up of the window for a
// logged-on user and its tear-down. Everything goes through the window's
// port (browser/session/SessionPorts.h); GUI thread only.
//
// They are the operations of the machine's session port (ConnectionPorts.h)
// that this class owns; the window's port forwards them here. The machine
// is in its logged-on state before AfterLogon runs; AfterLogon gives up when
// an event seen inside one of its modal loops (the waiting command-line
// files, the welcome question) has moved the machine on.
// AfterLogoff runs on every logoff and on every lost connection, also twice
// in a row or without a logon before it: each step tolerates that.
//
// Secrets: the password reaches the settings only after the server's logon
// answer, and only as the settings keep it ("Pswd" only with "AutoLogin");
// it is never traced. Addresses the server or the start-up check sends
// (home, status, banner list) are traced, never stored.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <string>

#include "browser/session/SessionPorts.h"
#include "core/Guid.h"

// The two history lists of the main window, one key each per server and
// user (the key names are kept as every release wrote them).
std::string AddressHistoryKey(const TGuid& server, int32_t userId);
std::string WebSearchHistoryKey(const TGuid& server, int32_t userId);

// Error of a logon whose user record could not be read.
constexpr uint16_t kUnreadableUserRecord = 5090;

class TSessionSteps {
 public:
  explicit TSessionSteps(ISessionWindow& window) : fWindow(window) {}

  // The logon dialog inside the window's modal bracket, preset from
  // `choice`; true on OK with `choice` filled in (texts trimmed).
  bool ShowLogonDialog(TLogonChoice& choice);
  // The account set-up dialog (kFirstUserAdministrator or kFirstUserGuest);
  // true on OK with the new account in `user`. "AutoLogin" is set from the
  // dialog (off: the set-up hides it). Sends nothing: the machine does.
  bool CreateFirstUser(int mode, TFirstUser& user);
  // Cancels the set-up dialog while it is open (the connection is gone).
  void CancelFirstUserDialog();
  // The server's logon answer (0x8008) with the user's record in `text`.
  // False (the error reported) when the record cannot be read: nothing of
  // the session is set up and no password is remembered.
  bool AfterLogon(intptr_t data, const std::string& text);
  void AfterLogoff();

  // Answers to the start-up information check.
  void StatusUrlReceived(const std::string& url);
  void BannerListUrlReceived(const std::string& url);
  void BannersEnabledReceived(bool enabled);

  // The server and user whose history lists are loaded (none: user id 0).
  const TGuid& HistoryServer() const { return fHistoryServer; }
  int32_t HistoryUserId() const { return fHistoryUserId; }

 private:
  // False when the machine has left the logged-on state meanwhile.
  bool StillLoggedOn() const { return fWindow.ConnectionState() == csLoggedOn; }
  void RememberLogon();
  void LoadHistoryLists(const TGuid& server, int32_t userId);
  void SaveHistoryLists();
  void OfferWelcomeProject();

  ISessionWindow& fWindow;
  QPointer<QDialog> fFirstUserDialog;  // while the set-up runs
  TGuid fHistoryServer;
  int32_t fHistoryUserId = 0;
};
