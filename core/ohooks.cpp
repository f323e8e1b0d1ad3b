/*
 * Delivers numbered events to subscribed handlers, either in the caller's stack or through a
 * locked queue and a hidden message target. FireFrom on the owner thread calls Deliver directly;
 * the other routes store a record with Queue_ and post a message, and OnWindowMessage later takes
 * one record off and passes it to the same Deliver. The handler tables are indexed by event number
 * minus First and used without a lock; the mutex guards the queue alone. All state sits in a
 * shared TImpl, so a running delivery can keep it alive while a handler destroys the hub.
 */
#include "core/ohooks.h"

#include <cxxabi.h>
#include <fmt/printf.h>

#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "platform/StallMarks.h"

// ---------------------------------------------------------------------------
// Naming

namespace hooks_detail {

// A name that cannot be demangled is returned in its mangled form, so the result is empty only
// when the type gives no name.
std::string DemangledName(const std::type_info& type) {
  const char* mangled = type.name();
  if (!mangled || !*mangled) return {};
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && plain) ? plain : mangled;
  // __cxa_demangle allocates with malloc when it is given no buffer, hence free and not delete;
  // free accepts the null of a failed call.
  std::free(plain);
  return name;
}

const void* MethodCodeAddress(const void* obj, const unsigned char* pmfBytes, size_t size) {
  // Itanium C++ ABI: {ptr, adj}. ptr odd = 1 + offset of the slot in the
  // virtual table of the object adjusted by adj; otherwise the code address.
  if (size != 2 * sizeof(void*)) return nullptr;
  // Copied bytewise because the key's byte array promises no alignment for a pointer.
  uintptr_t ptr;
  ptrdiff_t adj;
  std::memcpy(&ptr, pmfBytes, sizeof ptr);
  std::memcpy(&adj, pmfBytes + sizeof ptr, sizeof adj);
  if ((ptr & 1) == 0) return reinterpret_cast<const void*>(ptr);
  // Without an object there is no virtual table to read, so the odd slot value itself serves as
  // the identifying number.
  if (!obj) return reinterpret_cast<const void*>(ptr);
  const char* self = static_cast<const char*>(obj) + adj;
  const char* vtable = *reinterpret_cast<const char* const*>(self);
  // With 8-byte pointers, ptr = 17 means byte offset 16, the third slot of the table.
  return *reinterpret_cast<const void* const*>(vtable + (ptr - 1));
}

}  // namespace hooks_detail

// The tag's own pointer value fills the first bytes of Method and the rest stay zero, so two
// handlers with the same owner and tag have equal keys whatever their callables do.
THookEvent MakeHookFn(const void* owner, const void* tag, THookProc proc, std::string className) {
  THookEvent h;
  h.Key.Obj = owner;
  std::memcpy(h.Key.Method, &tag, sizeof tag);
  h.ClassName = std::move(className);
  h.CodeAddr = tag;
  h.Call = std::move(proc);
  return h;
}

THookEvent2 MakeHookFn2(const void* owner, const void* tag, THookProc2 proc, std::string className) {
  THookEvent2 h;
  h.Key.Obj = owner;
  std::memcpy(h.Key.Method, &tag, sizeof tag);
  h.ClassName = std::move(className);
  h.CodeAddr = tag;
  h.Call = std::move(proc);
  return h;
}

std::string HookHandlerName(const THookKey& key, const std::string& className, const void* codeAddr) {
  if (!className.empty()) return fmt::sprintf("%s.$%p", className, codeAddr);
  return fmt::sprintf("$%p.$%p", key.Obj, codeAddr);
}

// ---------------------------------------------------------------------------
// The hub

namespace {

// The text is a copy, so the caller's string may go before delivery. Sender and Data are carried
// as plain values and nothing here keeps what they refer to alive.
struct THookMsgRec {
  void* Sender;
  int32_t Code;
  intptr_t Data;
  std::string S;
};

// Entries are shared so that Deliver can hold one after it has been erased from the table.
template <class Handler>
using TSlot = std::vector<std::shared_ptr<const Handler>>;

// The handler's class for a mark of the stall watchdog; null while no
// thread is watched (the name is made lasting once, at the first need).
template <class Handler>
const char* HandlerStallName(const Handler& h) {
  if (!StallMarksWatched() || h.ClassName.empty()) return nullptr;
  if (!h.StallName) h.StallName = LastingName(h.ClassName);
  return h.StallName;
}

}  // namespace

struct THooks::TImpl {
  // This default pair is an empty range: InRange refuses every number until the constructor sets
  // both ends.
  int32_t First = 0;
  int32_t Last = -1;
  std::thread::id Owner;
  std::vector<TSlot<THookEvent>> Plain;     // First..Last, owner thread only
  std::vector<TSlot<THookEvent2>> Observer;  // First..Last, owner thread only
  mutable std::mutex Lock;                   // guards Queue
  std::deque<THookMsgRec> Queue;
  std::unique_ptr<TMsgTarget> Window;

  bool InRange(int32_t n) const { return n >= First && n <= Last; }

  // The record goes in before the message is posted, so the message finds it even if the owner
  // thread handles it at once. The message carries no data of its own: whichever arrives first
  // takes the oldest record.
  void Queue_(void* sender, int32_t code, intptr_t data, const std::string& text) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Queue.push_back(THookMsgRec{sender, code, data, text});
    }
    PostMsg(Window->Handle(), THooks::DeliverMessage);
  }

  void Deliver(void* sender, int32_t code, intptr_t data, const std::string& text) {
    // Code 0x12305 gives n = 5, which is index 4 in a hub that starts at 1. The mask yields 0 to
    // 255, so numbers outside that span can be subscribed to but are not reached.
    const int32_t n = code & 0xFF;
    if (!InRange(n)) return;
    const size_t index = static_cast<size_t>(n - First);
    // Walk the live arrays by index with a bounds check on every step; the
    // entry being called is kept alive by its own reference, so a handler may
    // add or remove handlers (itself included) while it runs.
    for (size_t i = 0; index < Plain.size() && i < Plain[index].size(); ++i) {
      std::shared_ptr<const THookEvent> h = Plain[index][i];
      const TStallMark mark("hub", HandlerStallName(*h), code);
      try {
        h->Call(code, data, text);
      } catch (const std::exception& e) {
        // fmt takes the size from the argument's type, so %d prints the whole 64-bit data value.
        DoError(6100, 0,
                fmt::sprintf("Hook failed event=%s c=$%x data=%d s=%s exception %s ",
                             HookHandlerName(h->Key, h->ClassName, h->CodeAddr), static_cast<uint32_t>(code),
                             static_cast<long long>(data), SizeText(text), e.what()));
      } catch (...) {
        DoError(6100, 0,
                fmt::sprintf("Hook failed event=%s c=$%x data=%d s=%s exception %s ",
                             HookHandlerName(h->Key, h->ClassName, h->CodeAddr), static_cast<uint32_t>(code),
                             static_cast<long long>(data), SizeText(text), "unknown exception"));
      }
    }
    // If a plain handler destroyed the hub, both tables are empty by now and the index test ends
    // the walk before a slot is touched.
    for (size_t i = 0; index < Observer.size() && i < Observer[index].size(); ++i) {
      std::shared_ptr<const THookEvent2> h = Observer[index][i];
      const TStallMark mark("hub", HandlerStallName(*h), code);
      try {
        h->Call(sender, code, data, text);
      } catch (const std::exception& e) {
        DoError(6101, 0,
                fmt::sprintf("Hook failed event2=%s sender=$%p code=$%x data=%d s=%s exception %s ",
                             HookHandlerName(h->Key, h->ClassName, h->CodeAddr), sender,
                             static_cast<uint32_t>(code), static_cast<long long>(data), SizeText(text), e.what()));
      } catch (...) {
        DoError(6101, 0,
                fmt::sprintf("Hook failed event2=%s sender=$%p code=$%x data=%d s=%s exception %s ",
                             HookHandlerName(h->Key, h->ClassName, h->CodeAddr), sender,
                             static_cast<uint32_t>(code), static_cast<long long>(data), SizeText(text),
                             "unknown exception"));
      }
    }
  }

  // Message 0x800: one queued event.
  void OnWindowMessage(uint32_t msg) {
    if (msg != THooks::DeliverMessage) return;
    THookMsgRec rec;
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (Queue.empty()) return;
      // The record is moved out under the lock and delivered after it is released: a handler may
      // post to this hub again, which would deadlock on the non-recursive mutex if it were still
      // held.
      rec = std::move(Queue.front());
      Queue.pop_front();
    }
    Deliver(rec.Sender, rec.Code, rec.Data, rec.S);
  }
};

THooks::THooks(int32_t first, int32_t last) : fImpl(std::make_shared<TImpl>()) {
  fImpl->First = first;
  fImpl->Last = last;
  fImpl->Owner = std::this_thread::get_id();
  // Widened to 64 bits before subtracting, so extreme bounds cannot overflow. 1..10 gives 10
  // slots, and last below first gives none.
  const size_t count = last >= first ? static_cast<size_t>(static_cast<int64_t>(last) - first + 1) : 0;
  fImpl->Plain.resize(count);
  fImpl->Observer.resize(count);
  // The window's procedure holds the implementation weakly: a message that is
  // being delivered while the hub goes finds nothing to do.
  std::weak_ptr<TImpl> weak = fImpl;
  // A strong reference in this closure would also form a cycle, since the implementation owns the
  // window and the window owns the closure.
  fImpl->Window = std::make_unique<TMsgTarget>(
      [weak](uint32_t msg, uintptr_t, intptr_t) {
        if (std::shared_ptr<TImpl> impl = weak.lock()) impl->OnWindowMessage(msg);
      },
      "THooks");
}

// A delivery started by FireFrom or by a message holds its own reference, so the pointer expires
// only after that delivery has returned.
std::weak_ptr<const void> THooks::Lifetime() const { return fImpl; }

THooks::~THooks() {
  WithdrawMainHub(this);  // waits for another thread's announcement on it to end
  // The window goes first: its pending 0x800 messages are dropped, and no
  // post can reach it afterwards. Then the queue and the tables.
  fImpl->Window.reset();
  {
    std::lock_guard<std::mutex> guard(fImpl->Lock);
    fImpl->Queue.clear();
  }
  // Cleared explicitly because a delivery further up the stack may still hold the implementation;
  // the empty tables make its loops stop.
  fImpl->Plain.clear();
  fImpl->Observer.clear();
}

int32_t THooks::First() const { return fImpl->First; }
int32_t THooks::Last() const { return fImpl->Last; }
bool THooks::IsOwnerThread() const { return std::this_thread::get_id() == fImpl->Owner; }
uint32_t THooks::Handle() const { return fImpl->Window ? fImpl->Window->Handle() : 0; }

// A handler without a callable is refused here, which lets Deliver call each entry untested. On a
// duplicate key the earlier subscription stays, with its callable and its place in the order.
void THooks::AddHook(int32_t number, THookEvent handler) {
  if (!fImpl->InRange(number) || !handler) return;
  auto& slot = fImpl->Plain[static_cast<size_t>(number - fImpl->First)];
  for (const auto& h : slot)
    if (h->Key == handler.Key) return;
  slot.push_back(std::make_shared<const THookEvent>(std::move(handler)));
}

// Observers have their own table, so a key already used by a plain handler of the same number is
// no duplicate here.
void THooks::AddHook2(int32_t number, THookEvent2 handler) {
  if (!fImpl->InRange(number) || !handler) return;
  auto& slot = fImpl->Observer[static_cast<size_t>(number - fImpl->First)];
  for (const auto& h : slot)
    if (h->Key == handler.Key) return;
  slot.push_back(std::make_shared<const THookEvent2>(std::move(handler)));
}

namespace {
template <class Slot>
void RemoveFrom(std::vector<Slot>& slots, const THookKey& key) {
  for (auto& slot : slots) {
    // The test comes before the decrement, so the unsigned index never wraps: size 3 visits 2, 1,
    // 0 and size 0 visits nothing.
    for (size_t i = slot.size(); i-- > 0;) {
      if (slot[i]->Key == key) {
        slot.erase(slot.begin() + static_cast<ptrdiff_t>(i));
        // One match per slot is enough, because subscribing refuses a second entry with the same
        // key.
        break;
      }
    }
  }
}
}  // namespace

void THooks::RemoveHook(const THookKey& key) { RemoveFrom(fImpl->Plain, key); }
void THooks::RemoveHook2(const THookKey& key) { RemoveFrom(fImpl->Observer, key); }

void THooks::Fire(int32_t code, intptr_t data, const std::string& text) { FireFrom(nullptr, code, data, text); }

void THooks::FireFrom(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if (!IsOwnerThread()) {
    fImpl->Queue_(sender, code, data, text);  // the range is tested at delivery
    return;
  }
  std::shared_ptr<TImpl> impl = fImpl;  // a handler may destroy the hub
  impl->Deliver(sender, code, data, text);
}

void THooks::Post(int32_t code, intptr_t data, const std::string& text) { PostFrom(nullptr, code, data, text); }

void THooks::PostFrom(void* sender, int32_t code, intptr_t data, const std::string& text) {
  // Tested before queueing, so an event nobody can receive takes neither a record nor a message.
  if (!fImpl->InRange(code & 0xFF)) return;
  fImpl->Queue_(sender, code, data, text);
}

// Takes a bare event number, not a code: in a hub 1..10, 0x105 counts as out of range and gives 0,
// although firing 0x105 reaches number 5.
size_t THooks::HookCount(int32_t number) const {
  return fImpl->InRange(number) ? fImpl->Plain[static_cast<size_t>(number - fImpl->First)].size() : 0;
}

size_t THooks::HookCount2(int32_t number) const {
  return fImpl->InRange(number) ? fImpl->Observer[static_cast<size_t>(number - fImpl->First)].size() : 0;
}

// A snapshot: other threads may queue more as soon as the lock is released. Out-of-range events
// fired from another thread count until their message discards them.
size_t THooks::QueuedCount() const {
  std::lock_guard<std::mutex> guard(fImpl->Lock);
  return fImpl->Queue.size();
}
