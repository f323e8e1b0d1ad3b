// The client's copy of the connected server's status log (hook id 168),
// which the server console shows.
//
// Switched on, it subscribes to the server-status channel and asks the
// server for its log (ServerStatusEnum from the start); its request id is
// its own handle from the process handle table. It acts only on messages
// whose data is that id: a line added (0x0000), the log cleared (0x0300), or
// a chunk of lines (0x0700), after which it asks for the next chunk while
// the server says more follow. Switched off, it cancels the request,
// unsubscribes and clears the log. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/ServerStatus.h"
#include "rpc/FollowedList.h"

class TServerStatus2 : public TFollowedList<TServerStatus> {
 public:
  // `hub` gives the hub the client fires its server messages on (null:
  // the main hub).
  explicit TServerStatus2(IBrowserClient& client, std::function<THooks*()> hub = {});

  void HookEvent(int32_t code, intptr_t data, const std::string& text) override;

 private:
  void SendEnum(IBrowserClient& client, uint32_t requestId) override;
};
