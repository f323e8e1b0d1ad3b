// TUserLVProxy: the client's users in a report-style list (full name, the
// names of the user's workgroups in the order of the membership record;
// each row's id under kIdRowRole), kept current from the users, workgroups
// and memberships (hub ids 143, 180, 130). Deleted accounts are never
// listed; disabled ones only for an administrator, crossed out.
//
// A long list is filled a slice per turn of the event loop (the rows are
// handed to the view together once made); users that come, change or go
// meanwhile are placed after it. The owner's after-fill step runs after
// every full fill, once the rows are in the view, so rows it adds survive a
// reload.
//
// GUI thread only; the view and the client are not owned.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/adapters/HubAdapter.h"

class TBrowserClient;
class TEnumUser;
class TUserRowsInSlices;

class TUserLVProxy : public THubAdapter {
 public:
  using TAfterFill = std::function<void(TUserLVProxy& adapter, QTreeWidget& view)>;

  TUserLVProxy(QTreeWidget* view, TBrowserClient& client);
  ~TUserLVProxy() override;

  // The first selected row's user; 0 when none.
  int32_t GetSelectedId() const;
  // Stores the step and refills.
  void SetAfterFill(TAfterFill afterFill);
  // The row of a listed user; null when not listed.
  QTreeWidgetItem* RowOf(int32_t userId) const;
  QTreeWidget* View() const { return fView; }
  // A long fill is still making its rows.
  bool Filling() const;

 private:
  void UsersEvent(void* sender, int32_t code, intptr_t data);
  void GroupsEvent(void* sender, int32_t code, intptr_t data);
  void MembershipsEvent(void* sender, int32_t code, intptr_t data);
  void PlaceRow(const TEnumUser& user);
  void RemoveRow(int32_t id);
  // The row of a user; null for a user not listed.
  QTreeWidgetItem* MakeRow(const TEnumUser& user);
  void Fill();
  // The second column from the membership record; `gone` is a workgroup
  // being deleted, no longer named.
  void ShowGroups(QTreeWidgetItem& row, int32_t gone = 0);
  void ShowAllGroups(int32_t gone = 0);

  QTreeWidget* fView;
  TBrowserClient& fClient;
  TAfterFill fAfterFill;
  std::unordered_map<int32_t, QTreeWidgetItem*> fRows;
  std::unique_ptr<TUserRowsInSlices> fFill;
};
