// Batches arriving into a long report list (a first download's chunks, a
// cache's slices, each inside one update bracket) wait a moment and are laid
// out together: the view lays every row out again for each layout change.
// A single change outside a bracket still shows at once, taking what waits
// with it; a short list shows every batch at once; and what is finally shown
// is what one layout of the whole list shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <climits>
#include <string>
#include <vector>

#include "LargeBookmarkList.h"

namespace {

constexpr int kBatchListRows = 3000;
constexpr int kBatchRows = 50;

struct ReportModelBatchesTest : TLargeBookmarkListTest {
  TReportView oneLayoutView{"rvOneLayout"};
  int32_t NextId = kBatchListRows + 1;

  void SetUp() override {
    MakeList(kBatchListRows);
    proxy->SetData(&bookmarks, &categories);
    SettleBatches();
  }
  void SettleBatches() {
    for (int turn = 0; Model().Busy() && turn < 1000000; ++turn) QCoreApplication::processEvents();
  }
  // One bracket of new records, as a chunk of a download arrives.
  void Batch() {
    bookmarks.BeginUpdate();
    for (int i = 0; i < kBatchRows; ++i, ++NextId)
      AddRecord(NextId, "batch " + std::to_string((NextId * 104729) % 100000), 2 + NextId % 3);
    bookmarks.EndUpdate();
  }
  // The rows a model laying the whole list out in one step shows.
  std::vector<const void*> ShownByOneLayout() {
    TBookmarkRVProxy once(&oneLayoutView);
    once.Model().FillSlice = INT_MAX;
    once.Model().SyncRows = INT_MAX;
    once.Model().GatherRows = INT_MAX;
    once.SetData(&bookmarks, &categories);
    return once.Model().Enumerate();
  }
};

TEST_F(ReportModelBatchesTest, BatchesIntoALongListAreLaidOutOnceAndShowWhatOneLayoutShows) {
  struct TCase {
    const char* Name;
    int GatherRows;
    int BatchesInOneTurn;
    bool SingleAddAfter;  // one record added outside a bracket once the batches are in
    int LayoutsAtOnce;    // right after the last change
    int LayoutsSettled;
  };
  const TCase cases[] = {
      {"three batches wait for one layout", 2000, 3, false, 0, 1},
      {"a single add takes the waiting batches along", 2000, 3, true, 1, 1},
      {"a short list shows each batch", kBatchListRows + 10000, 3, false, 3, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Model().GatherRows = c.GatherRows;
    QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
    for (int b = 0; b < c.BatchesInOneTurn; ++b) Batch();
    const void* single = nullptr;
    if (c.SingleAddAfter) single = AddRecord(NextId++, "single", 2);
    EXPECT_EQ(layouts.count(), c.LayoutsAtOnce);
    if (single) EXPECT_TRUE(Model().IndexOf(single).isValid());
    SettleBatches();
    EXPECT_EQ(layouts.count(), c.LayoutsSettled);
    EXPECT_EQ(Model().ItemCount(), NextId - 1);
    EXPECT_EQ(Model().Enumerate(), ShownByOneLayout());
  }
}

}  // namespace
