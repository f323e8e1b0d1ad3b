// TBucketTable: refill buckets (server/PostPacing.h) by a text key - a peer
// address, an account name - bounded in size. A caller trying ever new keys
// cannot make the table grow without limit, nor push out what the table
// still holds against a busy key.
//
// When the table is full and a new key comes, room is made in this order:
//  1. an entry that keeps nothing (`AtRest`: its bucket refilled, nothing
//     else pending, no different from a new one);
//  2. an entry that only keeps a count (`OnlyCounts`, optional: nothing is
//     held against its key now, but what it counts would start again if it
//     were forgotten), the least recently used first;
//  3. when every entry is busy, the least recently used one starts afresh -
//     a key the caller keeps using stays.
// The least recently used entry is looked at first (one check, the common
// case); a sweep over the whole table, which finds the entries of (1) and
// (2) elsewhere, runs at most once per kSweepShare of the capacity new
// entries, so a caller keeping the table full of busy entries costs a few
// checks per new key, not a sweep each. Between sweeps the order holds for
// what the last sweep saw: an entry made since then that keeps nothing is
// found by the next sweep, and until then a busy least recently used entry
// may go before it (the bound on the table's size holds either way).
//
// TEntry is default-constructible (a new entry is a full bucket). Only one
// thread uses a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "server/PostPacing.h"

template <class TEntry>
class TBucketTable {
 public:
  using TClock = TPostPacing::TClock;
  using TAtRest = bool (*)(TEntry& entry, TClock::time_point now);
  // A sweep at most once per capacity / kSweepShare new entries.
  static constexpr size_t kSweepShare = 4;

  TBucketTable(size_t capacity, TAtRest atRest, TAtRest onlyCounts = nullptr)
      : fCapacity(capacity), fAtRest(atRest), fOnlyCounts(onlyCounts), fSweepEvery(capacity / kSweepShare + 1),
        fNewSinceSweep(fSweepEvery) {}

  // The entry of `key`, made when there is none (room made first).
  TEntry& Entry(const std::string& key, TClock::time_point now) {
    if (auto it = fEntries.find(key); it != fEntries.end()) return Used(it);
    if (fEntries.size() >= fCapacity) MakeRoom(now);
    ++fNewSinceSweep;
    auto it = fEntries.try_emplace(key).first;
    it->second.Place = fOrder.insert(fOrder.end(), it);
    it->second.Serial = ++fSerial;
    return it->second.Entry;
  }
  // The entry of `key`, or null (nothing is made).
  TEntry* Find(const std::string& key) {
    auto it = fEntries.find(key);
    return it == fEntries.end() ? nullptr : &Used(it);
  }
  size_t Size() const { return fEntries.size(); }

 private:
  struct TNode;
  using TEntries = std::map<std::string, TNode>;
  using TOrder = std::list<typename TEntries::iterator>;  // least recently used first
  struct TNode {
    TEntry Entry{};
    typename TOrder::iterator Place;
    uint64_t Serial = 0;  // changes with every use
  };

  TEntry& Used(typename TEntries::iterator it) {
    fOrder.splice(fOrder.end(), fOrder, it->second.Place);
    it->second.Serial = ++fSerial;
    return it->second.Entry;
  }
  void Erase(typename TEntries::iterator it) {
    fOrder.erase(it->second.Place);
    fEntries.erase(it);
  }
  bool OnlyCounts(TEntry& entry, TClock::time_point now) const {
    return fOnlyCounts && fOnlyCounts(entry, now);
  }

  void MakeRoom(TClock::time_point now) {
    if (fOrder.empty()) return;
    const auto oldest = fOrder.front();
    if (fAtRest(oldest->second.Entry, now)) return Erase(oldest);
    if (fNewSinceSweep >= fSweepEvery) {
      Sweep(now);
      if (fEntries.size() < fCapacity) return;
    }
    // The entries that only kept a count at the last sweep, unused since.
    while (!fOnlyCounting.empty()) {
      const auto [key, serial] = std::move(fOnlyCounting.front());
      fOnlyCounting.pop_front();
      auto it = fEntries.find(key);
      if (it == fEntries.end() || it->second.Serial != serial) continue;
      if (fAtRest(it->second.Entry, now) || OnlyCounts(it->second.Entry, now)) return Erase(it);
    }
    Erase(fOrder.front());
  }
  // Drops every entry that keeps nothing and lists those that only count,
  // least recently used first.
  void Sweep(TClock::time_point now) {
    fNewSinceSweep = 0;
    fOnlyCounting.clear();
    for (auto place = fOrder.begin(); place != fOrder.end();) {
      const auto it = *place++;
      if (fAtRest(it->second.Entry, now))
        Erase(it);
      else if (OnlyCounts(it->second.Entry, now))
        fOnlyCounting.emplace_back(it->first, it->second.Serial);
    }
  }

  size_t fCapacity;
  TAtRest fAtRest;
  TAtRest fOnlyCounts;
  size_t fSweepEvery;
  size_t fNewSinceSweep;
  uint64_t fSerial = 0;
  TEntries fEntries;
  TOrder fOrder;
  std::deque<std::pair<std::string, uint64_t>> fOnlyCounting;
};
