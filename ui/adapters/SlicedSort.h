// TSlicedSort: a merge sort that runs in small steps, so that a long sort
// on the GUI thread can give the event loop a turn between steps. Each step
// sorts one run of RunLength items or merges at most StepItems items of one
// pair of runs, so no step grows with the list beyond that; a costly
// comparison asks for smaller steps.
//
//   TSlicedSort<Item*, Less> sort(std::move(items), less);
//   while (!sort.Done()) sort.Step();   // or a few steps per event-loop turn
//   std::vector<Item*> sorted = sort.Take();
//
// `less` must be a strict weak order; equal items keep no particular order
// (give the comparator a final tie-break for a stable result).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Less>
class TSlicedSort {
 public:
  static constexpr size_t RunLength = 2048;
  static constexpr size_t StepItems = 16384;

  TSlicedSort(std::vector<T> items, Less less, size_t runLength = RunLength, size_t stepItems = StepItems)
      : fItems(std::move(items)), fLess(std::move(less)), fRunLength(runLength), fStepItems(stepItems) {
    // Only reserved: the first pass of merges fills it in order, so its
    // memory is first touched a step at a time, not all in this call.
    fOut.reserve(fItems.size());
  }

  bool Done() const { return fWidth != 0 && fWidth >= fItems.size(); }

  void Step() {
    if (Done()) return;
    if (fWidth == 0) {
      SortRun();
      return;
    }
    MergeSome();
  }

  // The sorted items (once Done); the sorter is left empty.
  std::vector<T> Take() { return std::move(fItems); }

 private:
  void SortRun() {
    const size_t end = std::min(fItems.size(), fAt + fRunLength);
    std::sort(fItems.begin() + static_cast<std::ptrdiff_t>(fAt), fItems.begin() + static_cast<std::ptrdiff_t>(end),
              fLess);
    fAt = end;
    if (fAt >= fItems.size()) {
      fWidth = fRunLength;
      StartPair(0);
    }
  }

  void StartPair(size_t at) {
    fAt = at;
    fLeft = at;
    fLeftEnd = std::min(fItems.size(), at + fWidth);
    fRight = fLeftEnd;
    fRightEnd = std::min(fItems.size(), at + 2 * fWidth);
  }

  // Merges the current pair into fOut, resuming where the last step ended.
  void MergeSome() {
    size_t budget = fStepItems;
    while (budget-- > 0 && (fLeft < fLeftEnd || fRight < fRightEnd)) {
      if (fRight >= fRightEnd || (fLeft < fLeftEnd && !fLess(fItems[fRight], fItems[fLeft])))
        Put(std::move(fItems[fLeft++]));
      else
        Put(std::move(fItems[fRight++]));
    }
    if (fLeft < fLeftEnd || fRight < fRightEnd) return;
    if (fRightEnd < fItems.size()) {
      StartPair(fRightEnd);
      return;
    }
    // One pass over the whole list is done: the runs are twice as long.
    std::swap(fItems, fOut);
    fWidth *= 2;
    if (!Done()) StartPair(0);
  }

  void Put(T&& item) {
    if (fAt < fOut.size())
      fOut[fAt] = std::move(item);
    else
      fOut.push_back(std::move(item));
    ++fAt;
  }

  std::vector<T> fItems, fOut;
  Less fLess;
  size_t fRunLength, fStepItems;
  size_t fWidth = 0;  // 0 while runs are sorted; then the length of the runs being merged
  size_t fAt = 0;     // next run to sort, or next place in fOut
  size_t fLeft = 0, fLeftEnd = 0, fRight = 0, fRightEnd = 0;
};
