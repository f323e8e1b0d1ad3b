// Lets go of a large part of a tree widget without standing the GUI thread
// still: the items are taken out of the view at once (the view is empty at
// the call's return) and deleted a share on each spare turn of the GUI
// thread's turn queue (ui/adapters/TurnQueue.h). Deleting a hundred thousand
// items, and the allocator merging what they freed, takes hundreds of
// milliseconds in one piece.
//
// The items must hold nothing that dies before they do (data by value, no
// pointer their destructor follows). GUI thread only.
#pragma once

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

// Deletes the detached items (and their children) in turns.
void ReleaseTreeItemsInTurns(QList<QTreeWidgetItem*> items);
// Empties the tree widget now and deletes its items in turns.
void ClearTreeInTurns(QTreeWidget& tree);
// Deletes up to `count` of the items waiting to go, oldest first, now (an
// item's children wait on). A tree that is about to make as many new items
// calls it first: the allocator then serves them from the memory the old
// ones held, not from fresh pages, and faulting those in costs more than
// making the items. Returns how many were deleted.
int DeleteReleasedTreeItems(int count);
