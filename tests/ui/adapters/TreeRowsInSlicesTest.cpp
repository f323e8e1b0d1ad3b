// Rows of a long list made a slice per turn and handed to the view
// together: a short list at once, a long one in the order of its ids once
// made (or in the order its view shows); records changed meanwhile given
// back once, in the order first noted; rows made but not handed over freed
// when the fill is dropped or its view goes.
#include "ui/adapters/TreeRowsInSlices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

int gLiveRows = 0;

struct TCountedRow : QTreeWidgetItem {
  explicit TCountedRow(int32_t id) : QTreeWidgetItem(QStringList{QString::number(id)}) { ++gLiveRows; }
  ~TCountedRow() override { --gLiveRows; }
};

std::vector<int32_t> Ids(int count) {
  std::vector<int32_t> ids(static_cast<size_t>(count));
  std::iota(ids.begin(), ids.end(), 1);
  return ids;
}

bool RowsPumpUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 30000) QCoreApplication::processEvents();
  return done();
}

struct TFill {
  QTreeWidget view;
  std::vector<int32_t> touched;
  int handedOver = 0;
  TTreeRowsInSlices rows{&view, [](int32_t id) -> QTreeWidgetItem* { return id % 10 == 0 ? nullptr : new TCountedRow(id); },
                         [this](const std::vector<int32_t>& t) {
                           touched = t;
                           ++handedOver;
                         }};
};

}  // namespace

TEST(TreeRowsInSlices, AShortListIsInTheViewAtOnce) {
  TFill fill;
  fill.rows.Start(Ids(25));
  EXPECT_FALSE(fill.rows.Running());
  EXPECT_EQ(fill.handedOver, 1);
  ASSERT_EQ(fill.view.topLevelItemCount(), 23);  // ids 10 and 20 have no row
  EXPECT_EQ(fill.view.topLevelItem(0)->text(0), "1");
  EXPECT_EQ(fill.view.topLevelItem(22)->text(0), "25");
}

TEST(TreeRowsInSlices, ALongListComesTogetherInItsOrderWithTheChangesNotedMeanwhile) {
  TFill fill;
  const int count = static_cast<int>(TTreeRowsInSlices::kAtOnce) * 20;
  fill.rows.Start(Ids(count));
  EXPECT_TRUE(fill.rows.Running());
  EXPECT_EQ(fill.view.topLevelItemCount(), 0);
  for (int32_t id : {7, 3, 7, count + 1}) fill.rows.Touch(id);
  ASSERT_TRUE(RowsPumpUntil([&] { return !fill.rows.Running(); }));
  EXPECT_EQ(fill.handedOver, 1);
  ASSERT_EQ(fill.view.topLevelItemCount(), count - count / 10);
  for (int i = 1; i < fill.view.topLevelItemCount(); ++i)
    ASSERT_LT(fill.view.topLevelItem(i - 1)->text(0).toInt(), fill.view.topLevelItem(i)->text(0).toInt());
  EXPECT_EQ(fill.touched, (std::vector<int32_t>{7, 3, count + 1}));
  // Nothing is noted once the rows are in.
  fill.rows.Touch(9);
  EXPECT_EQ(fill.handedOver, 1);
}

TEST(TreeRowsInSlices, AFillDroppedOrStartedAgainFreesWhatItMade) {
  gLiveRows = 0;
  {
    TFill fill;
    const int count = static_cast<int>(TTreeRowsInSlices::kAtOnce) * 40;
    fill.rows.Start(Ids(count));
    QCoreApplication::processEvents();  // some made
    fill.rows.Start(Ids(count / 2));    // started again: the first rows go
    ASSERT_TRUE(RowsPumpUntil([&] { return !fill.rows.Running(); }));
    EXPECT_EQ(fill.view.topLevelItemCount(), count / 2 - count / 20);
    EXPECT_EQ(gLiveRows, fill.view.topLevelItemCount());
    fill.view.clear();
    fill.rows.Start(Ids(count));
    QCoreApplication::processEvents();
    fill.rows.Cancel();
    EXPECT_EQ(gLiveRows, 0);
    EXPECT_EQ(fill.handedOver, 1);
    // A cancelled fill hands nothing over later.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fill.view.topLevelItemCount(), 0);
  }
  EXPECT_EQ(gLiveRows, 0);
}

TEST(TreeRowsInSlices, AViewThatGoesMidFillTakesNoRows) {
  gLiveRows = 0;
  auto view = std::make_unique<QTreeWidget>();
  int handedOver = 0;
  TTreeRowsInSlices rows(view.get(), [](int32_t id) -> QTreeWidgetItem* { return new TCountedRow(id); },
                         [&](const std::vector<int32_t>&) { ++handedOver; });
  rows.Start(Ids(static_cast<int>(TTreeRowsInSlices::kAtOnce) * 4));
  QCoreApplication::processEvents();
  view.reset();
  ASSERT_TRUE(RowsPumpUntil([&] { return !rows.Running(); }));
  EXPECT_EQ(handedOver, 0);
  EXPECT_EQ(gLiveRows, 0);
}

// A view that shows an order on its first column takes a long list in that
// order: captions without regard to case, equal ones in the order made.
TEST(TreeRowsInSlices, ALongListComesInTheOrderItsViewShows) {
  const int count = static_cast<int>(TTreeRowsInSlices::kAtOnce) * 6;
  // Forty captions, each in both cases, over ids in an order of their own.
  auto caption = [](int32_t id) {
    const QString key = QString("k%1").arg((id * 7) % 40, 2, 10, QChar('0'));
    return id % 2 ? key : key.toUpper();
  };
  for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    QTreeWidget view;
    view.header()->setSortIndicatorShown(true);
    view.header()->setSortIndicator(0, order);
    TTreeRowsInSlices rows(&view, [&](int32_t id) { return new QTreeWidgetItem(QStringList{caption(id), QString::number(id)}); },
                           nullptr);
    rows.Start(Ids(count));
    ASSERT_TRUE(RowsPumpUntil([&] { return !rows.Running(); }));
    ASSERT_EQ(view.topLevelItemCount(), count);
    for (int i = 1; i < count; ++i) {
      const QTreeWidgetItem *a = view.topLevelItem(i - 1), *b = view.topLevelItem(i);
      const int byCaption = a->text(0).compare(b->text(0), Qt::CaseInsensitive);
      ASSERT_TRUE(order == Qt::AscendingOrder ? byCaption <= 0 : byCaption >= 0) << i;
      if (byCaption == 0) ASSERT_LT(a->text(1).toInt(), b->text(1).toInt()) << "equals in the order made, at " << i;
    }
  }
}
