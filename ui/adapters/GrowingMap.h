// TGrowingMap: a hash map of owned values that grows without stopping for
// long. A std::unordered_map that outgrows its buckets moves every node to
// new ones in the insertion that crosses the line: for a list of a hundred
// thousand records arriving in slices, that one insertion costs tens of
// milliseconds on the GUI thread. Here the crossing insertion only starts a
// second map with room for twice as many; insertions go there, and each
// moves a few nodes of the old map over (no allocation: the nodes are handed
// across), so the old one is empty long before the new one fills up.
//
// The second map's buckets (a megabyte and more, zeroed and so mapped page
// by page at once) can be made ahead, at a spare moment, once the map nears
// its growth (NearsGrowth, PrepareGrowth).
//
// Look-ups search both maps while nodes move. Values are never null. GUI
// thread only, as its users are.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class TGrowingMap {
 public:
  using TMap = std::unordered_map<K, std::unique_ptr<V>>;

  V* Find(const K& key) const {
    if (auto it = fNew.find(key); it != fNew.end()) return it->second.get();
    if (!fOld.empty())
      if (auto it = fOld.find(key); it != fOld.end()) return it->second.get();
    return nullptr;
  }
  bool Contains(const K& key) const { return Find(key) != nullptr; }
  size_t Size() const { return fNew.size() + fOld.size(); }
  bool Empty() const { return fNew.empty() && fOld.empty(); }

  // The key must not be held yet.
  V* Insert(const K& key, std::unique_ptr<V> value) {
    Grow();
    V* held = value.get();
    fNew.emplace(key, std::move(value));
    Move(kMovesPerInsert);
    return held;
  }
  // The value leaves the map (null when the key is not held).
  std::unique_ptr<V> Take(const K& key) {
    for (TMap* map : {&fNew, &fOld}) {
      auto it = map->find(key);
      if (it == map->end()) continue;
      std::unique_ptr<V> value = std::move(it->second);
      map->erase(it);
      return value;
    }
    return nullptr;
  }
  // Room for n values at once (an empty map's reservation costs nothing).
  void Reserve(size_t n) {
    Move(fOld.size());
    fNew.reserve(n);
  }
  void Clear() {
    fNew.clear();
    fOld.clear();
    fNext = TMap();
  }
  // A fifth more values would start the second map, and its buckets are
  // not made yet.
  bool NearsGrowth() const {
    if (!fOld.empty() || fNew.size() < kSmall || fNext.bucket_count() >= GrownBuckets()) return false;
    return static_cast<float>(fNew.size() + fNew.size() / 5) > Threshold();
  }
  // Makes the second map's buckets now, for the insertion that starts it.
  void PrepareGrowth() {
    if (!NearsGrowth()) return;
    fNext = TMap();
    fNext.reserve(GrownBuckets());
  }
  template <class F>
  void ForEach(F&& fn) {
    for (auto& [key, value] : fNew) fn(key, value);
    for (auto& [key, value] : fOld) fn(key, value);
  }
  // Everything held, handed over as plain maps (to be freed a share at a
  // time); the map is left empty.
  std::vector<TMap> TakeMaps() {
    std::vector<TMap> out;
    if (!fNew.empty()) out.push_back(std::move(fNew));
    if (!fOld.empty()) out.push_back(std::move(fOld));
    fNew = TMap();
    fOld = TMap();
    return out;
  }

 private:
  // Nodes moved per insertion: the new map has room for twice the old
  // one's, so two per insertion would do; more leaves margin for removals.
  static constexpr size_t kMovesPerInsert = 4;
  // Below this the ordinary rehash is short.
  static constexpr size_t kSmall = 4096;

  float Threshold() const { return static_cast<float>(fNew.bucket_count()) * fNew.max_load_factor(); }
  // Room for twice as many values as the map holds when it grows.
  size_t GrownBuckets() const { return 2 * static_cast<size_t>(Threshold()); }
  void Grow() {
    if (!fOld.empty() || fNew.size() < kSmall) return;
    if (static_cast<float>(fNew.size() + 1) <= Threshold()) return;
    const size_t room = 2 * fNew.size();
    fOld.swap(fNew);
    if (fNext.bucket_count() >= room) {
      fNew.swap(fNext);
      fNext = TMap();
      return;
    }
    fNew.reserve(room);
  }
  void Move(size_t n) {
    for (; n > 0 && !fOld.empty(); --n) fNew.insert(fOld.extract(fOld.begin()));
  }

  TMap fNew, fOld;
  TMap fNext;  // empty; buckets made ahead for the next growth
};
