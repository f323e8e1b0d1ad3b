// The event hub: the program's publish-and-subscribe bus.
//
// A hub serves the event numbers First..Last. An event code is a 32-bit
// value whose low byte (code & 0xFF) selects the subscribers; every other bit
// reaches the handlers unchanged. A hub belongs to the thread that created
// it (the owner thread):
//   - Fire/FireFrom on the owner thread deliver at once, in the caller's
//     stack: every plain handler of the number in registration order, then
//     every observer in registration order;
//   - Fire/FireFrom on any other thread, and Post/PostFrom on any thread,
//     queue the event under the hub's lock and post message 0x800 to the
//     hub's hidden target (platform/Messages) on the owner thread; each such
//     message delivers exactly one queued event, oldest first, after the
//     messages already waiting in the owner thread's queue.
// A handler that throws is reported through DoError (6100 plain, 6101
// observer) and the next handler still runs. Destroying the hub drops every
// queued event undelivered.
//
// Handlers are identified by their object and member function: subscribing
// the same pair twice to one number is ignored, and RemoveHook removes the
// pair from every number. Subscribing and unsubscribing happen on the owner
// thread only (the handler tables have no lock); they are safe during a
// delivery: a delivery walks the live table by index with bounds checks and
// keeps the entry it calls alive, so a handler added during a delivery of its
// number is called by it, and one removed before its turn is not (removing
// the running handler or one before it shifts the array down, so that
// delivery skips the handler that moved into the running one's place).
//
// The data value is an integer or a reference valid during a synchronous
// delivery only; across the queue it must be something the receiver can still
// use (an id from platform/HandleTable, a number, or a text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

// ---------------------------------------------------------------------------
// Handler identity and naming

// Identifies a handler: its object and the bytes of its member-function
// pointer (or, for a handler made from a callable, an owner and a tag).
struct THookKey {
  const void* Obj = nullptr;
  unsigned char Method[2 * sizeof(void*)] = {};
  bool operator==(const THookKey& other) const {
    return Obj == other.Obj && std::memcmp(Method, other.Method, sizeof Method) == 0;
  }
};

namespace hooks_detail {
// Demangled name of a type (abi::__cxa_demangle of typeid); "" when unknown.
std::string DemangledName(const std::type_info& type);

// A stable address-like value for a member-function pointer: the code
// address of the function it calls on obj (Itanium C++ ABI: a virtual one is
// resolved through obj's virtual table).
const void* MethodCodeAddress(const void* obj, const unsigned char* pmfBytes, size_t size);

template <class C, class P>
THookKey MakeKey(const C* obj, P method) {
  static_assert(sizeof(P) <= sizeof(THookKey::Method), "member-function pointer too large");
  THookKey key;
  key.Obj = static_cast<const void*>(obj);
  std::memcpy(key.Method, &method, sizeof(P));
  return key;
}

template <class C>
std::string ClassNameOf(const C* obj) {
  if constexpr (std::is_polymorphic_v<C>) {
    if (obj) return DemangledName(typeid(*obj));
  }
  return DemangledName(typeid(C));
}
}  // namespace hooks_detail

// A plain handler: (code, data, text).
using THookProc = std::function<void(int32_t code, intptr_t data, const std::string& text)>;
// An observer: (sender, code, data, text).
using THookProc2 = std::function<void(void* sender, int32_t code, intptr_t data, const std::string& text)>;

// A subscribed handler: identity, the name parts for failure reports, the call.
template <class Proc>
struct THookHandlerT {
  THookKey Key;
  std::string ClassName;           // demangled class of the object; "" if unknown
  const void* CodeAddr = nullptr;  // code address of the method (or the tag)
  Proc Call;
  // ClassName made lasting, for the stall watchdog's marks; set at the
  // first delivery the watchdog sees (owner thread only).
  mutable const char* StallName = nullptr;
  explicit operator bool() const { return static_cast<bool>(Call); }
};
using THookEvent = THookHandlerT<THookProc>;
using THookEvent2 = THookHandlerT<THookProc2>;

// A plain handler from an object and its member function
// void Class::Method(int32_t code, intptr_t data, const std::string& text).
template <class C, class M>
THookEvent MakeHookEvent(C* obj, void (M::*method)(int32_t, intptr_t, const std::string&)) {
  static_assert(std::is_base_of_v<M, C>, "the method must belong to the object's class");
  THookEvent h;
  h.Key = hooks_detail::MakeKey(obj, method);
  h.ClassName = hooks_detail::ClassNameOf(obj);
  h.CodeAddr = hooks_detail::MethodCodeAddress(static_cast<M*>(obj), h.Key.Method, sizeof method);
  h.Call = [obj, method](int32_t code, intptr_t data, const std::string& text) { (obj->*method)(code, data, text); };
  return h;
}

// An observer from an object and its member function
// void Class::Method(void* sender, int32_t code, intptr_t data, const std::string& text).
template <class C, class M>
THookEvent2 MakeHookEvent2(C* obj, void (M::*method)(void*, int32_t, intptr_t, const std::string&)) {
  static_assert(std::is_base_of_v<M, C>, "the method must belong to the object's class");
  THookEvent2 h;
  h.Key = hooks_detail::MakeKey(obj, method);
  h.ClassName = hooks_detail::ClassNameOf(obj);
  h.CodeAddr = hooks_detail::MethodCodeAddress(static_cast<M*>(obj), h.Key.Method, sizeof method);
  h.Call = [obj, method](void* sender, int32_t code, intptr_t data, const std::string& text) {
    (obj->*method)(sender, code, data, text);
  };
  return h;
}

// A handler from a callable, identified by (owner, tag): for adapters and
// tests that subscribe lambdas. className may be empty (the failure report
// then names the handler "$owner.$tag").
THookEvent MakeHookFn(const void* owner, const void* tag, THookProc proc, std::string className = {});
THookEvent2 MakeHookFn2(const void* owner, const void* tag, THookProc2 proc, std::string className = {});

// The handler's name in failure reports: "%s.$%p" from the class name and the
// code address, or "$%p.$%p" from the object and the code address.
std::string HookHandlerName(const THookKey& key, const std::string& className, const void* codeAddr);

// ---------------------------------------------------------------------------
// The hub

class THooks {
 public:
  // Empty tables for first..last, an empty queue, a hidden target on the
  // calling thread (which becomes the owner thread).
  THooks(int32_t first, int32_t last);
  // On the owner thread: frees the tables, drops every queued event, destroys
  // the hidden target.
  ~THooks();
  THooks(const THooks&) = delete;
  THooks& operator=(const THooks&) = delete;

  int32_t First() const;
  int32_t Last() const;
  // Expires when the hub goes: for a subscriber that may outlive the hub and
  // must not unsubscribe from a freed one.
  std::weak_ptr<const void> Lifetime() const;

  // Subscribe (owner thread): ignored outside First..Last or when the same
  // handler is already subscribed to that number.
  void AddHook(int32_t number, THookEvent handler);
  void AddHook2(int32_t number, THookEvent2 handler);
  template <class C, class M>
  void AddHook(int32_t number, C* obj, void (M::*method)(int32_t, intptr_t, const std::string&)) {
    AddHook(number, MakeHookEvent(obj, method));
  }
  template <class C, class M>
  void AddHook2(int32_t number, C* obj, void (M::*method)(void*, int32_t, intptr_t, const std::string&)) {
    AddHook2(number, MakeHookEvent2(obj, method));
  }

  // Unsubscribe (owner thread) from every event number.
  void RemoveHook(const THookKey& key);
  void RemoveHook2(const THookKey& key);
  void RemoveHook(const THookEvent& handler) { RemoveHook(handler.Key); }
  void RemoveHook2(const THookEvent2& handler) { RemoveHook2(handler.Key); }
  template <class C, class M>
  void RemoveHook(C* obj, void (M::*method)(int32_t, intptr_t, const std::string&)) {
    RemoveHook(hooks_detail::MakeKey(obj, method));
  }
  template <class C, class M>
  void RemoveHook2(C* obj, void (M::*method)(void*, int32_t, intptr_t, const std::string&)) {
    RemoveHook2(hooks_detail::MakeKey(obj, method));
  }

  // Deliver now on the owner thread, else queue (range checked at delivery).
  void Fire(int32_t code, intptr_t data = 0, const std::string& text = {});
  void FireFrom(void* sender, int32_t code, intptr_t data = 0, const std::string& text = {});
  // Always queue, on any thread (ignored when the number is outside the range).
  void Post(int32_t code, intptr_t data = 0, const std::string& text = {});
  void PostFrom(void* sender, int32_t code, intptr_t data = 0, const std::string& text = {});

  bool IsOwnerThread() const;
  // The handle of the hub's hidden target (platform/HandleTable).
  uint32_t Handle() const;
  // Counts, for tests and diagnostics.
  size_t HookCount(int32_t number) const;   // plain handlers of the number
  size_t HookCount2(int32_t number) const;  // observers of the number
  size_t QueuedCount() const;               // events waiting for delivery

  // The message number that delivers one queued event.
  static constexpr uint32_t DeliverMessage = 0x800;

 private:
  struct TImpl;
  std::shared_ptr<TImpl> fImpl;
};
