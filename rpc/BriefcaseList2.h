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

class IBrowserClient;
class THooks;

class TBriefcaseList2 : public TBriefcaseList {
 public:
  // `hub` gives the hub the client fires its server messages on (null:
  // the main hub).
  explicit TBriefcaseList2(IBrowserClient& client, std::function<THooks*()> hub = {});
  ~TBriefcaseList2() override;
  TBriefcaseList2(const TBriefcaseList2&) = delete;
  TBriefcaseList2& operator=(const TBriefcaseList2&) = delete;

  void SetActive(bool active);
  bool Active() const { return RequestId != 0; }
  void HookEvent(int32_t code, intptr_t data, const std::string& text);

  // The id of the running download, 0 when none runs.
  uint32_t RequestId = 0;

 private:
  THooks* Hub() const;

  IBrowserClient& fClient;
  std::function<THooks*()> fHub;
  uint32_t fHandle = 0;
};
