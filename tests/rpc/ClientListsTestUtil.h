// Helpers for the client's lists: a client that keeps its requests instead
// of sending them, and a main hub that records what is announced on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"

class TKeepingClient : public TBrowserClient {
 public:
  std::vector<std::unique_ptr<TRPCData>> Sent;
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Sent.push_back(std::move(packet));
    return true;
  }
  std::vector<uint16_t> Functions() const {
    std::vector<uint16_t> functions;
    for (const auto& p : Sent) functions.push_back(p->Function());
    return functions;
  }
};

struct THeard {
  void* Sender = nullptr;
  int32_t Code = 0;
  intptr_t Data = 0;
  std::string Text;
};

// The main hub for the lifetime of the object; records every event of the
// numbers it is told to listen to.
class TMainHubRecorder {
 public:
  explicit TMainHubRecorder(std::initializer_list<int32_t> numbers) : fHub(MainHubFirst, MainHubLast) {
    SetMainHub(&fHub);
    for (int32_t number : numbers)
      fHub.AddHook2(number, MakeHookFn2(this, &fTag, [this](void* sender, int32_t code, intptr_t data,
                                                            const std::string& text) {
                      Heard.push_back({sender, code, data, text});
                    }));
  }
  ~TMainHubRecorder() { SetMainHub(nullptr); }
  TMainHubRecorder(const TMainHubRecorder&) = delete;
  TMainHubRecorder& operator=(const TMainHubRecorder&) = delete;

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const THeard& h : Heard) codes.push_back(h.Code);
    return codes;
  }
  THooks& Hub() { return fHub; }
  std::vector<THeard> Heard;

 private:
  THooks fHub;
  int fTag = 0;
};
