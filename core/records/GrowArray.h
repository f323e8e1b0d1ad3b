// The one growth rule and the one binary search of the record classes.
//
// Growth: id arrays inside records and growing entry arrays hold room for
// (count OR 15) entries: 15, 31, 47, ... and never fewer than the count, so a
// small array is reallocated rarely and a shrinking one gives memory back.
//
// Binary search: the program's one routine (core/BinarySearch.h), given a
// compare callback that answers "element at index minus key"; it returns
// whether the key was found and the index of the FIRST equal element, else
// the insertion index. A callback that answers element minus key keeps an
// array ascending; one that answers key minus element keeps it descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/BinarySearch.h"

constexpr size_t GrowCapacity(size_t count) { return count | 15; }

// Adapts the program's one binary search (core/BinarySearch.h) to size_t
// indexes and any callable.
template <class Compare>
bool SortedSearch(size_t count, Compare&& compareAt, size_t& index) {
  int at = 0;
  bool found = BinarySearch(0, static_cast<int>(count) - 1, at,
                            [&compareAt](int i) { return compareAt(static_cast<size_t>(i)); });
  index = static_cast<size_t>(at);
  return found;
}

// Three-way comparison of two plain values as -1, 0, 1.
template <class T>
constexpr int CompareValues(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An array of plain entries that follows the growth rule. Order is the
// caller's business; TSortedIds below keeps one.
template <class T>
class TGrowArray {
 public:
  size_t Count() const { return fItems.size(); }
  size_t Capacity() const { return fItems.capacity(); }
  bool Empty() const { return fItems.empty(); }
  const T& operator[](size_t index) const { return fItems[index]; }
  T& operator[](size_t index) { return fItems[index]; }
  const T* begin() const { return fItems.data(); }
  const T* end() const { return fItems.data() + fItems.size(); }
  const std::vector<T>& Items() const { return fItems; }

  void Insert(size_t index, const T& value) {
    Reallocate(fItems.size() + 1);
    fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(index), value);
  }
  void Append(const T& value) { Insert(fItems.size(), value); }
  void Erase(size_t index) {
    fItems.erase(fItems.begin() + static_cast<ptrdiff_t>(index));
    Reallocate(fItems.size());
  }
  void Clear() { std::vector<T>().swap(fItems); }

  friend bool operator==(const TGrowArray& a, const TGrowArray& b) { return a.fItems == b.fItems; }

 private:
  // Moves the entries into a block of exactly GrowCapacity(count) whenever
  // the current block differs from what the rule gives for that count.
  void Reallocate(size_t count) {
    size_t want = GrowCapacity(count);
    if (fItems.capacity() == want) return;
    std::vector<T> moved;
    moved.reserve(want);
    moved.assign(fItems.begin(), fItems.end());
    fItems.swap(moved);
  }

  std::vector<T> fItems;
};

// A sorted array of distinct ids (child ids of a folder, reply ids of a forum
// post, recipients of a chat line, completions of a task). Stored lists are
// loaded in their stored order with Append and keep it.
template <class Id = int32_t, bool Descending = false>
class TSortedIds : public TGrowArray<Id> {
 public:
  // Index of the id, or -1.
  int IndexOf(Id id) const {
    size_t index;
    return Find(id, index) ? static_cast<int>(index) : -1;
  }
  bool Contains(Id id) const { return IndexOf(id) >= 0; }
  // False when the id is already present.
  bool Add(Id id) {
    size_t index;
    if (Find(id, index)) return false;
    this->Insert(index, id);
    return true;
  }
  // False when the id is absent.
  bool Remove(Id id) {
    size_t index;
    if (!Find(id, index)) return false;
    this->Erase(index);
    return true;
  }

 private:
  bool Find(Id id, size_t& index) const {
    return SortedSearch(this->Count(), [&](size_t i) {
      return Descending ? CompareValues(id, (*this)[i]) : CompareValues((*this)[i], id);
    }, index);
  }
};
