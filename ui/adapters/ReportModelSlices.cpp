// The sliced full layout of a large report model: every item is keyed, then
// the shown ones are sorted, a bounded piece of work at a time, and the
// result replaces the groups in one layout change. Nothing the view reads
// is touched before then: keys go to the work list, not to the items, so
// the rows on screen keep answering as they did.
#include <QElapsedTimer>

#include "ui/adapters/ReportModel.h"
#include "ui/adapters/ReportModelWork.h"
#include "ui/adapters/TurnQueue.h"

#include <algorithm>

TReportModel::TReportModel(const IReportSource& source, QObject* parent) : QAbstractItemModel(parent), fSource(source) {
  fGatherTimer.setSingleShot(true);
  connect(&fGatherTimer, &QTimer::timeout, this, [this] { ApplyGathered(); });
}

void TReportModel::ApplyGathered() {
  if (!fGathering) return;
  fGathering = false;
  if (fRebuild) return;  // its publication places them
  Relayout([this] { ApplyPending(); });
  RunSettled();
}

TReportModel::~TReportModel() {
  TTurnQueue& turns = TTurnQueue::Gui();
  turns.Cancel(&fRebuild);
  turns.Cancel(&fFill);
  turns.Cancel(&fTrash);
  turns.Cancel(&fEntries);
}

void TReportModel::CancelRebuild() {
  fRebuild.reset();
  TTurnQueue::Gui().Cancel(&fRebuild);
  fGathering = false;
  fGatherTimer.stop();
}

void TReportModel::DropDead() {
  if (fGraveyard.empty()) return;
  fOrder.erase(std::remove_if(fOrder.begin(), fOrder.end(), [](const TEntry* e) { return !e->Live; }), fOrder.end());
  fGraveyard.clear();
}

void TReportModel::WhenSettled(std::function<void()> fn) {
  if (!fn) return;
  if (!Busy()) {
    fn();
    return;
  }
  fSettled.push_back(std::move(fn));
}

void TReportModel::StartRebuild(bool sliced) {
  fFull = false;
  TTurnQueue::Gui().Cancel(&fRebuild);
  // What was pending is keyed afresh below; what changes from now on is
  // pending again and placed after the publication.
  for (TEntry* entry : fPending) entry->Pending = false;
  fPending.clear();
  auto rebuild = std::make_unique<TRebuild>();
  rebuild->End = fOrder.size();
  rebuild->Sliced = sliced || fEntries.Size() > static_cast<size_t>(SyncRows);
  fRebuild = std::move(rebuild);
  // A layout asked for as a slice of its own waits for its turn.
  if (sliced)
    TTurnQueue::Gui().Request(&fRebuild, [this] { ContinueRebuild(); });
  else
    ContinueRebuild();
}

void TReportModel::ContinueRebuild() {
  if (!fRebuild) return;
  TRebuild& r = *fRebuild;
  QElapsedTimer clock;
  clock.start();
  const int filter = FilterIndex();
  const int group = GroupBy();
  while (!r.Done()) {
    if (r.Keyed < r.End) {
      if (r.Items.empty()) r.Items.reserve(r.End);
      const size_t end = std::min(r.End, r.Keyed + kReportItemsPerStep);
      for (; r.Keyed < end; ++r.Keyed) {
        TEntry* entry = fOrder[r.Keyed];
        // A record removed meanwhile may be gone: only its entry is left.
        if (!entry->Live || !fSource.Filter(entry->Rec, filter)) continue;
        TRebuild::TItem& item = r.Items.emplace_back();
        item.Entry = entry;
        item.Group = group >= 0 ? fSource.GroupRef(entry->Rec, group) : 0;
        item.Key = fSortField >= 0 ? fSource.SortKey(entry->Rec, fSortField) : TReportSortKey{};
      }
    } else if (!r.Sort) {
      std::vector<TRebuild::TItem*> shown;
      shown.reserve(r.Items.size());
      for (TRebuild::TItem& item : r.Items) shown.push_back(&item);
      r.Sort = std::make_unique<TSlicedSort<TRebuild::TItem*, TRebuild::TLess>>(std::move(shown),
                                                                                TRebuild::TLess{fSortOrder});
    } else if (!r.Sort->Done()) {
      r.Sort->Step();
      if (r.Sort->Done()) r.Sorted = r.Sort->Take();
    } else {
      // The new groups, made aside: the view still shows the old ones.
      const size_t end = std::min(r.Sorted.size(), r.Placed + kReportItemsPerStep);
      for (; r.Placed < end; ++r.Placed) {
        TRebuild::TItem* item = r.Sorted[r.Placed];
        if (!item->Entry->Live) continue;
        TGroup*& g = r.ByRef[item->Group];
        if (!g) {
          auto made = NewGroup(item->Group, item->Entry->Rec);
          g = made.get();
          r.Groups.push_back(std::move(made));
        }
        g->Rows.push_back(item->Entry);
      }
    }
    if (r.Sliced && clock.elapsed() >= SliceMs && !r.Done()) {
      TTurnQueue::Gui().Request(&fRebuild, [this] { ContinueRebuild(); });
      return;
    }
  }
  // Publishing lays every row out again and the view follows in the same
  // pass of the event loop: a slice that already worked leaves it to a
  // turn of its own.
  if (r.Sliced && clock.elapsed() >= kPublishAfterMs) {
    TTurnQueue::Gui().Request(&fRebuild, [this] { PublishRebuild(); });
    return;
  }
  PublishRebuild();
}

void TReportModel::PublishRebuild() {
  std::unique_ptr<TRebuild> done = std::move(fRebuild);
  fGathering = false;
  fGatherTimer.stop();
  Relayout([&] {
    for (TEntry* entry : fOrder) entry->Placed = false;
    // Items changed meanwhile are pending and removed ones dead: both leave
    // the new groups; the pending join below with keys of their present state.
    for (TRebuild::TItem& item : done->Items) {
      TEntry* entry = item.Entry;
      if (!entry->Live || entry->Pending) continue;
      entry->Shown = true;
      entry->Group = item.Group;
      entry->Key = std::move(item.Key);
      entry->Placed = true;
    }
    for (auto& g : done->Groups)
      g->Rows.erase(std::remove_if(g->Rows.begin(), g->Rows.end(), [](const TEntry* e) { return !e->Placed; }),
                    g->Rows.end());
    fGroups = std::move(done->Groups);
    fGroups.erase(std::remove_if(fGroups.begin(), fGroups.end(), [](const auto& g) { return g->Rows.empty(); }),
                  fGroups.end());
    SortGroups();
    DropDead();
    if (!fPending.empty()) ApplyPending();
  });
  RunSettled();
}

void TReportModel::RunSettled() {
  std::vector<std::function<void()>> settled = std::move(fSettled);
  fSettled.clear();
  for (auto& fn : settled) fn();
}
