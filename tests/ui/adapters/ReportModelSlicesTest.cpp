// A large report list laid out in slices: the rows stay as they were until
// the new layout is published in one layout change; changes that arrive
// meanwhile (added, removed, moved records) are all in the published
// layout; a second full layout restarts the work; a reload selects again
// what was selected.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LargeBookmarkList.h"

namespace {

constexpr int kSlicedRows = 3000;

struct ReportModelSlicesTest : TLargeBookmarkListTest {
  void SetUp() override {
    MakeList(kSlicedRows);
    // Every full layout of this list runs in slices of one step each.
    Model().SyncRows = 100;
    Model().SliceMs = 0;
    proxy->SetData(&bookmarks, &categories);
    Settle();
  }
  int DescriptionColumn() {
    for (int c = 0; c < Model().columnCount(); ++c)
      if (Model().FieldOfColumn(c) == 1) return c;
    return -1;
  }
  // Runs slices until the layout is published; the number of turns taken.
  int Settle() {
    int turns = 0;
    while (Model().Busy() && turns < 1000000) {
      QCoreApplication::processEvents();
      ++turns;
    }
    return turns;
  }
  std::vector<std::string> Descriptions() {
    std::vector<std::string> out;
    for (const void* rec : Model().Enumerate()) out.push_back(static_cast<const TEnumBookmark*>(rec)->Description);
    return out;
  }
  std::vector<std::string> Groups() {
    std::vector<std::string> out;
    for (int r = 0; r < Model().rowCount(); ++r) out.push_back(Model().index(r, 0).data().toString().toStdString());
    return out;
  }
  // Each group's rows in ascending description order.
  bool GroupsSorted(Qt::SortOrder order) {
    for (int g = 0; g < Model().rowCount(); ++g) {
      const QModelIndex group = Model().index(g, 0);
      std::vector<std::string> rows;
      for (int r = 0; r < Model().rowCount(group); ++r)
        rows.push_back(static_cast<const TEnumBookmark*>(Model().RecordAt(Model().index(r, 0, group)))->Description);
      std::vector<std::string> expected = rows;
      std::sort(expected.begin(), expected.end());
      if (order == Qt::DescendingOrder) std::reverse(expected.begin(), expected.end());
      if (rows != expected) return false;
    }
    return true;
  }
};

TEST_F(ReportModelSlicesTest, TheRowsStayUntilOneLayoutChangePublishesTheSortedList) {
  const std::vector<std::string> before = Descriptions();
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  Model().sort(DescriptionColumn(), Qt::AscendingOrder);
  ASSERT_TRUE(Model().Busy());
  QCoreApplication::processEvents();
  EXPECT_TRUE(Model().Busy());
  EXPECT_EQ(Descriptions(), before);
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_GT(Settle(), 3);  // several turns of the event loop
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_TRUE(GroupsSorted(Qt::AscendingOrder));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1500)", "Beta (Bookmarks: 1500)"}));
}

TEST_F(ReportModelSlicesTest, ChangesArrivingMeanwhileAreAllInThePublishedLayout) {
  Model().sort(DescriptionColumn(), Qt::AscendingOrder);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(Model().Busy());
  AddRecord(kSlicedRows + 1, "item 00000 new", 1);
  bookmarks.DeleteId(2);  // its record is freed at once
  TEnumBookmark* moved = bookmarks.FindById(3);
  moved->CategoryId = 1;
  moved->Description = "item 00001 moved";
  hub.FireFrom(&bookmarks, hidBookmarks | ccUpdate, reinterpret_cast<intptr_t>(moved));
  EXPECT_TRUE(Model().Busy());
  Settle();
  EXPECT_EQ(Model().ItemCount(), kSlicedRows);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1499)", "Beta (Bookmarks: 1499)",
                                                "General (Bookmarks: 2)"}));
  EXPECT_TRUE(GroupsSorted(Qt::AscendingOrder));
  const std::vector<std::string> all = Descriptions();
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
            (std::vector<std::string>{"item 00000 new", "item 00001 moved"}));
}

TEST_F(ReportModelSlicesTest, ASecondSortMeanwhileStartsOverAndWins) {
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  Model().sort(DescriptionColumn(), Qt::AscendingOrder);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  Model().sort(DescriptionColumn(), Qt::DescendingOrder);
  Settle();
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_TRUE(GroupsSorted(Qt::DescendingOrder));
}

TEST_F(ReportModelSlicesTest, AReloadSelectsAgainWhatStillExistsOnceItIsPublished) {
  view.SelectRecords({bookmarks.FindById(10), bookmarks.FindById(20), bookmarks.FindById(30)});
  bookmarks.DeleteId(20);
  hub.FireFrom(&bookmarks, hidBookmarks | ccLoaded);
  EXPECT_TRUE(Model().Busy());
  Settle();
  std::set<int32_t> selected;
  for (const TEnumBookmark* b : proxy->GetSelectedList()) selected.insert(b->Id);
  EXPECT_EQ(selected, (std::set<int32_t>{10, 30}));
  EXPECT_EQ(Model().ItemCount(), kSlicedRows - 1);
}

TEST_F(ReportModelSlicesTest, ABurstOfChangesToALargeListIsLaidOutOnceAfterAMoment) {
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  for (int32_t id = kSlicedRows + 1; id <= kSlicedRows + 3; ++id) AddRecord(id, "late " + std::to_string(id), 1);
  bookmarks.DeleteId(5);
  EXPECT_TRUE(Model().Busy());
  EXPECT_EQ(layouts.count(), 0);
  Settle();
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(Model().ItemCount(), kSlicedRows + 2);
  EXPECT_EQ(Groups().back(), "General (Bookmarks: 3)");
}

}  // namespace

// A layout whose last slice already worked is published on a turn of its
// own: the view's layout and paint of every row never add to that slice.
struct ReportModelPublishTest : ReportModelSlicesTest {
  void SetUp() override {
    MakeList(40000);  // keyed and sorted in well over a millisecond
    Model().SyncRows = 100;
    Model().SliceMs = 1000000;  // the whole layout in one slice
    proxy->SetData(&bookmarks, &categories);
    Settle();
  }
};

TEST_F(ReportModelPublishTest, ALayoutDoneInAWorkingSliceIsPublishedOnTheNextTurn) {
  const std::vector<std::string> before = Descriptions();
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  Model().sort(DescriptionColumn(), Qt::AscendingOrder);
  EXPECT_TRUE(Model().Busy());
  EXPECT_EQ(Descriptions(), before);
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_EQ(Settle(), 1);
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_TRUE(GroupsSorted(Qt::AscendingOrder));
}
