#include "ui/adapters/TreeItemRelease.h"

#include <QTreeWidget>

#include <deque>

#include "ui/adapters/TurnQueue.h"

namespace {

constexpr int kItemsPerTurn = 1024;

// Items let go of and not deleted yet, oldest first. One queue for every
// caller, so that a builder can free any of them (DeleteReleasedTreeItems).
std::deque<QTreeWidgetItem*>& Waiting() {
  static std::deque<QTreeWidgetItem*> items;
  return items;
}

// An item goes once its children are queued: an item of thousands of
// children never deletes them all in one share.
int DeleteSome(int count) {
  std::deque<QTreeWidgetItem*>& items = Waiting();
  int deleted = 0;
  for (; deleted < count && !items.empty(); ++deleted) {
    QTreeWidgetItem* item = items.front();
    items.pop_front();
    if (item->childCount() > 0)
      for (QTreeWidgetItem* child : item->takeChildren()) items.push_back(child);
    delete item;
  }
  return deleted;
}

void NextShare() {
  TTurnQueue::Gui().RequestSpare(&Waiting(), [] {
    DeleteSome(kItemsPerTurn);
    MergeFreedBlocks();
    if (!Waiting().empty()) NextShare();
  });
}

}  // namespace

void ReleaseTreeItemsInTurns(QList<QTreeWidgetItem*> items) {
  if (items.isEmpty()) return;
  Waiting().insert(Waiting().end(), items.begin(), items.end());
  NextShare();
}

void ClearTreeInTurns(QTreeWidget& tree) {
  ReleaseTreeItemsInTurns(tree.invisibleRootItem()->takeChildren());
}

int DeleteReleasedTreeItems(int count) { return DeleteSome(count); }
