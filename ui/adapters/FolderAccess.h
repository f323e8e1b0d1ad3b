// What the three folder adapters (tree, combo, list box) share: the state
// rule of a node and the watch on the client's permissions and workgroup
// memberships that applies a window's access filter again.
//
// Node states: 1 shown and selectable; 2 shown, not selectable (grey); 0
// not selectable, shown only to carry a visible node below it (tree and
// combo; never in the list box); 3 hidden. A node marked deleted is hidden
// unless the adapter shows deleted nodes; the window's filter is asked only
// about nodes that are still selectable and may set any state.
//
// The watch re-evaluates every node once per change of either list; a
// change inside a list's begin/end-update bracket waits for the bracket's
// end, so a burst of permission changes costs one pass.
#pragma once

#include <cstdint>
#include <functional>

#include "core/records/EnumFolders.h"
#include "ui/adapters/HubAdapter.h"

class TBrowserClient;

enum TFolderState : int32_t { fsCarrier = 0, fsSelectable = 1, fsGrey = 2, fsHidden = 3 };

// The window's access filter: may change the state of a selectable node.
using TFolderFilter = std::function<void(const TEnumFolder& node, int32_t& state)>;

int32_t FolderNodeState(const TEnumFolder& node, bool showDeleted, const TFolderFilter& filter);

// What a folder adapter does when the access rights change.
class IFolderReevaluation {
 public:
  virtual bool HasFolderFilter() const = 0;
  virtual void BeginFolderUpdate() = 0;
  virtual void EndFolderUpdate() = 0;
  // UpdateRow(folder, false) for every folder of the attached tree.
  virtual void ReevaluateFolders() = 0;

 protected:
  ~IFolderReevaluation() = default;
};

// Registered for the adapter's whole life on the permissions (178) and
// memberships (130) hook ids (the adapter's life-long slots 0 and 1); takes
// only the client's own lists.
class TFolderAccessWatch {
 public:
  TFolderAccessWatch(THubAdapter& hubAdapter, IFolderReevaluation& adapter, const TBrowserClient* client);

  // Re-evaluates now unless a list is inside an update bracket.
  void ReevaluateAll();
  int Passes() const { return fPasses; }  // re-evaluation passes run

 private:
  void Event(int& deferral, int32_t code);

  IFolderReevaluation& fAdapter;
  const void* fPermissions = nullptr;
  const void* fMemberships = nullptr;
  int fPermissionDeferral = 0;
  int fMembershipDeferral = 0;
  int fPasses = 0;
};
