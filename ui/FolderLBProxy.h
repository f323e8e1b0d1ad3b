// TFolderLBProxy: folders as full paths in a list box, in the order the
// window's compare gives (a new row goes where a binary search with it puts
// it; without a compare every row counts as equal and a new one goes last).
//
// Rows carry the folder id and state; nodes of state 0 and hidden nodes are
// not listed. The adapter remembers the folder the user clicked (or that the
// window selected) and selects it again after every change, and refreshes
// every row's path after an add or update, so renaming a folder renames its
// descendants' paths too.
//
// GUI thread only. The list box and the folder tree are not owned.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <functional>

#include "rpc/ReplicasCached.h"
#include "ui/HubAdapter.h"
#include "ui/FolderAccess.h"

class TFolderLBProxy : public THubAdapter, public IFolderReevaluation {
 public:
  // Answers below 0 when a comes first.
  using TFolderCompare = std::function<void(const TEnumFolder& a, const TEnumFolder& b, int& result)>;

  TFolderLBProxy(QListWidget* list, const TBrowserClient* client);
  ~TFolderLBProxy() override;

  void SetData(TEnumFolders2* folders);
  void SetFolderFilter(TFolderFilter filter);
  void SetShowDeleted(bool show);
  void SetCompare(TFolderCompare compare);

  // The selected row's folder id; 0 when none.
  int32_t GetSelectedId() const;
  bool IsSelectedEnabled() const;
  void SelectFolder(int32_t id);
  void UpdateRow(const TEnumFolder& folder);
  // The row of a folder, -1 when not listed.
  int RowOf(int32_t id) const;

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
  void Cleared() override { fList->clear(); }
  void BeginUpdate() override { BeginFolderUpdate(); }
  void EndUpdate() override { EndFolderUpdate(); }
  void Loaded() override { Fill(); }

 private:
  void Fill();
  void RefreshPaths();
  int InsertPosition(const TEnumFolder& folder) const;

  QListWidget* fList;
  TEnumFolders2* fFolders = nullptr;
  TFolderFilter fFilter;
  TFolderCompare fCompare;
  bool fShowDeleted = false;
  int32_t fRemembered = 0;
  int fUpdateDepth = 0;
  QMetaObject::Connection fClicked;
  TFolderAccessWatch fAccess;
};
