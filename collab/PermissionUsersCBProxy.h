// TPermissionUsersCBProxy: the principals holding permission entries on one
// object, in a combo box (workgroups first, then users, each block by name
// without regard to case), kept current from the client's permission,
// workgroup and user lists (hub ids 178, 180, 143). The task editor's
// "assign to" list is one.
//
// The owner may add the Administration workgroup and its members first, and
// may have workgroups and the everyone principal expanded into the users
// they stand for (everyone: every active user and every workgroup). Each
// principal that would be listed passes the owner's filter first. Disabled
// users and principals without a name get no row. Each row's data
// (kIdRowRole) is its principal id.
//
// Every change of a followed list rebuilds the rows from the lists (once per
// update bracket) and keeps the selected principal: a principal reachable
// through more than one entry stays listed while any of them is held.
//
// GUI thread only. The combo box and the client are not owned.
#pragma once

#include <QComboBox>
#include <cstdint>
#include <functional>
#include <map>

#include "ui/adapters/HubAdapter.h"
#include "ui/adapters/PermissionInfo.h"

class TBrowserClient;

class TPermissionUsersCBProxy : public THubAdapter {
 public:
  // Sets include to false to leave the principal of the entry out; it starts true.
  using TFilter = std::function<void(TPermissionUsersCBProxy& adapter, const TPermissionRec& entry, bool& include)>;

  TPermissionUsersCBProxy(QComboBox* combo, TBrowserClient& client);
  ~TPermissionUsersCBProxy() override;

  // Set by the owner before SetObject.
  bool IncludeAdministration = false;
  bool Expand = false;
  TFilter Filter;

  // Non-zero lists the principals of that object; zero empties the list.
  void SetObject(int32_t object);
  int32_t ObjectId() const { return fObject; }
  // The selected principal; -1 when none.
  int32_t GetSelectedId() const;
  // Selects the principal's row, or none.
  void SelectPrincipal(int32_t principal);
  // The row of a listed principal; null when it is not listed.
  const TPermissionInfo* RowOf(int32_t principal) const;
  QComboBox* Combo() const { return fCombo; }

 private:
  void Refill();
  void ListEvent(void* sender, const void* list, int32_t code);
  void AddEntry(const TPermissionRec& entry);
  void AddExpanded(const TPermissionRec& entry);
  void AddPrincipal(const TPermissionRec& entry);
  bool Accepts(const TPermissionRec& entry);
  // The principal's name and whether it is a disabled user; false when it has none.
  bool NameOf(int32_t principal, QString& name, bool& disabled) const;
  void PlaceRow(int32_t principal, const QString& name);

  QComboBox* fCombo;
  TBrowserClient& fClient;
  int32_t fObject = 0;
  bool fRefillDue = false;
  int fDepth = 0;  // update brackets open on the followed lists
  // By principal id, ascending.
  std::map<int32_t, TPermissionInfo> fRows;
};
