// Check lists of workgroups and users, kept current from the client's
// workgroup, user, membership and permission lists (hub ids 180, 143, 130,
// 178). Each item holds its principal's id (kIdRowRole); items stay sorted
// by name without regard to case, workgroups before users.
//
// - TGroupCLBProxy: the workgroups, checked where a given user is a member.
// - TUserGroupCLBProxy: the workgroups followed by the active users.
// - TUserGroupAccessCLBProxy: the same, checked where the principal holds
//   permission entries on an object; Apply sends the ticks as grants and
//   revocations (ui/adapters/PermissionInfo.h).
//
// The Administration workgroup is listed only when the owner asks for it.
// The lists change no data themselves except through Apply; events of
// another client's lists on the same hub are ignored.
//
// GUI thread only. The list widget and the client are not owned.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/adapters/HubAdapter.h"
#include "ui/adapters/PermissionInfo.h"

class TBrowserClient;
struct TGroupRec;
class TEnumUser;

// What the three lists share: the sorted items and the events of the
// workgroup list.
class TPrincipalCheckList : public THubAdapter {
 public:
  TPrincipalCheckList(QListWidget* list, TBrowserClient& client, bool includeAdministration);
  ~TPrincipalCheckList() override;

  QListWidget* List() const { return fList; }
  // The ids of the checked items in list order, packed as little-endian
  // 32-bit values ("" when none is checked).
  std::string GetCheckedIds() const;
  // The row of the principal's item; -1 when it has none.
  int ItemRow(int32_t principal) const;

 protected:
  // Inserts the principal's item at its sorted place, or renames it and
  // moves it there; its row.
  int PlaceItem(int32_t principal, const std::string& name);
  void RemoveItem(int32_t principal);
  // Removes every item whose principal `match` takes.
  template <class Match>
  void RemoveItems(Match match);
  void FillWorkgroups();
  bool IsOwnList(const void* sender, const void* list) const { return sender == list; }

  // A placed item (new or renamed); the access list sets its check mark.
  virtual void ItemPlaced(int32_t principal, QListWidgetItem& item) {}
  virtual void GroupsEvent(void* sender, int32_t code, intptr_t data);
  // What every principal list's change does alike: cleared, update
  // brackets, repaint.
  void ListChanged(int32_t code);

  QListWidget* fList;
  TBrowserClient& fClient;
  bool fIncludeAdministration;
};

class TGroupCLBProxy : public TPrincipalCheckList {
 public:
  TGroupCLBProxy(QListWidget* list, TBrowserClient& client, bool includeAdministration);
  ~TGroupCLBProxy() override;

  // The user whose memberships are checked; the owner sets it and then
  // refills (or sets it before creating the list through SetUser).
  int32_t UserId = 0;
  void SetUser(int32_t userId);

 protected:
  void ItemPlaced(int32_t principal, QListWidgetItem& item) override;

 private:
  void MembershipsEvent(void* sender, int32_t code, intptr_t data);
  void RecheckAll();
};

class TUserGroupCLBProxy : public TPrincipalCheckList {
 public:
  TUserGroupCLBProxy(QListWidget* list, TBrowserClient& client, bool includeAdministration);
  ~TUserGroupCLBProxy() override;

 protected:
  void FillUsers();

 private:
  void UsersEvent(void* sender, int32_t code, intptr_t data);
  void PlaceUser(const TEnumUser& user);
};

class TUserGroupAccessCLBProxy : public TUserGroupCLBProxy {
 public:
  TUserGroupAccessCLBProxy(QListWidget* list, TBrowserClient& client, bool includeAdministration);
  ~TUserGroupAccessCLBProxy() override;

  int32_t ObjectId() const { return fObject; }
  // Checks the principals holding entries on the object (-1: none).
  void SetObject(int32_t object);
  // The row of a principal holding entries; null when none.
  const TPermissionInfo* RowOf(int32_t principal) const;
  // Grants each checked principal without entries access to the object and
  // revokes it from each unchecked one that holds entries.
  void Apply();

 protected:
  void ItemPlaced(int32_t principal, QListWidgetItem& item) override;

 private:
  void PermissionsEvent(void* sender, int32_t code, intptr_t data);
  bool Counts(const TPermissionRec& entry) const;
  void AddEntry(const TPermissionRec& entry);
  void RemoveEntry(const TPermissionRec& entry, bool dropEmptyRow);
  void DropAllRows();
  void AddHeldEntries();
  void SetCheck(int32_t principal, bool checked);

  int32_t fObject = -1;
  std::map<int32_t, std::unique_ptr<TPermissionInfo>> fRows;
};
