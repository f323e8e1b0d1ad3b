// A sorted array kept in blocks of a few hundred entries, for lists that
// grow to hundreds of thousands of entries and take inserts anywhere (the
// permission entries: every new account adds its rows in the middle).
//
// An insert or erase moves at most one block's entries, so it costs the
// same however long the list is; a flat array would move (and, on growth,
// copy) the whole list for every entry. Order is the caller's business: a
// search takes a callback answering "element minus key", as SortedSearch
// does, and finds the first equal element or the insertion place.
// Access by overall index (enumeration, the whole-list save) goes through
// block start indexes, rebuilt once after a run of changes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/records/GrowArray.h"

template <class T>
class TBlockArray {
 public:
  static constexpr size_t kBlockMax = 512;  // a full block splits in two

  struct TPos {
    size_t Block = 0;
    size_t Offset = 0;
  };

  size_t Count() const { return fCount; }
  bool Empty() const { return fCount == 0; }

  // compareAt(element) answers element minus key. Returns whether an equal
  // element exists; `pos` is the first such element or the insertion place.
  template <class Compare>
  bool Search(Compare&& compareAt, TPos& pos) const {
    // The first block whose last element is not before the key holds the
    // first equal element, or the insertion place.
    size_t low = 0, high = fBlocks.size();
    while (low < high) {
      size_t mid = (low + high) / 2;
      if (compareAt(fBlocks[mid].back()) < 0) low = mid + 1;
      else high = mid;
    }
    if (low == fBlocks.size()) {
      pos = fBlocks.empty() ? TPos{} : TPos{fBlocks.size() - 1, fBlocks.back().size()};
      return false;
    }
    const std::vector<T>& block = fBlocks[low];
    size_t at = 0;
    bool found = SortedSearch(block.size(), [&](size_t i) { return compareAt(block[i]); }, at);
    pos = {low, at};
    return found;
  }

  const T& At(TPos pos) const { return fBlocks[pos.Block][pos.Offset]; }
  T& At(TPos pos) { return fBlocks[pos.Block][pos.Offset]; }

  // Inserts before `pos` (a place Search gave) and returns where the value
  // now is.
  TPos Insert(TPos pos, const T& value) {
    if (fBlocks.empty()) fBlocks.emplace_back();
    std::vector<T>& block = fBlocks[pos.Block];
    block.insert(block.begin() + static_cast<ptrdiff_t>(pos.Offset), value);
    ++fCount;
    fStartsValid = false;
    if (block.size() <= kBlockMax) return pos;
    // Split: the second half becomes the next block.
    size_t half = block.size() / 2;
    std::vector<T> tail(block.begin() + static_cast<ptrdiff_t>(half), block.end());
    block.resize(half);
    block.shrink_to_fit();
    fBlocks.insert(fBlocks.begin() + static_cast<ptrdiff_t>(pos.Block) + 1, std::move(tail));
    return pos.Offset < half ? pos : TPos{pos.Block + 1, pos.Offset - half};
  }

  void Append(const T& value) {
    Insert(fBlocks.empty() ? TPos{} : TPos{fBlocks.size() - 1, fBlocks.back().size()}, value);
  }

  void Erase(TPos pos) {
    std::vector<T>& block = fBlocks[pos.Block];
    block.erase(block.begin() + static_cast<ptrdiff_t>(pos.Offset));
    if (block.empty()) fBlocks.erase(fBlocks.begin() + static_cast<ptrdiff_t>(pos.Block));
    --fCount;
    fStartsValid = false;
  }

  void Clear() {
    std::vector<std::vector<T>>().swap(fBlocks);
    fCount = 0;
    fStartsValid = false;
  }

  // The element at an overall index (0 <= index < Count()).
  const T& operator[](size_t index) const {
    if (!fStartsValid) RebuildStarts();
    size_t block = static_cast<size_t>(std::upper_bound(fStarts.begin(), fStarts.end(), index) - fStarts.begin()) - 1;
    return fBlocks[block][index - fStarts[block]];
  }

  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const std::vector<T>& block : fBlocks)
      for (const T& value : block) visit(value);
  }

  std::vector<T> Items() const {
    std::vector<T> all;
    all.reserve(fCount);
    ForEach([&all](const T& value) { all.push_back(value); });
    return all;
  }

 private:
  void RebuildStarts() const {
    fStarts.resize(fBlocks.size());
    size_t start = 0;
    for (size_t b = 0; b < fBlocks.size(); ++b) {
      fStarts[b] = start;
      start += fBlocks[b].size();
    }
    fStartsValid = true;
  }

  std::vector<std::vector<T>> fBlocks;  // never an empty block
  size_t fCount = 0;
  mutable std::vector<size_t> fStarts;  // overall index of each block's first element
  mutable bool fStartsValid = false;
};
