/*
 * Turns the Qt drag events of registered widgets into enter, over, leave and drop steps, and hands
 * dropped data to a handler later. The event filter runs each step, then writes the resulting
 * effect back into the event. A drop moves its fetched data into the manager's pending map under
 * an id, and the posted message carries only that id. Revoking a target removes its pending
 * entries, so an id that arrives afterwards finds nothing.
 */
#include "ui/dragdrop/DropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

#include <algorithm>

#include "ui/dragdrop/MimeBridge.h"

namespace {

// Several allowed actions give several bits, so callers test single bits and do not compare the
// whole value.
uint32_t EffectOf(Qt::DropActions actions) {
  uint32_t effect = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) effect |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) effect |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) effect |= DROPEFFECT_LINK;
  return effect;
}

// Accepts a drag-enter or drag-move event with an action the effect allows,
// the source's proposal first; ignores it for no effect.
void Answer(QDragMoveEvent& event, uint32_t effect) {
  // A handler may leave bits the source does not offer; they are dropped before an action is
  // chosen.
  effect &= EffectOf(event.possibleActions());
  if (effect == DROPEFFECT_NONE) {
    event.ignore();
    return;
  }
  const uint32_t proposed = EffectOf(event.proposedAction());
  // The proposed action stands if the effect allows it. Otherwise copy is preferred, then move,
  // then link: a proposed move against an effect of copy and link becomes a copy.
  if (!(effect & proposed)) {
    event.setDropAction(effect & DROPEFFECT_COPY   ? Qt::CopyAction
                        : effect & DROPEFFECT_MOVE ? Qt::MoveAction
                                                   : Qt::LinkAction);
  }
  event.accept();
}

}  // namespace

bool FindFormat(IDataObject& data, const TAcceptedFormats& accepted, TFormatEtc& match) {
  std::unique_ptr<TEnumFormatEtc> enumerator;
  if (data.EnumFormatEtc(DATADIR_GET, enumerator) != S_OK || !enumerator) return false;
  enumerator->Reset();
  std::vector<TFormatEtc> offered;
  uint32_t fetched = 0;
  do {
    // A full batch may have more behind it, so the loop asks again; a short one ends it. 23
    // offered formats take batches of 10, 10 and 3.
    enumerator->Next(kMaxAcceptedFormats, offered, &fetched);
    for (const TFormatEtc& one : offered) {
      for (const TFormatEtc& wanted : accepted) {
        // Format 0 marks an unused slot of the accepted table and must not match anything.
        if (wanted.Format != 0 && wanted.Format == one.Format && wanted.Aspect == one.Aspect) {
          // The accepted descriptor is returned, not the offered one, so the later GetData asks
          // for the media this target named.
          match = wanted;
          return true;
        }
      }
    }
  } while (fetched == kMaxAcceptedFormats);
  return false;
}

namespace {

QPointer<QObject> gPlayedDragSource;

}  // namespace

// The guarded pointer turns null when the played source is destroyed, and the event's own source
// counts again.
QObject* DragSourceOf(const QDropEvent& event) { return gPlayedDragSource ? gPlayedDragSource.data() : event.source(); }

void SetPlayedDragSource(QObject* source) { gPlayedDragSource = source; }

TTargetDrop::TTargetDrop(TTargetManager& manager, QWidget* window, int listIndex, const TAcceptedFormats& accepted)
    : fManager(&manager), fWindow(window), fListIndex(listIndex), fAccepted(accepted) {}

bool TTargetDrop::FetchData(TStgMedium& medium) {
  medium = TStgMedium{};
  TFormatEtc match;
  if (!fData || !FindFormat(*fData, fAccepted, match)) return false;
  if (fData->GetData(match, medium) != S_OK) return false;
  // Recorded only after GetData succeeds, so a failed fetch leaves the previous match in place.
  fMatched = match;
  if (medium.Tymed == TYMED_HGLOBAL && medium.Global) return true;
  // Data in another medium is of no use to the handlers, so it is released here and the fetch
  // counts as failed.
  ReleaseStgMedium(medium);
  return false;
}

THResult TTargetDrop::DragEnter(std::shared_ptr<IDataObject> data, QPoint point, uint32_t& effect) {
  fMatched = TFormatEtc{};
  // Kept because DragOver receives no data of its own and reads from here.
  fData = std::move(data);
  if (OnDragEnter) OnDragEnter(point, effect);
  return S_OK;
}

THResult TTargetDrop::DragOver(QPoint point, uint32_t& effect) {
  if (!fData) {
    effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (OnDragOver) {
    TStgMedium medium;
    // The result is not checked: the handler runs even when nothing was fetched, so it must cope
    // with an empty handle.
    FetchData(medium);
    OnDragOver(point, effect, medium.Global, fMatched);
    ReleaseStgMedium(medium);
  }
  return S_OK;
}

THResult TTargetDrop::DragLeave() {
  fMatched = TFormatEtc{};
  // Released before the handler runs, so DragData() is already null inside OnDragLeave.
  fData.reset();
  if (OnDragLeave) OnDragLeave();
  return S_OK;
}

THResult TTargetDrop::Drop(std::shared_ptr<IDataObject> data, QPoint point, uint32_t& effect) {
  effect = DROPEFFECT_NONE;
  // A drop needs an enter before it. Leave and drop both clear the data, so a second drop in a row
  // ends here with no effect.
  if (!fData) return E_UNEXPECTED;
  if (data) fData = std::move(data);
  if (OnDropData) {
    // Copy is the default answer; the handler sets the effect to none to refuse.
    effect = DROPEFFECT_COPY;
    OnDropData(*fData, point, effect);
    fData.reset();
    return S_OK;
  }
  TTargetManager::TPendingDrop drop{this, {}, {}, point};
  // The fetch fills the pending record's own medium, which then moves into the manager's map with
  // it.
  if (FetchData(drop.Medium) && fManager) {
    drop.Format = fMatched;
    // If posting fails the effect stays none, and the event filter ignores the event.
    if (fManager->PostDrop(std::move(drop))) effect = DROPEFFECT_COPY;
  }
  fData.reset();
  fMatched = TFormatEtc{};
  return S_OK;
}

void TTargetDrop::Revoke() {
  if (fWindow) {
    fWindow->removeEventFilter(this);
    fWindow->setAcceptDrops(false);
  }
  fData.reset();
  // The manager pointer is cleared before Remove is called, so a second Revoke does not reach the
  // manager, and a target still awaiting deletion no longer refers to it.
  if (TTargetManager* manager = std::exchange(fManager, nullptr)) manager->Remove(this);
}

QPoint TTargetDrop::ScreenPoint(const QDropEvent& event) const {
  const QPoint local = event.position().toPoint();
  return fWindow ? fWindow->mapToGlobal(local) : local;
}

bool TTargetDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fWindow) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto& e = static_cast<QDragEnterEvent&>(*event);
      // Starts from everything the source allows, so a target without an enter handler accepts.
      uint32_t effect = EffectOf(e.possibleActions());
      // Set before DragEnter so that its handler can already ask DragFromThisProgram().
      fFromThisProgram = DragSourceOf(e) != nullptr;
      DragEnter(std::make_shared<TMimeDataObject>(e.mimeData()), ScreenPoint(e), effect);
      Answer(e, effect);
      return true;
    }
    case QEvent::DragMove: {
      auto& e = static_cast<QDragMoveEvent&>(*event);
      uint32_t effect = EffectOf(e.possibleActions());
      DragOver(ScreenPoint(e), effect);
      Answer(e, effect);
      return true;
    }
    case QEvent::DragLeave:
      DragLeave();
      event->accept();
      return true;
    case QEvent::Drop: {
      auto& e = static_cast<QDropEvent&>(*event);
      uint32_t effect = DROPEFFECT_NONE;
      fFromThisProgram = DragSourceOf(e) != nullptr;
      // The event's data, read now: a drag-over's data may differ or be gone.
      Drop(std::make_shared<TMimeDataObject>(e.mimeData()), ScreenPoint(e), effect);
      if (effect == DROPEFFECT_NONE) {
        e.ignore();
      } else {
        e.setDropAction(Qt::CopyAction);
        e.accept();
      }
      return true;
    }
    default:
      return false;
  }
}

TTargetManager::TTargetManager()
    : fWindow([this](uint32_t msg, uintptr_t wParam, intptr_t) { WndProc(msg, wParam); }, "DropTargets") {}

TTargetManager::~TTargetManager() {
  // Targets go while the hidden window and the pending map still exist, since Revoke calls back
  // into this manager.
  RevokeAll();
  fWindow.Close();
}

TTargetDrop* TTargetManager::RegisterTarget(QWidget* window, const std::vector<TFormatEtc>& formats,
                                            TTargetDrop::TDropFn onDrop) {
  if (!window) return nullptr;
  TAcceptedFormats accepted{};
  std::copy_n(formats.begin(), std::min(formats.size(), kMaxAcceptedFormats), accepted.begin());
  auto target = std::unique_ptr<TTargetDrop>(
      new TTargetDrop(*this, window, static_cast<int>(fTargets.size()), accepted));
  target->OnDrop = std::move(onDrop);
  window->setAcceptDrops(true);
  window->installEventFilter(target.get());
  fTargets.push_back(std::move(target));
  // The list holds pointers to the targets, so this address stays good when the list grows, until
  // the target is revoked.
  return fTargets.back().get();
}

// Each Revoke removes its target from the list through Remove, which is what ends the loop.
void TTargetManager::RevokeAll() {
  while (!fTargets.empty()) fTargets.back()->Revoke();
  fPending.clear();
}

void TTargetManager::Remove(TTargetDrop* target) {
  // Pending drops hold a plain pointer to their target, so they must go before it is freed.
  std::erase_if(fPending, [target](const auto& entry) { return entry.second.Target == target; });
  auto it = std::find_if(fTargets.begin(), fTargets.end(), [target](const auto& t) { return t.get() == target; });
  if (it == fTargets.end()) return;
  // A handler of the target may be revoking it: free it once its event is done.
  it->release()->deleteLater();
  fTargets.erase(it);
}

bool TTargetManager::PostDrop(TPendingDrop drop) {
  // Ids count up from 1, so a late message cannot pick up the entry of a newer drop.
  const uintptr_t id = fNextDrop++;
  fPending.emplace(id, std::move(drop));
  if (PostMsg(fWindow.Handle(), WM_DELIVER_DROP_MSG, id)) return true;
  fPending.erase(id);
  return false;
}

void TTargetManager::WndProc(uint32_t msg, uintptr_t wParam) {
  if (msg != WM_DELIVER_DROP_MSG) return;
  auto pending = fPending.find(wParam);
  if (pending == fPending.end()) return;  // its target was revoked
  // Moved out and erased before the handler runs: the handler may revoke the target, which edits
  // the map, while the data has to last until it returns.
  TPendingDrop drop = std::move(pending->second);
  fPending.erase(pending);
  TTargetDrop* target = drop.Target;
  if (!target->OnDrop) return;
  // The widget may be gone by now; the drop is still delivered, without activating a window.
  if (QWidget* window = target->Window()) window->window()->activateWindow();
  target->OnDrop(*target, drop.Format, drop.Medium.Global, drop.Point);
}
