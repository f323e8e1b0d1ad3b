// cvclient: a scriptable client of the project server, without windows, for
// tests, benchmarks and trying the server by hand.
//
//   cvclient host:port [-hex] [-l]
//
// It connects (TLS; the server's certificate is pinned on first use in the
// data folder, CORVALLUMEN_HOME), sends the hello once connected and takes
// the session handle from the server information, as the main window does.
// Then it runs the commands it reads line by line from standard input:
//   <Operation> <fields...>  one request through the client API, e.g.
//                            `Logon admin secret ""` or `Echo 0x117 5 hi`;
//                            the fields as tools/cvclient/ScriptFields.h reads
//                            them. `Connect` sends the hello again,
//                            `CloseSession` ends the session as the client
//                            API does when it detaches.
//   wait <target> [ms]       holds the commands that follow until a message
//                            or event arrives (default 10000 ms): `0x8308` a
//                            whole code in hex, `37` a channel (decimal, up to
//                            255), `connected`, `closed`. What arrived since
//                            the last wait counts; each arrival satisfies one
//                            wait only.
//   sleep <ms>
//   quit                     also at the end of the input
//   # a comment; blank lines are skipped
// Lines wait until the server information has come (or the connection
// ended), so a script may start with its logon.
//
// Standard output, one line each, flushed at once:
//   CONNECTED                       CLOSED <error code> <error text>
//   MSG <code hex> <value> <text>   the text as tools/cvclient/MessageLines.h
//                                   says; with -hex always in hex ("-" when
//                                   empty), as it came
//   ERROR <code>: <text>            an error record the message carried
//   RECORD <kind> <Field>=<value>.. a record the message carried
//   SESSION <handle hex>            the handle the requests now carry
//   WAITED <target>                 TIMEOUT <target>
//   DROPPED <function>              the connection did not take a request
//   ERROR <text>                    a line that could not be run
// Exit code 0 after quit (or SIGTERM); 2 with the usage text for "--help"
// or a command line it cannot use.
#include <QCoreApplication>
#include <QTimer>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/TermSignal.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/RPCCatalogue.h"
#include "rpc/ServerStubs.h"
#include "rpc/SocketThread.h"
#include "rpc/orpc.h"
#include "tools/ToolSwitches.h"
#include "tools/cvclient/MessageLines.h"
#include "tools/cvclient/ScriptFields.h"

namespace {

// Servers of this build number and below carry no session handle.
constexpr uint16_t kLastBuildWithoutHandle = 15;
constexpr int kDefaultWaitMs = 10000;
constexpr int kExitBadUsage = 2;

constexpr const char* kUsage =
    "usage: cvclient HOST:PORT [-hex] [-l]\n"
    "Connects to a project server (TLS; its certificate is pinned on first use in the\n"
    "data folder, $CORVALLUMEN_HOME) and runs the commands read from standard input:\n"
    "  <Operation> <fields...>   a remote operation by name, fields separated by blanks,\n"
    "                            \"...\" for a field with blanks, \"\" for an empty one;\n"
    "                            e.g. Logon admin secret \"\"\n"
    "                            a record as fields: \"url=URL,title=TEXT,comment=TEXT\" (bookmark),\n"
    "                            \"project=NAME,parent=FOLDER ID\", \"user=NAME,full=TEXT,email=ADDRESS\"\n"
    "  wait <0xCODE|channel|connected|closed> [ms]   hold until that message arrives\n"
    "  sleep <ms>                quit                # comment\n"
    "Prints CONNECTED, SESSION <handle>, MSG <code> <value> <text> per server message,\n"
    "ERROR <code>: <text> for every error record and RECORD <kind> <fields> for users,\n"
    "projects, folders, bookmarks, categories, resources and tasks.\n"
    "  -hex   show every message's text in hex as it came\n"
    "  -l     write a detailed trace log (cvclientdebug.txt in the data folder)\n";

void Out(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// One line of text for an output line.
std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return text;
}

// Lines from the reader thread; it may outlive the tool, so it shares this.
struct TLineQueue {
  std::mutex Lock;
  std::deque<std::string> Lines;
};

// The client API, telling which requests it could not hand to the connection.
class TScriptClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    const int function = packet ? packet->Function() : 0;
    const bool sent = TBrowserClient::Send(packet);
    if (!sent) Out("DROPPED " + std::to_string(function));
    return sent;
  }
};

struct TArrival {
  enum TKind { Message, Connected, Closed } Kind;
  int32_t Code = 0;
};

struct TWaitTarget {
  std::string Text;
  TArrival::TKind Kind = TArrival::Message;
  bool Channel = false;  // Code is a channel, not a whole code
  int32_t Code = 0;

  bool Parse(const std::string& word) {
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
  bool Matches(const TArrival& a) const {
    if (a.Kind != Kind) return false;
    if (Kind != TArrival::Message) return true;
    return Channel ? (a.Code & 0xFF) == Code : a.Code == Code;
  }
};

class TClientTool {
 public:
  TClientTool(std::string address, std::shared_ptr<TLineQueue> lines, bool hex)
      : fAddress(std::move(address)), fLines(std::move(lines)), fHex(hex) {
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
  }
  ~TClientTool() { fClient.SetRPC(nullptr); }

  uint32_t WakeHandle() const { return fWake.Handle(); }

  void Start() {
    if (!fRpc.Connect(fAddress)) {
      Out("CLOSED " + std::to_string(LastErr().Code) + " " + OneLine(LastErr().Text));
      SessionSettled();
    }
  }

  // Runs the lines that wait, until a wait or a sleep holds them, or until
  // the session is settled: a request sent before would be dropped.
  void RunPending() {
    while (!fHeld && !fStopping && fSessionSettled) {
      std::string line;
      {
        std::lock_guard<std::mutex> guard(fLines->Lock);
        if (fLines->Lines.empty()) return;
        line = std::move(fLines->Lines.front());
        fLines->Lines.pop_front();
      }
      Execute(line);
    }
  }

  void Quit() {
    if (fStopping) return;
    fStopping = true;
    fTimer.stop();
    fClient.SetRPC(nullptr);  // sends CloseSession while a session is held
    // Give the queued requests a moment to leave before the socket closes:
    // the last of them (the session's close) until its bytes are written.
    auto* drain = new QTimer(qApp);
    auto started = std::make_shared<int>(0);
    QObject::connect(drain, &QTimer::timeout, [this, drain, started] {
      if (fRpc.SendPending() && ++*started < 200) return;
      drain->stop();
      fRpc.Disconnect();
      QCoreApplication::quit();
    });
    drain->start(10);
  }

 private:
  // Tags that tell our two hub handlers apart.
  static inline const char kConnectionTag = 'c', kServerInfoTag = 's';

  void Execute(const std::string& line) {
    std::vector<std::string> words;
    std::string error;
    if (!SplitScriptLine(line, words, error)) return Out("ERROR " + error + ": " + OneLine(line));
    if (words.empty() || words[0][0] == '#') return;
    const std::string command = words[0];
    words.erase(words.begin());
    if (command == "quit") return Quit();
    if (command == "sleep") return Sleep(words);
    if (command == "wait") return Wait(words);
    Request(command, words);
  }

  void Sleep(const std::vector<std::string>& words) {
    char* end = nullptr;
    const long ms = words.size() == 1 ? std::strtol(words[0].c_str(), &end, 10) : -1;
    if (ms < 0 || (end && *end)) return Out("ERROR sleep takes milliseconds");
    fHeld = true;
    fTimer.start(static_cast<int>(ms));
  }

  void Wait(const std::vector<std::string>& words) {
    TWaitTarget target;
    char* end = nullptr;
    const long ms = words.size() == 2 ? std::strtol(words[1].c_str(), &end, 10) : kDefaultWaitMs;
    if (words.empty() || words.size() > 2 || !target.Parse(words[0]) || ms < 0 || (end && *end))
      return Out("ERROR wait takes a code (0x...), a channel, connected or closed, and milliseconds");
    fWait = target;
    fHeld = true;
    if (TryFinishWait()) return;
    fTimer.start(static_cast<int>(ms));
  }

  // Consumes the first arrival since the last wait that the wait asks for.
  bool TryFinishWait() {
    if (!fHeld || fWait.Text.empty()) return false;
    for (size_t i = 0; i < fArrivals.size(); ++i) {
      if (!fWait.Matches(fArrivals[i])) continue;
      fArrivals.erase(fArrivals.begin(), fArrivals.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      Out("WAITED " + fWait.Text);
      fWait = {};
      fHeld = false;
      fTimer.stop();
      return true;
    }
    return false;
  }

  void OnTimer() {
    if (!fWait.Text.empty()) Out("TIMEOUT " + fWait.Text);
    fWait = {};
    fHeld = false;
    RunPending();
  }

  // The server information came (or the connection ended): the script's
  // lines may run. Later, from the loop: this runs inside a handler.
  void SessionSettled() {
    if (fSessionSettled) return;
    fSessionSettled = true;
    PostMsg(fWake.Handle(), WM_USER_MSG);
  }

  void Arrived(TArrival a) {
    fArrivals.push_back(a);
    // Later, from the loop: this may run inside a handler of the connection.
    if (TryFinishWait()) PostMsg(fWake.Handle(), WM_USER_MSG);
  }

  void Request(const std::string& name, const std::vector<std::string>& words) {
    const TOperationInfo* op = FindOperation(name);
    if (!op) return Out("ERROR unknown operation " + name);
    if (op->Number == opConnect) return fClient.Connect();
    if (op->Number == opCloseSession) {
      fClient.SetRPC(nullptr);
      return Attach();
    }
    if (op->Number >= static_cast<int>(fRequests.size()) || !fRequests[op->Number])
      return Out("ERROR " + name + " is not a request");
    // The fields go into a packet first, and the operation's own reader calls
    // the client API's method of the same name, which writes the request.
    std::unique_ptr<TRPCData> fields = TRPCData::Create(pkNotification | op->Number, 0);
    std::string error;
    if (!PutScriptFields(*fields, op->Fields, words, error)) return Out("ERROR " + name + ": " + error);
    fRequests[op->Number](fRpc, *fields, nullptr);
  }

  static const TOperationInfo* FindOperation(const std::string& name) {
    for (const TOperationInfo& op : RemoteOperations())
      if (strcasecmp(op.Name, name.c_str()) == 0) return &op;
    return nullptr;
  }

  // Attaches the client API and puts our printer in front of its message stub.
  void Attach() {
    fClient.SetRPC(&fRpc);
    fRpc.SetHandlers(kServerMessageFunction, kServerMessageFunction,
                     {MakeServerMessageStub([this](int32_t code, int32_t value, const std::string& text) {
                       const TMessageLines shown = DescribeMessageText(text, fHex);
                       Out("MSG " + Hex(static_cast<uint32_t>(code)) + " " + std::to_string(value) + " " +
                           shown.Summary);
                       for (const std::string& line : shown.Lines) Out(line);
                       fClient.SendMessage(code, value, text);
                       Arrived({TArrival::Message, code});
                     })});
  }

  void OnConnection(int32_t code, const std::string& text) {
    if ((code & 0xFF00) == (rcConnected & 0xFF00)) {
      Out("CONNECTED");
      Attach();
      fClient.Connect();
      Arrived({TArrival::Connected, code});
    } else if ((code & 0xFF00) == (rcClosed & 0xFF00)) {
      TDoErrorRec error;
      if (!text.empty()) StrToErrorRec(text, error);
      Out("CLOSED " + std::to_string(error.Code) + " " + OneLine(error.Text));
      fClient.SetRPC(nullptr);
      Arrived({TArrival::Closed, code});
      SessionSettled();
    }
  }

  // Channel 37: the server information, carrying this session's handle.
  void OnServerInfo(int32_t code, const std::string& text) {
    struct TSettle {
      TClientTool* Tool;
      ~TSettle() { Tool->SessionSettled(); }
    } settle{this};
    if ((code & 0xFF00) != 0) return;  // 0x0B25: a refusal
    TRPCServerInfo info;
    if (!LoadBlockFromStr(text, TRPCServerInfo::Tag, [&info](TStream& s, uint16_t v) { info.ReadFromStream(s, v); })) {
      return Out("ERROR server information unreadable: " + OneLine(LastErr().Text));
    }
    fClient.ServerInfo = info;
    if (info.Build <= kLastBuildWithoutHandle)
      return Out("ERROR 5082: superseded server version (" + OneLine(info.VersionText) + ")");
    fClient.SessionHandle = info.Session;
    Out("SESSION " + Hex(info.Session));
  }

  std::string fAddress;
  std::shared_ptr<TLineQueue> fLines;
  bool fHex;
  THooks fHub{MainHubFirst, MainHubLast};
  TScriptClient fClient;
  TRPC fRpc;
  std::vector<TRPCHandler> fRequests;
  TMsgTarget fWake{[this](uint32_t, uintptr_t, intptr_t) { RunPending(); }, "cvclient"};
  QTimer fTimer;
  bool fHeld = false;
  bool fSessionSettled = false;  // the server information came, or the connection ended
  bool fStopping = false;
  TWaitTarget fWait;
  std::vector<TArrival> fArrivals;
};

}  // namespace

int main(int argc, char** argv) {
  std::string address;
  CmdLine().FindParam("", 1, address);
  if (!ToolArgumentsUsable({{"hex", false}, {"l", false}}, 1) || address.empty()) {
    std::fputs(kUsage, CmdLine().HelpAsked() ? stdout : stderr);
    return kExitBadUsage;
  }
  QCoreApplication app(argc, argv);
  TraceOn = CmdLine().HasSwitch("l");
  if (TraceOn) OpenTraceLog();

  auto lines = std::make_shared<TLineQueue>();
  int rc = 0;
  {
    TClientTool tool(address, lines, CmdLine().HasSwitch("hex"));
    // The reader blocks on standard input; it wakes the tool through a
    // handle, which simply refuses posts once the tool is gone.
    std::thread([lines, wake = tool.WakeHandle()] {
      std::string line;
      while (std::getline(std::cin, line)) {
        {
          std::lock_guard<std::mutex> guard(lines->Lock);
          lines->Lines.push_back(line);
        }
        PostMsg(wake, WM_USER_MSG);
      }
      {
        std::lock_guard<std::mutex> guard(lines->Lock);
        lines->Lines.push_back("quit");
      }
      PostMsg(wake, WM_USER_MSG);
    }).detach();
    InstallTermHandler([&tool](int) { tool.Quit(); });
    tool.Start();
    rc = app.exec();
    RemoveTermHandler();
  }
  FreeWinSockThread();
  if (TraceOn) CloseTraceLog();
  return rc;
}
