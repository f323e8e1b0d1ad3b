#include "ui/adapters/TreeViewRows.h"

// The private header needs the public classes declared first.
#include <QTreeView>
#include <QtWidgets/private/qtreeview_p.h>

#include <algorithm>

#include "ui/adapters/TurnQueue.h"

namespace {
// Lines made per turn: a quarter of a megabyte of fresh memory. Mapping a
// page on first touch is slow on a busy machine (a megabyte took 3-4 ms).
constexpr qsizetype kLinesPerTurn = (256 * 1024) / static_cast<qsizetype>(sizeof(QTreeViewItem));

QList<QTreeViewItem>& ViewLines(QTreeView* view) {
  return static_cast<QTreeViewPrivate*>(QObjectPrivate::get(view))->viewItems;
}
}  // namespace

struct TTreeViewRows::TRoom {
  QList<QTreeViewItem> Lines;
  qsizetype Target = 0;
  bool Ready = false;
};

TTreeViewRows::TTreeViewRows(QTreeView* view) : fView(view) {}

TTreeViewRows::~TTreeViewRows() { TTurnQueue::Gui().Cancel(this); }

qsizetype TTreeViewRows::Capacity() const { return ViewLines(fView).capacity(); }

void TTreeViewRows::Expect(qsizetype lines) {
  // Made when half as many lines again would no longer fit, with room for
  // twice as many: a list growing in steps (a cache read in slices) finds
  // its room made a few steps ahead.
  const qsizetype soon = lines + lines / 2;
  if (soon <= Capacity() || (fRoom && fRoom->Target >= soon)) return;
  // A room made that still takes these lines is kept for their layout.
  if (fRoom && fRoom->Ready && fRoom->Target >= lines) return;
  fRoom = std::make_unique<TRoom>();
  fRoom->Target = 2 * lines;
  fRoom->Lines.reserve(fRoom->Target);
  TTurnQueue::Gui().RequestSpare(this, [this] { Touch(); });
}

void TTreeViewRows::Touch() {
  if (!fRoom || fRoom->Ready) return;
  // Writing the lines makes the system map the pages now, not in a layout.
  // Nothing waits for the room, so it is made on spare turns only.
  TRoom& r = *fRoom;
  r.Lines.resize(std::min(r.Target, r.Lines.size() + kLinesPerTurn));
  if (r.Lines.size() < r.Target) {
    TTurnQueue::Gui().RequestSpare(this, [this] { Touch(); });
    return;
  }
  // Emptied, the room stays with the list.
  r.Lines.clear();
  r.Ready = true;
}

void TTreeViewRows::BeforeLayout(qsizetype lines) {
  QList<QTreeViewItem>& now = ViewLines(fView);
  if (lines <= now.capacity() || !fRoom || !fRoom->Ready || fRoom->Lines.capacity() < lines) return;
  // The layout empties the view's list first and fills it from the top, so
  // the old lines need not come along.
  now.swap(fRoom->Lines);
  fRoom.reset();
}
