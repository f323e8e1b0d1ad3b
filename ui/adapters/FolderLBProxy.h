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

#include "ui/adapters/FolderAdapterBase.h"

class TFolderLBProxy : public TFolderAdapterBase {
 public:
  // Answers below 0 when a comes first.
  using TFolderCompare = std::function<void(const TEnumFolder& a, const TEnumFolder& b, int& result)>;

  TFolderLBProxy(QListWidget* list, const TBrowserClient* client);
  ~TFolderLBProxy() override;

  void SetCompare(TFolderCompare compare);

  // The selected row's folder id; 0 when none.
  int32_t GetSelectedId() const;
  bool IsSelectedEnabled() const;
  void SelectFolder(int32_t id);
  void UpdateRow(const TEnumFolder& folder);
  // The row of a folder, -1 when not listed.
  int RowOf(int32_t id) const;
  // Every folder placed at once, whether or not its path is complete.
  void Fill() override;

 protected:
  // An add or update also refreshes every path; a delete drops the row.
  void ItemAdded(intptr_t data) override;
  void ItemDeleted(intptr_t data) override;
  void PlaceRow(const TEnumFolder& folder, bool) override { UpdateRow(folder); }
  void RemoveNode(const TEnumFolder& folder) override { delete fList->takeItem(RowOf(folder.Id)); }
  void ClearControl() override { fList->clear(); }
  void ControlUpdateBegins() override { fList->setUpdatesEnabled(false); }
  void ControlUpdateEnds() override { fList->setUpdatesEnabled(true); }

 private:
  void RefreshPaths();
  int InsertPosition(const TEnumFolder& folder) const;

  QListWidget* fList;
  TFolderCompare fCompare;
  int32_t fRemembered = 0;
  QMetaObject::Connection fClicked;
};
