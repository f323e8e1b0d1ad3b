// Releasing a tree's items in turns: the view is empty at the call's return,
// the items go on the loop's spare turns, a share at a time even when one
// item carries thousands of children, and every item is deleted once.
#include "ui/adapters/TreeItemRelease.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

#include <functional>


namespace {

int gItemsDeleted = 0;

class TCountedItem : public QTreeWidgetItem {
 public:
  ~TCountedItem() override { ++gItemsDeleted; }
};

// One top item of `children` children, and `others` more top items.
void Fill(QTreeWidget& tree, int children, int others) {
  auto* big = new TCountedItem;
  for (int i = 0; i < children; ++i) big->addChild(new TCountedItem);
  tree.addTopLevelItem(big);
  for (int i = 0; i < others; ++i) tree.addTopLevelItem(new TCountedItem);
}

bool PassUntil(const std::function<bool()>& done) {
  for (int pass = 0; pass < 100000 && !done(); ++pass) QCoreApplication::processEvents();
  return done();
}

}  // namespace

TEST(TreeItemRelease, TheViewEmptiesAtOnceAndTheItemsGoInShares) {
  gItemsDeleted = 0;
  QTreeWidget tree;
  Fill(tree, 10000, 99);
  const int total = 1 + 10000 + 99;
  ClearTreeInTurns(tree);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  EXPECT_EQ(gItemsDeleted, 0) << "nothing is deleted during the call";
  int shares = 0;
  for (int last = 0; gItemsDeleted < total && shares < 1000; ++shares) {
    ASSERT_TRUE(PassUntil([&] { return gItemsDeleted != last; }));
    EXPECT_LT(gItemsDeleted - last, 2000) << "one share deleted too much";
    last = gItemsDeleted;
  }
  EXPECT_EQ(gItemsDeleted, total);
  EXPECT_GT(shares, 2);
}

TEST(TreeItemRelease, DetachedItemsOfADeadTreeAreDeletedOnce) {
  gItemsDeleted = 0;
  {
    QTreeWidget tree;
    Fill(tree, 50, 3);
    ReleaseTreeItemsInTurns(tree.invisibleRootItem()->takeChildren());
  }
  ASSERT_TRUE(PassUntil([] { return gItemsDeleted == 54; }));
  for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
  EXPECT_EQ(gItemsDeleted, 54);
}
