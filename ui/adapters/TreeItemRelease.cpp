#include "ui/adapters/TreeItemRelease.h"

#include <QTreeWidget>

#include <deque>
#include <memory>

#include "ui/adapters/TurnQueue.h"

namespace {

constexpr int kItemsPerTurn = 1024;

using TItems = std::deque<QTreeWidgetItem*>;

void NextShare(std::shared_ptr<TItems> items) {
  TTurnQueue::Gui().RequestSpare(items.get(), [items] {
    // An item goes once its children are queued: an item of thousands of
    // children never deletes them all in one share.
    for (int n = 0; n < kItemsPerTurn && !items->empty(); ++n) {
      QTreeWidgetItem* item = items->front();
      items->pop_front();
      if (item->childCount() > 0)
        for (QTreeWidgetItem* child : item->takeChildren()) items->push_back(child);
      delete item;
    }
    MergeFreedBlocks();
    if (!items->empty()) NextShare(items);
  });
}

}  // namespace

void ReleaseTreeItemsInTurns(QList<QTreeWidgetItem*> items) {
  if (items.isEmpty()) return;
  NextShare(std::make_shared<TItems>(items.begin(), items.end()));
}

void ClearTreeInTurns(QTreeWidget& tree) {
  ReleaseTreeItemsInTurns(tree.invisibleRootItem()->takeChildren());
}
