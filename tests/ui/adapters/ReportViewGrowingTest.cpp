// A report view shown while batches grow its list (a download's chunks):
// what the user chose (the selected and current line, the scroll position,
// an open or closed group) stays as it was; the lines are painted again
// after each layout, whoever turns the view's updates off and on meanwhile;
// and the lines laid out in the room the view makes ahead are the model's
// lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <string>

#include "LargeBookmarkList.h"
#include "ui/adapters/TurnQueue.h"

namespace {

constexpr int kFirstRows = 3000;

struct ReportViewGrowingTest : TLargeBookmarkListTest {
  int32_t NextId = kFirstRows + 1;
  // The view sits in a window, as a pane does.
  QWidget window;

  void SetUp() override {
    MakeList(kFirstRows);
    proxy->SetData(&bookmarks, &categories);
    view.setParent(&window);
    window.resize(600, 400);
    view.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
  }
  void TearDown() override {
    view.setParent(nullptr);  // the view is the base's, not the window's
    TLargeBookmarkListTest::TearDown();
  }
  // Until the model has laid everything out and the view's turns (a held
  // repaint, the room for its lines) have run.
  void Settle() {
    for (int turn = 0; (Model().Busy() || !TTurnQueue::Gui().Idle()) && turn < 1000000; ++turn)
      QCoreApplication::processEvents();
  }
  // One bracket of new records in both groups, sorted after every old one.
  void Batch(int rows) {
    bookmarks.BeginUpdate();
    for (int i = 0; i < rows; ++i, ++NextId) AddRecord(NextId, "zz batch " + std::to_string(NextId), 2 + NextId % 2);
    bookmarks.EndUpdate();
  }
  // Grows the list to about `rows` records, a batch per turn.
  void Grow(int rows) {
    while (NextId <= rows) {
      Batch(100);
      QCoreApplication::processEvents();
    }
    Settle();
  }
  QModelIndex Group(const std::string& prefix) {
    for (int r = 0; r < Model().rowCount(); ++r)
      if (Model().index(r, 0).data().toString().startsWith(QString::fromStdString(prefix))) return Model().index(r, 0);
    return {};
  }
  void Click(const QModelIndex& index) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
  }
};

TEST_F(ReportViewGrowingTest, WhatTheUserChoseStaysWhileBatchesArrive) {
  // Alpha closed by a click on its line, then two pages down into Beta and
  // a line there chosen.
  Click(Group("Alpha"));
  ASSERT_FALSE(view.isExpanded(Group("Alpha")));
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_PageDown);
  QTest::keyClick(&view, Qt::Key_PageDown);
  const int scrolled = view.verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  const QModelIndex chosen = view.indexAt(view.viewport()->rect().center());
  ASSERT_TRUE(Model().RecordAt(chosen));
  Click(chosen);
  const void* record = view.CurrentRecord();
  const void* top = Model().RecordAt(view.indexAt(QPoint(1, 1)));
  ASSERT_EQ(record, Model().RecordAt(chosen));

  Grow(12000);

  EXPECT_EQ(Model().ItemCount(), NextId - 1);
  EXPECT_FALSE(view.isExpanded(Group("Alpha")));
  EXPECT_TRUE(view.isExpanded(Group("Beta")));
  EXPECT_EQ(view.CurrentRecord(), record);
  EXPECT_EQ(view.SelectedRecords(), std::vector<const void*>{record});
  EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(Model().RecordAt(view.indexAt(QPoint(1, 1))), top);
}

// Ctrl+End goes to the last line the view laid out: the last record of the
// last group once the list has grown through several rooms.
TEST_F(ReportViewGrowingTest, TheLastLineIsTheModelsLastRecordAfterTheListGrew) {
  Grow(20000);
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  const QModelIndex beta = Group("Beta");
  ASSERT_TRUE(beta.isValid());
  const QModelIndex last = Model().index(Model().rowCount(beta) - 1, 0, beta);
  EXPECT_EQ(view.CurrentRecord(), Model().RecordAt(last));
  EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(last)));
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(ReportViewGrowingTest, TheLinesArePaintedAgainAfterALayoutWhateverTheViewsUpdatesDidMeanwhile) {
  struct TCase {
    const char* Name;
    bool OffDuringWait;  // the view's updates turned off while the repaint waits
    bool OnBeforeItRuns;  // and on again before the waiting repaint's turn
  };
  const TCase cases[] = {
      {"left alone", false, false},
      {"off and on again before the repaint's turn", true, true},
      {"off over the repaint's turn, on after it", true, false},
  };
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++Count;
      return false;
    }
  } paints;
  view.viewport()->installEventFilter(&paints);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Batch(100);
    // Until the view's own timer has laid the batch out: its repaint waits
    // (one turn, so every turn is looked at).
    QElapsedTimer waited;
    waited.start();
    while (view.viewport()->updatesEnabled() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_FALSE(view.viewport()->updatesEnabled());
    paints.Count = 0;
    if (c.OffDuringWait) view.setUpdatesEnabled(false);
    if (c.OnBeforeItRuns) view.setUpdatesEnabled(true);
    Settle();
    if (c.OffDuringWait && !c.OnBeforeItRuns) {
      EXPECT_FALSE(view.viewport()->updatesEnabled());
      view.setUpdatesEnabled(true);
    }
    EXPECT_TRUE(view.viewport()->updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 5000));
  }
}

}  // namespace
