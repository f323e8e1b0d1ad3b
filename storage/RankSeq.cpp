#include "storage/RankSeq.h"

#include <algorithm>

void TRankSeq::Clear() {
  leaves_.clear();
  freeLeaves_.clear();
  order_.clear();
  starts_.clear();
  leafOf_.clear();
  size_ = 0;
}

void TRankSeq::SetLeaf(uint32_t item, uint32_t leaf) {
  if (item >= leafOf_.size()) leafOf_.resize(std::max<size_t>(item + 1, leafOf_.size() * 2), kNone);
  leafOf_[item] = leaf;
}

uint32_t TRankSeq::NewLeaf() {
  uint32_t id;
  if (!freeLeaves_.empty()) {
    id = freeLeaves_.back();
    freeLeaves_.pop_back();
  } else {
    id = static_cast<uint32_t>(leaves_.size());
    leaves_.push_back(std::make_unique<TLeaf>());
  }
  TLeaf& leaf = *leaves_[id];
  // One more than a leaf holds: it overflows by one item before it splits.
  leaf.Items.reserve(kLeafMax + 1);
  leaf.Prefixes.reserve(kLeafMax + 1);
  return id;
}

void TRankSeq::Assign(const std::vector<uint32_t>& items) {
  Clear();
  uint32_t largest = 0;
  for (uint32_t item : items) largest = std::max(largest, item);
  leafOf_.assign(items.empty() ? 0 : largest + 1, kNone);
  const size_t fill = kLeafMax * 3 / 4;  // room to grow before the first splits
  for (size_t at = 0; at < items.size(); at += fill) {
    uint32_t id = NewLeaf();
    TLeaf& leaf = *leaves_[id];
    leaf.Items.assign(items.begin() + at, items.begin() + std::min(items.size(), at + fill));
    leaf.Prefixes.assign(leaf.Items.size(), 0);
    for (uint32_t item : leaf.Items) leafOf_[item] = id;
    order_.push_back(id);
  }
  size_ = items.size();
  Reindex(0);
}

void TRankSeq::Reindex(size_t fromOrder) {
  starts_.resize(order_.size());
  size_t start = fromOrder == 0 ? 0 : starts_[fromOrder - 1] + leaves_[order_[fromOrder - 1]]->Items.size();
  for (size_t i = fromOrder; i < order_.size(); ++i) {
    TLeaf& leaf = *leaves_[order_[i]];
    leaf.Order = static_cast<uint32_t>(i);
    starts_[i] = start;
    start += leaf.Items.size();
  }
}

size_t TRankSeq::LeafAtRank(size_t rank) const {
  // The last leaf starting at or before the rank.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), rank);
  return static_cast<size_t>(it - starts_.begin()) - 1;
}

uint32_t TRankSeq::At(size_t rank) const {
  size_t i = LeafAtRank(rank);
  return leaves_[order_[i]]->Items[rank - starts_[i]];
}

size_t TRankSeq::RankOf(uint32_t item) const {
  const TLeaf& leaf = *leaves_[leafOf_[item]];
  const uint32_t* p = leaf.Items.data();
  size_t n = leaf.Items.size(), i = 0;
  // Eight at a time without an early exit inside, which the compiler turns
  // into vector compares; then the one group that holds the item.
  for (; i + 8 <= n; i += 8) {
    uint32_t hit = 0;
    for (size_t k = 0; k < 8; ++k) hit |= p[i + k] == item;
    if (hit) break;
  }
  while (i < n && p[i] != item) ++i;
  return starts_[leaf.Order] + i;
}

void TRankSeq::SetPrefix(size_t rank, uint64_t prefix) {
  size_t i = LeafAtRank(rank);
  leaves_[order_[i]]->Prefixes[rank - starts_[i]] = prefix;
}

void TRankSeq::Insert(size_t rank, uint32_t item, uint64_t prefix) {
  if (order_.empty()) {
    order_.push_back(NewLeaf());
    starts_.push_back(0);
    leaves_[order_[0]]->Order = 0;
  }
  // A rank at a leaf boundary goes to the end of the earlier leaf, so that
  // appending at the end never needs a search.
  size_t i = rank >= size_ ? order_.size() - 1 : LeafAtRank(rank);
  if (i > 0 && starts_[i] == rank) --i;
  uint32_t id = order_[i];
  TLeaf* leaf = leaves_[id].get();
  size_t at = rank - starts_[i];
  leaf->Items.insert(leaf->Items.begin() + at, item);
  leaf->Prefixes.insert(leaf->Prefixes.begin() + at, prefix);
  SetLeaf(item, id);
  ++size_;
  for (size_t k = i + 1; k < starts_.size(); ++k) ++starts_[k];
  if (leaf->Items.size() <= kLeafMax) return;

  // Split the full leaf in halves; the upper half becomes a new leaf after it.
  uint32_t newId = NewLeaf();
  leaf = leaves_[id].get();
  TLeaf* upper = leaves_[newId].get();
  size_t half = leaf->Items.size() / 2;
  upper->Items.assign(leaf->Items.begin() + half, leaf->Items.end());
  upper->Prefixes.assign(leaf->Prefixes.begin() + half, leaf->Prefixes.end());
  leaf->Items.resize(half);
  leaf->Prefixes.resize(half);
  for (uint32_t moved : upper->Items) leafOf_[moved] = newId;
  order_.insert(order_.begin() + i + 1, newId);
  starts_.insert(starts_.begin() + i + 1, 0);
  Reindex(i + 1);
}

void TRankSeq::Erase(size_t rank) {
  size_t i = LeafAtRank(rank);
  uint32_t id = order_[i];
  TLeaf* leaf = leaves_[id].get();
  size_t at = rank - starts_[i];
  leafOf_[leaf->Items[at]] = kNone;
  leaf->Items.erase(leaf->Items.begin() + at);
  leaf->Prefixes.erase(leaf->Prefixes.begin() + at);
  --size_;
  for (size_t k = i + 1; k < starts_.size(); ++k) --starts_[k];

  // A leaf that became small joins its successor when both fit one leaf;
  // an empty leaf goes.
  if (leaf->Items.empty()) {
    order_.erase(order_.begin() + i);
    starts_.erase(starts_.begin() + i);
    freeLeaves_.push_back(id);
    Reindex(i);
  } else if (leaf->Items.size() < kLeafMax / 8 && i + 1 < order_.size()) {
    uint32_t nextId = order_[i + 1];
    TLeaf* next = leaves_[nextId].get();
    if (leaf->Items.size() + next->Items.size() <= kLeafMax) {
      for (uint32_t moved : next->Items) leafOf_[moved] = id;
      leaf->Items.insert(leaf->Items.end(), next->Items.begin(), next->Items.end());
      leaf->Prefixes.insert(leaf->Prefixes.end(), next->Prefixes.begin(), next->Prefixes.end());
      next->Items.clear();
      next->Prefixes.clear();
      order_.erase(order_.begin() + i + 1);
      starts_.erase(starts_.begin() + i + 1);
      freeLeaves_.push_back(nextId);
      Reindex(i);
    }
  }
}

std::vector<uint32_t> TRankSeq::Items() const {
  std::vector<uint32_t> items;
  items.reserve(size_);
  for (uint32_t id : order_) items.insert(items.end(), leaves_[id]->Items.begin(), leaves_[id]->Items.end());
  return items;
}
