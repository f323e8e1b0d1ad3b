// The client's copy of the server's briefcase list (hook id 190).
//
// Switched on, it subscribes to channel 48 on the client's hub and asks the
// server for the list (BriefcaseEnum); its request id is its own handle
// from the process handle table. It acts only on messages whose data is
// that id: 0x0000 / 0x0100 one item merged, 0x0200 packed int32 ids
// deleted, 0x0300 cleared, 0x0700 a chunk (record type 62) merged, followed
// by the next step while the server says more follow, else 0x0F00
// (download complete) fired under hook 190. Switched off, it cancels the
// request, unsubscribes and clears. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/BriefcaseList.h"
#include "rpc/FollowedList.h"

class TBriefcaseList2 : public TFollowedList<TBriefcaseList> {
 public:
  // `hub` gives the hub the client fires its server messages on (null:
  // the main hub).
  explicit TBriefcaseList2(IBrowserClient& client, std::function<THooks*()> hub = {});

  void HookEvent(int32_t code, intptr_t data, const std::string& text) override;

 private:
  void SendEnum(IBrowserClient& client, uint32_t requestId) override;
};
