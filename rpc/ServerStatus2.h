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

class IBrowserClient;
class THooks;

class TServerStatus2 : public TServerStatus {
 public:
  // `hub` gives the hub the client fires its server messages on (null:
  // the main hub).
  explicit TServerStatus2(IBrowserClient& client, std::function<THooks*()> hub = {});
  ~TServerStatus2();
  TServerStatus2(const TServerStatus2&) = delete;
  TServerStatus2& operator=(const TServerStatus2&) = delete;

  void SetActive(bool active);
  bool Active() const { return RequestId != 0; }
  void HookEvent(int32_t code, intptr_t data, const std::string& text);

  // The id of the running request, 0 when not following.
  uint32_t RequestId = 0;

 private:
  THooks* Hub() const;

  IBrowserClient& fClient;
  std::function<THooks*()> fHub;
  uint32_t fHandle = 0;
};
