// Dragging tour entries on the Tours tree: onto another entry of the same
// tour (moved to its place), or onto another tour or its entries (Move,
// Copy or Cancel asked). Tour nodes are never dragged.
//
// The drag keeps ids and indexes, never pointers: the server's events may
// free entries while the drag or its menu is open. A move adds the copy to
// the target first and removes the original only when the copy has come
// back from the server in a target that still exists.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryTours.h"
#include "workspace/ItemTree.h"
#include "workspace/ToursMenu.h"
#include "workspace/ToursTVProxy.h"

namespace {

// What an entry drag carries: only this window takes it.
const char kTourEntryFormat[] = "application/x-corvallumen-tour-entry";
const char kTourSiteTag = 0, kTourHeadTag = 0;

QTreeWidget* ToursTreeOf(QObject* widget) { return widget ? qobject_cast<QTreeWidget*>(widget) : nullptr; }

}  // namespace

bool THistoryTours::eventFilter(QObject* watched, QEvent* event) {
  QTreeWidget* tree = ToursTreeOf(fTree.data());
  if (!tree || watched != tree->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return TreeMouse(event);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return TreeDrag(event);
    default:
      return QObject::eventFilter(watched, event);
  }
}

bool THistoryTours::TreeMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  QTreeWidget* tree = ToursTreeOf(fTree.data());
  const QPoint pos = mouse->position().toPoint();
  if (event->type() == QEvent::MouseButtonPress) {
    fPressOnEntry = mouse->button() == Qt::LeftButton && TItemTree::RecordOf(tree->itemAt(pos)).TourSite();
    fPressPos = pos;
    return false;  // the tree selects the node
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    fPressOnEntry = false;
    return false;
  }
  if (!fPressOnEntry || !(mouse->buttons() & Qt::LeftButton)) return false;
  // Held on an entry: the moves belong to the drag, not to the selection.
  if ((pos - fPressPos).manhattanLength() >= QApplication::startDragDistance()) {
    fPressOnEntry = false;
    StartEntryDrag();
  }
  return true;
}

void THistoryTours::StartEntryDrag() {
  TToursTVProxy* proxy = ProxyOr(nullptr);
  QTreeWidget* tree = ToursTreeOf(fTree.data());
  if (!proxy || !tree) return;
  const TTourSiteRef* ref = TItemTree::RecordOf(proxy->Nodes().Selected()).TourSite();
  if (!ref || !ref->Tour || !ref->Site) return;
  ResetDrag();
  fDrag.Active = true;
  fDrag.TourId = ref->Tour->Id;
  fDrag.SiteId = ref->Site->SiteId;
  fDrag.ItemKind = ref->Site->ItemKind;
  fDrag.ItemId = ref->Site->ItemId;
  fDrag.Url = ref->Site->Url;
  fDrag.Index = proxy->EntryIndex(ref->Site);
  fDrag.Ids = PackInt32s({fDrag.SiteId});
  fDrag.Indexes = PackInt32s({fDrag.Index});

  proxy->Nodes().BeginUpdate();
  auto* drag = new QDrag(tree->viewport());
  auto* data = new QMimeData;
  data->setData(kTourEntryFormat, QByteArray::fromStdString(PackInt32s({fDrag.TourId, fDrag.SiteId})));
  drag->setMimeData(data);
  if (RunDrag) {
    RunDrag(*drag);
    drag->deleteLater();
  } else {
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);  // Qt frees it
  }
  EndEntryDrag();
  // The adapter may have been replaced while the drag ran.
  if (TToursTVProxy* now = ProxyOr(nullptr); now == proxy) proxy->Nodes().EndUpdate();
}

void THistoryTours::EndEntryDrag() {
  fDrag.Active = false;
  if (fDrag.TargetTourId == 0) ResetDrag();
}

void THistoryTours::ResetDrag() { fDrag = {}; }

int32_t THistoryTours::TourIdOfNode(QTreeWidgetItem* node) const {
  if (!node) return 0;
  const TNodeFolder* folder = TItemTree::RecordOf(node).Folder() ? TItemTree::FolderOf(node) : TItemTree::FolderOfItem(node);
  return folder ? folder->Key : 0;
}

bool THistoryTours::AcceptsDropOn(QTreeWidgetItem* node) const {
  if (!fDrag.Active || !node) return false;
  const TProxyRecord record = TItemTree::RecordOf(node);
  if (record.Folder()) return TourIdOfNode(node) != fDrag.TourId;
  return record.TourSite() != nullptr;
}

bool THistoryTours::TreeDrag(QEvent* event) {
  auto* drag = static_cast<QDropEvent*>(event);
  QTreeWidget* tree = ToursTreeOf(fTree.data());
  const bool ours = fDrag.Active && drag->mimeData() && drag->mimeData()->hasFormat(kTourEntryFormat);
  if (!ours) return false;  // other drags are for whoever else watches the tree
  QTreeWidgetItem* node = tree->itemAt(drag->position().toPoint());
  if (event->type() == QEvent::DragEnter) {
    // Entered: the moves say where a drop is taken.
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
    return true;
  }
  const bool accepted = AcceptsDropOn(node);
  if (accepted) {
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
  } else {
    drag->ignore();
  }
  if (event->type() == QEvent::Drop && accepted) DropOn(node, tree->viewport()->mapToGlobal(drag->position().toPoint()));
  return true;
}

void THistoryTours::DropOn(QTreeWidgetItem* node, const QPoint& globalPos) {
  TToursTVProxy* proxy = ProxyOr(nullptr);
  const TEnumTours2* tours = ToursList();
  const int32_t target = TourIdOfNode(node);
  if (!proxy || !tours || !tours->ItemById(target) || !ProjectOpen()) return;
  if (target != fDrag.TourId) {
    fDrag.TargetTourId = target;
    menuTourMoveCopy->popup(globalPos);
    return;
  }
  const TTourSiteRef* ref = TItemTree::RecordOf(node).TourSite();
  const int index = ref ? proxy->EntryIndex(ref->Site) : -1;
  if (index >= 0 && index != fDrag.Index)
    fForm.Client().ToursMoveSite(ProjectId(), fDrag.TourId, fDrag.Ids, fDrag.Indexes, index);
  ResetDrag();
}

void THistoryTours::SendCopy(const TDragState& drag) {
  TEnumTourSite copy;
  copy.SiteId = 0;  // a new entry, appended
  copy.ItemKind = drag.ItemKind;
  copy.ItemId = drag.ItemId;
  copy.Url = drag.Url;
  fForm.Client().ToursUpdateSite(ProjectId(), drag.TargetTourId, TourEntriesText(copy), {});
}

void THistoryTours::DragCopyClick() {
  fDragChosen = true;
  const TEnumTours2* tours = ToursList();
  const TEnumTour* target = tours ? tours->ItemById(fDrag.TargetTourId) : nullptr;
  if (target && !target->IsDeleted() && ProjectOpen()) SendCopy(fDrag);
  ResetDrag();
}

void THistoryTours::DragMoveClick() {
  fDragChosen = true;
  const TEnumTours2* tours = ToursList();
  const TEnumTour* target = tours ? tours->ItemById(fDrag.TargetTourId) : nullptr;
  // A target gone since the drop: the entry stays where it is.
  if (target && !target->IsDeleted() && ProjectOpen()) {
    SendCopy(fDrag);
    fPendingMoves.push_back({fDrag.TourId, fDrag.TargetTourId, fDrag.SiteId, fDrag.ItemKind, fDrag.ItemId});
    ListenForCopies(true);
  }
  ResetDrag();
}

void THistoryTours::ListenForCopies(bool on) {
  if (on == fListening) return;
  fListening = on;
  THooks& hub = fForm.Hub();
  if (on) {
    hub.AddHook2(hidTourSites, MakeHookFn2(this, &kTourSiteTag, [this](void* s, int32_t c, intptr_t d, const std::string& t) {
                   TourSiteEvent(s, c, d, t);
                 }));
    hub.AddHook2(hidTours, MakeHookFn2(this, &kTourHeadTag, [this](void* s, int32_t c, intptr_t d, const std::string& t) {
                   TourEvent(s, c, d, t);
                 }));
  } else {
    hub.RemoveHook2(MakeHookFn2(this, &kTourSiteTag, nullptr).Key);
    hub.RemoveHook2(MakeHookFn2(this, &kTourHeadTag, nullptr).Key);
  }
}

void THistoryTours::TourSiteEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  const TEnumTours2* tours = ToursList();
  if (!tours || sender != static_cast<const void*>(static_cast<const TEnumTours*>(tours))) return;
  const auto* ref = reinterpret_cast<const TTourSiteRef*>(data);
  if ((code & 0xFF00) != ccAdd || !ref || !ref->Tour || !ref->Site || ref->Tour->IsDeleted()) return;
  for (auto it = fPendingMoves.begin(); it != fPendingMoves.end(); ++it) {
    if (it->TargetTourId != ref->Tour->Id || it->ItemKind != ref->Site->ItemKind || it->ItemId != ref->Site->ItemId)
      continue;
    // The copy is there: the original goes, from where it is now.
    const TPendingMove move = *it;
    fPendingMoves.erase(it);
    const TEnumTour* source = tours->ItemById(move.SourceTourId);
    int index = -1;
    if (source && !source->IsDeleted() && source->FindSite(move.SiteId, &index) && ProjectOpen())
      fForm.Client().ToursDeleteSite(ProjectId(), move.SourceTourId, PackInt32s({move.SiteId}), PackInt32s({index}));
    break;
  }
  if (fPendingMoves.empty()) ListenForCopies(false);
}

void THistoryTours::TourEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  const TEnumTours2* tours = ToursList();
  if (!tours || sender != static_cast<const void*>(static_cast<const TEnumTours*>(tours))) return;
  const int32_t change = code & 0xFF00;
  const auto* tour = reinterpret_cast<const TEnumTour*>(data);
  if (change == ccClear || change == ccPreClear) {
    fPendingMoves.clear();
  } else if (tour && (change == ccDelete || tour->IsDeleted())) {
    // The target went before the copy came: the original stays.
    std::erase_if(fPendingMoves, [tour](const TPendingMove& move) { return move.TargetTourId == tour->Id; });
  }
  if (fPendingMoves.empty()) ListenForCopies(false);
}
