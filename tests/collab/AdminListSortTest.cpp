// The administration lists' order: rows added or renamed in a long list are
// put in their places among the others on the next turn (no full sort),
// the current and selected rows kept; many changes sort the whole list.
#include "collab/FAdminListSort.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

namespace {

QStringList Captions(const QTreeWidget& list) {
  QStringList captions;
  for (int i = 0; i < list.topLevelItemCount(); ++i) captions << list.topLevelItem(i)->text(0);
  return captions;
}

bool InOrder(const QStringList& captions, bool ascending) {
  for (int i = 1; i < captions.size(); ++i) {
    const int order = captions[i - 1].compare(captions[i], Qt::CaseInsensitive);
    if (ascending ? order > 0 : order < 0) return false;
  }
  return true;
}

QTreeWidgetItem* Row(const QString& caption) { return new QTreeWidgetItem(QStringList{caption}); }

}  // namespace

TEST(AdminListSort, ChangedRowsOfALongListGoToTheirPlacesAndTheSelectionStays) {
  for (const bool ascending : {true, false}) {
    QTreeWidget list;
    for (int i = 0; i < 200; ++i) list.addTopLevelItem(Row(QString("user %1").arg(i * 7 % 200, 3, 10, QChar('0'))));
    bool direction = ascending;
    TAdminListSort sort(&list, direction, true);
    ASSERT_TRUE(InOrder(Captions(list), ascending));
    QTreeWidgetItem* chosen = list.topLevelItem(50);
    list.setCurrentItem(chosen);
    chosen->setSelected(true);

    // Three new rows at the end, one renamed, one deleted.
    list.addTopLevelItem(Row("User 100a"));
    list.addTopLevelItem(Row("aaron"));
    list.addTopLevelItem(Row("zoe"));
    list.topLevelItem(10)->setText(0, "middle man");
    delete list.topLevelItem(20);
    ASSERT_TRUE(sort.Queued());
    QCoreApplication::processEvents();
    EXPECT_FALSE(sort.Queued());
    const QStringList captions = Captions(list);
    EXPECT_EQ(captions.size(), 202);
    EXPECT_TRUE(InOrder(captions, ascending)) << captions.join(", ").toStdString();
    EXPECT_EQ(captions.indexOf("aaron"), ascending ? 0 : 201);
    EXPECT_EQ(captions.indexOf("zoe"), ascending ? 201 : 0);
    EXPECT_EQ(list.currentItem(), chosen);
    EXPECT_TRUE(chosen->isSelected());

    // A list cleared and filled anew: every row added, one sort.
    list.clear();
    for (const char* name : {"Carol", "alice", "bob"}) list.addTopLevelItem(Row(name));
    QCoreApplication::processEvents();
    EXPECT_EQ(Captions(list), ascending ? QStringList({"alice", "bob", "Carol"}) : QStringList({"Carol", "bob", "alice"}));
  }
}
