// A way back to something a nested event loop may free: a record of a list
// the server keeps current, a window, an edit job. While a modal box, a
// dialog or a menu runs its loop, the server's messages keep arriving: a
// record deleted elsewhere is freed, a lost connection frees every list, a
// session's end frees its windows. An address taken before the loop may
// then point at freed memory, or at another object built in the same place.
//
// A TLiveRef never keeps the address: it keeps how to find the thing (an id
// and the list it lives in, reached from an owner that outlives the loop),
// or, for a QObject, a guarded pointer that Qt clears when it is destroyed.
// Get() looks it up afresh each time and answers null once it has gone; use
// what it answers before the next loop runs, and ask again after one.
//
// Header only; GUI thread, as the loops it guards against.
#pragma once

#include <QObject>
#include <QPointer>
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class TLiveRef {
 public:
  // How to find it now; null when it has gone.
  using TFind = std::function<T*()>;

  TLiveRef() = default;
  explicit TLiveRef(TFind find) : fFind(std::move(find)) {}
  // A QObject, guarded: null from the moment it is destroyed.
  template <class Q>
    requires std::derived_from<std::remove_const_t<Q>, QObject> && std::convertible_to<Q*, T*>
  explicit TLiveRef(Q* object) : fFind([guard = QPointer<std::remove_const_t<Q>>(const_cast<std::remove_const_t<Q>*>(object))]() -> T* {
      return guard.data();
    }) {}

  T* Get() const { return fFind ? fFind() : nullptr; }
  bool Alive() const { return Get() != nullptr; }

 private:
  TFind fFind;
};

// A guarded QObject, its type deduced.
template <class Q>
  requires std::derived_from<std::remove_const_t<Q>, QObject>
TLiveRef<Q> Guarded(Q* object) {
  return TLiveRef<Q>(object);
}
