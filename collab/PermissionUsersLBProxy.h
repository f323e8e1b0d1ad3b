// TPermissionUsersLBProxy: the principals holding permission entries on one
// object (a project, a topic folder or the new-project template), in a list
// (workgroups first, then users, each block by name without regard to case;
// each item's id under kIdRowRole), with three per-user option boxes
// (default browser, tight focus, share folder access) that are live only
// for a user under the new-project template. Kept current from the
// permissions, workgroups, users and memberships (hub ids 178, 180, 143,
// 130); every change is sent to the server and the lists follow its news.
//
// Principals that come within a bulk change of the permissions (or a
// refill) are placed at its end, all in one pass when there are many (after
// a bulk change, on the next turn of the event loop).
//
// Disabled users are not listed at fill; one disabled while listed stays,
// crossed out, for an administrator and goes for anyone else. The everyone
// principal and templates never get a row.
//
// It also answers the rights list (collab/ProjectAccessProxy.h) for the
// selected principal: its category rows and the rights with what may be
// changed. GUI thread only; the widgets and the client are not owned.
#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/adapters/HubAdapter.h"
#include "ui/adapters/PermissionInfo.h"

class TBrowserClient;
class TEnumUser;
struct TGroupRec;

// The four rights of one category and whether each may be changed.
struct TCategoryRights {
  bool Held[4] = {false, false, false, false};     // view, add, delete, modify
  bool Enabled[4] = {true, true, true, true};
};

class TPermissionUsersLBProxy : public THubAdapter {
 public:
  // Principal filters.
  static constexpr int32_t kEveryPrincipal = -1, kWorkgroupsOnly = 0x10000000, kUsersOnly = 0;

  TPermissionUsersLBProxy(QListWidget* list, QCheckBox* defaultBrowser, QCheckBox* tightFocus, QCheckBox* shareAccess,
                          TBrowserClient& client);
  ~TPermissionUsersLBProxy() override;

  // Called after every refresh of the selection display.
  std::function<void()> OnRefresh;

  // Lists the principals of the object (-1: none) that pass the filter;
  // `kind` is the object's folder kind (0 for templates).
  void SetObject(int32_t object, uint8_t kind, int32_t filter);
  int32_t ObjectId() const { return fObject; }
  const TPermissionInfo* GetSelected() const;
  // The selected row is a user who belongs to Administration.
  bool IsAdministratorSelected() const;
  // The rights list's row at a position: false when none is selected or
  // the position is past the last category.
  bool GetCategoryRow(int position, int& category, std::string& caption) const;
  TCategoryRights GetRights(int category) const;
  // Sends the selected principal's entry of the category with the rights.
  void SetRights(int category, bool view, bool add, bool del, bool modify);
  QListWidget* List() const { return fList; }

 private:
  bool Passes(const TPermissionRec& entry) const;
  bool IsFolder() const { return fKind == 8 || fKind == 16; }
  void AddEntry(const TPermissionRec& entry);
  void RemoveRow(int32_t principal);
  void Refill();
  void RefreshSelection();
  void ApplyUserOptions();
  // A principal's new name and flags: a disabled user leaves the list for a
  // viewer who is not an administrator; a rename keeps the block sorted.
  void UpdatePrincipal(int32_t principal, const std::string& name, uint8_t flags);
  // `listed`: the principal may have a row already, to be moved.
  int PlaceItem(int32_t principal, const QString& name, bool listed = true);
  void PermissionsEvent(void* sender, int32_t code, intptr_t data);
  // Update brackets and repaints of a followed list.
  void DisplayChange(int32_t code);
  void PrincipalsEvent(int32_t code, int32_t principal, const std::string& name, uint8_t flags);
  // A new principal's row: placed now, or noted until the bulk change ends.
  void PlaceNew(int32_t principal, const QString& name, bool disabled);
  // The rows noted during a bulk change go into the list.
  void PlaceNoted();

  // Up to this many noted rows are placed one by one.
  static constexpr size_t kPlacedOneByOne = 64;
  struct TNoted {
    int32_t Principal = 0;
    QString Name;
    bool Disabled = false;
  };

  QListWidget* fList;
  QCheckBox* fDefaultBrowser;
  QCheckBox* fTightFocus;
  QCheckBox* fShareAccess;
  TBrowserClient& fClient;
  int32_t fObject = -1;
  uint8_t fKind = 0;
  int32_t fFilter = kEveryPrincipal;
  std::map<int32_t, TPermissionInfo> fRows;
  int fBulk = 0;  // depth of the permission list's begin/end-update brackets
  std::vector<TNoted> fNoted;            // new rows of the bulk change, in order of arrival
  std::map<int32_t, size_t> fNotedAt;    // principal -> index in fNoted
};

// The row flags of a user record and of a workgroup record.
uint8_t UserRowFlags(const TEnumUser& user);
uint8_t GroupRowFlags(const TGroupRec& group);
