// The contents tree's rebuild (workspace/ItemsTVProxy.h): every record
// gathered with its caption and folder, sorted once, each folder's items
// put in the tree in runs of one insertion each; a slice per turn of the
// event loop when the lists are long. Placing records one by one costs a
// search of the folder and an insertion the view hears of for each.
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/BinarySearch.h"
#include "core/TextUtils.h"
#include "ui/adapters/SlicedSort.h"
#include "ui/adapters/TreeItemRelease.h"
#include "ui/adapters/TurnQueue.h"
#include "workspace/ItemsTVProxy.h"

struct TItemsTVProxy::TBatch {
  struct TEntry {
    TProxyRecord Record;
    QString Caption;
    int32_t Group = 0;  // index into Groups
    int32_t Seq = 0;    // order of gathering
  };
  // Entries by the window's order; equal ones the later first. A plain
  // function object: the sort calls it some twenty times per record.
  struct TLess {
    TItemsTVProxy* Proxy;
    const std::vector<TEntry>* Entries;
    bool operator()(int32_t a, int32_t b) const {
      const TEntry& x = (*Entries)[static_cast<size_t>(a)];
      const TEntry& y = (*Entries)[static_cast<size_t>(b)];
      const int order = Proxy->CompareItems(x.Record, y.Record);
      return order != 0 ? order < 0 : x.Seq > y.Seq;
    }
  };

  std::vector<int32_t> Expanded;  // folders open before the rebuild
  int32_t Total = 0, Reported = -1;
  bool Sliced = false;  // went on in a later turn
  // Gathering
  TFillCursor Cursor;
  bool FedAll = false;
  int32_t FreedOld = 0;  // old nodes deleted in this slice
  std::vector<TNodeFolder> Groups;  // the folders named, in the order first named
  std::vector<int32_t> GroupOrder;  // Groups' indices in folder order
  // Folders named before, by key and built-in number, then by name: a
  // record of one of them needs no search in folder order.
  std::unordered_map<uint64_t, std::vector<std::pair<std::string, int32_t>>> Named;
  std::vector<TEntry> Entries;
  // Sorting (the entries by folder, then each folder's on its own), then building
  std::vector<int32_t> Order;
  std::vector<size_t> GroupStart;  // each folder's range in Order
  size_t SortGroup = 0;
  std::unique_ptr<TSlicedSort<int32_t, TLess>> Sort;
  bool Sorted = false;
  size_t Built = 0;
  // News meanwhile: records gone, records to place after the rebuild.
  std::unordered_set<const void*> Dead, LateSet;
  std::vector<TProxyRecord> Late;
};

void TItemsTVProxy::TBatchDelete::operator()(TBatch* batch) const { delete batch; }

void TItemsTVProxy::Rebuild() {
  if (!HasLists()) return;
  // A rebuild that had not ended keeps the folders that were open before it.
  std::vector<int32_t> expanded = fBatch ? fBatch->Expanded : Nodes().ExpandedKeys();
  ClearView();
  RaiseProgress(kProgressStart, kTexts.Progress, 0);
  fBatch.reset(new TBatch());
  fBatch->Expanded = std::move(expanded);
  fBatch->Total = RecordTotal();
  fBatch->Entries.reserve(static_cast<size_t>(std::max<int32_t>(fBatch->Total, 0)));
  Nodes().Reserve(static_cast<size_t>(std::max<int32_t>(fBatch->Total, 0)));
  // A long list begins on a turn of its own: taking the old tree out was
  // this one's work.
  if (fBatch->Total > Slicing.MinRecords) QueueBatchSlice();
  else NextBatchSlice();
}

void TItemsTVProxy::NextBatchSlice() {
  if (fBatch && !BatchSlice()) QueueBatchSlice();
}

void TItemsTVProxy::QueueBatchSlice() {
  fBatch->Sliced = true;
  TTurnQueue::Gui().Request(&fBatch, [this] { NextBatchSlice(); });
}

void TItemsTVProxy::ClearView() {
  EndBatch();
  THistoryTreeProxy::ClearView();
}

void TItemsTVProxy::EndBatch() {
  if (!fBatch) return;
  TTurnQueue::Gui().Cancel(&fBatch);
  fBatch.reset();
  RaiseProgress(kProgressEnd, {}, 0);
}

// A folder renamed or gone while records are gathered under the old one:
// the rebuild begins again.
void TItemsTVProxy::CategoryRenamed(intptr_t data) {
  if (fBatch && GetViewMode() == vmByCategory) Rebuild();
  else THistoryTreeProxy::CategoryRenamed(data);
}

void TItemsTVProxy::CategoryDeleted(int32_t id) {
  if (fBatch && GetViewMode() == vmByCategory) Rebuild();
  else THistoryTreeProxy::CategoryDeleted(id);
}

bool TItemsTVProxy::NoteLate(const TProxyRecord& record) {
  if (!fBatch) return false;
  if (fBatch->LateSet.insert(record.Ptr).second) fBatch->Late.push_back(record);
  return true;
}

void TItemsTVProxy::DropRecord(const void* record) {
  if (fBatch) {
    fBatch->Dead.insert(record);
    fBatch->LateSet.erase(record);
  }
  RemoveRecord(record, true);
}

void TItemsTVProxy::Gather(const TProxyRecord& record) {
  TBatch& batch = *fBatch;
  // The old tree's nodes go as the records come: the captions and nodes
  // made now take their memory (ui/adapters/TreeItemRelease.h).
  batch.FreedOld += DeleteReleasedTreeItems(1);
  std::string caption;
  if (Admit(record, caption) != TAdmit::Shown) return;
  TNodeFolder probe;
  if (!NameFolder(record, probe.Name, probe.BuiltIn, probe.Key) || Trim(probe.Name).empty()) return;
  auto& named = batch.Named[(static_cast<uint64_t>(static_cast<uint32_t>(probe.Key)) << 32) |
                           static_cast<uint32_t>(probe.BuiltIn)];
  const auto known =
      std::find_if(named.begin(), named.end(), [&probe](const auto& n) { return n.first == probe.Name; });
  int32_t group = 0;
  if (known != named.end()) {
    group = known->second;
  } else {
    std::string name = probe.Name;
    // The folder as the tree would find it: equal under the folder order.
    int at = 0;
    const bool found = BinarySearch(0, static_cast<int>(batch.GroupOrder.size()) - 1, at, [&](int i) {
      return CompareFolders(batch.Groups[static_cast<size_t>(batch.GroupOrder[static_cast<size_t>(i)])], probe);
    });
    if (found) {
      group = batch.GroupOrder[static_cast<size_t>(at)];
    } else {
      group = static_cast<int32_t>(batch.Groups.size());
      batch.Groups.push_back(std::move(probe));
      batch.GroupOrder.insert(batch.GroupOrder.begin() + at, group);
    }
    named.emplace_back(std::move(name), group);
  }
  batch.Entries.push_back({record, NodeCaption(caption), group, static_cast<int32_t>(batch.Entries.size())});
}

bool TItemsTVProxy::BatchSlice() {
  TBatch& batch = *fBatch;
  QElapsedTimer clock;
  clock.start();
  // A short list at once; a long one at least MinRecords records a slice,
  // then until the slice's time is spent. Sorting has no such floor: its
  // steps are not records, and a floor of them sorted every folder in one
  // turn.
  const bool all = batch.Total <= Slicing.MinRecords;
  int32_t steps = 0;
  const auto inTime = [&] { return all || clock.elapsed() < Slicing.BudgetMs; };
  const auto goOn = [&] { return ++steps < Slicing.MinRecords || inTime(); };
  if (!batch.FedAll) {
    batch.FedAll = Feed(batch.Cursor, goOn, [this](const TProxyRecord& record) {
      Gather(record);
      TBatch& b = *fBatch;
      const int32_t done = static_cast<int32_t>(b.Entries.size());
      const int32_t percent =
          b.Total > 0 ? static_cast<int32_t>(std::lround(std::min(done, b.Total) * 100.0 / b.Total)) : 100;
      if (percent != b.Reported) {
        b.Reported = percent;
        RaiseProgress(kProgressStep, {}, percent);
      }
    });
    // What the old nodes held merged into free blocks a slice at a time,
    // not all at the next large request.
    if (std::exchange(batch.FreedOld, 0) > 0) MergeFreedBlocks();
    if (!batch.FedAll) return false;
    GroupByFolder(batch);
    if (!inTime()) return false;
  }
  // Within a folder by the window's order; equal items as placing them one
  // by one would leave them, the later before the earlier.
  while (!batch.Sorted) {
    if (!batch.Sort) {
      if (batch.SortGroup + 1 >= batch.GroupStart.size()) {
        batch.Sorted = true;
        break;
      }
      const auto from = batch.Order.begin() + static_cast<std::ptrdiff_t>(batch.GroupStart[batch.SortGroup]);
      const auto to = batch.Order.begin() + static_cast<std::ptrdiff_t>(batch.GroupStart[batch.SortGroup + 1]);
      batch.Sort = std::make_unique<TSlicedSort<int32_t, TBatch::TLess>>(
          std::vector<int32_t>(from, to), TBatch::TLess{this, &batch.Entries}, 512, 4096);
    }
    // A step a turn at least: a slow machine's clock may be spent already.
    do batch.Sort->Step();
    while (!batch.Sort->Done() && inTime());
    if (!batch.Sort->Done()) return false;
    const std::vector<int32_t> sorted = batch.Sort->Take();
    std::copy(sorted.begin(), sorted.end(),
              batch.Order.begin() + static_cast<std::ptrdiff_t>(batch.GroupStart[batch.SortGroup]));
    batch.Sort.reset();
    ++batch.SortGroup;
    if (!inTime()) return false;
  }
  if (!BuildSome(goOn)) return false;
  FinishBatch();
  return true;
}

// The entries' indices by folder, each folder's in the order gathered.
void TItemsTVProxy::GroupByFolder(TBatch& batch) {
  std::vector<size_t> start(batch.Groups.size() + 1, 0);
  for (const TBatch::TEntry& entry : batch.Entries) ++start[static_cast<size_t>(entry.Group) + 1];
  for (size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
  batch.GroupStart = start;
  batch.Order.resize(batch.Entries.size());
  for (size_t i = 0; i < batch.Entries.size(); ++i)
    batch.Order[start[static_cast<size_t>(batch.Entries[i].Group)]++] = static_cast<int32_t>(i);
}

bool TItemsTVProxy::BuildSome(const std::function<bool()>& goOn) {
  TBatch& batch = *fBatch;
  constexpr qsizetype kRun = 256;  // the most nodes put in one insertion
  Nodes().BeginUpdate();
  bool more = true;
  while (more && batch.Built < batch.Order.size()) {
    // A run of one folder's items, in order, after those already in it.
    const int32_t group = batch.Entries[static_cast<size_t>(batch.Order[batch.Built])].Group;
    QList<QTreeWidgetItem*> run;
    while (more && batch.Built < batch.Order.size() && run.size() < kRun) {
      const TBatch::TEntry& entry = batch.Entries[static_cast<size_t>(batch.Order[batch.Built])];
      if (entry.Group != group) break;
      ++batch.Built;
      // Gone, or placed again after the rebuild with what it says then.
      if (batch.Dead.count(entry.Record.Ptr) || batch.LateSet.count(entry.Record.Ptr)) continue;
      QTreeWidgetItem* node = Nodes().NewItemNode(entry.Record, entry.Caption);
      Dress(node, entry.Record);
      run.append(node);
      more = goOn();
    }
    if (!run.isEmpty()) {
      const TNodeFolder& named = batch.Groups[static_cast<size_t>(group)];
      Nodes().AppendNodes(Nodes().FindOrAddFolder(named.Name, named.Key, named.BuiltIn), run);
    }
  }
  Nodes().EndUpdate();
  return batch.Built >= batch.Order.size();
}

void TItemsTVProxy::FinishBatch() {
  const std::unique_ptr<TBatch, TBatchDelete> done = std::move(fBatch);
  TTurnQueue::Gui().Cancel(&fBatch);
  for (const TProxyRecord& record : done->Late)
    if (done->LateSet.erase(record.Ptr)) AddOrUpdate(record);
  RaiseProgress(kProgressEnd, {}, 0);
  Nodes().ExpandKeys(done->Expanded);
  // A selection asked for while the tree was filling; one the user made
  // meanwhile stays.
  if (done->Sliced && !Nodes().Selected()) SelectRemembered();
}
