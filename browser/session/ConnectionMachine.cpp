#include "browser/session/ConnectionMachine.h"

#include <fmt/printf.h>

#include <algorithm>
#include <utility>

#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/TextCase.h"
#include "core/VersionedRecord.h"
#include "core/records/RPCInfo.h"
#include "rpc/orpc.h"

namespace {

constexpr const char* kStartingText = "%s starting";
constexpr const char* kLoggingIntoText = "Logging into %s as %s";
constexpr const char* kLoggingOffText = "Logging off from server (storing unsaved data...)";
constexpr const char* kCreatingUserText = "Creating new user %s on %s";
constexpr const char* kSupersededText =
    "You are attempting to connect to a superceded server version (%s).\r\n"
    "To connect, you need to upgrade your server or use an older client version";
constexpr const char* kUnreadableErrorText = "The server sent an error record that cannot be read";
constexpr const char* kLocalHost = "127.0.0.1";

// The states in which the status window offers Cancel.
bool StatusCancelOffered(int state) {
  return state == csConnecting || state == csConnected || state == csLoggingOn ||
         (state >= csRelogging && state <= csDisconnectingToLogon);
}

}  // namespace

TConnectionMachine::TConnectionMachine(TConnectionPorts ports, const TSettingsValues& settings,
                                       const TCmdLine& cmdLine)
    : fPorts(ports), fSettings(settings), fCmdLine(cmdLine) {}

// ---------------------------------------------------------------------------
// Feeding

void TConnectionMachine::ConnectionStep(int32_t code, intptr_t data, const std::string& text) {
  const TEnd end = Step(code, data, text);
  if (end == TEnd::Quiet) return;
  fPorts.Hub.FireLogonState(fFields.State);
  if (end == TEnd::FireAndStep) fPorts.Poster.PostConnectionEvent(ciStep);
}

void TConnectionMachine::ConnectionEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (sender == nullptr || sender != fPorts.Connection.Sender()) return;
  ConnectionStep(code, data, text);
}

void TConnectionMachine::ServerEvent(int32_t code, intptr_t data, const std::string& text) {
  ConnectionStep(code, data, text);
}

intptr_t TConnectionMachine::ConnectionMessage(uintptr_t wParam) {
  ConnectionStep(static_cast<int32_t>(wParam));
  return 1;
}

// ---------------------------------------------------------------------------
// The transition table

TConnectionMachine::TEnd TConnectionMachine::Step(int32_t code, intptr_t data, const std::string& text) {
  TConnectionFields& f = fFields;
  auto to = [&f](int state, TEnd end = TEnd::Fire) {
    f.State = state;
    return end;
  };
  auto disconnectTo = [this, &to](int state) {
    fPorts.Connection.Disconnect();
    return to(state);
  };
  auto status = [this, &text] {
    ShowConnectionStatus(text);
    return TEnd::Fire;
  };

  switch (f.State) {
    case csStart:
      if (code == ciStep) return StartStep();
      if (code == ciProgress) return status();
      break;
    case csNeedLogon:
      if (code == ciStep) return LogonDialogStep();
      if (code == crLogoffAndClose) return to(csClosing, TEnd::FireAndStep);
      break;
    case csConnecting:
      switch (code) {
        case ciClosed: return Closed(text, csNeedLogon);
        case ciProgress: return status();
        case ciConnected:
          ShowConnectionStatus(text);
          fPorts.Session.AfterConnect();
          return to(csConnected);
        case crLogoffAndClose: return disconnectTo(csDisconnectingToClose);
        case crCancel: return disconnectTo(csDisconnectingToLogon);
      }
      break;
    case csConnected:
      switch (code) {
        case ciServerInfo: return ServerInfoStep(text);
        case ciRefused:
          // While the user is still in the logon dialog (or the first-user
          // set-up), the server stops waiting for the logon: the dialog
          // stays through the close that follows, and its OK connects again.
          if (LapseWhileAsking(code)) return TEnd::Quiet;
          StatusOff();
          ReportAlways(text);
          return disconnectTo(csDisconnectingToLogon);
        case ciLogonPlease:
          if (!f.UserName.empty() && !f.Password.empty()) {
            Logon();
            f.State = csLoggingOn;
            LogonText();
            return TEnd::Quiet;
          }
          StatusOff();
          return Ask();
        case ciCreateAdministrator: return First(kFirstUserAdministrator);
        case ciClosed:
          if (LapseWhileAsking(code)) return TEnd::Quiet;
          return Closed(text, csNeedLogon);
        case crLogoffAndClose: return disconnectTo(csDisconnectingToClose);
        case crCancel: return disconnectTo(csDisconnectingToLogon);
      }
      break;
    case csLoggingOn:
      switch (code) {
        case ciLoggedOn: return LoggedOnStep(data, text);
        // A logon that failed asks again on the same connection, which the
        // server then holds to its time to log on as it did before the
        // first (after "Login..." too: the log-off came first).
        case ciRefused:
          if (LapseWhileAsking(code)) return TEnd::Quiet;
          break;
        case ciLogonPlease:
          StatusOff();
          ReportAlways(text);
          return Ask();
        case ciCreateAdministrator:
        case ciCreateGuest:
          StatusOff();
          ReportAlways(text);
          return First(code == ciCreateGuest ? kFirstUserGuest : kFirstUserAdministrator);
        case ciLogonBarred: return BarredStep(text);
        case ciClosed:
          if (LapseWhileAsking(code)) return TEnd::Quiet;
          return Closed(text, csNeedLogon);
        case crLogoffAndClose: return disconnectTo(csDisconnectingToClose);
        case crCancel: return disconnectTo(csDisconnectingToLogon);
      }
      break;
    case csLoggedOn:
      switch (code) {
        case crLogoffAndClose: return LogoffToCloseStep();
        case crChangeLogon: return ChangeLogonStep();
        case ciLoggedOff:
          Report(text);
          fPorts.Session.CloseSecondaryForms({});
          fPorts.Session.EndProjectJobs();
          fPorts.Session.AfterLogoff();
          return disconnectTo(csDisconnectingToLogon);
        case ciClosed:
          Report(text);
          fPorts.Session.FreeEmailWindows();
          fPorts.Session.CloseSecondaryForms({});
          return DisconnectedTo(csNeedLogon);
        case crStatusClosed:
          StatusOff();
          return TEnd::Fire;
      }
      break;
    case csRelogging:
      switch (code) {
        case ciLoggedOff:
          Logon();
          return to(csLoggingOn);
        // Losing the connection here closes the window, as it always did.
        case ciClosed: return Closed(text, csClosing);
        case crCancel: return DisconnectedTo(csNeedLogon);
      }
      break;
    case csSwitchingServer:
      switch (code) {
        case ciLoggedOff: return disconnectTo(csReconnecting);
        case ciClosed:
          StatusOff();
          Report(text);
          LeaveConnection();
          return ConnectFrom(csNeedLogon);
        case crCancel: return DisconnectedTo(csNeedLogon);
      }
      break;
    case csLoggingOffToClose:
      switch (code) {
        case ciLoggedOff: return disconnectTo(csDisconnectingToClose);
        case ciClosed: return Closed(text, csClosing);
        case crCancel: return DisconnectedTo(csClosing);
      }
      break;
    case csReconnecting:
      switch (code) {
        case ciClosed:
          LeaveConnection();
          return ConnectFrom(csNeedLogon);
        case ciProgress: return status();
        case crCancel: return DisconnectedTo(csNeedLogon);
      }
      break;
    case csDisconnectingToClose:
    case csDisconnectingToLogon: {
      const int next = f.State == csDisconnectingToClose ? csClosing : csNeedLogon;
      switch (code) {
        case ciClosed:
        case crCancel: return DisconnectedTo(next);
        case ciProgress: return status();
      }
      break;
    }
    case csClosing:
      // While the refusal or the close's questions are open, nothing
      // closes the window under them; a close asked meanwhile is taken up
      // once they are answered (AskBeforeClosing).
      if (fAskingBeforeClose) {
        if (code == crLogoffAndClose) fCloseAskedWhileAsking = true;
        return TEnd::Quiet;
      }
      if (fAskBeforeClose) return AskBeforeClosing();
      StatusOff();
      fPorts.Session.CloseWindow();
      return TEnd::Fire;
  }
  return TEnd::Fire;  // any other input: only the state is announced
}

// The connection closed before the session was (fully) there: the cause is
// reported and the machine goes on to `next`.
TConnectionMachine::TEnd TConnectionMachine::Closed(const std::string& text, int next) {
  StatusOff();
  Report(text);
  return DisconnectedTo(next);
}

TConnectionMachine::TEnd TConnectionMachine::DisconnectedTo(int next) {
  LeaveConnection();
  fFields.State = next;
  return TEnd::FireAndStep;
}

void TConnectionMachine::LeaveConnection() {
  // Dialogs opened for the connection that is gone answer nothing.
  if (fDialogsOpen > 0) fPorts.Session.CancelSessionDialogs();
  fPorts.Session.AfterDisconnect();
}

TConnectionMachine::TEnd TConnectionMachine::StartStep() {
  TConnectionFields& f = fFields;
  ShowConnectionStatus(fmt::sprintf(kStartingText, kProductName));
  f.UseLocalServer = fSettings.UseLocalServer;
  f.ServerName = fSettings.RemoteServer;
  f.UserName = fSettings.Username;
  // The settings keep a password only for the automatic logon.
  f.Password = fSettings.AutoLogin ? fSettings.Password : std::string();
  std::string server;
  if (fCmdLine.FindParam("server", 1, server)) {
    f.ServerName = server;
    f.UseLocalServer = server.empty();
  }
  if (f.ServerName.empty() && !f.UseLocalServer && fPorts.Connection.LocalServerExists()) f.UseLocalServer = true;
  f.ServerAddress = ServerConnectAddress();
  if (f.ServerAddress.empty()) {
    f.State = csNeedLogon;
    return TEnd::FireAndStep;
  }
  const TEnd end = ConnectFrom(csStart);
  // Connected: the connection's events announce what follows.
  return fFields.State == csConnecting ? TEnd::Quiet : end;
}

TConnectionMachine::TEnd TConnectionMachine::ConnectFrom(int from) {
  fFields.State = from;
  fLapse = TLapse::None;
  if (!fPorts.Connection.Connect(fFields.ServerAddress)) {
    // Refused at once: no event will come, so the logon dialog asks again.
    fPorts.Session.ReportError(LastErr());
    fFields.State = csNeedLogon;
    return TEnd::FireAndStep;
  }
  fFields.State = csConnecting;
  return TEnd::Fire;
}

TConnectionMachine::TEnd TConnectionMachine::ServerInfoStep(const std::string& text) {
  TRPCServerInfo info;
  const bool read =
      LoadBlockFromStr(text, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.ReadFromStream(s, v); });
  TDoErrorRec failure;
  if (read) {
    fPorts.Client.ServerInfo() = info;
    if (info.Build >= kOldestServerProtocol) {
      fPorts.Client.SetSessionHandle(info.Session);
      fPorts.Hub.FireServerInfo();
      return TEnd::Fire;
    }
    MakeErrorRec(failure, erSupersededServer, 0, fmt::sprintf(kSupersededText, info.VersionText));
  } else {
    failure = LastErr();
  }
  fPorts.Session.AfterDisconnect();
  fFields.State = csNeedLogon;
  fPorts.Session.ReportError(failure);
  fPorts.Hub.FireServerInfo();
  return TEnd::FireAndStep;
}

TConnectionMachine::TEnd TConnectionMachine::LoggedOnStep(intptr_t data, const std::string& text) {
  TConnectionFields& f = fFields;
  if (!f.NewPassword.empty()) {
    f.Password = f.NewPassword;
    f.NewPassword.clear();
  }
  // The session counts as open while AfterLogon asks its questions, so that
  // what happens meanwhile is handled as in a session.
  f.State = csLoggedOn;
  const bool ready = fPorts.Session.AfterLogon(data, text);
  if (f.State != csLoggedOn) return TEnd::Quiet;
  StatusOff();
  if (!ready) {
    fPorts.Connection.Disconnect();
    f.State = csDisconnectingToLogon;
  }
  return TEnd::Fire;
}

// The server refuses further logons after repeated failures: the
// connection goes and the window closes, but not before the user has read
// the refusal and has been asked, as at every close, about the text the
// session left unsaved (AskBeforeClosing).
TConnectionMachine::TEnd TConnectionMachine::BarredStep(const std::string& text) {
  StatusOff();
  fRefusal.reset();
  if (!text.empty()) {
    TDoErrorRec rec;
    if (!StrToErrorRec(text, rec)) MakeErrorRec(rec, erUnreadableErrorRecord, 0, kUnreadableErrorText);
    fRefusal = rec;
  }
  fAskBeforeClose = true;
  fPorts.Connection.Disconnect();
  fFields.State = csDisconnectingToClose;
  return TEnd::Fire;
}

// In csClosing: the refusal told in a box the user answers, then the
// questions of the ordinary close (the documents with unsaved text, the
// edits in other programs). Cancel there keeps the program, at the logon
// dialog.
TConnectionMachine::TEnd TConnectionMachine::AskBeforeClosing() {
  fAskBeforeClose = false;
  fAskingBeforeClose = true;
  StatusOff();
  if (fRefusal) fPorts.Session.TellError(*std::exchange(fRefusal, std::nullopt));
  // A close asked under the refusal's box is the one these questions answer.
  fCloseAskedWhileAsking = false;
  const bool may = fPorts.Session.CanLogoff(!fFields.Closing);
  fAskingBeforeClose = false;
  if (fFields.State != csClosing) return TEnd::Quiet;
  // Cancel there, but the window was asked to close while the questions
  // were open (the desktop's session ending, the user's close): that close
  // is not dropped; its questions come again (without Cancel when the
  // desktop's session ends).
  if (!may && std::exchange(fCloseAskedWhileAsking, false)) {
    fAskBeforeClose = true;
    return TEnd::FireAndStep;
  }
  if (!may) {
    fFields.State = csNeedLogon;
    return TEnd::FireAndStep;
  }
  fPorts.Session.CloseWindow();
  return TEnd::Fire;
}

TConnectionMachine::TEnd TConnectionMachine::LogoffToCloseStep() {
  TConnectionFields& f = fFields;
  const bool allowCancel = !f.Closing;
  const bool may = RunDialog([&] { return fPorts.Session.CanLogoff(allowCancel); });
  if (f.State != csLoggedOn || !may) return TEnd::Quiet;
  f.Closing = true;
  return LogOffTo(csLoggingOffToClose);
}

TConnectionMachine::TEnd TConnectionMachine::LogOffTo(int next) {
  fPorts.Session.AfterLogoff();
  fPorts.Client.Logoff();
  fFields.State = next;
  OffText();
  return TEnd::Fire;
}

TConnectionMachine::TEnd TConnectionMachine::ChangeLogonStep() {
  TConnectionFields& f = fFields;
  TLogonChoice choice;
  const bool ok = RunLogonDialog(choice);
  if (!ok || f.State != csLoggedOn) return TEnd::Quiet;
  const bool may = RunDialog([&] { return fPorts.Session.CanLogoff(true); });
  if (f.State != csLoggedOn || !may) return TEnd::Quiet;
  TakeChoice(choice);
  return LogOffTo(SameServerAddress(f.ServerAddress, fPorts.Connection.Address()) ? csRelogging
                                                                                  : csSwitchingServer);
}

TConnectionMachine::TEnd TConnectionMachine::LogonDialogStep() {
  TConnectionFields& f = fFields;
  TLogonChoice choice;
  const bool ok = RunLogonDialog(choice);
  if (f.State != csNeedLogon) return TEnd::Quiet;
  if (!ok) {
    // A session lost or refused may have left documents with unsaved text:
    // the window closes only after the ordinary close's questions.
    fAskBeforeClose = true;
    f.State = csClosing;
    return TEnd::FireAndStep;
  }
  TakeChoice(choice);
  return ConnectFrom(csNeedLogon);
}

TConnectionMachine::TEnd TConnectionMachine::Ask() {
  TConnectionFields& f = fFields;
  const int started = f.State;
  TLogonChoice choice;
  const bool ok = RunLogonDialog(choice);
  if (f.State != started) return TEnd::Quiet;
  const TLapse lapse = std::exchange(fLapse, TLapse::None);
  if (!ok) return GiveUp(lapse);
  TakeChoice(choice);
  if (lapse != TLapse::None) return ConnectAgain(lapse);
  if (!SameServerAddress(f.ServerAddress, fPorts.Connection.Address())) {
    fPorts.Connection.Disconnect();
    f.State = csReconnecting;
    return TEnd::Quiet;
  }
  Logon();
  f.State = csLoggingOn;
  LogonText();
  return TEnd::Fire;
}

TConnectionMachine::TEnd TConnectionMachine::First(int mode) {
  TConnectionFields& f = fFields;
  const int started = f.State;
  StatusOff();
  TFirstUser user;
  // Answered already on a connection the server closed meanwhile: sent on
  // this one without asking again.
  const bool answered = fFirstUser && fFirstUserMode == mode;
  const bool ok = answered || RunDialog([&] { return fPorts.Session.CreateFirstUser(mode, user); });
  if (answered) user = *std::exchange(fFirstUser, std::nullopt);
  if (f.State != started) return TEnd::Quiet;
  const TLapse lapse = std::exchange(fLapse, TLapse::None);
  if (!ok) return GiveUp(lapse);
  if (lapse != TLapse::None) {
    fFirstUser = user;
    fFirstUserMode = mode;
    return ConnectAgain(lapse);
  }
  f.UserName = user.UserName;
  f.Password = user.Password;
  f.NewPassword.clear();
  fPorts.Client.LogonNewUser(user.UserRecord, user.Password, static_cast<uint16_t>(mode));
  ShowConnectionStatus(fmt::sprintf(kCreatingUserText, f.UserName, ServerDisplayName()));
  f.State = csLoggingOn;
  return TEnd::Fire;
}

TConnectionMachine::TEnd TConnectionMachine::GiveUp(TLapse lapse) {
  if (lapse == TLapse::Closed) {
    fFields.State = csClosing;
    return TEnd::FireAndStep;
  }
  fPorts.Connection.Disconnect();
  fFields.State = csDisconnectingToClose;
  return TEnd::Quiet;
}

bool TConnectionMachine::LapseWhileAsking(int32_t code) {
  if (fDialogsOpen == 0) return false;
  if (code == ciRefused) {
    fLapse = std::max(fLapse, TLapse::Told);
    return true;
  }
  if (fLapse != TLapse::Told) return false;  // a close nobody announced
  fLapse = TLapse::Closed;
  fPorts.Session.AfterDisconnect();
  return true;
}

TConnectionMachine::TEnd TConnectionMachine::ConnectAgain(TLapse lapse) {
  if (lapse == TLapse::Closed) return ConnectFrom(csNeedLogon);
  // Told, not yet closed: the close comes first.
  fPorts.Connection.Disconnect();
  fFields.State = csReconnecting;
  return TEnd::Quiet;
}

// ---------------------------------------------------------------------------
// Actions

void TConnectionMachine::Logon() {
  fPorts.Client.Logon(fFields.UserName, fFields.Password, fFields.NewPassword);
}

void TConnectionMachine::LogonText() {
  ShowConnectionStatus(fmt::sprintf(kLoggingIntoText, ServerDisplayName(), fFields.UserName));
}

void TConnectionMachine::OffText() { ShowConnectionStatus(kLoggingOffText); }

void TConnectionMachine::Report(const std::string& text) { ReportText(text, false); }

void TConnectionMachine::ReportAlways(const std::string& text) { ReportText(text, true); }

void TConnectionMachine::ReportText(const std::string& text, bool always) {
  if (text.empty()) return;
  TDoErrorRec rec;
  if (!StrToErrorRec(text, rec)) MakeErrorRec(rec, erUnreadableErrorRecord, 0, kUnreadableErrorText);
  if (always || !rec.Text.empty()) fPorts.Session.ReportError(rec);
}

template <class F>
bool TConnectionMachine::RunDialog(F&& call) {
  ++fDialogsOpen;
  const bool result = call();
  --fDialogsOpen;
  return result;
}


bool TConnectionMachine::RunLogonDialog(TLogonChoice& choice) {
  StatusOff();
  choice = {};
  choice.UseLocalServer = fFields.UseLocalServer;
  choice.ServerName = fFields.ServerName;
  choice.UserName = fFields.UserName;
  return RunDialog([&] { return fPorts.Session.ShowLogonDialog(choice); });
}

void TConnectionMachine::TakeChoice(const TLogonChoice& choice) {
  TConnectionFields& f = fFields;
  f.UseLocalServer = choice.UseLocalServer;
  f.ServerName = choice.ServerName;
  f.UserName = choice.UserName;
  f.Password = choice.Password;
  f.NewPassword = choice.NewPassword;
  f.ServerAddress = ServerConnectAddress();
}

void TConnectionMachine::ShowConnectionStatus(const std::string& text) {
  ISessionPort& session = fPorts.Session;
  if (text.empty()) {
    if (!fStatusShown) return;
    fPorts.Hub.FireModalState(-1);
    session.HideStatusWindow();
    fStatusShown = false;
    session.EndModal();
    return;
  }
  if (!fStatusShown) {
    // The modal state disables every visible window: the status window
    // comes after it, or it would disable itself.
    session.BeginModal();
    fPorts.Hub.FireModalState(+1);
    session.ShowStatusWindow();
    fStatusShown = true;
  }
  // The status window shows plain text: "&" needs no doubling.
  session.SetStatusWindow(text, StatusCancelOffered(fFields.State), fFields.State == csLoggedOn);
}

// ---------------------------------------------------------------------------
// Addresses

std::string TConnectionMachine::ServerConnectAddress() const {
  if (!fFields.UseLocalServer) return fFields.ServerName;
  std::string bound;
  int port = 0;
  if (fPorts.Connection.LocalServerExists() && fPorts.Connection.LocalServerListener(bound, port))
    return fmt::sprintf("%s:%d", bound.empty() ? kLocalHost : bound, port);
  return kLocalHost;
}

std::string TConnectionMachine::ServerDisplayName() const {
  if (fFields.UseLocalServer) return "My computer";
  return fmt::sprintf("%s server", fFields.ServerName);
}

bool TConnectionMachine::SameServerAddress(const std::string& a, const std::string& b) {
  std::string hostA, hostB;
  uint16_t portA = 0, portB = 0;
  SplitRPCAddress(a, hostA, portA);
  SplitRPCAddress(b, hostB, portB);
  return portA == portB && SameText(hostA, hostB);
}
