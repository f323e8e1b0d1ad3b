// The connection machine under random input sequences on fake ports: the
// connection's events, the server's answers (some of them unreadable) and
// the window's requests in any order, dialogs that answer either way and
// feed further inputs while they are open. The state never leaves 0..13 nor
// enters 4, and the status window's modal bracket and hub count always
// match whether it is shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/session/ConnectionMachine.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"
#include "core/records/RPCInfo.h"

namespace {

// Feed picks an entry by its byte modulo the table's length, so with 19 entries byte 20 gives
// entry 1, ciClosed. Adding, removing or reordering entries changes what a saved input replays.
const int32_t kInputs[] = {ciStep,        ciClosed,         ciProgress,        ciConnected,
                           ciServerInfo,  ciRefused,        ciLoggedOn,        ciLogonPlease,
                           ciLoggedOff,   ciCreateAdministrator, ciLogonBarred, ciCreateGuest,
                           crLogoffAndClose, crChangeLogon, crCancel,          crStatusClosed,
                           0x0125,        0x8608,           0x889F};

std::string InfoText(uint16_t build) {
  TRPCServerInfo info;
  info.Build = build;
  info.Session = 5;
  std::string out;
  SaveBlockToStr(kRecordVersion, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.WriteToStream(s, v); },
                 out);
  return out;
}

// One object plays all five ports, so the callbacks and the driver draw from a single byte cursor.
// Its counters follow the window and modal calls the machine makes, for CheckBrackets to compare
// with StatusShown.
class TFuzzPorts : public IConnectionPort,
                   public IClientPort,
                   public ISessionPort,
                   public IConnectionHub,
                   public IConnectionPoster {
 public:
  TFuzzPorts(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  // Past the end every read gives 0, so a step already under way can finish: dialogs answer no
  // without nesting further, and Connect fails because 0 % 5 is 0.
  uint8_t Next() { return fAt < fSize ? fData[fAt++] : 0; }
  bool More() const { return fAt < fSize; }

  std::string TextFor(uint8_t pick) {
    switch (pick % 6) {
      case 0: return {};
      case 1: return ErrorRecToStr({2103, 0, "refused"});
      case 2: return ErrorRecToStr({2104, 0, ""});
      // Builds 15 to 17: pick 27 has 27 % 6 = 3 and 27 >> 4 = 1, which gives build 16.
      case 3: return InfoText(15 + (pick >> 4) % 3);
      // Up to 15 raw bytes are copied without moving the cursor, so the same bytes are read again
      // as later choices.
      case 4: return std::string(reinterpret_cast<const char*>(fData + fAt), std::min<size_t>(fSize - fAt, pick >> 4));
      default: return "progress & more";
    }
  }
  void Feed() {
    const uint8_t input = Next();
    const uint8_t text = Next();
    Machine->ConnectionStep(kInputs[input % (sizeof kInputs / sizeof kInputs[0])], 0, TextFor(text));
    CheckState();
  }
  void CheckState() const {
    const int state = Machine->State();
    if (state < 0 || state > 13 || state == 4) std::abort();
  }
  void CheckBrackets() const {
    // Comparing exact counts also catches a second show or a missed end. Only the outer loop
    // checks this, since a nested Feed runs in the middle of another step.
    const int shown = Machine->StatusShown() ? 1 : 0;
    if (StatusModal != shown || ModalState != shown || StatusWindows != shown) std::abort();
  }

  // A dialog: while open it may feed further inputs (bounded), then answers.
  bool Dialog() {
    // The depth is tested before a byte is drawn, so at depth 3 no byte is spent on nesting. This
    // limits the recursion from Feed through a dialog back to Feed, which the driver's step count
    // does not see.
    if (fDepth < 3 && (Next() & 1)) {
      ++fDepth;
      Feed();
      --fDepth;
    }
    return Next() & 1;
  }

  bool Connect(const std::string& address) override {
    fAddress = address;
    if (Next() % 5 == 0) {
      SetLastErr(1038, 0, "refused");
      return false;
    }
    return true;
  }
  void Disconnect() override {}
  std::string Address() const override { return fAddress; }
  const void* Sender() const override { return this; }
  bool LocalServerExists() const override { return true; }
  bool LocalServerListener(std::string& boundAddress, int& port) const override {
    port = 6001;
    return true;
  }
  void Logon(const std::string&, const std::string&, const std::string&) override {}
  void Logoff() override {}
  void LogonNewUser(const std::string&, const std::string&, uint16_t) override {}
  TRPCServerInfo& ServerInfo() override { return fInfo; }
  void SetSessionHandle(uint32_t) override {}
  bool ShowLogonDialog(TLogonChoice& choice) override {
    // Nested inputs run while the choice still holds what the caller passed. The fields are
    // written afterwards, even when the answer is no.
    const bool ok = Dialog();
    choice.ServerName = (Next() & 1) ? "other:7000" : choice.ServerName;
    choice.UserName = "u";
    choice.Password = (Next() & 1) ? "p" : "";
    return ok;
  }
  bool CreateFirstUser(int, TFirstUser& user) override {
    user = {"rec", "u", "p"};
    return Dialog();
  }
  bool AfterLogon(intptr_t, const std::string&) override { return Dialog(); }
  void CancelSessionDialogs() override {}
  void AfterLogoff() override {}
  void AfterConnect() override {}
  void AfterDisconnect() override {}
  bool CanLogoff(bool) override { return Dialog(); }
  void CloseSecondaryForms(const std::vector<QWidget*>&) override {}
  void FreeEmailWindows() override {}
  void EndProjectJobs() override {}
  void ReportError(const TDoErrorRec&) override {}
  void TellError(const TDoErrorRec&) override { Dialog(); }
  void BeginModal() override { ++StatusModal; }
  void EndModal() override { --StatusModal; }
  void ShowStatusWindow() override { ++StatusWindows; }
  void HideStatusWindow() override { --StatusWindows; }
  void SetStatusWindow(const std::string&, bool, bool) override {
    // Text may be set only while exactly one status window is up, so showing must come first.
    if (StatusWindows != 1) std::abort();
  }
  void CloseWindow() override {}
  void FireLogonState(int state) override {
    // The machine must already hold the new state when it tells the hub.
    if (state != Machine->State()) std::abort();
  }
  void FireServerInfo() override {}
  void FireModalState(int delta) override { ModalState += delta; }
  void PostConnectionEvent(int32_t) override {}

  // Set by the driver once the machine exists, since the machine's constructor needs the ports
  // first; not owned. Feed and FireLogonState dereference it.
  TConnectionMachine* Machine = nullptr;
  int StatusModal = 0;
  int ModalState = 0;
  int StatusWindows = 0;

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fAt = 0;
  int fDepth = 0;
  std::string fAddress;
  TRPCServerInfo fInfo;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzPorts ports(data, size);
  TSettingsValues settings;
  // The first byte sets the start: 0x35 means local server, user u, no remote server, no automatic
  // logon, and -server=host:6000 on the command line.
  const uint8_t first = ports.Next();
  settings.UseLocalServer = first & 1;
  settings.RemoteServer = (first & 2) ? "srv" : "";
  settings.Username = (first & 4) ? "u" : "";
  settings.Password = "p";
  settings.AutoLogin = first & 8;
  TCmdLine cmdLine(std::vector<std::string>{});
  if (first & 16) cmdLine.SetArguments({(first & 32) ? "-server=host:6000" : "-server="});
  TConnectionMachine machine({ports, ports, ports, ports, ports}, settings, cmdLine);
  ports.Machine = &machine;
  for (int steps = 0; ports.More() && steps < 256; ++steps) {
    ports.Feed();
    ports.CheckBrackets();
  }
  // Runs in whatever state the inputs left; callbacks may still read bytes left over after 256
  // steps, or zeros.
  machine.ShowConnectionStatus({});
  ports.CheckBrackets();
  return 0;
}
