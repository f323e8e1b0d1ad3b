// Releasing a tree's items in turns: the view is empty at the call's return,
// the items go on the loop's spare turns, a share at a time even when one
// item carries thousands of children, and every item is deleted once; a
// builder may delete waiting items at once, the oldest first.
#include "ui/adapters/TreeItemRelease.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>


namespace {

int gItemsDeleted = 0;
std::vector<std::string> gReleasedNames;  // captions of deleted items, in order

class TNamedReleaseItem : public QTreeWidgetItem {
 public:
  explicit TNamedReleaseItem(const char* name) : QTreeWidgetItem(QStringList{name}) {}
  ~TNamedReleaseItem() override { gReleasedNames.push_back(text(0).toStdString()); }
};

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

TEST(TreeItemRelease, ABuilderDeletesWaitingItemsNowOldestFirstAndTheTurnsTheRest) {
  gReleasedNames.clear();
  EXPECT_EQ(DeleteReleasedTreeItems(5), 0) << "nothing waits";
  QTreeWidget tree;
  auto* folder = new TNamedReleaseItem("folder");
  folder->addChild(new TNamedReleaseItem("child 1"));
  folder->addChild(new TNamedReleaseItem("child 2"));
  tree.addTopLevelItem(folder);
  tree.addTopLevelItem(new TNamedReleaseItem("top 2"));
  ClearTreeInTurns(tree);
  QTreeWidget other;
  other.addTopLevelItem(new TNamedReleaseItem("later"));
  ClearTreeInTurns(other);

  // The folder's children wait behind the items let go of after it.
  EXPECT_EQ(DeleteReleasedTreeItems(3), 3);
  EXPECT_EQ(gReleasedNames, (std::vector<std::string>{"folder", "top 2", "later"}));
  EXPECT_EQ(DeleteReleasedTreeItems(1), 1);
  EXPECT_EQ(gReleasedNames.back(), "child 1");
  // The spare turns delete what is left, and nothing twice.
  ASSERT_TRUE(PassUntil([] { return gReleasedNames.size() == 5; }));
  for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();
  EXPECT_EQ(gReleasedNames, (std::vector<std::string>{"folder", "top 2", "later", "child 1", "child 2"}));
  EXPECT_EQ(DeleteReleasedTreeItems(5), 0);
}
