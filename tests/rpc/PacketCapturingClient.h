// A client whose packets stay in memory instead of going to a server, so a
// test can read the request a call wrote.
#pragma once

#include <memory>
#include <vector>

#include "rpc/BrowserClient.h"

class TPacketCapturingClient : public TBrowserClient {
 public:
  std::vector<std::unique_ptr<TRPCData>> Sent;
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Sent.push_back(std::move(packet));
    return true;
  }
};
