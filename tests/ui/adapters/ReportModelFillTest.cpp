// A large list filling an empty report model a slice per turn: nothing
// shows until the whole list is laid out, and then the view shows what a
// fill in one step would have shown; records the collection adds, changes
// or removes while the fill runs are neither lost nor taken twice; emptying
// shows the empty list at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LargeBookmarkList.h"

namespace {

constexpr int kFillRows = 3000;
constexpr int kFillSliceRows = 400;

struct ReportModelFillTest : TLargeBookmarkListTest {
  TReportView oneStepView{"rvOneStep"};

  void SetUp() override {
    MakeList(kFillRows);
    Model().FillSlice = kFillSliceRows;
  }
  void Settle(TReportModel& model) {
    for (int turn = 0; model.Busy() && turn < 100000; ++turn) QCoreApplication::processEvents();
  }
  void Turn() { QCoreApplication::processEvents(); }
  // What the view shows: group captions, then each row's id, in order.
  static std::vector<std::string> Shown(TReportModel& model) {
    std::vector<std::string> out;
    for (int g = 0; g < model.rowCount(); ++g) {
      const QModelIndex group = model.index(g, 0);
      out.push_back(group.data().toString().toStdString());
      for (int r = 0; r < model.rowCount(group); ++r)
        out.push_back(std::to_string(static_cast<const TEnumBookmark*>(model.RecordAt(model.index(r, 0, group)))->Id));
    }
    return out;
  }
  // The same list attached to a model that takes it in one step.
  std::vector<std::string> ShownByAOneStepFill() {
    TBookmarkRVProxy oneStep(&oneStepView);
    oneStep.Model().FillSlice = INT_MAX;
    oneStep.Model().SyncRows = INT_MAX;
    oneStep.SetData(&bookmarks, &categories);
    EXPECT_FALSE(oneStep.Model().Busy());
    return Shown(oneStep.Model());
  }
};

TEST_F(ReportModelFillTest, NothingShowsUntilTheWholeListIsPublishedInOneLayout) {
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  proxy->SetData(&bookmarks, &categories);
  EXPECT_TRUE(Model().Filling());
  EXPECT_EQ(Model().ItemCount(), 0) << "the first slice waits for a turn of its own";
  Turn();
  EXPECT_EQ(Model().ItemCount(), kFillSliceRows) << "one slice per turn";
  int turns = 0;
  while (Model().Busy() && turns < 100000) {
    EXPECT_EQ(Model().rowCount(), 0);
    Turn();
    ++turns;
  }
  EXPECT_GE(turns, kFillRows / kFillSliceRows - 1);
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(Model().ItemCount(), kFillRows);
  EXPECT_EQ(Shown(Model()), ShownByAOneStepFill());
}

// Each case changes the collection after the fill took its first slice.
TEST_F(ReportModelFillTest, ChangesWhileFillingAreNeitherLostNorDoubled) {
  struct TCase {
    const char* Name;
    std::function<void(ReportModelFillTest&)> Change;
  };
  const std::vector<TCase> cases = {
      {"a new record", [](ReportModelFillTest& t) { t.AddRecord(kFillRows + 1, "item new", 1); }},
      {"a record already taken removed", [](ReportModelFillTest& t) { t.bookmarks.DeleteId(1); }},
      {"a record not reached removed", [](ReportModelFillTest& t) { t.bookmarks.DeleteId(kFillRows); }},
      {"a record not reached removed and a new one made",
       [](ReportModelFillTest& t) {
         // The new record may take the freed one's place in memory.
         t.bookmarks.DeleteId(kFillRows - 1);
         t.AddRecord(kFillRows + 2, "item made after", 2);
       }},
      {"a record not reached moved to another group",
       [](ReportModelFillTest& t) {
         TEnumBookmark* b = t.bookmarks.FindById(kFillRows - 2);
         b->CategoryId = 1;
         t.Changed(b);
       }},
      {"a record already taken moved to another group",
       [](ReportModelFillTest& t) {
         TEnumBookmark* b = t.bookmarks.FindById(2);
         b->CategoryId = 1;
         t.Changed(b);
       }},
      {"a record not reached hidden", [](ReportModelFillTest& t) {
         TEnumBookmark* b = t.bookmarks.FindById(kFillRows - 3);
         b->Status = 0;
         t.Changed(b);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    bookmarks.Clear();
    categories.Clear();
    SetUp();
    proxy->SetData(&bookmarks, &categories);
    Turn();
    ASSERT_TRUE(Model().Filling());
    c.Change(*this);
    Settle(Model());
    EXPECT_EQ(Model().ItemCount(), static_cast<int>(bookmarks.Items().size()));
    const std::vector<std::string> shown = Shown(Model());
    EXPECT_EQ(shown, ShownByAOneStepFill());
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "a row shown twice";
  }
}

TEST_F(ReportModelFillTest, ASortAskedForWhileFillingOrdersThePublishedList) {
  proxy->SetData(&bookmarks, &categories);
  Turn();
  int description = -1;
  for (int c = 0; c < Model().columnCount(); ++c)
    if (Model().FieldOfColumn(c) == 1) description = c;
  Model().sort(description, Qt::DescendingOrder);
  EXPECT_EQ(Model().rowCount(), 0);
  Settle(Model());
  for (int g = 0; g < Model().rowCount(); ++g) {
    const QModelIndex group = Model().index(g, 0);
    std::vector<std::string> rows;
    for (int r = 0; r < Model().rowCount(group); ++r)
      rows.push_back(static_cast<const TEnumBookmark*>(Model().RecordAt(Model().index(r, 0, group)))->Description);
    EXPECT_TRUE(std::is_sorted(rows.rbegin(), rows.rend()));
  }
  EXPECT_EQ(Model().ItemCount(), kFillRows);
}

TEST_F(ReportModelFillTest, EmptyingShowsNothingAtOnceAndANewFillFollows) {
  proxy->SetData(&bookmarks, &categories);
  Settle(Model());
  ASSERT_GT(Model().rowCount(), 0);
  const QModelIndex first = Model().index(0, 0, Model().index(0, 0));
  view.setCurrentIndex(first);
  QSignalSpy layouts(&Model(), &QAbstractItemModel::layoutChanged);
  proxy->SetData(nullptr, nullptr);
  EXPECT_FALSE(Model().Busy());
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_EQ(Model().ItemCount(), 0);
  EXPECT_FALSE(view.currentIndex().isValid());
  EXPECT_EQ(layouts.count(), 1);
  // Attached again while the old items are still being freed.
  proxy->SetData(&bookmarks, &categories);
  Settle(Model());
  EXPECT_EQ(Shown(Model()), ShownByAOneStepFill());
}

}  // namespace
