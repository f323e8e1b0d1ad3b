// The state of a report model's work that runs over several turns of the
// event loop: the sliced layout, the sliced fill and the trash of an
// emptied list (ui/adapters/ReportModel.h). Only the model's own files include it.
#pragma once

#include <unordered_set>

#include "ui/adapters/ReportModel.h"
#include "ui/adapters/SlicedSort.h"

// Items keyed or placed between two looks at the clock.
constexpr size_t kReportItemsPerStep = 1024;
// A sliced layout done after this much of a slice is published on the next turn.
constexpr int kPublishAfterMs = 1;

struct TReportModel::TRebuild {
  struct TItem {
    TEntry* Entry = nullptr;
    TReportSortKey Key;
    int64_t Group = 0;
  };
  struct TLess {
    Qt::SortOrder Order;
    bool operator()(const TItem* a, const TItem* b) const {
      if (a->Key < b->Key) return Order == Qt::AscendingOrder;
      if (b->Key < a->Key) return Order == Qt::DescendingOrder;
      return a->Entry->Seq < b->Entry->Seq;
    }
  };

  size_t End = 0;            // the entries (fOrder) there were at the start
  size_t Keyed = 0;          // of those, keyed so far
  std::vector<TItem> Items;  // the shown ones with their keys
  std::unique_ptr<TSlicedSort<TItem*, TLess>> Sort;
  std::vector<TItem*> Sorted;
  size_t Placed = 0;  // of the sorted, put into the new groups so far
  std::vector<std::unique_ptr<TGroup>> Groups;
  std::unordered_map<int64_t, TGroup*> ByRef;
  bool Sliced = false;

  bool Done() const { return Sort && Sort->Done() && Placed == Sorted.size() && Sorted.size() == Items.size(); }
};

struct TReportModel::TFill {
  std::vector<const void*> Records;
  size_t Next = 0;        // the first record not taken yet
  uint64_t FirstSeq = 0;  // the records' insertion order follows the list's
  // Records the collection removed before the fill got to them.
  std::unordered_set<const void*> Removed;
};

struct TReportModel::TTrash {
  std::vector<TGrowingMap<const void*, TEntry>::TMap> Maps;
  std::vector<std::unique_ptr<TEntry>> Entries;
  std::vector<std::unique_ptr<TGroup>> Groups;
  bool Empty() const { return Maps.empty() && Entries.empty() && Groups.empty(); }
};
