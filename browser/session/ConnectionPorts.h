// The ports through which the connection and logon state machine
// (browser/session/ConnectionMachine.h) acts on the world: the window's connection,
// the client API, the window's session operations and dialogs, the event
// hub and the window's message queue. The main window implements them (or
// hands out the adapters of browser/session/ConnectionAdapters.h); tests fake them
// and record the calls.
//
// Everything here runs on the GUI thread. A port method that runs a modal
// dialog lets further events reach the machine while it is open: the
// machine re-checks its state when such a call returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ErrorRec.h"

class QWidget;
struct TRPCServerInfo;

// The machine's states; 4 is never entered.
enum TConnectionState : int {
  csStart = 0,
  csNeedLogon = 1,
  csConnecting = 2,
  csConnected = 3,
  csLoggingOn = 5,
  csLoggedOn = 6,
  csRelogging = 7,
  csSwitchingServer = 8,
  csLoggingOffToClose = 9,
  csReconnecting = 10,
  csDisconnectingToClose = 11,
  csDisconnectingToLogon = 12,
  csClosing = 13,
};

// The machine's inputs: hub codes of the connection (159), the server's
// connect (37) and logon (8) channels, and the window's own requests, which
// never travel on the hub.
enum TConnectionInput : int32_t {
  ciStep = 0,
  ciClosed = 0x819F,
  ciProgress = 0x829F,
  ciConnected = 0x849F,
  ciServerInfo = 0x0025,
  ciRefused = 0x0B25,
  ciLoggedOn = 0x8008,
  ciLogonPlease = 0x8108,
  ciLoggedOff = 0x8208,
  ciCreateAdministrator = 0x8308,
  ciLogonBarred = 0x8408,
  ciCreateGuest = 0x8508,
  crLogoffAndClose = 0x80A3,
  crChangeLogon = 0x81A3,
  crCancel = 0x83A3,
  crStatusClosed = 0x84A3,
};

// The modes of the first-user set-up; also the flags of the new-user request.
constexpr int kFirstUserAdministrator = 0;
constexpr int kFirstUserGuest = 2;

// What the logon dialog hands back on OK (all texts trimmed). The machine
// passes its current choice in as the preset and takes the answer over only
// when nothing moved it on while the dialog was open.
struct TLogonChoice {
  bool UseLocalServer = false;
  std::string ServerName;
  std::string UserName;
  std::string Password;
  std::string NewPassword;  // empty unless the password is being changed
};

// What the first-user set-up hands back on OK. The machine sends the
// new-user request itself, once it knows the connection is still the one
// the dialog was opened for.
struct TFirstUser {
  std::string UserRecord;  // the new user's record (block type 12)
  std::string UserName;
  std::string Password;
};

// The window's connection (a TRPC) and the program's own server.
class IConnectionPort {
 public:
  virtual ~IConnectionPort() = default;
  // Starts connecting; false (the thread's last error set) when refused at once.
  virtual bool Connect(const std::string& address) = 0;
  virtual void Disconnect() = 0;
  // The address the connection was last asked to connect to, as given.
  virtual std::string Address() const = 0;
  // The sender its hub events (159) carry: events of other connections are
  // not the machine's.
  virtual const void* Sender() const = 0;
  // The in-process server, and the bound address ("" when unbound) and port
  // of its first listener; false when it has no listener.
  virtual bool LocalServerExists() const = 0;
  virtual bool LocalServerListener(std::string& boundAddress, int& port) const = 0;
};

// The client API (TBrowserClient).
class IClientPort {
 public:
  virtual ~IClientPort() = default;
  virtual void Logon(const std::string& userName, const std::string& password, const std::string& newPassword) = 0;
  virtual void Logoff() = 0;
  virtual void LogonNewUser(const std::string& userRecord, const std::string& password, uint16_t flags) = 0;
  virtual TRPCServerInfo& ServerInfo() = 0;
  virtual void SetSessionHandle(uint32_t session) = 0;
};

// The window's session operations, dialogs and status window.
class ISessionPort {
 public:
  virtual ~ISessionPort() = default;

  // The logon dialog, modal, preset from `choice`; true on OK with `choice`
  // filled in. The machine closes the status window before the call.
  virtual bool ShowLogonDialog(TLogonChoice& choice) = 0;
  // The first-user set-up (kFirstUserAdministrator or kFirstUserGuest),
  // modal; true on OK with `user` filled in. It sends nothing itself.
  virtual bool CreateFirstUser(int mode, TFirstUser& user) = 0;
  // Sets the window up for the user whose record is `text`. The machine is
  // in csLoggedOn already (and the new password, if any, is the password):
  // after each modal step the operation checks the machine is still there.
  // False when the record is unreadable (reported): the logon fails.
  virtual bool AfterLogon(intptr_t data, const std::string& text) = 0;
  // Cancels every session dialog that is open (logon dialog, first-user
  // set-up, the questions and windows of CanLogoff): the connection they
  // were opened for is gone.
  virtual void CancelSessionDialogs() = 0;
  // Tears the session down; harmless when repeated.
  virtual void AfterLogoff() = 0;
  // Entering csConnected: attach the client API, send the hello, ...
  virtual void AfterConnect() = 0;
  // The connection is gone: the logoff clean-up, detach, disconnect.
  virtual void AfterDisconnect() = 0;
  // May the session end? Closes documents, may ask (modal); without
  // allowCancel it asks nothing (the program is being ended).
  virtual bool CanLogoff(bool allowCancel) = 0;
  virtual void CloseSecondaryForms(const std::vector<QWidget*>& keep) = 0;
  virtual void FreeEmailWindows() = 0;
  // Ends the open project's resource jobs.
  virtual void EndProjectJobs() = 0;
  // Reports an error to the user.
  virtual void ReportError(const TDoErrorRec& rec) = 0;
  // Tells an error in a box the user answers (modal): returns once it is
  // answered.
  virtual void TellError(const TDoErrorRec& rec) = 0;
  // The modal bracket: the inactivity watch and timers wait inside it.
  virtual void BeginModal() = 0;
  virtual void EndModal() = 0;
  // The status window: created and shown (not modal), its Cancel posting
  // crCancel and its system-menu close posting crStatusClosed; freed (the
  // callbacks detached first); its text and what it offers.
  virtual void ShowStatusWindow() = 0;
  virtual void HideStatusWindow() = 0;
  virtual void SetStatusWindow(const std::string& text, bool cancelVisible, bool systemClose) = 0;
  // Asks the main window to close (a close request posted to it).
  virtual void CloseWindow() = 0;
};

// The window's event hub.
class IConnectionHub {
 public:
  virtual ~IConnectionHub() = default;
  virtual void FireLogonState(int state) = 0;  // hkLogonState (162), Data = state
  virtual void FireServerInfo() = 0;           // hkServerInfo (218), Data 0
  virtual void FireModalState(int delta) = 0;  // hkModalState (185) from the window, Data +1 / -1
};

// The window's message queue.
class IConnectionPoster {
 public:
  virtual ~IConnectionPoster() = default;
  // Posts message 0x0803 with the code as wParam.
  virtual void PostConnectionEvent(int32_t code) = 0;
};

// The message that carries steps and requests to the window.
constexpr uint32_t WM_CONNECTION_EVENT = 0x0803;

// The ports together, as the machine takes them.
struct TConnectionPorts {
  IConnectionPort& Connection;
  IClientPort& Client;
  ISessionPort& Session;
  IConnectionHub& Hub;
  IConnectionPoster& Poster;
};
