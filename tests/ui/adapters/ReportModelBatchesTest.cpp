// Batches arriving into a long report list (a first download's chunks, a
// cache's slices, each inside one update bracket) wait a moment and are laid
// out together: the view lays every row out again for each layout change.
// A single change outside a bracket still shows at once, taking what waits
// with it; a short list shows every batch at once; and what is finally shown
// is what one layout of the whole list shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <climits>
#include <functional>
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

// A list growing by thousands in batches passes the size at which the
// model's look-up table grows: records that were there before (looked up,
// moved or removed while the table moves them over) and new ones alike end
// up where one layout of the whole list puts them, and nothing removed
// stays.
TEST_F(ReportModelBatchesTest, RecordsChangedOrRemovedWhileALongListGrowsEndUpAsOneLayoutShowsThem) {
  struct TCase {
    const char* Name;
    std::function<void(ReportModelBatchesTest&, int32_t id)> Change;  // on an old record, between batches
  };
  const std::vector<TCase> cases = {
      {"removed", [](ReportModelBatchesTest& t, int32_t id) { t.bookmarks.DeleteId(id); }},
      {"moved to another group",
       [](ReportModelBatchesTest& t, int32_t id) {
         TEnumBookmark* b = t.bookmarks.FindById(id);
         b->CategoryId = b->CategoryId == 2 ? 3 : 2;
         t.Changed(b);
       }},
      {"hidden", [](ReportModelBatchesTest& t, int32_t id) {
         TEnumBookmark* b = t.bookmarks.FindById(id);
         b->Status = 0;
         t.Changed(b);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<int32_t> touched;
    // From 3,000 rows to 9,000, a batch a turn, an old record changed after each.
    for (int b = 0; b < 120; ++b) {
      Batch();
      const int32_t id = 1 + (b * 29 + static_cast<int32_t>(touched.size()) * 7) % kBatchListRows;
      if (bookmarks.FindById(id) && std::find(touched.begin(), touched.end(), id) == touched.end()) {
        c.Change(*this, id);
        touched.push_back(id);
      }
      QCoreApplication::processEvents();
    }
    SettleBatches();
    EXPECT_EQ(Model().ItemCount(), static_cast<int>(bookmarks.Items().size()));
    EXPECT_EQ(Model().Enumerate(), ShownByOneLayout());
    for (int32_t id : touched)
      if (const TEnumBookmark* b = bookmarks.FindById(id)) EXPECT_TRUE(Model().Contains(b)) << id;
    TearDown();
    bookmarks.Clear();
    categories.Clear();
    NextId = kBatchListRows + 1;
    SetUp();
  }
}

}  // namespace
