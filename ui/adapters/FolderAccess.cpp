/*
 * Works out a folder node's state and asks the adapter for a new pass over its folders when
 * permissions or memberships change. Each hook handler gives Event its own list's bracket counter,
 * and ReevaluateAll runs only when both counters are zero. Without a folder filter the events are
 * dropped, as access rights then cannot alter a state.
 */
#include "ui/adapters/FolderAccess.h"

#include "rpc/BrowserClient.h"

int32_t FolderNodeState(const TEnumFolder& node, bool showDeleted, const TFolderFilter& filter) {
  int32_t state = fsSelectable;
  if (!showDeleted && node.IsDeleted()) state = fsHidden;
  if (state == fsSelectable && filter) filter(node, state);
  return state;
}

TFolderAccessWatch::TFolderAccessWatch(THubAdapter& hubAdapter, IFolderReevaluation& adapter,
                                       const TBrowserClient* client)
    : fAdapter(adapter),
      // The lists announce from their shared base, which the client's
      // wrappers (they add a vtable) hold at an offset of their own.
      fPermissions(client ? static_cast<const TPermissionListBase*>(&client->Permissions) : nullptr),
      fMemberships(client ? static_cast<const TPermissionListBase*>(&client->Memberships) : nullptr) {
  hubAdapter.ListenAlways(hidPermissions, 0, [this](void* sender, int32_t code, intptr_t, const std::string&) {
    // A null client leaves the pointer null, so no sender matches.
    if (sender && sender == fPermissions) Event(fPermissionDeferral, code);
  });
  hubAdapter.ListenAlways(hidMemberships, 1, [this](void* sender, int32_t code, intptr_t, const std::string&) {
    if (sender && sender == fMemberships) Event(fMembershipDeferral, code);
  });
}

void TFolderAccessWatch::Event(int& deferral, int32_t code) {
  if (!fAdapter.HasFolderFilter()) return;
  // The whole change part counts: 0x1200 (after delete) is not a delete.
  switch (HookChange(code)) {
    case ccBeginUpdate:
      ++deferral;
      fAdapter.BeginFolderUpdate();
      return;
    case ccEndUpdate:
      // The begin may have been dropped while no filter was set, so an unmatched end must not take
      // the counter below zero.
      if (deferral > 0) --deferral;
      // If the other list's bracket is still open this does nothing, and that list's end runs the
      // pass.
      if (deferral == 0) ReevaluateAll();
      fAdapter.EndFolderUpdate();
      return;
    case ccLoaded:
    case ccAfterDelete:
    case ccAdd:
    case ccUpdate:
    case ccClear:
      ReevaluateAll();
      return;
    default:
      return;
  }
}

void TFolderAccessWatch::ReevaluateAll() {
  if (fPermissionDeferral > 0 || fMembershipDeferral > 0) return;
  ++fPasses;
  fAdapter.BeginFolderUpdate();
  fAdapter.ReevaluateFolders();
  fAdapter.EndFolderUpdate();
}
