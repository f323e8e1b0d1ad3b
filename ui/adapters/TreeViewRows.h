// TTreeViewRows: room for a tree view's list of laid-out lines, made ahead
// of the layout that needs it. A tree view lays every line out again in one
// list on each layout; when a growing list (a download shown as it
// arrives) outgrows that list's room, the layout also moves the list and
// touches megabytes of fresh memory, which costs several times the layout
// itself. Here the larger room is made and touched a slice per spare turn
// of the GUI thread's turn queue (ui/adapters/TurnQueue.h) once the list is
// expected to grow past it, and handed to the view just before the layout
// that needs it (the layout fills the list from scratch, so nothing is
// copied).
//
// Lines count every laid-out row: top-level rows and the rows of open
// groups. GUI thread only.
#pragma once

#include <QtGlobal>

#include <memory>

class QTreeView;

class TTreeViewRows {
 public:
  explicit TTreeViewRows(QTreeView* view);
  ~TTreeViewRows();
  TTreeViewRows(const TTreeViewRows&) = delete;
  TTreeViewRows& operator=(const TTreeViewRows&) = delete;

  // The view will soon lay out about this many lines: when its list's room
  // would soon be too small, a room for twice as many is made on the
  // turns that follow.
  void Expect(qsizetype lines);
  // Called just before the view lays out this many lines: the room made
  // ahead replaces the view's list when that list is too small for them.
  void BeforeLayout(qsizetype lines);
  // The room of the view's list, in lines.
  qsizetype Capacity() const;

 private:
  struct TRoom;
  void Touch();

  QTreeView* fView;
  std::unique_ptr<TRoom> fRoom;
};
