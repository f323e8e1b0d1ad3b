// A view adapter's subscription to collection events on the main hub.
//
// Every adapter handles its collection's events in the hub's observer form
// (sender, code, data, text). One TAdapterHook is one such observer: it is
// registered on a hook id of the main hub (the hub of the moment, so a test
// that installs its own hub is served), removed from every number at once,
// and removed when the hook object goes, so an adapter never outlives its
// registration. Registering twice on the same id is one registration.
//
// GUI thread only, like the hub's handler tables.
#pragma once

#include <cstdint>
#include <string>

#include "core/HookIds.h"
#include "core/ohooks.h"

// The change part of an event code as adapters dispatch on it.
constexpr int32_t AdapterChange(int32_t code) { return code & 0xFF00; }

class TAdapterHook {
 public:
  // `owner` names the adapter in failure reports; `proc` handles the events.
  TAdapterHook(const void* owner, THookProc2 proc) : fOwner(owner), fProc(std::move(proc)) {}
  ~TAdapterHook() { Remove(); }
  TAdapterHook(const TAdapterHook&) = delete;
  TAdapterHook& operator=(const TAdapterHook&) = delete;

  // Registers on the hook id of the main hub; nothing without a main hub.
  void Add(int32_t hookId);
  // Removes the registration from every number; nothing when none.
  void Remove();
  bool Registered() const { return fHub != nullptr; }

 private:
  const void* fOwner;
  THookProc2 fProc;
  THooks* fHub = nullptr;
};
