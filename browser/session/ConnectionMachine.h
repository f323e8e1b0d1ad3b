// TConnectionMachine: the one routine that connects the main window to a
// project server, checks the server, logs the user on (stored credentials,
// the logon dialog or the first-user set-up), keeps the session, logs off,
// switches user or server and finally lets the window close.
//
// Every input (the connection's events, the server's connect and logon
// answers, the window's requests) runs one step for the current state; a
// step acts through the ports (browser/session/ConnectionPorts.h), then fires
// hkLogonState with the new state and, when it asks for a follow-up, posts
// itself a step (message 0x0803, wParam 0). A "quiet" step fires nothing.
//
// Steps that run a modal dialog (or CanLogoff) are re-entered while it is
// open; afterwards they go on only when the state is still the one they
// started in, and take the dialog's answers only then. A closed connection
// cancels every open session dialog, except the logon dialog and the
// first-user set-up of a connection the server said it sends away (it
// closes connections that do not log on in time): they stay open through
// the close, and their OK connects again and goes on with the answers.
//
// The window owns one machine and wires it in a few lines:
//   hub.AddHook2(hkConnection, &machine, &TConnectionMachine::ConnectionEvent);
//   hub.AddHook(chConnect, &machine, &TConnectionMachine::ServerEvent);
//   hub.AddHook(chLogon, &machine, &TConnectionMachine::ServerEvent);
//   message 0x0803: result = machine.ConnectionMessage(wParam);
//   start-up's end: machine.ConnectionStep(ciStep);
//   close query: machine.CanClose() or machine.ConnectionStep(crLogoffAndClose).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "browser/session/ConnectionPorts.h"

class TCmdLine;
struct TSettingsValues;

// A server older than the protocol this client speaks.
constexpr uint16_t erSupersededServer = 5082;
// The server sent an error record that cannot be read.
constexpr uint16_t erUnreadableErrorRecord = 5083;
// The oldest server protocol this client talks to.
constexpr uint16_t kOldestServerProtocol = 16;

// The connection fields; changed only by the machine.
struct TConnectionFields {
  bool UseLocalServer = false;
  std::string ServerName;     // as typed: host, optionally ":port"
  std::string UserName;
  std::string Password;
  std::string NewPassword;    // empty unless the password is being changed
  std::string ServerAddress;  // what the connection is given (ServerConnectAddress)
  int State = csStart;
  bool Closing = false;       // logging off to close the window
};

class TConnectionMachine {
 public:
  // The settings and the command line are read by the first step.
  TConnectionMachine(TConnectionPorts ports, const TSettingsValues& settings, const TCmdLine& cmdLine);
  TConnectionMachine(const TConnectionMachine&) = delete;
  TConnectionMachine& operator=(const TConnectionMachine&) = delete;

  // One step for the input.
  void ConnectionStep(int32_t code, intptr_t data = 0, const std::string& text = {});

  // Feeding: the hub's observer of hkConnection (only the window's own
  // connection passes), its handler of chConnect and chLogon, and message
  // 0x0803 (returns the message result, 1).
  void ConnectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void ServerEvent(int32_t code, intptr_t data, const std::string& text);
  intptr_t ConnectionMessage(uintptr_t wParam);

  // The status window: an empty text closes it.
  void ShowConnectionStatus(const std::string& text);
  bool StatusShown() const { return fStatusShown; }

  std::string ServerConnectAddress() const;
  std::string ServerDisplayName() const;

  const TConnectionFields& Fields() const { return fFields; }
  int State() const { return fFields.State; }
  // The window may close only once the machine has reached csClosing.
  bool CanClose() const { return fFields.State == csClosing; }
  // The program is being ended (a termination signal): the logoff that
  // follows asks nothing.
  void SetClosing() { fFields.Closing = true; }

  // "host" and "host:5423" name the same server.
  static bool SameServerAddress(const std::string& a, const std::string& b);

 private:
  enum class TEnd { Fire, FireAndStep, Quiet };
  // What became of the connection while the logon dialog or the first-user
  // set-up was open: the server said it stops waiting, or it closed.
  enum class TLapse { None, Told, Closed };

  TEnd Step(int32_t code, intptr_t data, const std::string& text);
  TEnd StartStep();
  TEnd ServerInfoStep(const std::string& text);
  TEnd LoggedOnStep(intptr_t data, const std::string& text);
  TEnd LogoffToCloseStep();
  // Refused after repeated failures (0x8408 in csLoggingOn).
  TEnd BarredStep(const std::string& text);
  TEnd AskBeforeClosing();
  TEnd ChangeLogonStep();
  // The session ends (AfterLogoff, the logoff sent) on the way to `next`.
  TEnd LogOffTo(int next);
  TEnd LogonDialogStep();  // state 1, code 0
  TEnd Ask();
  TEnd First(int mode);
  // Connect to ServerAddress from `from` (the state just set): state 2, or
  // when refused at once the error reported and 1 with a follow-up.
  TEnd ConnectFrom(int from);
  TEnd Closed(const std::string& text, int next);
  // The connection is gone: open dialogs cancelled, AfterDisconnect, then
  // `next` with a follow-up step.
  TEnd DisconnectedTo(int next);
  void LeaveConnection();
  // After a dialog whose connection lapsed (or not): Cancel ends, OK
  // connects again.
  TEnd GiveUp(TLapse lapse);
  TEnd ConnectAgain(TLapse lapse);
  // While the logon dialog or the first-user set-up is open (whether asked
  // before the first logon or again after one failed), the server's
  // refusal and then the close are noted for it and the dialog stays: true
  // then, false when no dialog is open.
  bool LapseWhileAsking(int32_t code);

  void StatusOff() { ShowConnectionStatus({}); }
  void LogonText();
  void OffText();
  // Report: only a record with a message; ReportAlways: any non-empty text.
  void Report(const std::string& text);
  void ReportAlways(const std::string& text);
  void ReportText(const std::string& text, bool always);
  void Logon();
  // Runs a modal port call, marking a session dialog as open meanwhile.
  template <class F>
  bool RunDialog(F&& call);
  // The logon dialog (the status window closed first), preset from the
  // fields; true on OK.
  bool RunLogonDialog(TLogonChoice& choice);
  // The dialog's answers become the fields; the address follows them.
  void TakeChoice(const TLogonChoice& choice);

  TConnectionPorts fPorts;
  const TSettingsValues& fSettings;
  const TCmdLine& fCmdLine;
  TConnectionFields fFields;
  bool fStatusShown = false;
  int fDialogsOpen = 0;
  TLapse fLapse = TLapse::None;
  // A close that did not pass the ordinary close's questions (a logon
  // refused after repeated failures, the logon dialog's Cancel) asks them
  // in csClosing, after telling the refusal; fAskingBeforeClose is true
  // while it does.
  bool fAskBeforeClose = false;
  bool fAskingBeforeClose = false;
  // A close asked while those questions were open.
  bool fCloseAskedWhileAsking = false;
  std::optional<TDoErrorRec> fRefusal;
  // The first-user set-up's answers, kept for the connection made again.
  std::optional<TFirstUser> fFirstUser;
  int fFirstUserMode = 0;
};
