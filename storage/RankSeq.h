// An ordered sequence of record handles with logarithmic access by rank:
// the in-memory form of a table's master array and of each index's sorted
// array (the file keeps them as plain arrays, written whole at a flush).
//
// Items are small integers (record handles), each at most once in one
// sequence. They live in leaves of at most kLeafMax items; `starts_` holds
// the rank of each leaf's first item, `leafOf_` the leaf of each item, so
// At(rank) and RankOf(item) cost a binary search over the leaves plus a
// scan of one leaf, and an insertion or removal moves at most one leaf and
// the leaf starts after it. Ranks are 0-based here.
//
// Each item also carries a 64-bit key prefix (an index keeps there a value
// whose order agrees with the order of its keys, so that most comparisons
// of a search are settled without reading a record); it is kept beside the
// item in its leaf and means nothing to the sequence itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TRankSeq {
 public:
  static constexpr size_t kLeafMax = 512;

  void Clear();
  // Replaces the contents with `items` in order, their prefixes 0.
  void Assign(const std::vector<uint32_t>& items);
  size_t Size() const { return size_; }
  uint32_t At(size_t rank) const;
  size_t RankOf(uint32_t item) const;
  bool Contains(uint32_t item) const { return item < leafOf_.size() && leafOf_[item] != kNone; }
  void Insert(size_t rank, uint32_t item, uint64_t prefix = 0);
  void Erase(size_t rank);
  void SetPrefix(size_t rank, uint64_t prefix);
  std::vector<uint32_t> Items() const;
  // Calls f(item, prefix&) for every item in order.
  template <typename F>
  void ForEach(F f);

  // The first rank whose item is not less than the key. `less(item,
  // prefix)` is 1 when the item orders before the key, 0 when not, -1 on a
  // failure, which ends the search with false.
  template <typename Less>
  bool LowerBound(Less less, size_t& rank) const;

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  struct TLeaf {
    std::vector<uint32_t> Items;
    std::vector<uint64_t> Prefixes;  // beside Items
    uint32_t Order = 0;              // position in order_
  };
  void Reindex(size_t fromOrder);  // starts_ and Order from this leaf on
  size_t LeafAtRank(size_t rank) const;
  void SetLeaf(uint32_t item, uint32_t leaf);
  uint32_t NewLeaf();

  std::vector<std::unique_ptr<TLeaf>> leaves_;  // by leaf id
  std::vector<uint32_t> freeLeaves_;
  std::vector<uint32_t> order_;   // leaf ids in sequence order
  std::vector<size_t> starts_;    // rank of the first item of order_[i]
  std::vector<uint32_t> leafOf_;  // leaf id of each item, kNone when absent
  size_t size_ = 0;
};

template <typename F>
void TRankSeq::ForEach(F f) {
  for (uint32_t id : order_) {
    TLeaf& leaf = *leaves_[id];
    for (size_t i = 0; i < leaf.Items.size(); ++i) f(leaf.Items[i], leaf.Prefixes[i]);
  }
}

template <typename Less>
bool TRankSeq::LowerBound(Less less, size_t& rank) const {
  // A lower bound in two steps: over the leaves by their last items, then
  // inside the leaf found. The bisection is written out here rather than
  // calling the shared BinarySearch: this loop runs for every record a
  // table stores or looks up, and a call through std::function per probe
  // costs more than the probe. Its results are the same (the first item
  // that is not less).
  size_t lo = 0, hi = order_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const TLeaf& leaf = *leaves_[order_[mid]];
    int r = less(leaf.Items.back(), leaf.Prefixes.back());
    if (r < 0) return false;
    if (r) lo = mid + 1;
    else hi = mid;
  }
  if (lo == order_.size()) {
    rank = size_;
    return true;
  }
  const TLeaf& leaf = *leaves_[order_[lo]];
  size_t a = 0, b = leaf.Items.size() - 1;  // the last item is known not to be less
  while (a < b) {
    size_t mid = (a + b) / 2;
    int r = less(leaf.Items[mid], leaf.Prefixes[mid]);
    if (r < 0) return false;
    if (r) a = mid + 1;
    else b = mid;
  }
  rank = starts_[lo] + a;
  return true;
}
