// The result list's drag source.
#include "analysis/PathferretDrag.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace {
constexpr int kDragDistance = 4;  // pixels in x or in y
}

// The list is the QObject parent, so the filter is deleted with it. Mouse events of an item view
// arrive at its viewport, hence the filter is installed there.
TGopherListDrag::TGopherListDrag(QAbstractItemView* list, TUrlOf urlOf)
    : QObject(list), fList(list), fViewport(list->viewport()), fUrlOf(std::move(urlOf)) {
  fViewport->installEventFilter(this);
}

bool TGopherListDrag::eventFilter(QObject* watched, QEvent* event) {
  // The viewport kept: a list being destroyed may no longer be asked for it.
  if (watched != fViewport) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      fDownAt = mouse->position().toPoint();
      fPending = true;
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!fPending || !(mouse->buttons() & Qt::LeftButton)) break;
      const QPoint moved = mouse->position().toPoint() - fDownAt;
      // Either axis is enough: a move of (4, 4) does not start a drag, (5, 0) does.
      if (std::abs(moved.x()) > kDragDistance || std::abs(moved.y()) > kDragDistance) {
        // Cleared first, so one press starts at most one drag. The move that starts it is kept
        // from the list by returning true.
        fPending = false;
        StartDrag();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) fPending = false;
      break;
    default:
      break;
  }
  return false;  // the list goes on seeing every event
}

void TGopherListDrag::StartDrag() {
  // Uses the press point, as the pointer may already be over another row.
  const QModelIndex row = fList->indexAt(fDownAt);
  if (!row.isValid()) return;
  const std::string url = fUrlOf(row);
  if (url.empty()) return;
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(url));  // text/plain, nothing else
  if (Starter) {
    Starter(data, Qt::CopyAction);
    // A Starter only borrows the data; on the other path QDrag takes ownership of it.
    delete data;
    return;
  }
  auto* drag = new QDrag(fList);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}
