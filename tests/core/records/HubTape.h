// A recording handler on a real main hub for the record tests: every
// announcement of the given hook ids, in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"

struct TAnnounced {
  int32_t Change = 0;  // the code without the hook id
  intptr_t Data = 0;
  std::string Text;
  const void* Sender = nullptr;
  int32_t HookId = 0;
  bool operator==(const TAnnounced& o) const { return Change == o.Change && Data == o.Data && Text == o.Text; }
};

inline std::ostream& operator<<(std::ostream& os, const TAnnounced& a) {
  return os << "{0x" << std::hex << a.Change << std::dec << ", " << a.Data << ", \"" << a.Text << "\"}";
}

// Creates the main hub on the calling thread for its lifetime.
class THubTape {
 public:
  explicit THubTape(std::initializer_list<int32_t> hookIds) : fHub(MainHubFirst, MainHubLast) {
    SetMainHub(&fHub);
    for (int32_t id : hookIds)
      fHub.AddHook2(id, MakeHookFn2(this, &fTag, [this](void* sender, int32_t code, intptr_t data,
                                                        const std::string& text) {
                      Events.push_back({HookChange(code), data, text, sender, HookNumber(code)});
                    }));
  }
  ~THubTape() { SetMainHub(nullptr); }

  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const auto& e : Events) codes.push_back(e.Change);
    return codes;
  }
  void Reset() { Events.clear(); }
  THooks& Hub() { return fHub; }

  std::vector<TAnnounced> Events;

 private:
  THooks fHub;
  int fTag = 0;
};

template <class T>
intptr_t Addr(const T* p) {
  return reinterpret_cast<intptr_t>(p);
}
