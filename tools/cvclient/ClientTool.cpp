#include "tools/cvclient/ClientTool.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "rpc/RPCCatalogue.h"
#include "rpc/ServerStubs.h"
#include "tools/cvclient/MessageLines.h"
#include "tools/cvclient/ScriptFields.h"

namespace {

// Servers of this build number and below carry no session handle.
constexpr uint16_t kLastBuildWithoutHandle = 15;
constexpr int kDefaultWaitMs = 10000;
// The quit's wait for the queued requests to leave: steps and their length.
constexpr int kDrainSteps = 200;
constexpr int kDrainStepMs = 10;

// Tags that tell the tool's two hub handlers apart.
const char kConnectionTag = 'c', kServerInfoTag = 's';

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// A text as one output line: each line end a blank.
std::string LineOf(std::string text) {
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return text;
}

const TOperationInfo* FindOperation(const std::string& name) {
  for (const TOperationInfo& op : RemoteOperations())
    if (strcasecmp(op.Name, name.c_str()) == 0) return &op;
  return nullptr;
}

}  // namespace

bool TClientTool::TWaitTarget::Parse(const std::string& word) {
  Text = word;
  if (word == "connected" || word == "closed") {
    Kind = word == "connected" ? TArrival::Connected : TArrival::Closed;
    return true;
  }
  const bool hex = word.rfind("0x", 0) == 0;
  const char* digits = hex ? word.c_str() + 2 : word.c_str();
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(digits, &end, hex ? 16 : 10);
  if (*end != '\0' || v > 0xFFFFFFFFul) return false;
  Channel = !hex;
  Code = static_cast<int32_t>(v);
  return hex || v <= 255;
}

bool TClientTool::TWaitTarget::Matches(const TArrival& a) const {
  if (a.Kind != Kind) return false;
  if (Kind != TArrival::Message) return true;
  return Channel ? (a.Code & 0xFF) == Code : a.Code == Code;
}

bool TClientTool::TScriptClient::Send(std::unique_ptr<TRPCData>& packet) {
  const int function = packet ? packet->Function() : 0;
  const bool sent = TBrowserClient::Send(packet);
  if (!sent) fOut("DROPPED " + std::to_string(function));
  return sent;
}

TClientTool::TClientTool(std::string address, bool hex, TOutput out, std::function<void()> finished)
    : fAddress(std::move(address)), fHex(hex), fOut(std::move(out)), fFinished(std::move(finished)) {
  fRpc.SetHub(&fHub);
  fRpc.SetHookId(hkConnection);
  fClient.SetHub(&fHub);
  TStubServices services;
  services.Session = [this](TRPC&, uint32_t) -> IBrowserClient* { return &fClient; };
  fRequests = MakeServerStubs(services);
  fHub.AddHook(hkConnection, MakeHookFn(this, &kConnectionTag, [this](int32_t code, intptr_t, const std::string& text) {
                 OnConnection(code, text);
               }));
  fHub.AddHook(chConnect, MakeHookFn(this, &kServerInfoTag, [this](int32_t code, intptr_t, const std::string& text) {
                 OnServerInfo(code, text);
               }));
  fTimer.setSingleShot(true);
  QObject::connect(&fTimer, &QTimer::timeout, [this] { OnTimer(); });
  // Before the connection exists: a message handled before the event that
  // it connected still finds its handlers.
  Attach();
}

TClientTool::~TClientTool() { fClient.SetRPC(nullptr); }

void TClientTool::Start() {
  if (!fRpc.Connect(fAddress)) {
    fOut("CLOSED " + std::to_string(LastErr().Code) + " " + LineOf(LastErr().Text));
    SessionSettled();
  }
}

void TClientTool::AddLine(std::string line) {
  fLines.push_back(std::move(line));
  RunPending();
}

// Runs the lines that wait, until a wait or a sleep holds them, or until
// the session is settled: a request sent before would be dropped.
void TClientTool::RunPending() {
  while (!fHeld && !fStopping && fSessionSettled && !fLines.empty()) {
    const std::string line = std::move(fLines.front());
    fLines.pop_front();
    Execute(line);
  }
}

void TClientTool::Quit() {
  if (fStopping) return;
  fStopping = true;
  fTimer.stop();
  fClient.SetRPC(nullptr);  // sends CloseSession while a session is held
  // Give the queued requests a moment to leave before the socket closes:
  // the last of them (the session's close) until its bytes are written.
  fDrain = std::make_unique<QTimer>();
  QObject::connect(fDrain.get(), &QTimer::timeout, [this, steps = 0]() mutable {
    if (fRpc.SendPending() && ++steps < kDrainSteps) return;
    fDrain->stop();
    fRpc.Disconnect();
    if (fFinished) fFinished();
  });
  fDrain->start(kDrainStepMs);
}

void TClientTool::Execute(const std::string& line) {
  std::vector<std::string> words;
  std::string error;
  if (!SplitScriptLine(line, words, error)) return fOut("ERROR " + error + ": " + LineOf(line));
  if (words.empty() || words[0][0] == '#') return;
  const std::string command = words[0];
  words.erase(words.begin());
  if (command == "quit") return Quit();
  if (command == "sleep") return Sleep(words);
  if (command == "wait") return Wait(words);
  Request(command, words);
}

void TClientTool::Sleep(const std::vector<std::string>& words) {
  char* end = nullptr;
  const long ms = words.size() == 1 ? std::strtol(words[0].c_str(), &end, 10) : -1;
  if (ms < 0 || (end && *end)) return fOut("ERROR sleep takes milliseconds");
  fHeld = true;
  fTimer.start(static_cast<int>(ms));
}

void TClientTool::Wait(const std::vector<std::string>& words) {
  TWaitTarget target;
  char* end = nullptr;
  const long ms = words.size() == 2 ? std::strtol(words[1].c_str(), &end, 10) : kDefaultWaitMs;
  if (words.empty() || words.size() > 2 || !target.Parse(words[0]) || ms < 0 || (end && *end))
    return fOut("ERROR wait takes a code (0x...), a channel, connected or closed, and milliseconds");
  fWait = target;
  fHeld = true;
  if (TryFinishWait()) return;
  fTimer.start(static_cast<int>(ms));
}

// Consumes the first arrival since the last wait that the wait asks for.
bool TClientTool::TryFinishWait() {
  if (!fHeld || fWait.Text.empty()) return false;
  for (size_t i = 0; i < fArrivals.size(); ++i) {
    if (!fWait.Matches(fArrivals[i])) continue;
    fArrivals.erase(fArrivals.begin(), fArrivals.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    fOut("WAITED " + fWait.Text);
    fWait = {};
    fHeld = false;
    fTimer.stop();
    return true;
  }
  return false;
}

void TClientTool::OnTimer() {
  if (!fWait.Text.empty()) fOut("TIMEOUT " + fWait.Text);
  fWait = {};
  fHeld = false;
  RunPending();
}

// The server information came (or the connection ended): the script's
// lines may run. Later, from the loop: this runs inside a handler.
void TClientTool::SessionSettled() {
  if (fSessionSettled) return;
  fSessionSettled = true;
  PostMsg(fWake.Handle(), WM_USER_MSG);
}

void TClientTool::Arrived(TArrival a) {
  fArrivals.push_back(a);
  // Later, from the loop: this may run inside a handler of the connection.
  if (TryFinishWait()) PostMsg(fWake.Handle(), WM_USER_MSG);
}

void TClientTool::Request(const std::string& name, const std::vector<std::string>& words) {
  const TOperationInfo* op = FindOperation(name);
  if (!op) return fOut("ERROR unknown operation " + name);
  if (op->Number == opConnect) return fClient.Connect();
  if (op->Number == opCloseSession) {
    fClient.SetRPC(nullptr);
    return Attach();
  }
  if (op->Number >= static_cast<int>(fRequests.size()) || !fRequests[op->Number])
    return fOut("ERROR " + name + " is not a request");
  // The fields go into a packet first, and the operation's own reader calls
  // the client API's method of the same name, which writes the request.
  std::unique_ptr<TRPCData> fields = TRPCData::Create(pkNotification | op->Number, 0);
  std::string error;
  if (!PutScriptFields(*fields, op->Fields, words, error)) return fOut("ERROR " + name + ": " + error);
  fRequests[op->Number](fRpc, *fields, nullptr);
}

// Attaches the client API and puts our printer in front of its message stub.
void TClientTool::Attach() {
  fClient.SetRPC(&fRpc);
  fRpc.SetHandlers(kServerMessageFunction, kServerMessageFunction,
                   {MakeServerMessageStub([this](int32_t code, int32_t value, const std::string& text) {
                     const TMessageLines shown = DescribeMessageText(text, fHex);
                     fOut("MSG " + Hex(static_cast<uint32_t>(code)) + " " + std::to_string(value) + " " +
                          shown.Summary);
                     for (const std::string& line : shown.Lines) fOut(line);
                     fClient.SendMessage(code, value, text);
                     Arrived({TArrival::Message, code});
                   })});
}

void TClientTool::OnConnection(int32_t code, const std::string& text) {
  if ((code & 0xFF00) == (rcConnected & 0xFF00)) {
    fOut("CONNECTED");
    fClient.Connect();
    Arrived({TArrival::Connected, code});
  } else if ((code & 0xFF00) == (rcClosed & 0xFF00)) {
    TDoErrorRec error;
    if (!text.empty()) StrToErrorRec(text, error);
    fOut("CLOSED " + std::to_string(error.Code) + " " + LineOf(error.Text));
    fClient.SetRPC(nullptr);
    Arrived({TArrival::Closed, code});
    SessionSettled();
  }
}

// Channel 37: the server information, carrying this session's handle.
void TClientTool::OnServerInfo(int32_t code, const std::string& text) {
  struct TSettle {
    TClientTool* Tool;
    ~TSettle() { Tool->SessionSettled(); }
  } settle{this};
  if ((code & 0xFF00) != 0) return;  // 0x0B25: a refusal
  TRPCServerInfo info;
  if (!LoadBlockFromStr(text, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.ReadFromStream(s, v); })) {
    return fOut("ERROR server information unreadable: " + LineOf(LastErr().Text));
  }
  fClient.ServerInfo = info;
  if (info.Build <= kLastBuildWithoutHandle)
    return fOut("ERROR 5082: superseded server version (" + LineOf(info.VersionText) + ")");
  fClient.SessionHandle = info.Session;
  fOut("SESSION " + Hex(info.Session));
}
