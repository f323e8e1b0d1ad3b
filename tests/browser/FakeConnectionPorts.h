// Fake ends of every port of the connection machine: each call is written
// to one log in the order it came, with its arguments; hub events and posted
// steps go to lists of their own. Dialogs answer from fields the test sets
// and may run a hook while "open" (to feed the machine re-entrantly).
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/session/ConnectionMachine.h"
#include "core/records/RPCInfo.h"

namespace connection_fakes {

// Stands behind all five ports of one connection machine, so calls that go out through different
// interfaces land in a single ordered log. Log fills Calls, while the hub methods fill Hub. The
// calls that would hold the user up go through Open, which raises the modal depth and runs the
// test's hook, as a nested event loop would let events in. Codes posted for later are only stored,
// so a test has to feed them back to the machine itself. Machine is null until a test sets it.
class TFakePorts : public IConnectionPort,
                   public IClientPort,
                   public ISessionPort,
                   public IConnectionHub,
                   public IConnectionPoster {
 public:
  // Connection.
  bool Connect(const std::string& address) override {
    Log("Connect(" + address + ")");
    // The error is set before the return, so the caller can read it as soon as it sees false. A
    // refusal leaves LastAddress alone, and Address goes on giving the last address that was
    // accepted.
    if (!ConnectWorks) {
      SetLastErr(1038, 0, "refused at once");
      return false;
    }
    LastAddress = address;
    return true;
  }
  void Disconnect() override { Log("Disconnect"); }
  std::string Address() const override { return LastAddress; }
  const void* Sender() const override { return this; }
  bool LocalServerExists() const override { return LocalServer; }
  // Both outputs are filled even when the answer is false: with LocalServer set and ListenerPort
  // 0, the caller gets port 0 and false.
  bool LocalServerListener(std::string& boundAddress, int& port) const override {
    boundAddress = ListenerAddress;
    port = ListenerPort;
    return LocalServer && ListenerPort != 0;
  }

  // Client API.
  void Logon(const std::string& userName, const std::string& password, const std::string& newPassword) override {
    Log(fmt::format("Logon({},{},{})", userName, password, newPassword));
  }
  void Logoff() override { Log("Logoff"); }
  void LogonNewUser(const std::string& userRecord, const std::string& password, uint16_t flags) override {
    Log(fmt::format("LogonNewUser({},{},{})", userRecord, password, flags));
  }
  TRPCServerInfo& ServerInfo() override { return Info; }
  void SetSessionHandle(uint32_t session) override { Log(fmt::format("SetSessionHandle({})", session)); }

  // Session.
  bool ShowLogonDialog(TLogonChoice& choice) override {
    Log("ShowLogonDialog");
    // Copied before the hook runs and before choice is overwritten, so a test can see what values
    // the dialog was opened with.
    Preset = choice;
    // Open comes first and returns true, so DialogOk is read after the hook, and a hook can still
    // turn the answer into a cancel. On a cancel, choice keeps the caller's values.
    const bool ok = Open(DuringLogonDialog) && DialogOk;
    if (ok) choice = DialogAnswer;
    return ok;
  }
  bool CreateFirstUser(int mode, TFirstUser& user) override {
    Log(fmt::format("CreateFirstUser({})", mode));
    const bool ok = Open(DuringFirstUser) && FirstUserOk;
    if (ok) user = FirstUserAnswer;
    return ok;
  }
  bool AfterLogon(intptr_t data, const std::string& text) override {
    Log(fmt::format("AfterLogon({},{})", data, text));
    // Read before the hook, which may move the machine on to another state; -1 means that no
    // machine was set.
    StateInAfterLogon = Machine ? Machine->State() : -1;
    Open(DuringAfterLogon);
    return AfterLogonOk;
  }
  void CancelSessionDialogs() override { Log("CancelSessionDialogs"); }
  void AfterLogoff() override { Log("AfterLogoff"); }
  void AfterConnect() override { Log("AfterConnect"); }
  void AfterDisconnect() override { Log("AfterDisconnect"); }
  bool CanLogoff(bool allowCancel) override {
    Log(fmt::format("CanLogoff({})", allowCancel ? 1 : 0));
    return Open(DuringCanLogoff) && CanLogoffOk;
  }
  void CloseSecondaryForms(const std::vector<QWidget*>& keep) override {
    Log(fmt::format("CloseSecondaryForms({})", keep.size()));
  }
  void FreeEmailWindows() override { Log("FreeEmailWindows"); }
  void EndProjectJobs() override { Log("EndProjectJobs"); }
  void ReportError(const TDoErrorRec& rec) override { Log(fmt::format("Report({}:{})", rec.Code, rec.Text)); }
  void TellError(const TDoErrorRec& rec) override {
    Log(fmt::format("Tell({}:{})", rec.Code, rec.Text));
    Open(DuringTell);
  }
  void BeginModal() override { ++ModalDepth; }
  void EndModal() override { --ModalDepth; }
  void ShowStatusWindow() override {
    Log("StatusOn");
    ++StatusWindows;
  }
  void HideStatusWindow() override {
    Log("StatusOff");
    --StatusWindows;
  }
  void SetStatusWindow(const std::string& text, bool cancelVisible, bool systemClose) override {
    Log("Status(" + text + ")");
    // The two flags are not part of the logged text; only the values of the latest call are kept.
    StatusCancel = cancelVisible;
    StatusSystemClose = systemClose;
  }
  void CloseWindow() override { Log("CloseWindow"); }

  // Hub and poster.
  void FireLogonState(int state) override {
    States.push_back(state);
    Hub.push_back(fmt::format("162({})", state));
  }
  void FireServerInfo() override {
    // Written to Calls as well as Hub, so a test can check where this event falls among the port
    // calls. FireLogonState and FireModalState leave no such mark.
    Log("218");
    Hub.push_back("218");
  }
  void FireModalState(int delta) override {
    ModalStateSum += delta;
    // The sign is printed for positive values too: a delta of 1 gives 185(+1) and -1 gives
    // 185(-1).
    Hub.push_back(fmt::format("185({:+})", delta));
  }
  void PostConnectionEvent(int32_t code) override { Posted.push_back(code); }

  TConnectionPorts Ports() { return {*this, *this, *this, *this, *this}; }
  // Empties the four lists only. ModalDepth, ModalStateSum and StatusWindows carry on, so a begin
  // before the clear still balances with its end after it.
  void ClearLogs() {
    Calls.clear();
    Hub.clear();
    States.clear();
    Posted.clear();
  }

  // Scripted behaviour.
  bool ConnectWorks = true;
  std::string LastAddress;
  bool LocalServer = false;
  std::string ListenerAddress;
  int ListenerPort = 0;
  bool DialogOk = true;
  TLogonChoice DialogAnswer;
  TLogonChoice Preset;
  bool FirstUserOk = true;
  TFirstUser FirstUserAnswer;
  bool CanLogoffOk = true;
  bool AfterLogonOk = true;
  std::function<void()> DuringLogonDialog, DuringFirstUser, DuringCanLogoff, DuringAfterLogon, DuringTell;
  TConnectionMachine* Machine = nullptr;
  TRPCServerInfo Info;

  // What happened.
  std::vector<std::string> Calls;
  std::vector<std::string> Hub;
  std::vector<int> States;
  std::vector<int32_t> Posted;
  int ModalDepth = 0;
  int ModalStateSum = 0;
  int StatusWindows = 0;
  bool StatusCancel = false;
  bool StatusSystemClose = false;
  int StateInAfterLogon = -1;

 private:
  void Log(std::string call) { Calls.push_back(std::move(call)); }
  // A modal call: the hook runs while it is open; a dialog brackets itself.
  bool Open(const std::function<void()>& during) {
    BeginModal();
    if (during) {
      // A copy is run because the hook may clear or replace its own field, and destroying a
      // std::function while it executes would take its captures away from under it.
      auto hook = during;
      hook();
    }
    EndModal();
    return true;
  }
};

}  // namespace connection_fakes
