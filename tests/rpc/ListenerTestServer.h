// The listener as the transport tests run it: in the test process, on the
// test's thread as its server thread, with an echo handler table (a hello
// gets the key packet).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PeerProcess.h"
#include "TransportClient.h"
#include "core/HookIds.h"
#include "rpc/RPCListener.h"

namespace peer {

struct TServer {
  THooks Hub{ServerHubFirst, ServerHubLast};
  THookTape Tape{Hub, {shListener, shServer}};
  std::unique_ptr<TRPCServer> Listener = std::make_unique<TRPCServer>(&Hub);
  int Port = 0;

  TServer() {
    std::vector<TRPCHandler> table(fnEcho + 1);
    // In place of the connect handler: a hello gets the key packet.
    table[fnHello] = [this](TRPC& c, TRPCData&, TRPCData*) { c.SendKey(Listener->KeyText()); };
    table[fnEcho] = [](TRPC& c, TRPCData& p, TRPCData*) {
      auto answer = TRPCData::Create(fnEcho, 0);
      answer->PutData(p.Data() + kRPCHeaderSize, p.Length() - kRPCHeaderSize);
      c.Notify(answer);
    };
    Listener->SetHandlers(0, fnEcho, std::move(table));
  }
  ~TServer() { Listener.reset(); }

  bool Start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Port = FreePort();
      Listener->SetPorts("127.0.0.1:" + std::to_string(Port));
      if (Listener->Start()) return true;
    }
    return false;
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

  std::vector<std::string> Statuses() const {
    std::vector<std::string> lines;
    for (const auto& e : Tape.Events)
      if (e.Code == ssStatus) lines.push_back(e.Text);
    return lines;
  }
  bool HasStatus(const std::string& text) const { return Tape.HasText(ssStatus, text); }
  std::vector<TDoErrorRec> Errors() const {
    std::vector<TDoErrorRec> errors;
    for (const auto& e : Tape.Events)
      if (e.Code == ssError) errors.push_back(e.Error());
    return errors;
  }
};

// A listener whose echo handler only notes what it dispatched: "large" for
// a packet above kRPCLargePacket, else the packet's text.
struct TNotingServer : TServer {
  std::vector<std::string> Order;
  TNotingServer() {
    std::vector<TRPCHandler> table(fnEcho + 1);
    table[fnHello] = [this](TRPC& c, TRPCData&, TRPCData*) { c.SendKey(Listener->KeyText()); };
    table[fnEcho] = [this](TRPC&, TRPCData& p, TRPCData*) {
      Order.push_back(p.Length() > kRPCLargePacket ? std::string("large") : p.GetStr());
    };
    Listener->SetHandlers(0, fnEcho, std::move(table));
  }
  // Waits (without dispatching: this thread is the server's) until `done`
  // holds of the accepted connections.
  bool WaitQueues(const std::function<bool(const std::vector<std::shared_ptr<TRPC>>&)>& done) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < end;) {
      if (done(Listener->Connections())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

// Connects `client` to the server, its only client: the connection the
// server accepted for it once both ends are connected; null when not.
inline TRPC* ConnectOnly(TServer& server, TClient& client) {
  if (!client.Connect(server.Address()) || server.Listener->Connections().size() != 1) return nullptr;
  TRPC* accepted = server.Listener->Connections().front().get();
  return ProcessMessagesUntil([&] { return accepted->State() == rsConnected; }, 60000) ? accepted : nullptr;
}

inline bool SendText(TClient& client, const std::string& text) {
  auto p = TRPCData::Create(fnEcho, 0);
  p->PutString(text);
  return client.Rpc.Notify(p);
}

}  // namespace peer
