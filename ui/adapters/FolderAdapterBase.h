// What the folder tree and the folder combo share: attaching to the client's
// folder tree, the pending list of folders whose path to the top is not yet
// held, the event dispatch and the access filter.
//
// A folder is placed (UpdateRow) only when every ancestor is held; until
// then it waits in the pending list (ascending ids, no duplicates). After
// every add or update the pending list is walked from its end and each
// folder whose path is now complete is placed, so children that arrived
// before their parents appear as soon as the parents do.
//
// Derived adapters give the control's side: placing and removing one node,
// emptying the control, and the control's begin/end update (counted here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rpc/ReplicasCached.h"
#include "ui/adapters/FolderAccess.h"
#include "ui/adapters/HubAdapter.h"

class TFolderAdapterBase : public THubAdapter, public IFolderReevaluation {
 public:
  explicit TFolderAdapterBase(const TBrowserClient* client);
  ~TFolderAdapterBase() override;

  void SetData(TEnumFolders2* folders);
  TEnumFolders2* Data() const { return fFolders; }
  void SetFolderFilter(TFolderFilter filter);
  void SetShowDeleted(bool show);

  void AddRow(const TEnumFolder& folder);
  void AddPendingFolders();
  int PendingCount() const { return static_cast<int>(fPending.size()); }
  // Empties the control and the pending list.
  void Clear();
  // Clear, then every folder of the attached tree, in one update.
  virtual void Fill();
  const TEnumFolder* FolderById(int32_t id) const { return fFolders ? fFolders->FindById(id) : nullptr; }
  const TFolderAccessWatch& AccessWatch() const { return fAccess; }

  // IFolderReevaluation
  bool HasFolderFilter() const override { return static_cast<bool>(fFilter); }
  void BeginFolderUpdate() override;
  void EndFolderUpdate() override;
  void ReevaluateFolders() override;

 protected:
  // THubAdapter steps (data: the folder record).
  void ItemAdded(intptr_t data) override;
  void ItemUpdated(intptr_t data) override { ItemAdded(data); }
  void ItemDeleted(intptr_t data) override;
  void Cleared() override { Clear(); }
  void BeginUpdate() override { BeginFolderUpdate(); }
  void EndUpdate() override { EndFolderUpdate(); }
  void Loaded() override { Fill(); }
  virtual void PlaceRow(const TEnumFolder& folder, bool forced) = 0;
  virtual void RemoveNode(const TEnumFolder& folder) = 0;
  virtual void ClearControl() = 0;
  // The outermost bracket opened and closed.
  virtual void ControlUpdateBegins() = 0;
  virtual void ControlUpdateEnds() = 0;
  int32_t NodeState(const TEnumFolder& folder) const { return FolderNodeState(folder, fShowDeleted, fFilter); }
  // The node's state, and whether it shows: states 1 and 2 always, state 0
  // when forced (a child needs it) or while it carries children.
  bool ShowsNode(const TEnumFolder& folder, bool forced, bool hasChildren, int32_t& state) const;
  // The parent to place before the folder at `depth` steps up; null at the
  // top, for a parent not held, or once a looping parent chain has taken as
  // many steps as there are folders.
  const TEnumFolder* ParentToPlace(const TEnumFolder& folder, int depth) const;
  bool InUpdate() const { return fUpdateDepth > 0; }
  bool Reevaluating() const { return fReevaluating; }

  TEnumFolders2* fFolders = nullptr;

 private:
  void RemoveRow(const TEnumFolder& folder);

  TFolderFilter fFilter;
  bool fShowDeleted = false;
  int fUpdateDepth = 0;
  bool fReevaluating = false;
  std::vector<int32_t> fPending;  // ascending, distinct
  TFolderAccessWatch fAccess;
};
