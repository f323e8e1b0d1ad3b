// Dragging a result's address out of the crawler's list, through real mouse
// events on the list's viewport (the drag itself is run by an injected
// starter: a real drag would wait for the desktop).
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMimeData>
#include <QTest>

#include "analysis/PathferretDrag.h"

namespace {

struct TDragged {
  QStringList Formats;
  QString Text;
  Qt::DropActions Allowed;
};

class PathferretDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* url : {"http://127.0.0.1/a.htm", "http://127.0.0.1/b.htm", ""}) {
      auto* item = new QListWidgetItem(QString("row ") + url, &List);
      item->setData(Qt::UserRole, QString(url));
    }
    List.resize(300, 200);
    List.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
    Drag = new TGopherListDrag(&List, [this](const QModelIndex& row) {
      return List.item(row.row())->data(Qt::UserRole).toString().toStdString();
    });
    Drag->Starter = [this](QMimeData* data, Qt::DropActions allowed) {
      Drags.push_back({data->formats(), data->text(), allowed});
      return Qt::IgnoreAction;  // released where nothing takes a copy
    };
  }
  QPoint RowPoint(int row) { return List.visualItemRect(List.item(row)).center(); }
  void PressAndMove(int row, QPoint by) {
    QWidget* viewport = List.viewport();
    const QPoint at = RowPoint(row);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, at + by, viewport->mapToGlobal(at + by), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + by);
  }

  QListWidget List;
  TGopherListDrag* Drag = nullptr;
  std::vector<TDragged> Drags;
};

TEST_F(PathferretDrag, MovesBeyondFourPixelsDragTheRowAddressAsPlainTextCopyOnly) {
  const struct {
    int Row;
    QPoint By;
    const char* Dragged;  // nullptr: no drag
  } cases[] = {
      {0, {4, 4}, nullptr},  // within the distance
      {0, {5, 0}, "http://127.0.0.1/a.htm"},
      {1, {0, -5}, "http://127.0.0.1/b.htm"},
      {2, {8, 0}, nullptr},  // a row without an address
  };
  for (const auto& c : cases) {
    Drags.clear();
    PressAndMove(c.Row, c.By);
    if (!c.Dragged) {
      EXPECT_TRUE(Drags.empty()) << c.Row;
      continue;
    }
    ASSERT_EQ(Drags.size(), 1u) << c.Row;
    EXPECT_EQ(Drags[0].Formats, QStringList{"text/plain"});
    EXPECT_EQ(Drags[0].Text, c.Dragged);
    EXPECT_EQ(Drags[0].Allowed, Qt::DropActions(Qt::CopyAction));
  }
  // The list itself is unchanged by a drag that dropped nothing.
  EXPECT_EQ(List.count(), 3);
}

TEST_F(PathferretDrag, AMoveWithoutTheButtonOrAfterTheReleaseDragsNothing) {
  QWidget* viewport = List.viewport();
  const QPoint at = RowPoint(0);
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 0), viewport->mapToGlobal(at + QPoint(20, 0)), Qt::NoButton,
                   Qt::NoButton, {});
  QApplication::sendEvent(viewport, &move);
  EXPECT_TRUE(Drags.empty());
}

}  // namespace
