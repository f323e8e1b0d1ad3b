/*
 * Feeds folders from the attached tree to the derived control, holding back those whose path to
 * the top is incomplete. AddRow either places a folder or queues its id, and AddPendingFolders
 * retries the queue after each add or update. Changes of filter or deleted-node display refill
 * everything, while a change of access rights goes through ReevaluateFolders and places the
 * folders again without clearing.
 */
#include "ui/adapters/FolderAdapterBase.h"

#include <algorithm>

TFolderAdapterBase::TFolderAdapterBase(const TBrowserClient* client) : fAccess(*this, *this, client) {}

TFolderAdapterBase::~TFolderAdapterBase() = default;

void TFolderAdapterBase::SetData(TEnumFolders2* folders) {
  fFolders = folders;
  Attach(folders, hidFolders);
}

void TFolderAdapterBase::SetFolderFilter(TFolderFilter filter) {
  fFilter = std::move(filter);
  if (fFolders) Fill();
}

void TFolderAdapterBase::SetShowDeleted(bool show) {
  fShowDeleted = show;
  if (fFolders) Fill();
}

bool TFolderAdapterBase::ShowsNode(const TEnumFolder& folder, bool forced, bool hasChildren, int32_t& state) const {
  state = NodeState(folder);
  // A hidden node stays out even when a child forces it.
  return state == fsSelectable || state == fsGrey || (state == fsCarrier && (forced || hasChildren));
}

const TEnumFolder* TFolderAdapterBase::ParentToPlace(const TEnumFolder& folder, int depth) const {
  const TEnumFolder* parent = folder.ParentId != 0 ? FolderById(folder.ParentId) : nullptr;
  // The step limit ends looping chains: with 3 folders, depths 0, 1 and 2 may climb and depth 3
  // gets null. A folder that is its own parent counts as top.
  return parent && parent->Id != folder.Id && depth < fFolders->Count() ? parent : nullptr;
}

void TFolderAdapterBase::AddRow(const TEnumFolder& folder) {
  if (fFolders->HasRootPath(&folder)) {
    PlaceRow(folder, false);
    return;
  }
  auto at = std::lower_bound(fPending.begin(), fPending.end(), folder.Id);
  if (at == fPending.end() || *at != folder.Id) fPending.insert(at, folder.Id);
}

void TFolderAdapterBase::AddPendingFolders() {
  bool placed = true;
  // Placing one folder may complete the path of another behind it.
  while (placed) {
    placed = false;
    // Walked backwards so that erasing an entry does not shift those still to visit. An id whose
    // folder has gone is dropped without being placed.
    for (size_t i = fPending.size(); i-- > 0;) {
      const TEnumFolder* folder = FolderById(fPending[i]);
      if (folder && !fFolders->HasRootPath(folder)) continue;
      fPending.erase(fPending.begin() + static_cast<std::ptrdiff_t>(i));
      if (folder) {
        PlaceRow(*folder, false);
        placed = true;
      }
    }
  }
}

void TFolderAdapterBase::RemoveRow(const TEnumFolder& folder) {
  auto at = std::lower_bound(fPending.begin(), fPending.end(), folder.Id);
  if (at != fPending.end() && *at == folder.Id) fPending.erase(at);
  RemoveNode(folder);
}

void TFolderAdapterBase::Clear() {
  fPending.clear();
  ClearControl();
}

void TFolderAdapterBase::Fill() {
  Clear();
  if (!fFolders) return;
  BeginFolderUpdate();
  for (int i = 0; i < fFolders->Count(); ++i) AddRow(*fFolders->GetItem(i));
  AddPendingFolders();
  EndFolderUpdate();
}

void TFolderAdapterBase::BeginFolderUpdate() {
  if (fUpdateDepth++ == 0) ControlUpdateBegins();
}

void TFolderAdapterBase::EndFolderUpdate() {
  // Nested brackets close only once: depth 2 drops to 1 and returns, 1 drops to 0 and ends the
  // update. An end without a begin is ignored.
  if (fUpdateDepth == 0 || --fUpdateDepth > 0) return;
  ControlUpdateEnds();
}

void TFolderAdapterBase::ReevaluateFolders() {
  if (!fFolders) return;
  fReevaluating = true;
  for (int i = 0; i < fFolders->Count(); ++i) PlaceRow(*fFolders->GetItem(i), false);
  fReevaluating = false;
}

void TFolderAdapterBase::ItemAdded(intptr_t data) {
  if (const auto* folder = reinterpret_cast<const TEnumFolder*>(data)) {
    AddRow(*folder);
    AddPendingFolders();
  }
}

void TFolderAdapterBase::ItemDeleted(intptr_t data) {
  if (const auto* folder = reinterpret_cast<const TEnumFolder*>(data)) RemoveRow(*folder);
}
