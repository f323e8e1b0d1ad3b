// A client connection as the transport tests drive it: a TRPC on the test's
// thread with its own main-window-like hub (events 1 to 225) and hook id
// 159, and a handler table the test fills.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PeerProcess.h"
#include "PeerProtocol.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "rpc/orpc.h"

namespace peer {

struct TClient {
  THooks Hub{MainHubFirst, MainHubLast};
  THookTape Tape{Hub, {hkConnection}};
  std::vector<TRPCHandler> Table = std::vector<TRPCHandler>(fnEcho + 1);
  TRPC Rpc;  // last: goes first

  TClient() {
    Rpc.SetHub(&Hub);
    Rpc.SetHookId(hkConnection);
  }
  void Install() { Rpc.SetHandlers(0, static_cast<int>(Table.size()) - 1, Table); }

  size_t Closes() const { return Tape.Count(hkConnection | rcClosed); }
  // Runs the test thread's messages until connected or closed.
  bool Connect(const std::string& address, int ms = 15000) {
    Install();
    if (!Rpc.Connect(address)) return false;
    ProcessMessagesUntil([&] { return Rpc.State() == rsConnected || Closes() > 0; }, ms);
    // The "connected" event follows the state by a message.
    return ProcessMessagesUntil([&] { return Tape.Count(hkConnection | rcConnected) > 0 || Closes() > 0; }, ms) &&
           Rpc.State() == rsConnected;
  }
  bool WaitClosed(int ms = 15000) {
    return ProcessMessagesUntil([&] { return Closes() > 0; }, ms);
  }
  TDoErrorRec CloseError() const {
    const THubEvent* e = Tape.Last(hkConnection | rcClosed);
    return e ? e->Error() : TDoErrorRec{};
  }
  bool Send(uint16_t function, uint32_t value) {
    auto p = TRPCData::Create(function, 0);
    p->PutU32(value);
    return Rpc.Notify(p);
  }
};

}  // namespace peer
