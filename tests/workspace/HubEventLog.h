// The hub events of some numbers a test listens to, in the order they came.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ohooks.h"

// Logs hub events for as long as the object lives: the constructor adds one hook per number, each
// hook appends code, data and text to Events, and the destructor calls RemoveHook with the key of
// the same object and tag. The hub is held by reference and must outlive the log.
class THubEvents {
 public:
  struct TEvent {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  };
  THubEvents(THooks& hub, std::initializer_list<int32_t> numbers) : fHub(hub) {
    for (int32_t number : numbers)
      fHub.AddHook(number, MakeHookFn(this, &fTag, [this](int32_t code, intptr_t data, const std::string& text) {
                     Events.push_back({code, data, text});
                   }));
  }
  ~THubEvents() { fHub.RemoveHook(MakeHookFn(this, &fTag, nullptr).Key); }
  THubEvents(const THubEvents&) = delete;
  THubEvents& operator=(const THubEvents&) = delete;
  std::vector<TEvent> Events;

 private:
  static inline const char fTag = 0;
  THooks& fHub;
};
