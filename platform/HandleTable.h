// The process-wide handle table: 32-bit handles in place of object addresses
// in every field that crosses a thread, a message or the wire (session
// handles, hub data, request ids, call records, hidden windows).
//
// Invariants:
//   - handles are issued monotonically from 1; 0 is never a handle;
//   - a handle is never reused while it is live (after 2^32 - 1 issues the
//     counter wraps and skips 0 and every live handle);
//   - a handle that comes from outside is only looked up, never turned into
//     an address: a lookup of an unknown or removed handle, or of a handle of
//     another type, returns null;
//   - every operation is thread-safe; an object stays alive while a lookup's
//     shared_ptr holds it, even when its handle is removed meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

class THandleTable {
 public:
  THandleTable() = default;
  THandleTable(const THandleTable&) = delete;
  THandleTable& operator=(const THandleTable&) = delete;

  // The one table of the process.
  static THandleTable& Global();

  // Issues a new handle for the object (a null object gets handle 0).
  template <class T>
  uint32_t Add(std::shared_ptr<T> object) {
    if (!object) return 0;
    return AddRaw(std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)),
                  std::type_index(typeid(T)));
  }

  // The object of a live handle when it was added as a T; null otherwise.
  template <class T>
  std::shared_ptr<T> Lookup(uint32_t handle) const {
    return std::static_pointer_cast<T>(LookupRaw(handle, std::type_index(typeid(T))));
  }

  // Whether the handle is live (of any type).
  bool Contains(uint32_t handle) const;
  // Drops the handle; false when it was not live. The object lives on while
  // other owners hold it.
  bool Remove(uint32_t handle);
  // Drops the handle and returns its object when it was a T (the object is not
  // removed when the type differs).
  template <class T>
  std::shared_ptr<T> Take(uint32_t handle) {
    return std::static_pointer_cast<T>(TakeRaw(handle, std::type_index(typeid(T))));
  }
  size_t Count() const;

  // Tests: the next handle to issue (to exercise the wrap-around).
  void SetNextForTest(uint32_t next);

 private:
  struct TEntry {
    std::shared_ptr<void> Object;
    std::type_index Type;
  };
  uint32_t AddRaw(std::shared_ptr<void> object, std::type_index type);
  std::shared_ptr<void> LookupRaw(uint32_t handle, std::type_index type) const;
  std::shared_ptr<void> TakeRaw(uint32_t handle, std::type_index type);

  mutable std::shared_mutex fLock;
  std::unordered_map<uint32_t, TEntry> fEntries;
  uint32_t fNext = 1;
};

// Shorthands on the global table.
template <class T>
uint32_t HandleAdd(std::shared_ptr<T> object) {
  return THandleTable::Global().Add(std::move(object));
}
template <class T>
std::shared_ptr<T> HandleLookup(uint32_t handle) {
  return THandleTable::Global().Lookup<T>(handle);
}
template <class T>
std::shared_ptr<T> HandleTake(uint32_t handle) {
  return THandleTable::Global().Take<T>(handle);
}
inline bool HandleRemove(uint32_t handle) { return THandleTable::Global().Remove(handle); }
