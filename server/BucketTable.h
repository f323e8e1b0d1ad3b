// TBucketTable: refill buckets (server/PostPacing.h) by a text key - a peer
// address, an account name - bounded in size. An entry that has come to
// rest (its bucket refilled, nothing else pending: `AtRest`) is no
// different from a new one, so those go first when the table is full; when
// every entry is busy, one of them starts afresh. A caller trying ever new
// keys cannot make the table grow without limit.
//
// TEntry is default-constructible (a new entry is a full bucket); AtRest
// says whether one is at rest at a moment. Only one thread uses a table.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <string>

#include "server/PostPacing.h"

template <class TEntry>
class TBucketTable {
 public:
  using TClock = TPostPacing::TClock;
  using TAtRest = bool (*)(TEntry& entry, TClock::time_point now);

  TBucketTable(size_t capacity, TAtRest atRest) : fCapacity(capacity), fAtRest(atRest) {}

  // The entry of `key`, made when there is none (room made first).
  TEntry& Entry(const std::string& key, TClock::time_point now) {
    if (auto it = fEntries.find(key); it != fEntries.end()) return it->second;
    if (fEntries.size() >= fCapacity) {
      for (auto it = fEntries.begin(); it != fEntries.end();)
        it = fAtRest(it->second, now) ? fEntries.erase(it) : std::next(it);
      // Still full: every entry is busy; one of them starts afresh.
      if (fEntries.size() >= fCapacity) fEntries.erase(fEntries.begin());
    }
    return fEntries[key];
  }
  // The entry of `key`, or null (nothing is made).
  TEntry* Find(const std::string& key) {
    auto it = fEntries.find(key);
    return it == fEntries.end() ? nullptr : &it->second;
  }
  size_t Size() const { return fEntries.size(); }

 private:
  size_t fCapacity;
  TAtRest fAtRest;
  std::map<std::string, TEntry> fEntries;
};
