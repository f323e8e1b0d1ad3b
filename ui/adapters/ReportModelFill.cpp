// Filling an empty report model from a large list a slice per turn, and
// emptying a large one at once with its items freed a slice per turn
// (ui/adapters/ReportModel.h).
#include <algorithm>

#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportModelWork.h"
#include "ui/adapters/TurnQueue.h"

namespace {
// Items freed per turn: a full list's entries cost about as much to free as
// to make.
constexpr size_t kTrashPerTurn = 4096;
}  // namespace

void TReportModel::StartFill(const std::vector<const void*>& records) {
  auto fill = std::make_unique<TFill>();
  fill->Records = records;
  // Records the collection announces meanwhile come after the whole list,
  // as they would after a fill in one step.
  fill->FirstSeq = fNextSeq;
  fNextSeq += records.size();
  fEntries.Reserve(records.size());
  fOrder.reserve(records.size());
  fFill = std::move(fill);
  // Even the first slice waits for its turn: the call that asks for the
  // fill (a window being made) has work of its own in this one.
  TTurnQueue::Gui().Request(&fFill, [this] { ContinueFill(); });
}

void TReportModel::ContinueFill() {
  if (!fFill) return;
  TFill& f = *fFill;
  const size_t end = std::min(f.Records.size(), f.Next + static_cast<size_t>(std::max(1, FillSlice)));
  for (; f.Next < end; ++f.Next) {
    const void* rec = f.Records[f.Next];
    if (!rec || (!f.Removed.empty() && f.Removed.count(rec))) continue;
    // Announced by the collection before the fill got here (a new record
    // may live where a removed one did): taken then.
    if (fEntries.Contains(rec)) continue;
    NewEntry(rec, f.FirstSeq + f.Next);
  }
  if (f.Next < f.Records.size()) {
    TTurnQueue::Gui().Request(&fFill, [this] { ContinueFill(); });
    return;
  }
  fFill.reset();
  // Every record is in: one full layout, in slices of its own.
  fDirty = false;
  if (fActive < 0) {
    Relayout([this] { RebuildGroups(); });
    RunSettled();
    return;
  }
  StartRebuild(true);
}

void TReportModel::CancelFill() {
  if (!fFill) return;
  fFill.reset();
  TTurnQueue::Gui().Cancel(&fFill);
}

void TReportModel::DropEverything() {
  CancelFill();
  CancelRebuild();
  Relayout([this] {
    if (!fTrash) fTrash = std::make_unique<TTrash>();
    TTrash& t = *fTrash;
    for (auto& map : fEntries.TakeMaps()) t.Maps.push_back(std::move(map));
    std::move(fGraveyard.begin(), fGraveyard.end(), std::back_inserter(t.Entries));
    fGraveyard.clear();
    std::move(fGroups.begin(), fGroups.end(), std::back_inserter(t.Groups));
    fGroups.clear();
    fGroupIndex.clear();
    fOrder.clear();
    fPending.clear();
    fFull = false;
    fDirty = false;
  });
  TTurnQueue::Gui().RequestSpare(&fTrash, [this] { FreeTrashSlice(); });
  // Work waiting for the layout finds nothing of the old list.
  RunSettled();
}

void TReportModel::FreeTrashSlice() {
  if (!fTrash) return;
  TTrash& t = *fTrash;
  size_t budget = kTrashPerTurn;
  t.Groups.clear();
  for (; budget > 0 && !t.Entries.empty(); --budget) t.Entries.pop_back();
  while (budget > 0 && !t.Maps.empty()) {
    auto& map = t.Maps.back();
    for (; budget > 0 && !map.empty(); --budget) map.erase(map.begin());
    if (map.empty()) t.Maps.pop_back();
  }
  if (t.Empty()) {
    fTrash.reset();
    return;
  }
  TTurnQueue::Gui().RequestSpare(&fTrash, [this] { FreeTrashSlice(); });
}
