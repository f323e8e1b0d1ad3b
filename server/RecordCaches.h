// The server's record caches: reference-counted, sorted by key.
//
// A cache holds each record object once; every Get hands out the same object
// and raises its count, every Release lowers it. An entry whose count fell to
// 0 keeps the tick of that moment; the minute housekeeping frees entries idle
// for 120000 ms (Purge). Objects are owned by the cache; a holder never frees
// one. Keys are ascending; ticks are milliseconds of a steady clock (u32,
// wrapping; ages are computed modulo 2^32).
//
// Not thread-safe by itself: every call runs under the server lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/records/EnumProject.h"

// A project in a cache carries the cached mark: freeing it is refused by the
// record class, so the cache clears the mark before it frees one.
inline void NoteCached(TEnumProject& project, bool cached) { project.Cached = cached; }
template <class T>
void NoteCached(T&, bool) {}

template <class Key, class T>
class TRecordCache {
 public:
  struct TEntry {
    Key K{};
    std::unique_ptr<T> Object;
    int32_t Count = 0;
    uint32_t ReleaseTick = 0;
  };

  ~TRecordCache() { Clear(); }

  // The cached object with its count raised, or null.
  T* Acquire(const Key& key) {
    size_t at;
    if (!Search(key, at)) return nullptr;
    ++fEntries[at].Count;
    return fEntries[at].Object.get();
  }
  // Takes a new object for a key that is not cached, with count 1.
  T* Insert(const Key& key, std::unique_ptr<T> object) {
    size_t at;
    if (Search(key, at)) return nullptr;
    NoteCached(*object, true);
    TEntry entry;
    entry.K = key;
    entry.Object = std::move(object);
    entry.Count = 1;
    fEntries.insert(fEntries.begin() + static_cast<long>(at), std::move(entry));
    return fEntries[at].Object.get();
  }
  // Lowers the count when the entry of the key holds this very object; with
  // freeNow an entry that became idle goes at once. False (and nothing
  // changed) for an object that is not the cached one. The reference is
  // cleared in every case.
  bool Release(const Key& key, T*& object, uint32_t now, bool freeNow = false) {
    T* given = object;
    object = nullptr;
    size_t at;
    if (!given || !Search(key, at) || fEntries[at].Object.get() != given) return false;
    TEntry& entry = fEntries[at];
    if (entry.Count > 0 && --entry.Count == 0) entry.ReleaseTick = now;
    if (entry.Count == 0 && freeNow) Remove(at);
    return true;
  }
  // Frees every idle entry released `age` or more milliseconds before `now`;
  // returns how many went.
  int Purge(uint32_t age, uint32_t now) {
    int freed = 0;
    for (size_t i = fEntries.size(); i-- > 0;) {
      if (fEntries[i].Count != 0 || static_cast<uint32_t>(now - fEntries[i].ReleaseTick) < age) continue;
      Remove(i);
      ++freed;
    }
    return freed;
  }
  void Clear() {
    for (size_t i = fEntries.size(); i-- > 0;) Remove(i);
  }

  size_t Size() const { return fEntries.size(); }
  // -1 when the key is not cached.
  int32_t CountOf(const Key& key) const {
    size_t at;
    return Search(key, at) ? fEntries[at].Count : -1;
  }
  T* Peek(const Key& key) const {
    size_t at;
    return Search(key, at) ? fEntries[at].Object.get() : nullptr;
  }

 private:
  bool Search(const Key& key, size_t& at) const {
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), key,
                               [](const TEntry& e, const Key& k) { return e.K < k; });
    at = static_cast<size_t>(it - fEntries.begin());
    return it != fEntries.end() && !(key < it->K);
  }
  void Remove(size_t at) {
    NoteCached(*fEntries[at].Object, false);
    fEntries.erase(fEntries.begin() + static_cast<long>(at));
  }

  std::vector<TEntry> fEntries;
};

using TPairKey = std::pair<int32_t, int32_t>;
