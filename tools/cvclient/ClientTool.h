// The body of cvclient: one connection to a project server, the client API
// on it, and the script's lines run in order (tools/cvclient/main.cpp says
// what a script and the output look like).
//
// Everything runs on the thread that made the tool, in its event loop. The
// client API and the printer of server messages are on the connection from
// the start, before it connects: no message is dispatched without them,
// whatever order the event that the connection is up and the server's first
// messages are handled in, so the server information that lets the script
// run cannot go by unhandled. The script's lines wait until that
// information has come (or the connection ended): a request sent before it
// carries no session.
#pragma once

#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/orpc.h"

class TClientTool {
 public:
  // One output line, without its end of line.
  using TOutput = std::function<void(const std::string& line)>;

  // `finished` runs once the tool has quit and let its connection go.
  TClientTool(std::string address, bool hex, TOutput out, std::function<void()> finished);
  ~TClientTool();
  TClientTool(const TClientTool&) = delete;
  TClientTool& operator=(const TClientTool&) = delete;

  // Connects; a connection that cannot even start is told as CLOSED.
  void Start();
  // A script line; it runs when the lines before it have.
  void AddLine(std::string line);
  // The script's input ended: as if it said "quit" after its last line.
  void EndOfInput() { AddLine("quit"); }
  // Ends the session the client holds, lets what is queued leave, closes
  // the connection and then runs `finished`.
  void Quit();

  // The connection, whose handlers take what the server sends.
  TRPC& Connection() { return fRpc; }
  // The session handle the requests carry (0 before the server information).
  uint32_t SessionHandle() const { return fClient.SessionHandle; }

 private:
  struct TArrival {
    enum TKind { Message, Connected, Closed } Kind;
    int32_t Code = 0;
  };
  struct TWaitTarget {
    std::string Text;
    TArrival::TKind Kind = TArrival::Message;
    bool Channel = false;  // Code is a channel, not a whole code
    int32_t Code = 0;
    bool Parse(const std::string& word);
    bool Matches(const TArrival& a) const;
  };
  // The client API, telling which requests it could not hand to the connection.
  class TScriptClient : public TBrowserClient {
   public:
    explicit TScriptClient(const TOutput& out) : fOut(out) {}
    bool Send(std::unique_ptr<TRPCData>& packet) override;

   private:
    const TOutput& fOut;
  };

  void RunPending();
  void Execute(const std::string& line);
  void Sleep(const std::vector<std::string>& words);
  void Wait(const std::vector<std::string>& words);
  bool TryFinishWait();
  void OnTimer();
  void SessionSettled();
  void Arrived(TArrival a);
  void Request(const std::string& name, const std::vector<std::string>& words);
  void Attach();
  void OnConnection(int32_t code, const std::string& text);
  void OnServerInfo(int32_t code, const std::string& text);

  std::string fAddress;
  bool fHex;
  TOutput fOut;
  std::function<void()> fFinished;
  THooks fHub{MainHubFirst, MainHubLast};
  TScriptClient fClient{fOut};
  TRPC fRpc;
  std::vector<TRPCHandler> fRequests;
  TMsgTarget fWake{[this](uint32_t, uintptr_t, intptr_t) { RunPending(); }, "cvclient"};
  QTimer fTimer;
  std::unique_ptr<QTimer> fDrain;
  std::deque<std::string> fLines;
  bool fHeld = false;
  bool fSessionSettled = false;  // the server information came, or the connection ended
  bool fStopping = false;
  TWaitTarget fWait;
  std::vector<TArrival> fArrivals;
};
